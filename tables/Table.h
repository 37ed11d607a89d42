#pragma once
// A table of text cells in rows and columns. Numbers are converted when a cell is read and
// formatted when it is written; column types are declarations only. Problems are reported as
// one warning line and answered with a neutral result: no table operation throws.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tables/TableRow.h"

namespace ostrel {

class Table {
  public:
    static constexpr int STRING = 0;
    static constexpr int INT = 1;
    static constexpr int LONG = 2;
    static constexpr int FLOAT = 3;
    static constexpr int DOUBLE = 4;

    Table() = default;
    Table(const Table& other);
    Table(Table&& other) noexcept;
    Table& operator=(const Table& other);
    Table& operator=(Table&& other) noexcept;
    ~Table() = default;

    // Missing values stand in for empty cells, cells holding the missing text and absent rows.
    void setMissingInt(int32_t value) { missingInt = value; }
    void setMissingLong(int64_t value) { missingLong = value; }
    void setMissingFloat(float value) { missingFloat = value; }
    void setMissingDouble(double value) { missingDouble = value; }
    void setMissingString(const std::string& value) { missingString = value; }

    bool check_row_index(int index, const char* name) const;
    bool check_column_index(int index, const char* name) const;
    void rebind_rows();

    // Text format.
    bool parse(const std::string& content, const std::string& options);
    // As parse, but text beyond the limits of table text (table_text.h) is refused with false and
    // the reason, naming the figure and the limit, in refusal (empty otherwise) instead of a warning.
    bool parse(const std::string& content, const std::string& options, std::string& refusal);
    std::string format(const std::string& options) const;
    // False, after the "Failed to write to file: " warning, when the file could not be written.
    bool save(const std::string& path, const std::string& options) const;
    void print() const;

    // Columns.
    int getColumnCount() const { return static_cast<int>(columnTitles.size()); }
    void setColumnCount(int count);
    void addColumn();
    void addColumn(const std::string& title);
    void addColumn(const std::string& title, int type);
    void insertColumn(int index);
    void insertColumn(int index, const std::string& title);
    void insertColumn(int index, const std::string& title, int type);
    void removeColumn(int index);
    void removeColumn(const std::string& title);
    int getColumnIndex(const std::string& title) const;
    int checkColumnIndex(const std::string& title);

    // Titles.
    std::string getColumnTitle(int index) const;
    std::vector<std::string> getColumnTitles() const { return columnTitles; }
    void setColumnTitle(int index, const std::string& title);
    void setColumnTitles(const std::vector<std::string>& titles);
    bool hasColumnTitles() const { return has_column_titles; }
    std::vector<std::string> removeColumnTitles();

    // Types.
    int getColumnType(int index) const;
    int getColumnType(const std::string& title) const;
    std::vector<int> getColumnTypes() const { return columnTypes; }
    void setColumnType(int index, int type);
    void setColumnType(int index, const std::string& type_name);
    void setColumnType(const std::string& title, int type);
    void setColumnType(const std::string& title, const std::string& type_name);
    void setColumnTypes(const std::vector<int>& types);
    // Each row of the dictionary holds a column title and a type name.
    void setColumnTypes(const Table& dictionary);
    void setTableType(const std::string& type_name);

    // Rows.
    int getRowCount() const { return static_cast<int>(rows.size()); }
    int lastRowIndex() const { return getRowCount() - 1; }
    void setRowCount(int count);
    TableRow& addRow();
    TableRow& addRow(const std::vector<std::string>& values);
    TableRow& addRow(const TableRow& row);
    void addRows(const Table& other);
    void insertRow(int index, const std::vector<std::string>& values);
    void removeRow(int index);
    void clearRows() { rows.clear(); }
    // A bad index warns and gives a spare row without cells, shared by all failed calls.
    TableRow& getRow(int index);
    const TableRow& getRow(int index) const;
    TableRow& setRow(int index, const std::vector<std::string>& values);
    TableRow& setRow(int index, const TableRow& source);
    std::vector<TableRow>& getRows() { return rows; }
    const std::vector<TableRow>& getRows() const { return rows; }
    std::vector<TableRow*> getRows(const std::vector<int>& indices);

