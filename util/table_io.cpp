/*
 * Turns a file's text into a Table and writes one back out. Failures are reported through the log:
 * a load that fails returns null, while a save that fails gives no sign to its caller.
 */
#include "util/table_io.h"

#include "runtime/logging.h"
#include "util/files.h"
#include "util/paths.h"

namespace ostrel {

std::unique_ptr<Table> loadTable(const std::string& path, const std::string& options) {
    const std::string text = loadString(path);
    // An empty string stands for a failed read here, so a file that exists but holds nothing gives
    // null too, not an empty table.
    if (text.empty()) {
        error("'", "loadTable", "' :: ", "loadTable() failed or empty file: '", path, "'");
        return nullptr;
    }
    auto table = std::make_unique<Table>();
    if (!table->parse(text, options)) {
        error("'", "loadTable", "' :: ", "loadTable() parse failed for: '", path, "'");
        return nullptr;
    }
    return table;
}

void saveTable(const Table* table, const std::string& path, const std::string& options) {
    if (!table) {
        warning("saveTable() called with null table");
        return;
    }
    const std::string target = resolve_output_path(path);
    if (!table->save(target, options)) warning("saveTable() failed to save file: '", target, "'");
}

}  // namespace ostrel
