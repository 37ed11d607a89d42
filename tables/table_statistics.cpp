// Dictionaries and value statistics over the columns of a Table, each in one pass.
#include <algorithm>
#include <set>

#include "runtime/logging.h"
#include "tables/Table.h"

namespace ostrel {
namespace {

// Looks up both titles before judging, so key and value are written even when the answer is false,
// and either may then be -1. Callers use them only after a true result.
bool both_columns(const Table& table, const std::string& key_title, const std::string& value_title, const char* name,
                  int& key, int& value) {
    key = table.getColumnIndex(key_title);
    value = table.getColumnIndex(value_title);
    if (key >= 0 && value >= 0) return true;
    warning("'", name, "' :: ", "column not found");
    return false;
}

// Writes -1 to column when the title is missing. The name is that of the public operation, so that
// the warning points at the call the user made.
bool column_found(const Table& table, const std::string& title, const char* name, int& column) {
    column = table.getColumnIndex(title);
    if (column < 0) warning("'", name, "' :: ", "column '", title, "' not found");
    return column >= 0;
}

}  // namespace

// One entry per distinct key text. A repeated key keeps the value of its last row: "a" with 1,
// then "a" with 5, gives 5.
std::unordered_map<std::string, int32_t> Table::getIntDict(int key_column, int value_column) const {
    std::unordered_map<std::string, int32_t> dict;
    for (int r = 0; r < getRowCount(); ++r) {
        const int32_t value = getInt(r, value_column);
        dict[getString(r, key_column)] = value;
    }
    return dict;
}

std::unordered_map<std::string, float> Table::getFloatDict(int key_column, int value_column) const {
    std::unordered_map<std::string, float> dict;
    for (int r = 0; r < getRowCount(); ++r) {
        const float value = getFloat(r, value_column);
        dict[getString(r, key_column)] = value;
    }
    return dict;
}

// The last row wins for a repeated key here as well; the value is moved into the map, since the
// local string is not needed again.
std::unordered_map<std::string, std::string> Table::getStringDict(int key_column, int value_column) const {
    std::unordered_map<std::string, std::string> dict;
    for (int r = 0; r < getRowCount(); ++r) {
        std::string value = getString(r, value_column);
        dict[getString(r, key_column)] = std::move(value);
    }
    return dict;
}

std::unordered_map<std::string, int32_t> Table::getIntDict(const std::string& key_title,
                                                           const std::string& value_title) const {
    int key = -1, value = -1;
    // A missing title ends in an empty map after one warning, the same result as for a table
    // without rows.
    if (!both_columns(*this, key_title, value_title, "getIntDict", key, value)) return {};
    return getIntDict(key, value);
}

std::unordered_map<std::string, float> Table::getFloatDict(const std::string& key_title,
                                                           const std::string& value_title) const {
    int key = -1, value = -1;
    if (!both_columns(*this, key_title, value_title, "getFloatDict", key, value)) return {};
    return getFloatDict(key, value);
}

std::unordered_map<std::string, std::string> Table::getStringDict(const std::string& key_title,
                                                                  const std::string& value_title) const {
    int key = -1, value = -1;
    if (!both_columns(*this, key_title, value_title, "getStringDict", key, value)) return {};
    return getStringDict(key, value);
}

// Keeps the order of first appearance: cells b, a, b give b, a. The set answers whether a text was
// met before, and the vector holds the order.
std::vector<std::string> Table::getUnique(int column) const {
    std::vector<std::string> unique;
    std::set<std::string> seen;
    for (int r = 0; r < getRowCount(); ++r) {
        std::string text = getString(r, column);
        // The insertion copies the text into the set, so it can be moved into the result
        // afterwards; the flag is true only for a text not seen yet.
        if (seen.insert(text).second) unique.push_back(std::move(text));
    }
    return unique;
}

std::unordered_map<std::string, int32_t> Table::getTally(int column) const {
    std::unordered_map<std::string, int32_t> tally;
    // A key met for the first time starts at zero, so the counts add up to the number of rows.
    for (int r = 0; r < getRowCount(); ++r) ++tally[getString(r, column)];
    return tally;
}

// Gives each distinct text its zero-based rank in byte order, whatever the row order: cells b, a,
// b give a rank 0 and b rank 1.
std::unordered_map<std::string, int32_t> Table::getOrder(int column) const {
    std::vector<std::string> sorted = getUnique(column);
    // std::string compares its bytes as unsigned values, the shorter of two prefixes first.
    std::sort(sorted.begin(), sorted.end());
    std::unordered_map<std::string, int32_t> order;
    // The sorted texts are distinct, so lower_bound lands on the text itself and its offset is the
    // rank.
    for (const std::string& text : sorted)
        order[text] = static_cast<int32_t>(std::lower_bound(sorted.begin(), sorted.end(), text) - sorted.begin());
    return order;
}

// A repeated key points to its last row. The pointers lead into the rows vector: adding or
// removing rows can invalidate them, and after a sort they may show another row's cells.
std::unordered_map<std::string, TableRow*> Table::getRowMap(int column) {
    std::unordered_map<std::string, TableRow*> map;
    for (TableRow& row : rows) map[row.getString(column)] = &row;
    return map;
}

// Unlike the searches by title, an unknown title is reported before the empty result is returned.
// The same holds for the three overloads below.
std::vector<std::string> Table::getUnique(const std::string& title) const {
    int column = -1;
    return column_found(*this, title, "getUnique", column) ? getUnique(column) : std::vector<std::string>{};
}

std::unordered_map<std::string, int32_t> Table::getTally(const std::string& title) const {
    int column = -1;
    if (!column_found(*this, title, "getTally", column)) return {};
    return getTally(column);
}

std::unordered_map<std::string, int32_t> Table::getOrder(const std::string& title) const {
    int column = -1;
    if (!column_found(*this, title, "getOrder", column)) return {};
    return getOrder(column);
}

std::unordered_map<std::string, TableRow*> Table::getRowMap(const std::string& title) {
    int column = -1;
    if (!column_found(*this, title, "getRowMap", column)) return {};
    return getRowMap(column);
}

}  // namespace ostrel
