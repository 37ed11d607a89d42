/*
 * Reads and writes the cells of one row, which are stored as text and converted on each access.
 * Calls by title first ask the owning table for the column index and then go on to the call by
 * index, which checks it against the row's own cells. Writes of every type end in one store step.
 * Failures give a warning and a zero or empty result, or leave the row unchanged.
 */
#include "tables/TableRow.h"

#include "runtime/logging.h"
#include "tables/Table.h"
#include "tables/cell_numbers.h"

namespace ostrel {

// A zero or negative count gives a row without cells; otherwise the cells start as empty texts.
TableRow::TableRow(Table* table, int count) : cells(count > 0 ? static_cast<size_t>(count) : 0), table(table) {}

// The table's width is read once, at construction; a null table gives no cells.
TableRow::TableRow(Table* table) : TableRow(table, table ? table->getColumnCount() : 0) {}

void TableRow::setColumnCount(int count) {
    // Shrinking drops the cells at the end, growing appends empty ones.
    if (count >= 0) cells.resize(static_cast<size_t>(count));
}

// A row without a table knows no titles, so every title gives -1, the same answer as an unknown
// one.
int TableRow::getColumnIndex(const std::string& title) const { return table ? table->getColumnIndex(title) : -1; }

// The limit is the number of cells in this row, not the table's column count, so an index taken
// from the table can still fail here.
bool TableRow::check_column_index(int index, const char* name) const {
    if (index >= 0 && static_cast<size_t>(index) < cells.size()) return true;
    warning("TableRow::", name, "() column index ", index, " out of range (size=", cells.size(), ")");
    return false;
}

int TableRow::titled_column(const std::string& title, const char* name) const {
    const int column = getColumnIndex(title);
    if (column < 0) warning("TableRow::", name, "() column '", title, "' not found");
    return column;
}

// The text is taken by value so that a freshly formatted number can be moved into the cell; with a
// bad index it is dropped after the warning.
void TableRow::store(int column, const char* name, std::string text) {
    if (check_column_index(column, name)) cells[static_cast<size_t>(column)] = std::move(text);
}

const std::string& TableRow::text_at(int column) const {
    // Static, because the returned reference must outlive the call.
    static const std::string empty;
    return check_column_index(column, "getString") ? cells[static_cast<size_t>(column)] : empty;
}

// A result of 0 has three sources: a bad index, which warns, a cell without a readable number,
// which does not, and a real zero. The table's missing values play no part here.
int32_t TableRow::getInt(int column) const {
    if (!check_column_index(column, "getInt")) return 0;
    return detail::cell_to_int32(cells[static_cast<size_t>(column)]);
}
int64_t TableRow::getLong(int column) const {
    if (!check_column_index(column, "getLong")) return 0;
    return detail::cell_to_int64(cells[static_cast<size_t>(column)]);
}
float TableRow::getFloat(int column) const {
    if (!check_column_index(column, "getFloat")) return 0.0f;
    return detail::cell_to_float(cells[static_cast<size_t>(column)]);
}
double TableRow::getDouble(int column) const {
    if (!check_column_index(column, "getDouble")) return 0.0;
    return detail::cell_to_double(cells[static_cast<size_t>(column)]);
}
std::string TableRow::getString(int column) const {
    if (!check_column_index(column, "getString")) return {};
    return cells[static_cast<size_t>(column)];
}

// A title the table knows can still lie beyond this row's cells; the call by index then gives the
// warning and the 0.
int32_t TableRow::getInt(const std::string& title) const {
    const int column = titled_column(title, "getInt");
    return column < 0 ? 0 : getInt(column);
}
int64_t TableRow::getLong(const std::string& title) const {
    const int column = titled_column(title, "getLong");
    return column < 0 ? 0 : getLong(column);
}
float TableRow::getFloat(const std::string& title) const {
    const int column = titled_column(title, "getFloat");
    return column < 0 ? 0.0f : getFloat(column);
}
double TableRow::getDouble(const std::string& title) const {
    const int column = titled_column(title, "getDouble");
    return column < 0 ? 0.0 : getDouble(column);
}
std::string TableRow::getString(const std::string& title) const {
    const int column = titled_column(title, "getString");
    return column < 0 ? std::string() : getString(column);
}

void TableRow::setInt(int column, int32_t value) { store(column, "setInt", std::to_string(value)); }
void TableRow::setLong(int column, int64_t value) { store(column, "setLong", std::to_string(value)); }
// Floating values are stored with limited digits, not as the shortest text: 0.1f becomes
// "0.100000001".
void TableRow::setFloat(int column, float value) { store(column, "setFloat", detail::float_to_cell(value)); }
void TableRow::setDouble(int column, double value) { store(column, "setDouble", detail::double_to_cell(value)); }
void TableRow::setString(int column, const std::string& value) { store(column, "setString", value); }

// An unknown title warns once and changes nothing, since -1 never reaches the index version.
void TableRow::setInt(const std::string& title, int32_t value) {
    const int column = titled_column(title, "setInt");
    if (column >= 0) setInt(column, value);
}
void TableRow::setLong(const std::string& title, int64_t value) {
    const int column = titled_column(title, "setLong");
    if (column >= 0) setLong(column, value);
}
void TableRow::setFloat(const std::string& title, float value) {
    const int column = titled_column(title, "setFloat");
    if (column >= 0) setFloat(column, value);
}
void TableRow::setDouble(const std::string& title, double value) {
    const int column = titled_column(title, "setDouble");
    if (column >= 0) setDouble(column, value);
}
void TableRow::setString(const std::string& title, const std::string& value) {
    const int column = titled_column(title, "setString");
    if (column >= 0) setString(column, value);
}

}  // namespace ostrel
