#pragma once
// One row of a Table: its cell texts and the table whose titles name its columns.

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

class Table;

class TableRow {
  public:
    TableRow() = default;
    TableRow(Table* table, int count);
    explicit TableRow(Table* table);

    void setTable(Table* table) { this->table = table; }
    int getColumnCount() const { return static_cast<int>(cells.size()); }
    // A negative count leaves the row as it is.
    void setColumnCount(int count);
    int getColumnIndex(const std::string& title) const;

    int32_t getInt(int column) const;
    int32_t getInt(const std::string& title) const;
    int64_t getLong(int column) const;
    int64_t getLong(const std::string& title) const;
    float getFloat(int column) const;
    float getFloat(const std::string& title) const;
    double getDouble(int column) const;
    double getDouble(const std::string& title) const;
    std::string getString(int column) const;
    std::string getString(const std::string& title) const;

    void setInt(int column, int32_t value);
    void setInt(const std::string& title, int32_t value);
    void setLong(int column, int64_t value);
    void setLong(const std::string& title, int64_t value);
    void setFloat(int column, float value);
    void setFloat(const std::string& title, float value);
    void setDouble(int column, double value);
    void setDouble(const std::string& title, double value);
    void setString(int column, const std::string& value);
    void setString(const std::string& title, const std::string& value);

    bool check_column_index(int index, const char* name) const;

  private:
    friend class Table;

    // Locates a titled column, warning "TableRow::<name>() column '<title>' not found" when absent.
    int titled_column(const std::string& title, const char* name) const;
    void store(int column, const char* name, std::string text);
    // The cell's text without a copy, or an empty text after getString's index warning.
    const std::string& text_at(int column) const;

    std::vector<std::string> cells;
    Table* table = nullptr;
};

}  // namespace ostrel
