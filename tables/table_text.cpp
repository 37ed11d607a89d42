#include "tables/table_text.h"

#include "runtime/logging.h"
#include "tables/cell_numbers.h"
#include "util/files.h"

namespace ostrel {
namespace {

using Record = std::vector<std::string>;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::vector<Record> read_tsv(const std::string& content) {
    std::vector<Record> records;
    size_t start = 0;
    while (start <= content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!trim_string(line).empty()) {
            Record record;
            size_t field_start = 0;
            for (;;) {
                const size_t tab = line.find('\t', field_start);
                if (tab == std::string::npos) {
                    record.push_back(line.substr(field_start));
                    break;
                }
                record.push_back(line.substr(field_start, tab - field_start));
                field_start = tab + 1;
            }
            records.push_back(std::move(record));
        }
        if (end == content.size()) break;
        start = end + 1;
    }
    return records;
}

std::vector<Record> read_csv(const std::string& content) {
    std::vector<Record> records;
    Record record;
    std::string field;
    bool quoted = false;
    // A record written as one empty quoted field is a row of one empty cell, so that a
    // one-column table keeps its empty rows. A carriage return at the end of a field can only
    // have come from inside quotes, where the writer put it, so it stays too.
    bool record_quoted = false;

    auto end_record = [&] {
        record.push_back(std::move(field));
        field.clear();
        bool keep = record.size() >= 2 || record_quoted;
        for (const std::string& f : record) keep = keep || !f.empty();
        if (keep) records.push_back(std::move(record));
        record.clear();
        record_quoted = false;
    };

    const size_t n = content.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = content[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < n && content[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // A zero byte inside quotes is kept as a byte of the field.
                field += c;
            }
            continue;
        }
        switch (c) {
            case '"':
                quoted = true;
                record_quoted = true;
                break;
            case ',':
                record.push_back(std::move(field));
                field.clear();
                break;
            case '\n':
            case '\0':
                end_record();
                break;
            case '\r':
                break;
            default:
                field += c;
                break;
        }
    }
    if (quoted) {
        // An unterminated quote takes the rest of the content; its record is always kept.
        record.push_back(std::move(field));
        records.push_back(std::move(record));
    } else {
        end_record();
    }
    return records;
}

template <typename T>
bool converts_whole(const std::string& text, bool (*read)(std::string_view, T&, size_t&)) {
    T value{};
    size_t used = 0;
    return read(text, value, used) && used == text.size();
}

void append_line(std::string& out, const std::vector<std::string>& fields, char separator) {
    // An empty line reads as no record at all; CSV keeps a lone empty cell by quoting it.
    if (separator != '\t' && fields.size() == 1 && fields[0].empty()) {
        out += "\"\"\n";
        return;
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += separator;
        out += quote_csv_field(fields[i], separator);
    }
    out += '\n';
}

std::string grid_line(const std::vector<std::string>& texts, const std::vector<size_t>& widths) {
    std::string line = "|";
    for (size_t c = 0; c < widths.size(); ++c) {
        const std::string text = c < texts.size() ? texts[c] : std::string();
        line += ' ';
        line += text;
        line.append(widths[c] > text.size() ? widths[c] - text.size() : 0, ' ');
        line += " |";
    }
    return line;
}

}  // namespace

