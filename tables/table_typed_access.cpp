// Typed access to the cells, columns and rows of a Table, with its missing values.
#include "runtime/logging.h"
#include "tables/Table.h"
#include "tables/cell_numbers.h"

namespace ostrel {

// Returns true only when the row is valid and its cell holds something other than an empty text or
// missingString. With a valid row, text is filled even when the result is false, so callers must
// go by the result and not by text. The name is that of the public getter and goes to the row
// check.
bool Table::present_text(int row, int column, const char* name, std::string& text) const {
    if (!check_row_index(row, name)) return false;
    text = rows[static_cast<size_t>(row)].getString(column);
    return !text.empty() && text != missingString;
}

// Shared path of the four number getters. The reader runs only on a present text, so neither an
// empty cell nor missingString reaches it. T is deduced from the missing argument alone, so the
// value passed there also settles the return type.
template <typename T, typename Read>
T Table::typed_cell(int row, int column, const char* name, T missing, Read read) const {
    std::string text;
    return present_text(row, column, name, text) ? read(text) : missing;
}

// An invalid row, an empty cell and a cell equal to missingString all give missingInt. What a
// present text that is no number becomes is up to detail::cell_to_int32.
int32_t Table::getInt(int row, int column) const {
    return typed_cell(row, column, "getInt", missingInt, detail::cell_to_int32);
}
int64_t Table::getLong(int row, int column) const {
    return typed_cell(row, column, "getLong", missingLong, detail::cell_to_int64);
}
float Table::getFloat(int row, int column) const {
    return typed_cell(row, column, "getFloat", missingFloat, detail::cell_to_float);
}
double Table::getDouble(int row, int column) const {
    return typed_cell(row, column, "getDouble", missingDouble, detail::cell_to_double);
}
// Does not go through present_text: an empty cell is turned into missingString, and a cell already
// holding missingString comes back as it is. The caller thus sees one value for an invalid row and
// for both kinds of missing cell.
std::string Table::getString(int row, int column) const {
    if (!check_row_index(row, "getString")) return missingString;
    std::string text = rows[static_cast<size_t>(row)].getString(column);
    return text.empty() ? missingString : text;
}

// The title is resolved first, and an unknown one gives missingInt at once, so the row is not
// checked in that case. The other getters by title keep the same order.
int32_t Table::getInt(int row, const std::string& title) const {
    const int column = getColumnIndex(title);
    return column < 0 ? missingInt : getInt(row, column);
}
int64_t Table::getLong(int row, const std::string& title) const {
    const int column = getColumnIndex(title);
    return column < 0 ? missingLong : getLong(row, column);
}
float Table::getFloat(int row, const std::string& title) const {
    const int column = getColumnIndex(title);
    return column < 0 ? missingFloat : getFloat(row, column);
}
double Table::getDouble(int row, const std::string& title) const {
    const int column = getColumnIndex(title);
    return column < 0 ? missingDouble : getDouble(row, column);
}
std::string Table::getString(int row, const std::string& title) const {
    const int column = getColumnIndex(title);
    return column < 0 ? missingString : getString(row, column);
}

// The row's setters check the column under the same name and write the same texts.
void Table::setInt(int row, int column, int32_t value) {
    // The check has to come before the indexing: the cast would turn row -1 into a huge index. An
    // invalid row leaves the table as it was.
    if (check_row_index(row, "setInt")) rows[static_cast<size_t>(row)].setInt(column, value);
}
void Table::setLong(int row, int column, int64_t value) {
    if (check_row_index(row, "setLong")) rows[static_cast<size_t>(row)].setLong(column, value);
}
void Table::setFloat(int row, int column, float value) {
    if (check_row_index(row, "setFloat")) rows[static_cast<size_t>(row)].setFloat(column, value);
}
void Table::setDouble(int row, int column, double value) {
    if (check_row_index(row, "setDouble")) rows[static_cast<size_t>(row)].setDouble(column, value);
}
void Table::setString(int row, int column, const std::string& value) {
    if (check_row_index(row, "setString")) rows[static_cast<size_t>(row)].setString(column, value);
}

// Unlike the getters by title, the setters by title do not look up the column here. They check the
// row and hand the title on, so an unknown title is the row's to deal with.
void Table::setInt(int row, const std::string& title, int32_t value) {
    if (check_row_index(row, "setInt")) rows[static_cast<size_t>(row)].setInt(title, value);
}
void Table::setLong(int row, const std::string& title, int64_t value) {
    if (check_row_index(row, "setLong")) rows[static_cast<size_t>(row)].setLong(title, value);
}
void Table::setFloat(int row, const std::string& title, float value) {
    if (check_row_index(row, "setFloat")) rows[static_cast<size_t>(row)].setFloat(title, value);
}
void Table::setDouble(int row, const std::string& title, double value) {
    if (check_row_index(row, "setDouble")) rows[static_cast<size_t>(row)].setDouble(title, value);
}
void Table::setString(int row, const std::string& title, const std::string& value) {
    if (check_row_index(row, "setString")) rows[static_cast<size_t>(row)].setString(title, value);
}

// Gives one value per table row, so index r of the result is row r even where cells are missing.
// The column is not checked here; it goes to the getter with each row.
template <typename T, typename Get>
std::vector<T> Table::typed_column(int column, Get get) const {
    std::vector<T> values;
    values.reserve(rows.size());
    for (int r = 0; r < getRowCount(); ++r) values.push_back((this->*get)(r, column));
    return values;
}

// The length follows the cell count of this row. An invalid row is caught once under the caller's
// name and gives an empty vector, before a cell getter could check it under its own name.
template <typename T, typename Get>
std::vector<T> Table::typed_row(int row, const char* name, Get get) const {
    if (!check_row_index(row, name)) return {};
    std::vector<T> values;
    const int cells = rows[static_cast<size_t>(row)].getColumnCount();
    values.reserve(static_cast<size_t>(cells));
    for (int c = 0; c < cells; ++c) values.push_back((this->*get)(row, c));
    return values;
}

namespace {
using IntGet = int32_t (Table::*)(int, int) const;
using LongGet = int64_t (Table::*)(int, int) const;
using FloatGet = float (Table::*)(int, int) const;
using DoubleGet = double (Table::*)(int, int) const;
using StringGet = std::string (Table::*)(int, int) const;

// Sets column even on failure, when it is negative and must not be used. The warning carries the
// name of the public method that was called.
bool column_known(const Table& table, const std::string& title, const char* name, int& column) {
    column = table.getColumnIndex(title);
    if (column < 0) warning("'", name, "' :: ", "column '", title, "' not found");
    return column >= 0;
}
}  // namespace

// getInt is overloaded for an index and for a title; the cast picks the index version, as the
// template could not deduce Get from the bare name.
std::vector<int32_t> Table::getIntColumn(int column) const {
    return typed_column<int32_t>(column, static_cast<IntGet>(&Table::getInt));
}
std::vector<int64_t> Table::getLongColumn(int column) const {
    return typed_column<int64_t>(column, static_cast<LongGet>(&Table::getLong));
}
std::vector<float> Table::getFloatColumn(int column) const {
    return typed_column<float>(column, static_cast<FloatGet>(&Table::getFloat));
}
std::vector<double> Table::getDoubleColumn(int column) const {
    return typed_column<double>(column, static_cast<DoubleGet>(&Table::getDouble));
}
std::vector<std::string> Table::getStringColumn(int column) const {
    return typed_column<std::string>(column, static_cast<StringGet>(&Table::getString));
}

// An unknown title gives an empty vector, not one filled with missingInt. A table without rows
// gives the same result, and only the warning tells the two apart.
std::vector<int32_t> Table::getIntColumn(const std::string& title) const {
    int column = -1;
    return column_known(*this, title, "getIntColumn", column) ? getIntColumn(column) : std::vector<int32_t>{};
}
std::vector<int64_t> Table::getLongColumn(const std::string& title) const {
    int column = -1;
    return column_known(*this, title, "getLongColumn", column) ? getLongColumn(column) : std::vector<int64_t>{};
}
std::vector<float> Table::getFloatColumn(const std::string& title) const {
    int column = -1;
    return column_known(*this, title, "getFloatColumn", column) ? getFloatColumn(column) : std::vector<float>{};
}
std::vector<double> Table::getDoubleColumn(const std::string& title) const {
    int column = -1;
    return column_known(*this, title, "getDoubleColumn", column) ? getDoubleColumn(column) : std::vector<double>{};
}
std::vector<std::string> Table::getStringColumn(const std::string& title) const {
    int column = -1;
    return column_known(*this, title, "getStringColumn", column) ? getStringColumn(column) : std::vector<std::string>{};
}

// Missing cells keep their place: a row with the texts "1", "" and "3" gives 1, missingInt and 3.
std::vector<int32_t> Table::getIntRow(int row) const {
    return typed_row<int32_t>(row, "getIntRow", static_cast<IntGet>(&Table::getInt));
}
std::vector<int64_t> Table::getLongRow(int row) const {
    return typed_row<int64_t>(row, "getLongRow", static_cast<LongGet>(&Table::getLong));
}
std::vector<float> Table::getFloatRow(int row) const {
    return typed_row<float>(row, "getFloatRow", static_cast<FloatGet>(&Table::getFloat));
}
std::vector<double> Table::getDoubleRow(int row) const {
    return typed_row<double>(row, "getDoubleRow", static_cast<DoubleGet>(&Table::getDouble));
}
// Empty cells come back as missingString, since each one goes through getString.
std::vector<std::string> Table::getStringRow(int row) const {
    return typed_row<std::string>(row, "getStringRow", static_cast<StringGet>(&Table::getString));
}

}  // namespace ostrel
