/*
 * Runs tables through real files in a temporary sketch folder: loading, saving, and the refusal of
 * text that is too large. The fixture supplies the folder, and LogCapture collects the messages,
 * since loadTable reports failure by null and a logged error while saveTable only logs. The size
 * tests build small texts that would expand into huge tables and check the exact figures in the
 * refusals. The last one repeats this under an address-space limit.
 */
#include "tables/table_io.h"

#include <gtest/gtest.h>

#include "support/address_space_limit.h"
#include "tables/table_text.h"
#include "util_test_support.h"

using namespace ostrel;
using TableFiles = SketchFolderTest;

TEST_F(TableFiles, LoadsFromTheDataFolderWithOptions) {
    write("data/scores.tsv", "name\tscore\nann\t3\nbo\t5\n");
    const std::unique_ptr<Table> table = loadTable("scores.tsv", "header, tsv");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->getColumnTitles(), (std::vector<std::string>{"name", "score"}));
    // Row 1 is bo's: the title line is not counted among the rows.
    EXPECT_EQ(table->getInt(1, "score"), 5);

    // This file lies beside the data folder, not in it, and must be found there too.
    write("plain.csv", "a,b\n");
    const auto plain = loadTable("plain.csv");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->hasColumnTitles());
    EXPECT_EQ(plain->getString(0, 1), "b");
}

TEST_F(TableFiles, MissingAndEmptyFilesGiveNull) {
    LogCapture log;
    EXPECT_FALSE(loadTable("absent.csv", "header"));
    // Only the second warning is compared in full; the first must merely be there.
    ASSERT_EQ(log.warnings().size(), 2u);
    EXPECT_EQ(log.warnings()[1], "Failed to read string from: absent.csv");
    EXPECT_EQ(log.errors(),
              (std::vector<std::string>{"'loadTable' :: loadTable() failed or empty file: 'absent.csv'"}));

    write("data/empty.csv", "");
    log.clear();
    EXPECT_FALSE(loadTable("empty.csv", ""));
    EXPECT_EQ(log.errors(), (std::vector<std::string>{"'loadTable' :: loadTable() failed or empty file: 'empty.csv'"}));
}

TEST_F(TableFiles, SavesIntoTheSketchFolderAndReportsFailure) {
    LogCapture log;
    Table table;
    table.setColumnTitles({"id", "note"});
    table.addRow({"1", "a,b"});
    // The folder out does not exist yet, so saving has to create it. The note is quoted because it
    // contains the separator.
    saveTable(&table, "out/table.csv", "header");
    EXPECT_EQ(read(root / "out/table.csv"), "id,note\n1,\"a,b\"\n");
    // Replaces the earlier file. Without "header" the titles are left out, and with tabs as
    // separators the comma needs no quotes.
    saveTable(&table, "out/table.csv", "tsv");
    EXPECT_EQ(read(root / "out/table.csv"), "1\ta,b\n");
    EXPECT_TRUE(log.warnings().empty());

    const auto back = loadTable(base + "out/table.csv", "tsv");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getString(0, 1), "a,b");

    // A folder in the way: the write fails and both warnings follow.
    std::filesystem::create_directories(root / "blocked.csv");
    saveTable(&table, "blocked.csv", "");
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{"Failed to write to file: " + base + "blocked.csv",
                                                        "saveTable() failed to save file: '" + base + "blocked.csv'"}));
    EXPECT_FALSE(table.save(base + "blocked.csv", ""));

    // Warnings pile up in the capture, so the two from the blocked save must go before the next
    // comparison.
    log.clear();
    saveTable(nullptr, "never.csv", "");
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{"saveTable() called with null table"}));
    EXPECT_FALSE(std::filesystem::exists(root / "never.csv"));
}

