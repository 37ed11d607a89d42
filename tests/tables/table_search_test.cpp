#include <gtest/gtest.h>

#include "table_test_support.h"
#include "tables/Table.h"

using namespace ostrel;
using Indices = std::vector<int>;

TEST(TableSearch, FindsExactTexts) {
    TableLog log;
    Table table = table_of({"c", "d"}, {{"a", "1"}, {"b", ""}, {"a", "3"}});
    EXPECT_EQ(table.findRowIndex("a", 0), 0);
    EXPECT_EQ(table.findRowIndices("a", "c"), (Indices{0, 2}));
    EXPECT_EQ(table.findRow("a", "c"), &table.getRow(0));
    EXPECT_EQ(table.findRows("a", 0), (std::vector<TableRow*>{&table.getRow(0), &table.getRow(2)}));
    EXPECT_EQ(table.findRowList("a", "c"), table.findRows("a", "c"));
    EXPECT_EQ(table.findRowIndex("c", 0), -1);
    EXPECT_TRUE(table.findRowIndices("c", 0).empty());
    EXPECT_EQ(table.findRow("c", 0), nullptr);
    EXPECT_EQ(table.findRowIndex("", "d"), 1);

    table.setMissingString("NA");
    EXPECT_EQ(table.findRowIndex("NA", "d"), 1);
    EXPECT_TRUE(table.findRows("NA", "d").empty());
    EXPECT_EQ(table.findRows("", "d"), (std::vector<TableRow*>{&table.getRow(1)}));
    EXPECT_EQ(table.findRowIndex("a", "zz"), -1);
    EXPECT_EQ(table.findRow("a", "zz"), nullptr);
    EXPECT_TRUE(log.take().empty());

    EXPECT_EQ(table.findRowIndex("NA", 9), 0);
    EXPECT_EQ(log.take(), (Texts{"TableRow::getString() column index 9 out of range (size=2)"}));
    EXPECT_EQ(table.findRowIndex("x", 9), -1);
    EXPECT_EQ(log.take().size(), 3u);
}

TEST(TableSearch, MatchesRegularExpressions) {
    TableLog log;
    Table table = table_of({"c"}, {{"abc"}, {""}, {"A"}, {"xbx"}});
    EXPECT_EQ(table.matchRowIndex("b", 0), 0);
    EXPECT_EQ(table.matchRowIndex("^b$", 0), -1);
    EXPECT_EQ(table.matchRowIndices("b", "c"), (Indices{0, 3}));
    EXPECT_EQ(table.matchRow("x$", "c"), &table.getRow(3));
    EXPECT_EQ(table.matchRow("a", 0), &table.getRow(0));  // case matters: A is not a
    EXPECT_EQ(table.matchRowIndices("a", 0), (Indices{0}));
    table.setMissingString("NA");
    EXPECT_EQ(table.matchRows("^$", "c"), (std::vector<TableRow*>{&table.getRow(1)}));
    EXPECT_EQ(table.matchRowList("^$", 0), table.matchRows("^$", 0));
    EXPECT_EQ(table.matchRowIndex("^NA$", 0), 1);
    EXPECT_TRUE(log.take().empty());

    EXPECT_EQ(table.matchRowIndex("[a", 0), -1);
    EXPECT_EQ(Table().matchRowIndex("[a", 0), -1);
    EXPECT_TRUE(table.matchRowIndices("(b", 0).empty());
    EXPECT_TRUE(table.matchRows("(b", 0).empty());
    EXPECT_EQ(table.matchRow("[a", 0), nullptr);
    const Texts warnings = log.take();
    ASSERT_EQ(warnings.size(), 5u);
    const std::string prefixes[] = {
        "'matchRowIndex' :: invalid regex '[a': ", "'matchRowIndex' :: invalid regex '[a': ",
        "'matchRowIndices' :: invalid regex '(b': ", "'matchRows' :: invalid regex '(b': ",
        "'matchRowIndex' :: invalid regex '[a': "};
    for (size_t i = 0; i < warnings.size(); ++i) {
        EXPECT_EQ(warnings[i].rfind(prefixes[i], 0), 0u) << warnings[i];
        EXPECT_GT(warnings[i].size(), prefixes[i].size());
    }
    EXPECT_EQ(table.matchRowIndex("[a", "zz"), -1);
    EXPECT_TRUE(table.matchRows("[a", "zz").empty());
    EXPECT_TRUE(log.take().empty());
}

TEST(TableSearch, LongCellsNeverCrashTheMatcher) {
    TableLog log;
    Table table = table_of({"c"}, {{"short b"}, {std::string(1 << 20, 'a') + "b"}, {"b"}});
    // Rows before the long cell are kept; the long cell ends the search like a costly match.
    EXPECT_EQ(table.matchRowIndices("(a|b)*b", 0), (Indices{0}));
    EXPECT_EQ(table.matchRows("(a|b)*c", 0).size(), 0u);
    EXPECT_EQ(table.matchRowIndex("b$", 0), 0);
    const Texts warnings = log.take();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].rfind("'matchRowIndices' :: invalid regex '(a|b)*b': ", 0), 0u);

    // Up to the limit the matcher runs, however deep it recurses.
    Table limit = table_of({"c"}, {{std::string(4095, 'a') + "b"}});
    EXPECT_EQ(limit.matchRowIndex("^(a|b)*c", 0), -1);
    EXPECT_EQ(limit.matchRowIndex("^(a|b)*b$", 0), 0);
    EXPECT_TRUE(log.take().empty());
}
