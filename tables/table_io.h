#pragma once
// Loading and saving tables as files.

#include <memory>
#include <string>

#include "tables/Table.h"

namespace ostrel {

// The file's text parsed with the options ("header", "tsv"); null, after an error, when the
// file is missing or empty.
std::unique_ptr<Table> loadTable(const std::string& path, const std::string& options = "");
// Writes into the sketch folder; a null table only warns.
void saveTable(const Table* table, const std::string& path, const std::string& options = "");

}  // namespace ostrel
