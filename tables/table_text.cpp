/*
 * Turns CSV or TSV text into the titles and rows of a Table, and a Table back into text or a
 * printed grid. Table::parse runs a reader twice over the same content: first with a TextCount
 * that only counts, then, if no limit was passed, with one that lets records be stored. The
 * records are then fitted to the width of the first one. parseTable adds a guess of each column's
 * type. In the other direction, format builds lines whose fields go through quote_csv_field, so
 * the quoting there and the CSV reader must change together.
 */
#include "tables/table_text.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "runtime/logging.h"
#include "tables/cell_numbers.h"
#include "util/files.h"

namespace ostrel {
namespace {

using Record = std::vector<std::string>;

// Takes just these four ASCII bytes as blank, whatever the locale. It decides both what
// trim_string strips and which TSV lines count as empty.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What the text holds, counted as the readers go. A first reading only counts, so that text
// beyond a limit is refused, with its whole figure, before anything is stored for it.
struct TextCount {
    explicit TextCount(bool store) : store(store) {}
    size_t cells = 0;    // of the records kept, as read
    size_t records = 0;  // kept
    size_t columns = 0;  // of the first record kept: every row is padded to them
    size_t longest = 0;  // bytes of the longest record
    bool over = false;
    const bool store;

    // Once set, over stays set, so storing stops for good at the first limit passed while the
    // reader goes on to the end.
    bool storing() const { return store && !over; }

