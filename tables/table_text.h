#pragma once
// Table text: option words, CSV quoting, column type names and the reading factory.

#include <cstddef>
#include <memory>
#include <string>

#include "tables/Table.h"

namespace ostrel {

// The most cells that a table read from text may hold, each row counted as padded to the columns
// of the first, the most columns (the first row's cells) and the longest line (a record, in
// bytes) that the text may have. Text beyond any is refused before its cells are stored: it
// would take many times its size in memory.
constexpr size_t max_table_cells = size_t{1} << 24;
constexpr size_t max_table_columns = size_t{1} << 20;
constexpr size_t max_table_line_bytes = size_t{1} << 28;

// True when the word stands in the options whole, bounded by the ends, blanks or commas.
bool has_option(const std::string& options, const std::string& word);
char separator_from_options(const std::string& options);
std::string quote_csv_field(const std::string& field, char separator);
int column_type_from_name(const std::string& name);
std::string table_options_from_extension(const std::string& path, const std::string& options);
// Parses like Table::parse and infers INT, FLOAT or STRING for every column.
std::unique_ptr<Table> parseTable(const std::string& content, const std::string& options);

// The text without blanks, tabs, line feeds and carriage returns at both ends.
std::string trim_string(const std::string& text);

}  // namespace ostrel
