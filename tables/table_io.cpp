/*
 * Reads a file into a new Table and writes a Table to a file, logging failures instead of passing
 * a status back. The parsing and formatting are left to Table::parse and Table::save.
 */
#include "tables/table_io.h"

#include <new>

#include "runtime/logging.h"
#include "util/files.h"
#include "util/formatting.h"
#include "util/paths.h"

namespace ostrel {

std::unique_ptr<Table> loadTable(const std::string& path, const std::string& options) {
    // A file within the limits may still not fit in what memory is left; that is no reason to end.
    try {
        const std::string text = loadString(path);
        if (text.empty()) {
            error("'", "loadTable", "' :: ", "loadTable() failed or empty file: '", path, "'");
            return nullptr;
        }
        // Table::parse makes every column STRING; types are guessed in parseTable, which is not
        // used here.
        auto table = std::make_unique<Table>();
        std::string refusal;
        if (!table->parse(text, options, refusal)) {
            // The parser fills the refusal only when the text exceeds a size limit, which tells
            // the two messages apart.
            if (!refusal.empty())
                error("'", "loadTable", "' :: '", escape_control_bytes(path), "' is too large: ", refusal, ".");
            else
                error("'", "loadTable", "' :: ", "loadTable() parse failed for: '", path, "'");
            return nullptr;
        }
        return table;
    } catch (const std::bad_alloc&) {
        error("'", "loadTable", "' :: ", "not enough memory to load '", escape_control_bytes(path), "'");
        return nullptr;
    }
}

void saveTable(const Table* table, const std::string& path, const std::string& options) {
    if (!table) {
        warning("saveTable() called with null table");
        return;
    }
    // Resolved once, so that the warning names the path really written to.
    const std::string target = resolve_output_path(path);
    if (!table->save(target, options)) warning("saveTable() failed to save file: '", target, "'");
}

}  // namespace ostrel
