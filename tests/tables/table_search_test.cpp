/*
 * Checks how rows are found by a cell's exact text or by a regular expression, and which limits
 * stop a costly pattern. Each search comes in forms that give indices or pointers to the table's
 * own rows; a single search that finds nothing gives -1 or null. Forms that return indices compare
 * the text with missing values filled in, while those that return a list of rows compare the row's
 * own text. Broken patterns and exceeded limits end a search with one warning, worded differently
 * so that the two can be told apart.
 */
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
    // The results point at rows inside the table, so addresses are compared, not cells.
    EXPECT_EQ(table.findRows("a", 0), (std::vector<TableRow*>{&table.getRow(0), &table.getRow(2)}));
    EXPECT_EQ(table.findRowList("a", "c"), table.findRows("a", "c"));
    EXPECT_EQ(table.findRowIndex("c", 0), -1);
    EXPECT_TRUE(table.findRowIndices("c", 0).empty());
    EXPECT_EQ(table.findRow("c", 0), nullptr);
    EXPECT_EQ(table.findRowIndex("", "d"), 1);

    table.setMissingString("NA");
    // The empty cell reads as "NA" in an index search, but findRows() sees the stored text: "NA"
    // finds nothing there and "" finds row 1.
    EXPECT_EQ(table.findRowIndex("NA", "d"), 1);
    EXPECT_TRUE(table.findRows("NA", "d").empty());
    EXPECT_EQ(table.findRows("", "d"), (std::vector<TableRow*>{&table.getRow(1)}));
    // A title that does not exist counts as nothing found and is not reported.
    EXPECT_EQ(table.findRowIndex("a", "zz"), -1);
    EXPECT_EQ(table.findRow("a", "zz"), nullptr);
    EXPECT_TRUE(log.take().empty());

    // A cell out of range also reads as the missing text, so "NA" matches in row 0 after a single
    // warning. "x" matches nowhere, and all three rows are read and warn.
    EXPECT_EQ(table.findRowIndex("NA", 9), 0);
    EXPECT_EQ(log.take(), (Texts{"TableRow::getString() column index 9 out of range (size=2)"}));
    EXPECT_EQ(table.findRowIndex("x", 9), -1);
    EXPECT_EQ(log.take().size(), 3u);
}

TEST(TableSearch, MatchesRegularExpressions) {
    TableLog log;
    Table table = table_of({"c"}, {{"abc"}, {""}, {"A"}, {"xbx"}});
    EXPECT_EQ(table.matchRowIndex("b", 0), 0);
    // A pattern may match anywhere in the cell unless it is anchored: "abc" contains b but is not
    // just b.
    EXPECT_EQ(table.matchRowIndex("^b$", 0), -1);
    EXPECT_EQ(table.matchRowIndices("b", "c"), (Indices{0, 3}));
    EXPECT_EQ(table.matchRow("x$", "c"), &table.getRow(3));
    EXPECT_EQ(table.matchRow("a", 0), &table.getRow(0));  // case matters: A is not a
    EXPECT_EQ(table.matchRowIndices("a", 0), (Indices{0}));
    table.setMissingString("NA");
    // Patterns split the same way as exact texts: matchRows() sees the empty cell, matchRowIndex()
    // sees "NA".
    EXPECT_EQ(table.matchRows("^$", "c"), (std::vector<TableRow*>{&table.getRow(1)}));
    EXPECT_EQ(table.matchRowList("^$", 0), table.matchRows("^$", 0));
    EXPECT_EQ(table.matchRowIndex("^NA$", 0), 1);
    EXPECT_TRUE(log.take().empty());

    EXPECT_EQ(table.matchRowIndex("[a", 0), -1);
    // The pattern is compiled before any row is read, so a table without rows reports it too.
    EXPECT_EQ(Table().matchRowIndex("[a", 0), -1);
    EXPECT_TRUE(table.matchRowIndices("(b", 0).empty());
    EXPECT_TRUE(table.matchRows("(b", 0).empty());
    EXPECT_EQ(table.matchRow("[a", 0), nullptr);
    const Texts warnings = log.take();
    ASSERT_EQ(warnings.size(), 5u);
    // The last entry comes from matchRow(), which reports under the name matchRowIndex.
    const std::string prefixes[] = {
        "'matchRowIndex' :: invalid regex '[a': ", "'matchRowIndex' :: invalid regex '[a': ",
        "'matchRowIndices' :: invalid regex '(b': ", "'matchRows' :: invalid regex '(b': ",
        "'matchRowIndex' :: invalid regex '[a': "};
    for (size_t i = 0; i < warnings.size(); ++i) {
        EXPECT_EQ(warnings[i].rfind(prefixes[i], 0), 0u) << warnings[i];
        // Some reason must follow the prefix; its wording is left open.
        EXPECT_GT(warnings[i].size(), prefixes[i].size());
    }
    // An unknown title ends the search before the pattern is compiled, so nothing is logged.
    EXPECT_EQ(table.matchRowIndex("[a", "zz"), -1);
    EXPECT_TRUE(table.matchRows("[a", "zz").empty());
    EXPECT_TRUE(log.take().empty());
}