    // Typed cells: empty cells, cells holding the missing text and absent rows read as the
    // missing value; an unknown title reads as the missing value without a message.
    int32_t getInt(int row, int column) const;
    int32_t getInt(int row, const std::string& title) const;
    int64_t getLong(int row, int column) const;
    int64_t getLong(int row, const std::string& title) const;
    float getFloat(int row, int column) const;
    float getFloat(int row, const std::string& title) const;
    double getDouble(int row, int column) const;
    double getDouble(int row, const std::string& title) const;
    std::string getString(int row, int column) const;
    std::string getString(int row, const std::string& title) const;

    void setInt(int row, int column, int32_t value);
    void setInt(int row, const std::string& title, int32_t value);
    void setLong(int row, int column, int64_t value);
    void setLong(int row, const std::string& title, int64_t value);
    void setFloat(int row, int column, float value);
    void setFloat(int row, const std::string& title, float value);
    void setDouble(int row, int column, double value);
    void setDouble(int row, const std::string& title, double value);
    void setString(int row, int column, const std::string& value);
    void setString(int row, const std::string& title, const std::string& value);

    std::vector<int32_t> getIntColumn(int column) const;
    std::vector<int32_t> getIntColumn(const std::string& title) const;
    std::vector<int64_t> getLongColumn(int column) const;
    std::vector<int64_t> getLongColumn(const std::string& title) const;
    std::vector<float> getFloatColumn(int column) const;
    std::vector<float> getFloatColumn(const std::string& title) const;
    std::vector<double> getDoubleColumn(int column) const;
    std::vector<double> getDoubleColumn(const std::string& title) const;
    std::vector<std::string> getStringColumn(int column) const;
    std::vector<std::string> getStringColumn(const std::string& title) const;
    std::vector<int32_t> getIntValues(int column) const { return getIntColumn(column); }
    std::vector<int32_t> getIntValues(const std::string& title) const { return getIntColumn(title); }
    std::vector<float> getFloatValues(int column) const { return getFloatColumn(column); }
    std::vector<float> getFloatValues(const std::string& title) const { return getFloatColumn(title); }
    std::vector<std::string> getStringValues(int column) const { return getStringColumn(column); }
    std::vector<std::string> getStringValues(const std::string& title) const { return getStringColumn(title); }

    std::vector<int32_t> getIntRow(int row) const;
    std::vector<int64_t> getLongRow(int row) const;
    std::vector<float> getFloatRow(int row) const;
    std::vector<double> getDoubleRow(int row) const;
    std::vector<std::string> getStringRow(int row) const;

    // Dictionaries and statistics. Keys are cell values (empty cells give the missing text),
    // except for getRowMap, which keys the rows by their own text; its pointers last until the
    // rows next change.
    std::unordered_map<std::string, int32_t> getIntDict(int key_column, int value_column) const;
    std::unordered_map<std::string, int32_t> getIntDict(const std::string& key_title,
                                                        const std::string& value_title) const;
    std::unordered_map<std::string, float> getFloatDict(int key_column, int value_column) const;
    std::unordered_map<std::string, float> getFloatDict(const std::string& key_title,
                                                        const std::string& value_title) const;
    std::unordered_map<std::string, std::string> getStringDict(int key_column, int value_column) const;
    std::unordered_map<std::string, std::string> getStringDict(const std::string& key_title,
                                                               const std::string& value_title) const;
    std::vector<std::string> getUnique(int column) const;
    std::vector<std::string> getUnique(const std::string& title) const;
    std::unordered_map<std::string, int32_t> getTally(int column) const;
    std::unordered_map<std::string, int32_t> getTally(const std::string& title) const;
    std::unordered_map<std::string, int32_t> getOrder(int column) const;
    std::unordered_map<std::string, int32_t> getOrder(const std::string& title) const;
    std::unordered_map<std::string, TableRow*> getRowMap(int column);
    std::unordered_map<std::string, TableRow*> getRowMap(const std::string& title);

