/*
 * Records log lines as plain text and converts between tables and nested text vectors, so a test
 * can compare a whole result in one check. A TableLog listens from construction to destruction
 * through the shared log hooks. Its destructor restores the header switches but sets the hooks to
 * null, so two of them must not be alive at once.
 */
#pragma once
// Shared by the table tests: the messages of each log level, without headers or colours.

#include <string>
#include <vector>

#include "runtime/logging.h"

struct TableLog {
    std::vector<std::string> warnings;
    std::vector<std::string> console;

    TableLog() {
        saved = ostrel::log_header_enabled;
        ostrel::log_header_enabled = {false, false, false};
        // Both hooks keep this object's address, so it must not move while it listens; the deleted
        // copy operations guard that.
        ostrel::set_warning_log_hook([this](const std::string& line) { warnings.push_back(plain(line)); });
        ostrel::set_console_log_hook([this](const std::string& line) { console.push_back(plain(line)); });
    }
    ~TableLog() {
        ostrel::set_warning_log_hook(nullptr);
        ostrel::set_console_log_hook(nullptr);
        ostrel::log_header_enabled = saved;
    }
    TableLog(const TableLog&) = delete;
    TableLog& operator=(const TableLog&) = delete;

    // Returns the warnings so far and forgets them.
    std::vector<std::string> take() {
        std::vector<std::string> taken;
        taken.swap(warnings);
        return taken;
    }

    static std::string plain(const std::string& line) {
        std::string out;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\033') {
                while (i < line.size() && line[i] != 'm') ++i;
                continue;
            }
            out += line[i];
        }
        return out;
    }

  private:
    ostrel::LogHeaderSwitches saved;
};

using Texts = std::vector<std::string>;

#include "tables/Table.h"

using Grid = std::vector<Texts>;

// Every row's own cell texts, as stored.
inline Grid grid_of(const ostrel::Table& table) {
    Grid grid;
    for (const ostrel::TableRow& row : table.getRows()) {
        Texts cells;
        for (int c = 0; c < row.getColumnCount(); ++c) cells.push_back(row.getString(c));
        grid.push_back(cells);
    }
    return grid;
}

inline ostrel::Table table_of(const Texts& titles, const Grid& rows) {
    ostrel::Table table;
    // With no titles given the call is skipped, so the table stays untitled.
    if (!titles.empty()) table.setColumnTitles(titles);
    for (const Texts& row : rows) table.addRow(row);
    return table;
}