TEST(TableSearch, TheMatcherIsBoundedByItsWorkNotByTheCellLength) {
    TableLog log;
    // The cell is 1048577 bytes long, and its only b is the last byte.
    const std::string long_cell = std::string(1 << 20, 'a') + "b";
    Table table = table_of({"c"}, {{"short b"}, {long_cell}, {"b"}});
    // A pattern that reads each byte a few times runs over a cell of a megabyte.
    EXPECT_EQ(table.matchRowIndices("ab", 0), (Indices{1}));
    EXPECT_EQ(table.matchRowIndices("b$", 0), (Indices{0, 1, 2}));
    EXPECT_EQ(table.matchRows("^a", 0).size(), 1u);
    EXPECT_TRUE(log.take().empty());

    // A match that recurses for every byte of the long cell meets the stack limit; rows
    // before it are kept and the message names the limit.
    EXPECT_EQ(table.matchRowIndices("(a|b)*b", 0), (Indices{0}));
    // Backtracking that doubles with every byte meets the step limit on a short cell.
    Table costly = table_of({"c"}, {{"x"}, {std::string(64, 'a')}, {"x"}});
    // Each of the 64 letters can match in two ways, which makes 2 to the 64th paths, and no x ends
    // any of them. Row 2 would match but is not reached.
    EXPECT_EQ(costly.matchRowIndices("^(a|a)*x", 0), (Indices{0}));
    const Texts warnings = log.take();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0],
              "'matchRowIndices' :: the regex '(a|b)*b' was stopped by a limit, not for being invalid: the "
              "matcher gave up at its stack depth limit of 267386880 bytes");
    EXPECT_EQ(warnings[1],
              "'matchRowIndices' :: the regex '^(a|a)*x' was stopped by a limit, not for being invalid: the "
              "matcher gave up after reading 33554432 bytes of one cell");

    // Below the limits the matcher runs, however deep it recurses.
    Table deep = table_of({"c"}, {{std::string(65535, 'a') + "b"}});
    // The cell has 65536 bytes. It holds no c, so -1 is a true answer here, and no warning comes
    // with it.
    EXPECT_EQ(deep.matchRowIndex("^(a|b)*c", 0), -1);
    EXPECT_EQ(deep.matchRowIndex("^(a|b)*b$", 0), 0);
    // The pattern is one byte over the limit and is refused whatever the cell holds.
    EXPECT_EQ(table_of({"c"}, {{"x"}}).matchRowIndex(std::string(4097, 'x'), 0), -1);
    EXPECT_EQ(log.take(), (Texts{"'matchRowIndex' :: the regex '" + std::string(4097, 'x') +
                                 "' was stopped by a limit, not for being invalid: the pattern is longer than 4096 "
                                 "bytes"}));

    // A simple pattern over a cell too long for the limit, and one that costs too much on a
    // shorter cell: the limit is named, the pattern never called invalid.
    const struct {
        const char* pattern;
        size_t cell;
    } bounded[] = {{"b", size_t{100} << 20}, {"a*b", size_t{1} << 20}};
    for (const auto& c : bounded) {
        SCOPED_TRACE(c.pattern);
        Table huge = table_of({"c"}, {{std::string(c.cell, 'a')}});
        EXPECT_EQ(huge.matchRowIndex(c.pattern, 0), -1);
        const Texts stopped = log.take();
        ASSERT_EQ(stopped.size(), 1u);
        EXPECT_EQ(stopped[0].rfind(std::string("'matchRowIndex' :: the regex '") + c.pattern +
                                       "' was stopped by a limit, not for being invalid: the matcher gave up ",
                                   0),
                  0u)
            << stopped[0];
    }
}
