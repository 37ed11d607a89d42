// Column and row structure of a Table: every column operation resizes the titles, the types
// and all rows together.
#include <algorithm>

#include "runtime/logging.h"
#include "tables/Table.h"
#include "tables/table_text.h"

namespace ostrel {
namespace {

// Callers rule out negative values first, because a negative int would wrap to a huge size_t.
size_t to_size(int value) { return static_cast<size_t>(value); }

// Writes only as many cells as both lists have. Three cells given two values change in the first
// two and keep the third; surplus values are dropped, so a row never grows here.
void copy_prefix(std::vector<std::string>& cells, const std::vector<std::string>& values) {
    const size_t n = std::min(cells.size(), values.size());
    std::copy_n(values.begin(), n, cells.begin());
}

}  // namespace

// Shrinking cuts columns off the right; growing adds empty titles, STRING types and empty cells. A
// negative count changes nothing and gives no message.
void Table::setColumnCount(int count) {
    if (count < 0) return;
    columnTitles.resize(to_size(count));
    // The STRING argument fills added entries only; columns that remain keep their type.
    columnTypes.resize(to_size(count), STRING);
    for (TableRow& row : rows) row.cells.resize(to_size(count));
    rebind_rows();
}

void Table::addColumn() { addColumn(std::string(), STRING); }
void Table::addColumn(const std::string& title) { addColumn(title, STRING); }
void Table::addColumn(const std::string& title, int type) {
    // The title goes in first, since the row loop below takes the new width from columnTitles.
    columnTitles.push_back(title);
    columnTypes.push_back(type);
    if (!title.empty()) has_column_titles = true;
    // Resizing, unlike appending one cell, also repairs a short row. With three columns and a row
    // of one cell, the row ends at four cells, while a push_back would put the new cell under
    // column 1.
    for (TableRow& row : rows) row.cells.resize(columnTitles.size());
    rebind_rows();
}

void Table::insertColumn(int index) { insertColumn(index, std::string(), STRING); }
void Table::insertColumn(int index, const std::string& title) { insertColumn(index, title, STRING); }
void Table::insertColumn(int index, const std::string& title, int type) {
    // An index equal to the column count is accepted and appends.
    if (index < 0 || index > getColumnCount()) {
        warning("'", "insertColumn", "' :: ", "index ", index, " out of range");
        return;
    }
    columnTitles.insert(columnTitles.begin() + index, title);
    // The types may be fewer than the titles, and inserting past their end would be undefined.
    // With one type, three titles and index 3, the list is instead resized to the four titles and
    // slot 3 is set.
    if (to_size(index) <= columnTypes.size()) {
        columnTypes.insert(columnTypes.begin() + index, type);
    } else {
        columnTypes.resize(columnTitles.size(), STRING);
        columnTypes[to_size(index)] = type;
    }
    if (!title.empty()) has_column_titles = true;
    for (TableRow& row : rows) {
        // A row cut short by TableRow::setColumnCount is padded up to the new cell first.
        if (row.cells.size() < to_size(index)) row.cells.resize(to_size(index));
        row.cells.insert(row.cells.begin() + index, std::string());
    }
    rebind_rows();
}

void Table::removeColumn(int index) {
    // Unlike insertColumn, the column count itself is refused here, as no column stands there to
    // erase.
    if (index < 0 || index >= getColumnCount()) {
        warning("'", "removeColumn", "' :: ", "index ", index, " out of range");
        return;
    }
    columnTitles.erase(columnTitles.begin() + index);
    // Types and rows are tested on their own because either may be shorter than the titles.
    if (to_size(index) < columnTypes.size()) columnTypes.erase(columnTypes.begin() + index);
    for (TableRow& row : rows)
        if (to_size(index) < row.cells.size()) row.cells.erase(row.cells.begin() + index);
    rebind_rows();
}

// With duplicate titles only the first such column goes, as that is the one getColumnIndex finds.
void Table::removeColumn(const std::string& title) {
    const int index = getColumnIndex(title);
    if (index < 0) {
        warning("'", "removeColumn", "' :: ", "column '", title, "' not found");
        return;
    }
    removeColumn(index);
}

// Compares whole titles byte for byte, so case counts. The first of several equal titles wins, and
// an empty title finds the first untitled column.
int Table::getColumnIndex(const std::string& title) const {
    const auto it = std::find(columnTitles.begin(), columnTitles.end(), title);
    return it == columnTitles.end() ? -1 : static_cast<int>(it - columnTitles.begin());
}

// Finds or creates: a missing title is appended as a STRING column, so its index is the last one.
int Table::checkColumnIndex(const std::string& title) {
    const int index = getColumnIndex(title);
    if (index >= 0) return index;
    addColumn(title, STRING);
    return getColumnCount() - 1;
}

// An index out of range gives an empty string without a warning, the same answer as for an
// untitled column.
std::string Table::getColumnTitle(int index) const {
    if (index < 0 || index >= getColumnCount()) return {};
    return columnTitles[to_size(index)];
}

void Table::setColumnTitle(int index, const std::string& title) {
    if (index < 0 || index >= getColumnCount()) {
        warning("'", "setColumnTitle", "' :: ", "index ", index, " out of range");
        return;
    }
    columnTitles[to_size(index)] = title;
    has_column_titles = true;
}

// Never narrows the table: two titles for four columns leave the last two titles as they were,
// while six titles widen it to six columns.
void Table::setColumnTitles(const std::vector<std::string>& titles) {
    // Must come before the copy, which would otherwise drop the titles beyond the present width.
    if (titles.size() > columnTitles.size()) setColumnCount(static_cast<int>(titles.size()));
    copy_prefix(columnTitles, titles);
    has_column_titles = true;
}

std::vector<std::string> Table::removeColumnTitles() {
    std::vector<std::string> former = columnTitles;
    // The texts are emptied but the entries stay, because the length of columnTitles is the width
    // that new rows and cells are sized to.
    for (std::string& title : columnTitles) title.clear();
    has_column_titles = false;
    return former;
}

int Table::getColumnType(int index) const {
    if (index < 0 || to_size(index) >= columnTypes.size()) return STRING;
    return columnTypes[to_size(index)];
}

// An unknown title becomes index -1, which the overload above answers with STRING.
int Table::getColumnType(const std::string& title) const { return getColumnType(getColumnIndex(title)); }

// Changes the recorded type code alone; the texts in the cells are not converted.
void Table::setColumnType(int index, int type) {
    if (index < 0 || to_size(index) >= columnTypes.size()) {
        warning("'", "setColumnType", "' :: ", "index ", index, " out of range");
        return;
    }
    columnTypes[to_size(index)] = type;
}

void Table::setColumnType(int index, const std::string& type_name) {
    setColumnType(index, column_type_from_name(type_name));
}

// Looks the title up here so that the warning can name it instead of an index of -1.
void Table::setColumnType(const std::string& title, int type) {
    const int index = getColumnIndex(title);
    if (index < 0) {
        warning("'", "setColumnType", "' :: ", "column '", title, "' not found");
        return;
    }
    setColumnType(index, type);
}

void Table::setColumnType(const std::string& title, const std::string& type_name) {
    setColumnType(title, column_type_from_name(type_name));
}

// Goes by position: surplus types are ignored, and columns beyond a shorter list keep their type.
void Table::setColumnTypes(const std::vector<int>& types) {
    const size_t n = std::min(types.size(), columnTypes.size());
    std::copy_n(types.begin(), n, columnTypes.begin());
}

// Reads each dictionary row as a title in cell 0 and a type name in cell 1: a row of "age" and
// "int" makes the column titled "age" INT. Rows naming an unknown column are skipped silently.
void Table::setColumnTypes(const Table& dictionary) {
    for (int r = 0; r < dictionary.getRowCount(); ++r) {
        const int index = getColumnIndex(dictionary.getString(r, 0));
        if (index < 0 || dictionary.getColumnCount() < 2) continue;
        setColumnType(index, column_type_from_name(dictionary.getString(r, 1)));
    }
}

void Table::setTableType(const std::string& type_name) {
    const int type = column_type_from_name(type_name);
    for (int& code : columnTypes) code = type;
}

void Table::setRowCount(int count) {
    if (count < 0) return;
    if (to_size(count) < rows.size()) {
        rows.resize(to_size(count));
    } else {
        // Growth goes through make_row because a plain resize would leave default-constructed
        // rows. Reserving first limits the growth to one reallocation.
        rows.reserve(to_size(count));
        while (rows.size() < to_size(count)) rows.push_back(make_row());
    }
    rebind_rows();
}

// The reference points into the rows vector, so a later append or removal can invalidate it.
TableRow& Table::addRow() {
    rows.push_back(make_row());
    rebind_rows();
    return rows.back();
}

TableRow& Table::addRow(const std::vector<std::string>& values) {
    // The first values given to a table without columns decide its width: three values make three
    // untitled STRING columns. Once columns exist, surplus values are dropped.
    if (columnTitles.empty() && !values.empty()) {
        columnTitles.assign(values.size(), std::string());
        columnTypes.assign(values.size(), STRING);
    }
    TableRow row = make_row();
    copy_prefix(row.cells, values);
    rows.push_back(std::move(row));
    rebind_rows();
    return rows.back();
}

TableRow& Table::addRow(const TableRow& row) {
    // Copied before the append: the source may be a row of this very table.
    TableRow copy = row;
    // The copy is fitted to this table: a row of five cells loses two in a table of three columns,
    // and a shorter one is padded with empty cells.
    copy.cells.resize(columnTitles.size());
    copy.table = this;
    rows.push_back(std::move(copy));
    rebind_rows();
    return rows.back();
}

// Cells are matched by position, not by title, and the columns of this table stay as they are.
void Table::addRows(const Table& other) {
    // Only the rows present at the start are copied, so adding a table to itself ends.
    const int count = other.getRowCount();
    rows.reserve(rows.size() + to_size(count));
    for (int r = 0; r < count; ++r) addRow(other.rows[to_size(r)]);
}

// An index equal to the row count appends. Later rows move down by one, so references to rows
// taken earlier must not be used afterwards.
void Table::insertRow(int index, const std::vector<std::string>& values) {
    if (index < 0 || index > getRowCount()) {
        warning("'", "insertRow", "' :: ", "index ", index, " out of range");
        return;
    }
    TableRow row = make_row();
    copy_prefix(row.cells, values);
    rows.insert(rows.begin() + index, std::move(row));
    rebind_rows();
}

void Table::removeRow(int index) {
    if (check_row_index(index, "removeRow")) rows.erase(rows.begin() + index);
}

// A refused index yields a static row outside the table, so the reference is valid but writing to
// it changes no table. Later refused calls share that object.
TableRow& Table::getRow(int index) {
    static TableRow spare;
    if (!check_row_index(index, "getRow")) return spare;
    return rows[to_size(index)];
}

const TableRow& Table::getRow(int index) const {
    static const TableRow spare;
    if (!check_row_index(index, "getRow")) return spare;
    return rows[to_size(index)];
}

// Cells beyond the given values keep their old text; the row is not cleared first.
TableRow& Table::setRow(int index, const std::vector<std::string>& values) {
    static TableRow spare;
    if (!check_row_index(index, "setRow")) return spare;
    TableRow& row = rows[to_size(index)];
    copy_prefix(row.cells, values);
    return row;
}

TableRow& Table::setRow(int index, const TableRow& source) {
    static TableRow spare;
    if (!check_row_index(index, "setRow")) return spare;
    TableRow& row = rows[to_size(index)];
    // A row copied onto itself would hand copy_n overlapping ranges, and nothing would change
    // anyway.
    if (&row != &source) copy_prefix(row.cells, source.cells);
    return row;
}

// Keeps the order and repeats of the indices and skips those out of range: with three rows, 2, 7,
// 2 gives two pointers to row 2. The pointers go stale when the rows vector reallocates.
std::vector<TableRow*> Table::getRows(const std::vector<int>& indices) {
    std::vector<TableRow*> result;
    result.reserve(indices.size());
    for (int index : indices)
        if (index >= 0 && index < getRowCount()) result.push_back(&rows[to_size(index)]);
    return result;
}

}  // namespace ostrel