    void add_cell() { over = over || ++cells > max_table_cells; }
    void line_bytes(size_t bytes) {
        // Updated before the test and even when over is set, so that the refusal can quote the
        // longest line of the whole text.
        longest = std::max(longest, bytes);
        over = over || bytes > max_table_line_bytes;
    }
    void keep_record(size_t record_cells) {
        if (records++ == 0) columns = record_cells;
        // Dividing avoids the overflow that records * columns could meet. Were the limit 10 with 3
        // columns, 10 / 3 allows 3 records, and a fourth, making 12 padded cells, is over.
        over = over || columns > max_table_columns || (columns > 0 && records > max_table_cells / columns);
    }
    // The refusal's reason, or empty.
    std::string refusal() const {
        if (longest > max_table_line_bytes)
            return "a line of " + std::to_string(longest) + " bytes, more than the " +
                   std::to_string(max_table_line_bytes) + " a table's line may have";
        if (columns > max_table_columns)
            return "a first row of " + std::to_string(columns) + " cells, more than the " +
                   std::to_string(max_table_columns) + " columns a table may have";
        // The product is replaced by SIZE_MAX where it would wrap, since a wrapped figure could
        // fall below the limit.
        const size_t padded = columns > 0 && records > SIZE_MAX / columns ? SIZE_MAX : records * columns;
        // Rows can be wider or narrower than the first, so the larger figure counts. A first row
        // of 2 cells and two of 5 give 12 read against 6 padded; a first row of 5 and two of 1
        // give 7 read against 15.
        const size_t held = std::max(cells, padded);
        if (held > max_table_cells)
            return std::to_string(held) + " cells, more than the " + std::to_string(max_table_cells) +
                   " a table may hold";
        return {};
    }
};

// Splits at every newline and tab; quotes are ordinary text. A line of blanks gives no record, and
// that includes a line made of tabs alone.
std::vector<Record> read_tsv(const std::string& content, TextCount& count) {
    std::vector<Record> records;
    size_t start = 0;
    // Start may equal the size: after a final newline the last round sees an empty line, which is
    // blank and adds nothing.
    while (start <= content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        count.line_bytes(end - start);
        const std::string_view view(content.data() + start, end - start);
        const bool blank = std::all_of(view.begin(), view.end(), is_blank);
        if (!blank) {
            // Drops one carriage return at the end, for lines ended by CR and LF; others stay in
            // the cells.
            const std::string_view line = !view.empty() && view.back() == '\r' ? view.substr(0, view.size() - 1) : view;
            Record record;
            size_t cells = 0;
            size_t field_start = 0;
            for (;;) {
                const size_t tab = line.find('\t', field_start);
                const size_t field_end = tab == std::string::npos ? line.size() : tab;
                count.add_cell();
                // Counted apart from the record, which stays empty in the counting pass. A line
                // with n tabs has n + 1 cells, so adjacent tabs leave an empty cell between them.
                ++cells;
                if (count.storing()) record.emplace_back(line.substr(field_start, field_end - field_start));
                if (tab == std::string::npos) break;
                field_start = tab + 1;
            }
            count.keep_record(cells);
            if (count.storing()) records.push_back(std::move(record));
        }
        if (end == content.size()) break;
        start = end + 1;
    }
    return records;
}

// Walks the bytes with one state, inside or outside quotes. Commas and newlines separate only
// outside, so a quoted field may span lines. A quote may also open in mid-field: ab"c,d"e is the
// single field abc,de.
std::vector<Record> read_csv(const std::string& content, TextCount& count) {
    std::vector<Record> records;
    Record record;
    std::string field;
    bool quoted = false;
    // A record written as one empty quoted field is a row of one empty cell, so that a
    // one-column table keeps its empty rows. A carriage return at the end of a field can only
    // have come from inside quotes, where the writer put it, so it stays too.
    bool record_quoted = false;
    // Counted apart from the stored record, which stops growing beyond the limits.
    size_t record_cells = 0, record_start = 0;
    bool record_has_text = false;

    auto end_field = [&] {
        count.add_cell();
        ++record_cells;
        if (count.storing()) record.push_back(std::move(field));
        // A moved-from string has an unspecified value, so it is emptied before the next field.
        field.clear();
    };
    auto add = [&](char c) {
        // Set even when nothing is stored, so that the counting pass and the storing pass keep the
        // same records.
        record_has_text = true;
        if (count.storing()) field += c;
    };
    auto end_record = [&](size_t end) {
        end_field();
        // The length covers the whole record, including newlines inside quotes, but not the byte
        // that ends it. For "a,b" and a newline at position 3 it is 3, and the next record starts
        // at 4.
        count.line_bytes(end - record_start);
        record_start = end + 1;
        // A blank line is one empty, unquoted cell and is dropped, while a line with just a comma
        // has two cells and is kept.
        if (record_cells >= 2 || record_quoted || record_has_text) {
            count.keep_record(record_cells);
            if (count.storing()) records.push_back(std::move(record));
        }
        record.clear();
        record_cells = 0;
        record_quoted = false;
        record_has_text = false;
    };

    const size_t n = content.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = content[i];
        if (quoted) {
            if (c == '"') {
                // Two quotes in a row inside quotes stand for one: the field "a""b" reads as a"b.
                // The second is skipped so that it doesn't close the field.
                if (i + 1 < n && content[i + 1] == '"') {
                    add('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // A zero byte inside quotes is kept as a byte of the field.
                add(c);
            }
            continue;
        }
        switch (c) {
            case '"':
                quoted = true;
                record_quoted = true;
                break;
            case ',':
                end_field();
                break;
            case '\n':
            case '\0':
                end_record(i);
                break;
            case '\r':
                // Ignored outside quotes, so a CR before the newline leaves no trace in the last
                // cell.
                break;
            default:
                add(c);
                break;
        }
    }
    if (quoted) {
        // An unterminated quote takes the rest of the content; its record is always kept.
        record_quoted = true;
    }
    // Closes a last record that has no newline. After a final newline it sees one empty cell,
    // which end_record drops.
    end_record(n);
    return records;
}

// Demands that the reader succeed and use every byte, so a text with a number in front and
// something else behind it does not count as a number.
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

// The widths decide how many cells are drawn: missing cells appear as blanks, and cells beyond the
// last width are left out.
std::string grid_line(const std::vector<std::string>& texts, const std::vector<size_t>& widths) {
    std::string line = "|";
    for (size_t c = 0; c < widths.size(); ++c) {
        const std::string text = c < texts.size() ? texts[c] : std::string();
        line += ' ';
        line += text;
        // The comparison guards the unsigned subtraction, which would wrap for a text longer than
        // its column.
        line.append(widths[c] > text.size() ? widths[c] - text.size() : 0, ' ');
        line += " |";
    }
    return line;
}

}  // namespace

std::string trim_string(const std::string& text) {
    size_t first = 0;
    while (first < text.size() && is_blank(text[first])) ++first;
    // The end stops at first, so a text of blanks alone yields an empty string.
    size_t last = text.size();
    while (last > first && is_blank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Finds the word only where a space, a comma or an end of the string bounds it on both sides:
// "header,tsv" has tsv, "tsvx" does not. Case counts.
bool has_option(const std::string& options, const std::string& word) {
    if (word.empty()) return false;
    auto bound = [](char c) { return c == ' ' || c == ','; };
    size_t at = options.find(word);
    while (at != std::string::npos) {
        const size_t after = at + word.size();
        const bool before_ok = at == 0 || bound(options[at - 1]);
        const bool after_ok = after == options.size() || bound(options[after]);
        if (before_ok && after_ok) return true;
        // An occurrence inside a longer word doesn't end the search: in "xtsv tsv" the one at 1
        // fails and the one at 5 is accepted.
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
        // Each inner quote is doubled, so a"b is written as "a""b", and read_csv turns the pair
        // back into one.
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// Lowers ASCII letters only, so "Integer" gives INT; a name not listed here becomes STRING rather
// than an error.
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
    // A format already named in the options takes precedence over the extension. Otherwise
    // "data.TXT" with "header" gives "header tsv".
    if (options.find("csv") != std::string::npos || options.find("tsv") != std::string::npos) return options;
    std::string word;
    if (extension == "csv") word = "csv";
    if (extension == "tsv" || extension == "txt") word = "tsv";
    if (word.empty()) return options;
    return options.empty() ? word : options + " " + word;
}

// Always returns a table: when parsing fails it has no columns, and the loop does nothing. INT is
// preferred to FLOAT, and FLOAT to STRING.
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
                // Empty cells say nothing about the type. A column holding only empty cells
                // therefore ends as INT, while a table without rows keeps STRING.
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
    std::string refusal;
    const bool parsed = parse(content, options, refusal);
    if (!refusal.empty()) warning("'", "parse", "' :: ", "the text is too large to read as a table: ", refusal);
    return parsed;
}

bool Table::parse(const std::string& content, const std::string& options, std::string& refusal) {
    // The old content goes before anything is checked, so a false result leaves the table empty.
    columnTitles.clear();
    columnTypes.clear();
    rows.clear();
    has_column_titles = false;
    refusal.clear();
    // False with an empty refusal means there was no text; a filled refusal means a limit was
    // passed.
    if (content.empty()) return false;

    const bool tsv = has_option(options, "tsv");
    TextCount measured(false);
    if (tsv)
        read_tsv(content, measured);
    else
        read_csv(content, measured);
    if (measured.over) {
        refusal = measured.refusal();
        return false;
    }
    TextCount count(true);
    std::vector<Record> records = tsv ? read_tsv(content, count) : read_csv(content, count);
    // Text made only of blank lines is a success that leaves a table without columns.
    if (records.empty()) return true;

    size_t first_row = 0;
    if (has_option(options, "header")) {
        // The header is an ordinary first record, so its cell count becomes the table's width and
        // the rows start at record 1.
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
        // The first record rules the width: with three cells there, a row of five loses its last
        // two and a row of one gains two empty cells.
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
    // The title line needs both the option and titles in the table; without either, only the rows
    // are written.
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
        // The two extra dashes cover the spaces that grid_line puts on either side of a text: a
        // width of 3 gives five dashes.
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
