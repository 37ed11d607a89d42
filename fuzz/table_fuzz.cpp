// Table text comes from outside. Reading any bytes as CSV or TSV, with or without a header,
// must give a well-formed table; writing it and reading it back must give the same table for
// CSV and a well-formed one for TSV; and every other operation must cope with whatever cells
// came out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "quiet_logs.h"
#include "tables/tables.h"

namespace {

void check_shape(const ostrel::Table& table) {
    for (const ostrel::TableRow& row : table.getRows())
        if (row.getColumnCount() != table.getColumnCount() || row.getColumnIndex("") != table.getColumnIndex(""))
            std::abort();
    if (table.getColumnTypes().size() != static_cast<size_t>(table.getColumnCount())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Bad columns on odd tables warn on every row; the lines are of no interest here.
    silence_warnings_once();
    if (size == 0) return 0;
    static const char* const option_sets[] = {"", "header", "tsv", "header, tsv"};
    const std::string options = option_sets[data[0] & 3];
    const std::string content(reinterpret_cast<const char*>(data + 1), size - 1);

    ostrel::Table table;
    table.parse(content, options);
    check_shape(table);

    ostrel::Table again;
    again.parse(table.format(options), options);
    check_shape(again);
    // CSV gives back every table it reads: the same titles and the same cells. A table
    // without columns has nothing to write.
    if (!ostrel::has_option(options, "tsv") && table.getColumnCount() > 0) {
        if (again.getColumnTitles() != table.getColumnTitles() && ostrel::has_option(options, "header")) std::abort();
        if (again.getRowCount() != table.getRowCount()) std::abort();
        for (int r = 0; r < table.getRowCount(); ++r)
            for (int c = 0; c < table.getColumnCount(); ++c)
                if (again.getRow(r).getString(c) != table.getRow(r).getString(c)) std::abort();
    }

    const auto inferred = ostrel::parseTable(content, options);
    check_shape(*inferred);
    for (int r = 0; r < inferred->getRowCount() && r < 64; ++r) {
        (void)inferred->getFloatRow(r);
        (void)inferred->getLongRow(r);
    }

    // The other operations over whatever the text held.
    inferred->sort(0);
    inferred->sortReverse(inferred->getColumnCount() - 1);
    check_shape(*inferred);
    (void)inferred->getOrder(0);
    (void)inferred->getRowMap(0);
    (void)inferred->findRowIndex("", 0);
    (void)inferred->matchRowIndices("^[0-9]+(\\.[0-9]*)?$", 0);
    inferred->trim();
    inferred->replace("\"", "''", 0);
    inferred->replaceAll("(a|b)+", "$1$&", 0);
    check_shape(*inferred);
    return 0;
}
