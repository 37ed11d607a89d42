/*
 * Checks how tables become text and text becomes tables: option words, CSV and TSV reading,
 * quoting, saving and loading, type inference and the printed grid. Most tests run a list of cases
 * through one function and compare the whole grid with grid_of. CSV is expected to survive a save
 * and a load unchanged, while TSV keeps its quote characters on reading. Calling parse leaves
 * every column as STRING; parseTable also infers the types.
 */
#include "tables/table_text.h"

#include <gtest/gtest.h>

#include "documents/temp_folder.h"
#include "table_test_support.h"
#include "tables/table_io.h"

using namespace ostrel;

TEST(TableText, OptionWords) {
    struct Case {
        std::string options, word;
        bool present;
    };
    // A word counts only when whole and in the same case. Commas and blanks separate words but a
    // tab does not, so "header\ttsv" does not contain "tsv".
    const Case cases[] = {
        {"header,tsv", "tsv", true},   {"tsv header", "header", true},
        {"tsv", "tsv", true},          {"tsvx", "tsv", false},
        {"mytsv", "tsv", false},       {"TSV", "tsv", false},
        {"mytsv, tsv", "tsv", true},   {"", "tsv", false},
        {"header\ttsv", "tsv", false},
    };
    for (const Case& c : cases) EXPECT_EQ(has_option(c.options, c.word), c.present) << c.options;
    EXPECT_EQ(separator_from_options("header, tsv"), '\t');
    EXPECT_EQ(separator_from_options("header"), ',');
}

