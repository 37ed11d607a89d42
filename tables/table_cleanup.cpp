// Rewriting the cell texts of a Table in place: trimming, removing bytes and replacing texts.
// Titles, types and missing values are never touched.
#include "runtime/logging.h"
#include "tables/Table.h"
#include "tables/table_regex.h"
#include "tables/table_text.h"

namespace ostrel {
namespace {

// The tokens are a set of single bytes, not a text to search for: "a-b-c" without "-c" becomes
// "ab". A multi-byte character in tokens therefore counts as its separate bytes.
std::string without_bytes(const std::string& text, const std::string& tokens) {
    bool drop[256] = {};
    // char may be signed; without the cast, bytes from 128 up could index before the array.
    for (char c : tokens) drop[static_cast<unsigned char>(c)] = true;
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (!drop[static_cast<unsigned char>(c)]) out += c;
    return out;
}

std::string replaced(const std::string& text, const std::string& search, const std::string& replacement) {
    // An empty search text matches at every position, including the one just after each insertion,
    // so the loop below would never end.
    if (search.empty()) return text;
    // Matches are taken from left to right without overlap: "aaa" with "aa" replaced by "b"
    // becomes "ba".
    std::string out = text;
    size_t at = out.find(search);
    while (at != std::string::npos) {
        out.replace(at, search.size(), replacement);
        // Searching on after the inserted text keeps a replacement that holds the search text
        // from being found again.
        at = out.find(search, at + replacement.size());
    }
    return out;
}

// Resolves the title before any row is visited, so an unknown one costs a single warning instead
// of some for each row. On failure column holds a negative index that callers must not use.
bool column_found(const Table& table, const std::string& title, const char* name, int& column) {
    column = table.getColumnIndex(title);
    if (column < 0) warning("'", name, "' :: ", "column '", title, "' not found");
    return column >= 0;
}

}  // namespace

template <typename Rewrite>
void Table::rewrite_cells(Rewrite rewrite) {
    // Walks the cells directly, so rows of different lengths need no index check.
    for (TableRow& row : rows)
        for (std::string& cell : row.cells) cell = rewrite(cell);
}

template <typename Rewrite>
void Table::rewrite_column(int column, Rewrite rewrite) {
    // Both calls check the index, so a row too short for the column warns twice, under getString
    // and setString, and stays unchanged. Three such rows give six warnings.
    for (TableRow& row : rows) row.setString(column, rewrite(row.getString(column)));
}

void Table::trim() { rewrite_cells(trim_string); }
void Table::trim(int column) { rewrite_column(column, trim_string); }
void Table::trim(const std::string& title) {
    int column = -1;
    if (column_found(*this, title, "trim", column)) trim(column);
}

void Table::removeTokens(const std::string& tokens) {
    // Only a shortcut: with no tokens every cell would be rebuilt with the same text.
    if (tokens.empty()) return;
    rewrite_cells([&](const std::string& text) { return without_bytes(text, tokens); });
}
void Table::removeTokens(const std::string& tokens, int column) {
    // No shortcut for empty tokens here: the rows are still visited, so a bad column still warns.
    rewrite_column(column, [&](const std::string& text) { return without_bytes(text, tokens); });
}
void Table::removeTokens(const std::string& tokens, const std::string& title) {
    int column = -1;
    if (column_found(*this, title, "removeTokens", column)) removeTokens(tokens, column);
}

void Table::replace(const std::string& search, const std::string& replacement) {
    if (search.empty()) return;
    rewrite_cells([&](const std::string& text) { return replaced(text, search, replacement); });
}
void Table::replace(const std::string& search, const std::string& replacement, int column) {
    rewrite_column(column, [&](const std::string& text) { return replaced(text, search, replacement); });
}
void Table::replace(const std::string& search, const std::string& replacement, const std::string& title) {
    int column = -1;
    if (column_found(*this, title, "replace", column)) replace(search, replacement, column);
}

// A regular-expression error ends the operation at once: cells done keep their new text.
void Table::replaceAll(const std::string& pattern, const std::string& replacement) {
    try {
        detail::run_on_matcher_stack([&] {
            // Compiled once, before the first cell is touched, so a pattern that fails to compile
            // leaves the whole table unchanged.
            const std::regex expression = detail::compile_regex(pattern);
            rewrite_cells(
                [&](const std::string& text) { return detail::regex_replace_all(text, expression, replacement); });
        });
    } catch (const std::regex_error& e) {
        // Only regex errors are handled here; any other exception passes on to the caller.
        detail::warn_regex_failure("replaceAll", pattern, e);
    }
}
void Table::replaceAll(const std::string& pattern, const std::string& replacement, int column) {
    try {
        detail::run_on_matcher_stack([&] {
            // The pattern is compiled before the column index is checked, so if compiling throws,
            // a bad column goes unreported.
            const std::regex expression = detail::compile_regex(pattern);
            rewrite_column(column, [&](const std::string& text) {
                return detail::regex_replace_all(text, expression, replacement);
            });
        });
    } catch (const std::regex_error& e) {
        // Rows before the failing one already hold their new text; the failing cell keeps its old
        // text, as the write comes after the rewrite.
        detail::warn_regex_failure("replaceAll", pattern, e);
    }
}
void Table::replaceAll(const std::string& pattern, const std::string& replacement, const std::string& title) {
    int column = -1;
    // With an unknown title the pattern is never compiled, so the missing column is the only thing
    // reported.
    if (column_found(*this, title, "replaceAll", column)) replaceAll(pattern, replacement, column);
}

}  // namespace ostrel
