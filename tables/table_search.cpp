// Finding the rows of a Table by the exact text of a column or by a regular expression.
#include "runtime/logging.h"
#include "tables/Table.h"
#include "tables/table_regex.h"

namespace ostrel {

// Compares the whole cell text, case included, and stops at the first equal row.
int Table::findRowIndex(const std::string& text, int column) const {
    for (int r = 0; r < getRowCount(); ++r)
        if (getString(r, column) == text) return r;
    return -1;
}

std::vector<int> Table::findRowIndices(const std::string& text, int column) const {
    std::vector<int> found;
    for (int r = 0; r < getRowCount(); ++r)
        if (getString(r, column) == text) found.push_back(r);
    return found;
}

// The pointer leads into the rows vector and is valid only until rows are added, removed or
// reordered.
TableRow* Table::findRow(const std::string& text, int column) {
    const int r = findRowIndex(text, column);
    return r < 0 ? nullptr : &rows[static_cast<size_t>(r)];
}

std::vector<TableRow*> Table::findRows(const std::string& text, int column) {
    std::vector<TableRow*> found;
    for (TableRow& row : rows)
        if (row.text_at(column) == text) found.push_back(&row);
    return found;
}

// Matches anywhere in a cell: the pattern "b" finds "abc", and only anchors tie it to the whole
// text.
int Table::matchRowIndex(const std::string& pattern, int column) const {
    int found = -1;
    try {
        // The work may run on another thread, but the call waits for it, so capturing locals by
        // reference holds. A regex_error thrown there is rethrown on this thread and reaches the
        // catch below.
        detail::run_on_matcher_stack([&] {
            // Compiled inside the work because the compiler recurses too and needs the deep stack.
            // One compiled expression serves all rows.
            const std::regex expression = detail::compile_regex(pattern);
            for (int r = 0; r < getRowCount() && found < 0; ++r)
                if (detail::regex_finds(getString(r, column), expression)) found = r;
        });
    } catch (const std::regex_error& e) {
        detail::warn_regex_failure("matchRowIndex", pattern, e);
    }
    return found;
}

// Matches found before an error are still returned: if rows 0 and 2 match and row 3 meets a limit,
// the result is 0 and 2, after a warning.
std::vector<int> Table::matchRowIndices(const std::string& pattern, int column) const {
    std::vector<int> found;
    try {
        detail::run_on_matcher_stack([&] {
            const std::regex expression = detail::compile_regex(pattern);
            for (int r = 0; r < getRowCount(); ++r)
                if (detail::regex_finds(getString(r, column), expression)) found.push_back(r);
        });
    } catch (const std::regex_error& e) {
        detail::warn_regex_failure("matchRowIndices", pattern, e);
    }
    return found;
}

// Goes through matchRowIndex, so a warning about the pattern carries that name.
TableRow* Table::matchRow(const std::string& pattern, int column) {
    const int r = matchRowIndex(pattern, column);
    return r < 0 ? nullptr : &rows[static_cast<size_t>(r)];
}

// As in matchRowIndices, an error ends the search but keeps the rows collected so far, in table
// order.
std::vector<TableRow*> Table::matchRows(const std::string& pattern, int column) {
    std::vector<TableRow*> found;
    try {
        detail::run_on_matcher_stack([&] {
            const std::regex expression = detail::compile_regex(pattern);
            for (TableRow& row : rows)
                if (detail::regex_finds(row.text_at(column), expression)) found.push_back(&row);
        });
    } catch (const std::regex_error& e) {
        detail::warn_regex_failure("matchRows", pattern, e);
    }
    return found;
}

// By title: an unknown title answers "nothing found" without a message.
int Table::findRowIndex(const std::string& text, const std::string& title) const {
    // With duplicate titles only the first such column is searched.
    const int column = getColumnIndex(title);
    return column < 0 ? -1 : findRowIndex(text, column);
}
std::vector<int> Table::findRowIndices(const std::string& text, const std::string& title) const {
    const int column = getColumnIndex(title);
    return column < 0 ? std::vector<int>{} : findRowIndices(text, column);
}
TableRow* Table::findRow(const std::string& text, const std::string& title) {
    const int column = getColumnIndex(title);
    return column < 0 ? nullptr : findRow(text, column);
}
std::vector<TableRow*> Table::findRows(const std::string& text, const std::string& title) {
    const int column = getColumnIndex(title);
    return column < 0 ? std::vector<TableRow*>{} : findRows(text, column);
}
int Table::matchRowIndex(const std::string& pattern, const std::string& title) const {
    // The title is looked up before the pattern is compiled, so with an unknown title even an
    // invalid pattern gives no warning.
    const int column = getColumnIndex(title);
    return column < 0 ? -1 : matchRowIndex(pattern, column);
}
std::vector<int> Table::matchRowIndices(const std::string& pattern, const std::string& title) const {
    const int column = getColumnIndex(title);
    return column < 0 ? std::vector<int>{} : matchRowIndices(pattern, column);
}
TableRow* Table::matchRow(const std::string& pattern, const std::string& title) {
    const int column = getColumnIndex(title);
    return column < 0 ? nullptr : matchRow(pattern, column);
}
std::vector<TableRow*> Table::matchRows(const std::string& pattern, const std::string& title) {
    // The test must precede the call, since -1 is the mark of a missing title and not a column to
    // read.
    const int column = getColumnIndex(title);
    return column < 0 ? std::vector<TableRow*>{} : matchRows(pattern, column);
}

}  // namespace ostrel