TEST(TableText, ReadsCsv) {
    struct Case {
        std::string content;
        Grid rows;
    };
    // A blank line gives no row, but a line holding only "" gives a row with one empty cell. The
    // first row fixes the width: after "a,b,c" the row "1,2,3,4,5" is cut to three cells and "6"
    // is filled up with empty ones. Outside quotes a zero byte ends the record, as a line feed
    // does.
    const Case cases[] = {
        {"a,b\n", {{"a", "b"}}},
        {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {",\n\n", {{"", ""}}},
        {"\r\n\"\"\nx", {{""}, {"x"}}},
        {"\"p,q\nr\"\"s\",t", {{"p,q\nr\"s", "t"}}},
        {"a\"b\"c,\"x\"\"y\"", {{"abc", "x\"y"}}},
        {"a,\"unterminated\nrest", {{"a", "unterminated\nrest"}}},
        {"\"cr\r\"\n", {{"cr\r"}}},
        {"a,b,c\n1,2,3,4,5\n6\n", {{"a", "b", "c"}, {"1", "2", "3"}, {"6", "", ""}}},
        {std::string("a\0b\n", 4), {{"a"}, {"b"}}},
        // A zero byte inside quotes is a byte of the field and never repeats the record.
        {std::string("\"x\0y\",z\nw\n", 10), {{std::string("x\0y", 3), "z"}, {"w", ""}}},
    };
    for (const Case& c : cases) {
        Table table;
        EXPECT_TRUE(table.parse(c.content, ""));
        EXPECT_EQ(grid_of(table), c.rows) << c.content;
        EXPECT_FALSE(table.hasColumnTitles());
        EXPECT_EQ(table.getColumnTypes(), std::vector<int>(table.getColumnCount(), Table::STRING));
    }
}

TEST(TableText, ReadsTsvAndHeaders) {
    Table table;
    // In TSV the quotes around Al stay in the cell, and lines of nothing but tabs or blanks are
    // skipped, whereas the CSV line "," above is kept as a row.
    EXPECT_TRUE(table.parse("id\tname\n1\t\"Al\"\n\t\t\n \r\n2\t\n", "header, tsv"));
    EXPECT_TRUE(table.hasColumnTitles());
    EXPECT_EQ(table.getColumnTitles(), (Texts{"id", "name"}));
    EXPECT_EQ(grid_of(table), (Grid{{"1", "\"Al\""}, {"2", ""}}));

    EXPECT_TRUE(table.parse("a,b\n", "header"));
    EXPECT_EQ(table.getColumnTitles(), (Texts{"a", "b"}));
    EXPECT_EQ(table.getRowCount(), 0);

    table.setMissingString("NA");
    // Empty content makes parse return false, yet the columns and titles of the previous parse are
    // gone. Content of blank lines only returns true with no rows.
    EXPECT_FALSE(table.parse("", "header"));
    EXPECT_EQ(table.getColumnCount(), 0);
    EXPECT_FALSE(table.hasColumnTitles());
    table.addRow({"", "x"});
    EXPECT_EQ(table.getString(0, 0), "NA");  // parse keeps the missing values
    EXPECT_TRUE(table.parse("\n\n", ""));
    EXPECT_EQ(table.getRowCount(), 0);
}

TEST(TableText, WritesAndQuotes) {
    // A field is quoted if it holds the separator, a quote or a line feed, and inner quotes are
    // doubled. A carriage return forces quotes with the comma but not with the tab.
    EXPECT_EQ(quote_csv_field("plain", ','), "plain");
    EXPECT_EQ(quote_csv_field("a,b", ','), "\"a,b\"");
    EXPECT_EQ(quote_csv_field("a,b", '\t'), "a,b");
    EXPECT_EQ(quote_csv_field("say \"hi\"", '\t'), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(quote_csv_field("two\nlines", ','), "\"two\nlines\"");
    EXPECT_EQ(quote_csv_field("cr\r", ','), "\"cr\r\"");
    EXPECT_EQ(quote_csv_field(std::string("n\0l", 3), ','), std::string("\"n\0l\"", 5));
    EXPECT_EQ(quote_csv_field("cr\r", '\t'), "cr\r");

    Table table = table_of({"id", "note"}, {{"1", "a,b"}, {"2", "q\"x"}});
    table.addRow(TableRow());
    // Row 2 is left without cells and is written as an empty line, hence the two line feeds at the
    // end.
    table.getRow(2).setColumnCount(0);
    EXPECT_EQ(table.format(""), "1,\"a,b\"\n2,\"q\"\"x\"\n\n");
    EXPECT_EQ(table.format("header"), "id,note\n1,\"a,b\"\n2,\"q\"\"x\"\n\n");
    EXPECT_EQ(table.format("header,tsv"), "id\tnote\n1\ta,b\n2\t\"q\"\"x\"\n\n");

    // TSV does not undo its quoting on reading.
    Table back;
    back.parse(table.format("tsv"), "tsv");
    EXPECT_EQ(back.getString(1, 1), "\"q\"\"x\"");

    Table untitled = table_of({}, {{"x"}});
    EXPECT_EQ(untitled.format("header"), "x\n");
}

TEST(TableText, CsvSavedThenLoadedGivesTheSameTable) {
    const std::string nul("n\0l", 3);
    struct Case {
        const char* what;
        Texts titles;
        Grid rows;
    };
    // The reader drops blank lines, so a lone empty cell or title has to be written as something
    // other than an empty line, or the one-column cases would lose rows.
    const Case cases[] = {
        {"quotes, commas, line feeds", {"a", "b,c"}, {{"multi\nline", "\"quoted\""}, {"", "x"}, {"é", ","}}},
        {"one column with empty rows", {"only"}, {{""}, {"x"}, {""}, {""}}},
        {"one empty title", {""}, {{"y"}}},
        {"carriage returns", {"c", "d"}, {{"lone\rcr", "\r"}, {"ends\r", "\r\n"}, {"x", "cr\r"}}},
        {"zero bytes", {"e", "f"}, {{nul, std::string(1, '\0')}, {"z", nul + "\r"}}},
        {"empty rows of two columns", {"g", "h"}, {{"", ""}, {"", ""}}},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        for (const char* options : {"header", ""}) {
            Table table = table_of(c.titles, c.rows);
            const std::string path = dir.file("t.csv");
            saveTable(&table, path, options);
            // The caller owns the table that loadTable returns. The path is the same for each
            // case, so every save has to replace the earlier file.
            std::unique_ptr<Table> back(loadTable(path, options));
            ASSERT_NE(back, nullptr) << c.what;
            EXPECT_EQ(grid_of(*back), c.rows) << c.what << " / " << options;
            if (std::string(options) == "header") {
                EXPECT_EQ(back->getColumnTitles(), c.titles) << c.what;
            }
        }
    }
}

TEST(TableText, OptionsFromExtension) {
    struct Case {
        std::string path, options, result;
    };
    // The extension adds its format word only if the options name no format yet. That check looks
    // inside words, so "mycsvish" already blocks it. A dot in a folder name is no extension.
    const Case cases[] = {
        {"data.csv", "", "csv"},
        {"data.TSV", "header", "header tsv"},
        {"notes.txt", "", "tsv"},
        {"data.csv", "tsv", "tsv"},
        {"data.tsv", "mycsvish", "mycsvish"},
        {"data", "header", "header"},
        {"a.b/data", "header", "header"},
        {"data.json", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(table_options_from_extension(c.path, c.options), c.result) << c.path;
}

TEST(TableText, TypeNamesAndInference) {
    EXPECT_EQ(column_type_from_name("Integer"), Table::INT);
    EXPECT_EQ(column_type_from_name("INT"), Table::INT);
    EXPECT_EQ(column_type_from_name("long"), Table::LONG);
    EXPECT_EQ(column_type_from_name("Float"), Table::FLOAT);
    EXPECT_EQ(column_type_from_name("double"), Table::DOUBLE);
    EXPECT_EQ(column_type_from_name("text"), Table::STRING);
    EXPECT_EQ(column_type_from_name(""), Table::STRING);

    // By column: 3.5 makes the first FLOAT, one "x" makes a STRING, an all-empty column is INT,
    // and 3000000000 exceeds 32 bits and gives FLOAT. A trailing blank ("12 ") forces STRING,
    // while a leading blank or a plus sign still reads as INT.
    const auto table = parseTable("1,1,,3000000000,12 , 7,x\n2,x,,1,1,+8,1\n3.5,,,2,2,9,2\n", "");
    EXPECT_EQ(table->getColumnTypes(), (std::vector<int>{Table::FLOAT, Table::STRING, Table::INT, Table::FLOAT,
                                                         Table::STRING, Table::INT, Table::STRING}));
    EXPECT_EQ(parseTable("a,b\n", "header")->getColumnTypes(), (std::vector<int>{0, 0}));
    EXPECT_EQ(parseTable("", "")->getColumnCount(), 0);
}

TEST(TableText, PrintsAGrid) {
    TableLog log;
    table_of({"id", "name"}, {{"1", "Alice"}, {"22", "Bob"}}).print();
    // Each column is as wide as its longest text plus two blanks: "Alice" has five letters, so
    // seven dashes.
    EXPECT_EQ(log.console, (Texts{"+----+-------+", "| id | name  |", "+----+-------+", "| 1  | Alice |",
                                  "| 22 | Bob   |", "+----+-------+"}));
    log.console.clear();

    Table untitled = table_of({}, {{"a", "bb"}});
    // The cell "bb" is cut off, so the second column has width 0 and only its two blanks remain.
    untitled.getRow(0).setColumnCount(1);
    untitled.print();
    EXPECT_EQ(log.console, (Texts{"+---+--+", "| a |  |", "+---+--+"}));
}