// Small files that would take gigabytes as cells: many cells, few cells padded to a wide first
// row, a row of ten million columns, one long line. Each is refused before its cells are stored, naming the file, its
// figure and the limit.
TEST_F(TableFiles, TextBeyondTheLimitsIsRefusedBeforeItIsStored) {
    const auto repeated = [](const std::string& line, size_t times) {
        std::string text;
        text.reserve(line.size() * times);
        for (size_t i = 0; i < times; ++i) text += line;
        return text;
    };
    // 99999 commas make 100000 cells. With the 200 short rows added below, each padded to that
    // width, the table would have 201 * 100000 = 20100000 cells; the first row counts even when it
    // is read as titles.
    std::string padded = std::string(99999, ',') + "\n";
    // 10 << 20 is 10485760 commas, hence 10485761 cells, which breaks the column limit before the
    // total of cells matters.
    std::string wide_row = std::string(size_t{10} << 20, ',') + "\nx\n";
    for (int i = 0; i < 200; ++i) padded += "x\n";
    // The first two cases have max_table_cells / 2 + 1 = 8388609 lines of two cells each, 16777218
    // in all: one line more than fits.
    const struct {
        const char* file;
        std::string text;
        const char* options;
        std::string refusal;
    } cases[] = {
        {"commas.csv", repeated(",\n", max_table_cells / 2 + 1), "",
         "16777218 cells, more than the 16777216 a table may hold"},
        {"tabs.tsv", repeated("x\t\n", max_table_cells / 2 + 1), "tsv",
         "16777218 cells, more than the 16777216 a table may hold"},
        {"padded.csv", padded, "header", "20100000 cells, more than the 16777216 a table may hold"},
        {"wide.csv", wide_row, "", "a first row of 10485761 cells, more than the 1048576 columns a table may have"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write(std::string("data/") + c.file, c.text);
        LogCapture log;
        EXPECT_FALSE(loadTable(c.file, c.options));
        EXPECT_EQ(log.errors(), (std::vector<std::string>{std::string("'loadTable' :: '") + c.file +
                                                          "' is too large: " + c.refusal + "."}));
    }
    // A line longer than a line may be, in either format; parsed text is refused the same way.
    const std::string line(max_table_line_bytes + 1, 'x');
    for (const char* options : {"", "tsv"}) {
        // The overload with a refusal argument hands the reason back, while the one without it
        // logs the reason as a warning. A refused parse must leave the table without columns.
        Table table;
        std::string refusal;
        EXPECT_FALSE(table.parse(line, options, refusal));
        EXPECT_EQ(refusal, "a line of 268435457 bytes, more than the 268435456 a table's line may have");
        EXPECT_EQ(table.getColumnCount(), 0);
        LogCapture log;
        EXPECT_FALSE(table.parse(line, options));
        EXPECT_EQ(log.warnings(),
                  (std::vector<std::string>{"'parse' :: the text is too large to read as a table: " + refusal}));
    }
    // Just within the limit the cells are there.
    write("data/within.csv", std::string(999, ',') + "\n" + std::string(999, ',') + "\n");
    const auto wide = loadTable("within.csv");
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->getColumnCount(), 1000);
    EXPECT_EQ(wide->getRowCount(), 2);
}

// 100 MB of commas where memory is short: a message and null, never the end of the program.
TEST_F(TableFiles, HugeTextUnderAMemoryLimitEndsInAMessage) {
    // A single line of 104857600 bytes stays under the line limit, but its 104857601 cells do not
    // fit the column limit. Even at eight bytes a cell they would need 800 MB, more than the 600
    // MB allowed here.
    write("data/commas.csv", std::string(size_t{100} << 20, ','));
    const LimitedRun run = run_with_address_space_limit(size_t{600} << 20, [] {
        LogCapture log;
        const bool refused = loadTable("commas.csv") == nullptr;
        const auto errors = log.errors();
        // Only the start of the message is compared, so the reason given after it is left open.
        return refused && errors.size() == 1 && errors[0].starts_with("'loadTable' :: 'commas.csv' is too large: ");
    });
    // Where the limit cannot be applied the test is skipped, so that it neither passes nor fails
    // without having run.
    if (run == LimitedRun::not_run) GTEST_SKIP() << "no address-space limit here";
    EXPECT_EQ(run, LimitedRun::passed);
}