std::string trim_string(const std::string& text) {
    size_t first = 0;
    while (first < text.size() && is_blank(text[first])) ++first;
    size_t last = text.size();
    while (last > first && is_blank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

bool has_option(const std::string& options, const std::string& word) {
    if (word.empty()) return false;
    auto bound = [](char c) { return c == ' ' || c == ','; };
    size_t at = options.find(word);
    while (at != std::string::npos) {
        const size_t after = at + word.size();
        const bool before_ok = at == 0 || bound(options[at - 1]);
        const bool after_ok = after == options.size() || bound(options[after]);
        if (before_ok && after_ok) return true;
        at = options.find(word, after);
    }
    return false;
}

char separator_from_options(const std::string& options) { return has_option(options, "tsv") ? '\t' : ','; }

std::string quote_csv_field(const std::string& field, char separator) {
    // The CSV reader drops carriage returns and ends the record at a zero byte outside quotes;
    // the TSV reader keeps both and undoes no quoting, so only CSV quotes them.
    const bool quote = field.find_first_of(std::string{separator, '\n', '"'}) != std::string::npos ||
                       (separator != '\t' && field.find_first_of(std::string("\r\0", 2)) != std::string::npos);
    if (!quote) return field;
    std::string out = "\"";
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

int column_type_from_name(const std::string& name) {
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower == "int" || lower == "integer") return Table::INT;
    if (lower == "long") return Table::LONG;
    if (lower == "float") return Table::FLOAT;
    if (lower == "double") return Table::DOUBLE;
    return Table::STRING;
}

std::string table_options_from_extension(const std::string& path, const std::string& options) {
    const size_t dot = path.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (options.find("csv") != std::string::npos || options.find("tsv") != std::string::npos) return options;
    std::string word;
    if (extension == "csv") word = "csv";
    if (extension == "tsv" || extension == "txt") word = "tsv";
    if (word.empty()) return options;
    return options.empty() ? word : options + " " + word;
}

std::unique_ptr<Table> parseTable(const std::string& content, const std::string& options) {
    auto table = std::make_unique<Table>();
    table->parse(content, options);
    const std::vector<TableRow>& rows = table->getRows();
    for (int column = 0; column < table->getColumnCount(); ++column) {
        int type = Table::STRING;
        if (!rows.empty()) {
            bool all_int = true;
            bool all_float = true;
            for (const TableRow& row : rows) {
                if (column >= row.getColumnCount()) continue;
                const std::string text = row.getString(column);
                if (text.empty()) continue;
                all_int = all_int && converts_whole<int32_t>(text, detail::read_int32);
                all_float = all_float && converts_whole<float>(text, detail::read_float);
            }
            type = all_int ? Table::INT : all_float ? Table::FLOAT : Table::STRING;
        }
        table->setColumnType(column, type);
    }
    return table;
}

bool Table::parse(const std::string& content, const std::string& options) {
    columnTitles.clear();
    columnTypes.clear();
    rows.clear();
    has_column_titles = false;
    if (content.empty()) return false;

    std::vector<Record> records = has_option(options, "tsv") ? read_tsv(content) : read_csv(content);
    if (records.empty()) return true;

    size_t first_row = 0;
    if (has_option(options, "header")) {
        columnTitles = std::move(records[0]);
        has_column_titles = true;
        first_row = 1;
    } else {
        columnTitles.assign(records[0].size(), std::string());
    }
    columnTypes.assign(columnTitles.size(), STRING);

    rows.reserve(records.size() - first_row);
    for (size_t r = first_row; r < records.size(); ++r) {
        Record& record = records[r];
        record.resize(columnTitles.size());
        TableRow row;
        row.cells = std::move(record);
        row.table = this;
        rows.push_back(std::move(row));
    }
    return true;
}

std::string Table::format(const std::string& options) const {
    const char separator = separator_from_options(options);
    std::string out;
    if (has_option(options, "header") && has_column_titles) append_line(out, columnTitles, separator);
    for (const TableRow& row : rows) append_line(out, row.cells, separator);
    return out;
}

bool Table::save(const std::string& path, const std::string& options) const {
    return saveString(path, format(options), false);
}

void Table::print() const {
    std::vector<size_t> widths(columnTitles.size(), 0);
    if (has_column_titles)
        for (size_t c = 0; c < widths.size(); ++c) widths[c] = columnTitles[c].size();
    for (const TableRow& row : rows)
        for (size_t c = 0; c < row.cells.size() && c < widths.size(); ++c)
            if (row.cells[c].size() > widths[c]) widths[c] = row.cells[c].size();

    std::string border = "+";
    for (size_t width : widths) {
        border.append(width + 2, '-');
        border += '+';
    }
    console(border);
    if (has_column_titles) {
        console(grid_line(columnTitles, widths));
        console(border);
    }
    for (const TableRow& row : rows) console(grid_line(row.cells, widths));
    console(border);
}

}  // namespace ostrel