    // Row search: the find family compares bytes, the match family searches with an
    // ECMAScript regular expression. findRows and matchRows read the rows' own text.
    int findRowIndex(const std::string& text, int column) const;
    int findRowIndex(const std::string& text, const std::string& title) const;
    std::vector<int> findRowIndices(const std::string& text, int column) const;
    std::vector<int> findRowIndices(const std::string& text, const std::string& title) const;
    TableRow* findRow(const std::string& text, int column);
    TableRow* findRow(const std::string& text, const std::string& title);
    std::vector<TableRow*> findRows(const std::string& text, int column);
    std::vector<TableRow*> findRows(const std::string& text, const std::string& title);
    std::vector<TableRow*> findRowList(const std::string& text, int column) { return findRows(text, column); }
    std::vector<TableRow*> findRowList(const std::string& text, const std::string& title) {
        return findRows(text, title);
    }
    int matchRowIndex(const std::string& pattern, int column) const;
    int matchRowIndex(const std::string& pattern, const std::string& title) const;
    std::vector<int> matchRowIndices(const std::string& pattern, int column) const;
    std::vector<int> matchRowIndices(const std::string& pattern, const std::string& title) const;
    TableRow* matchRow(const std::string& pattern, int column);
    TableRow* matchRow(const std::string& pattern, const std::string& title);
    std::vector<TableRow*> matchRows(const std::string& pattern, int column);
    std::vector<TableRow*> matchRows(const std::string& pattern, const std::string& title);
    std::vector<TableRow*> matchRowList(const std::string& pattern, int column) { return matchRows(pattern, column); }
    std::vector<TableRow*> matchRowList(const std::string& pattern, const std::string& title) {
        return matchRows(pattern, title);
    }

    // Stable sorting by the bytes of one column.
    void sort(int column);
    void sort(const std::string& title);
    void sortReverse(int column);
    void sortReverse(const std::string& title);

    // Text clean-up of every cell, or of one column.
    void trim();
    void trim(int column);
    void trim(const std::string& title);
    void removeTokens(const std::string& tokens);
    void removeTokens(const std::string& tokens, int column);
    void removeTokens(const std::string& tokens, const std::string& title);
    void replace(const std::string& search, const std::string& replacement);
    void replace(const std::string& search, const std::string& replacement, int column);
    void replace(const std::string& search, const std::string& replacement, const std::string& title);
    void replaceAll(const std::string& pattern, const std::string& replacement);
    void replaceAll(const std::string& pattern, const std::string& replacement, int column);
    void replaceAll(const std::string& pattern, const std::string& replacement, const std::string& title);

  private:
    template <typename Rewrite>
    void rewrite_cells(Rewrite rewrite);
    template <typename Rewrite>
    void rewrite_column(int column, Rewrite rewrite);
    // The text of a cell as the typed getters see it; false when it stands for a missing value.
    bool present_text(int row, int column, const char* name, std::string& text) const;
    template <typename T, typename Read>
    T typed_cell(int row, int column, const char* name, T missing, Read read) const;
    template <typename T, typename Get>
    std::vector<T> typed_column(int column, Get get) const;
    template <typename T, typename Get>
    std::vector<T> typed_row(int row, const char* name, Get get) const;
    TableRow make_row() { return TableRow(this, getColumnCount()); }

    std::vector<std::string> columnTitles;
    std::vector<int> columnTypes;
    std::vector<TableRow> rows;
    bool has_column_titles = false;
    int32_t missingInt = 0;
    int64_t missingLong = 0;
    float missingFloat = 0.0f;
    double missingDouble = 0.0;
    std::string missingString;
};

}  // namespace ostrel
