#include "util/table_io.h"

#include <gtest/gtest.h>

#include "util_test_support.h"

using namespace ostrel;
using TableFiles = SketchFolderTest;

TEST_F(TableFiles, LoadsFromTheDataFolderWithOptions) {
    write("data/scores.tsv", "name\tscore\nann\t3\nbo\t5\n");
    const std::unique_ptr<Table> table = loadTable("scores.tsv", "header, tsv");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->getColumnTitles(), (std::vector<std::string>{"name", "score"}));
    EXPECT_EQ(table->getInt(1, "score"), 5);

    write("plain.csv", "a,b\n");
    const auto plain = loadTable("plain.csv");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->hasColumnTitles());
    EXPECT_EQ(plain->getString(0, 1), "b");
}

TEST_F(TableFiles, MissingAndEmptyFilesGiveNull) {
    LogCapture log;
    EXPECT_FALSE(loadTable("absent.csv", "header"));
    ASSERT_EQ(log.warnings().size(), 2u);
    EXPECT_EQ(log.warnings()[1], "Failed to read string from: absent.csv");
    EXPECT_EQ(log.errors(), (std::vector<std::string>{"'loadTable' :: loadTable() failed or empty file: 'absent.csv'"}));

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
    saveTable(&table, "out/table.csv", "header");
    EXPECT_EQ(read(root / "out/table.csv"), "id,note\n1,\"a,b\"\n");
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

    log.clear();
    saveTable(nullptr, "never.csv", "");
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{"saveTable() called with null table"}));
    EXPECT_FALSE(std::filesystem::exists(root / "never.csv"));
}
