/*
 * Copies, moves and index checks for a table whose rows each point back to it. Taking over another
 * table's rows also takes over their pointers to that table, so both constructors and the move
 * assignment end by rebinding, and copy assignment goes through them. The index checks answer
 * false after a warning that carries the caller's method name.
 */
#include "tables/Table.h"

#include <utility>

#include "runtime/logging.h"

namespace ostrel {

Table::Table(const Table& other)
    : columnTitles(other.columnTitles),
      columnTypes(other.columnTypes),
      rows(other.rows),
      has_column_titles(other.has_column_titles),
      missingInt(other.missingInt),
      missingLong(other.missingLong),
      missingFloat(other.missingFloat),
      missingDouble(other.missingDouble),
      missingString(other.missingString) {
    rebind_rows();
}

Table::Table(Table&& other) noexcept
    : columnTitles(std::move(other.columnTitles)),
      columnTypes(std::move(other.columnTypes)),
      rows(std::move(other.rows)),
      has_column_titles(other.has_column_titles),
      missingInt(other.missingInt),
      missingLong(other.missingLong),
      missingFloat(other.missingFloat),
      missingDouble(other.missingDouble),
      missingString(std::move(other.missingString)) {
    rebind_rows();
}

Table& Table::operator=(const Table& other) {
    if (this == &other) return *this;
    // The copy is built in full first, so a failed allocation leaves this table as it was.
    Table copy(other);
    *this = std::move(copy);
    return *this;
}

Table& Table::operator=(Table&& other) noexcept {
    // Without this test a self-move could lose the very titles and rows it should keep.
    if (this == &other) return *this;
    columnTitles = std::move(other.columnTitles);
    columnTypes = std::move(other.columnTypes);
    rows = std::move(other.rows);
    has_column_titles = other.has_column_titles;
    missingInt = other.missingInt;
    missingLong = other.missingLong;
    missingFloat = other.missingFloat;
    missingDouble = other.missingDouble;
    missingString = std::move(other.missingString);
    rebind_rows();
    return *this;
}

bool Table::check_row_index(int index, const char* name) const {
    if (index >= 0 && static_cast<size_t>(index) < rows.size()) return true;
    warning("Table::", name, "() row index ", index, " out of range (rows=", rows.size(), ")");
    return false;
}

bool Table::check_column_index(int index, const char* name) const {
    if (index >= 0 && static_cast<size_t>(index) < columnTitles.size()) return true;
    warning("Table::", name, "() column index ", index, " out of range (columns=", columnTitles.size(), ")");
    return false;
}

// Needed whenever rows arrive from another table: a row finds its columns by title through this
// pointer.
void Table::rebind_rows() {
    for (TableRow& row : rows) row.table = this;
}

}  // namespace ostrel
