// Stable sorting of a Table's rows by the bytes of one column.
#include <algorithm>

#include "runtime/logging.h"
#include "tables/Table.h"

namespace ostrel {

void Table::sort(int column) {
    if (rows.size() < 2) return;
    // Keys are read afresh for each comparison; std::string orders bytes as unsigned values.
    std::stable_sort(rows.begin(), rows.end(),
                     [column](const TableRow& a, const TableRow& b) { return a.text_at(column) < b.text_at(column); });
}

void Table::sortReverse(int column) {
    if (rows.size() < 2) return;
    std::stable_sort(rows.begin(), rows.end(),
                     [column](const TableRow& a, const TableRow& b) { return b.text_at(column) < a.text_at(column); });
}

void Table::sort(const std::string& title) {
    const int column = getColumnIndex(title);
    if (column < 0) {
        warning("'", "sort", "' :: ", "column '", title, "' not found");
        return;
    }
    sort(column);
}

void Table::sortReverse(const std::string& title) {
    const int column = getColumnIndex(title);
    if (column < 0) {
        warning("'", "sortReverse", "' :: ", "column '", title, "' not found");
        return;
    }
    sortReverse(column);
}

}  // namespace ostrel
