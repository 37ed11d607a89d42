/*
 * Checks how a table's cell text is tidied: whitespace cut from the ends, characters deleted, and
 * text replaced literally or by pattern. A test builds a small table, runs operations on it one
 * after another and compares the cells, so what a step expects depends on the steps before it.
 * Messages are taken from the log between steps, which keeps the next comparison to what came
 * after.
 */
#include <gtest/gtest.h>

#include "table_test_support.h"
#include "tables/table_text.h"

using namespace ostrel;

TEST(TableCleanup, TrimString) {
    // Space, tab, carriage return and line feed are cut from the ends. A vertical tab, a form
    // feed, a NUL byte and the UTF-8 no-break space (c2 a0) stay. The NUL case passes its length,
    // since a literal alone would end at the NUL.
    const std::pair<std::string, std::string> cases[] = {
        {" \t\r\n", ""},
        {"", ""},
        {"  a b  ", "a b"},
        {"a\v", "a\v"},
        {"\fa\n", "\fa"},
        {std::string("\0a", 2), std::string("\0a", 2)},
        {"\xc2\xa0x ", "\xc2\xa0x"},
    };
    for (const auto& [text, trimmed] : cases) EXPECT_EQ(trim_string(text), trimmed);
}

TEST(TableCleanup, RewritesCellsButNeverTitles) {
    TableLog log;
    // The titles hold a blank, an "a" and the very signs removed below, so a step that touched
    // titles would show in the title check at the end.
    Table table = table_of({" a ", "$,"}, {{" x ", "$1,234.50"}, {"\r\n ", "a"}});
    table.trim();
    EXPECT_EQ(grid_of(table), (Grid{{"x", "$1,234.50"}, {"", "a"}}));
    // The first argument is a set of single characters, the second a column title: "$1,234.50"
    // loses both signs and becomes "1234.50".
    table.removeTokens(",$", "$,");
    EXPECT_EQ(grid_of(table), (Grid{{"x", "1234.50"}, {"", "a"}}));
    table.replace("a", "aa");
    // An empty search text matches nothing, not even the empty cell.
    table.replace("", "zz");
    EXPECT_EQ(grid_of(table), (Grid{{"x", "1234.50"}, {"", "aa"}}));
    // $& stands for the matched text, and each match is wrapped on its own: "aa" gives "<a><a>".
    table.replaceAll("x|a", "<$&>");
    EXPECT_EQ(grid_of(table), (Grid{{"<x>", "1234.50"}, {"", "<a><a>"}}));
    table.removeTokens("<>");
    table.removeTokens("");
    EXPECT_EQ(table.getColumnTitles(), (Texts{" a ", "$,"}));
    EXPECT_EQ(grid_of(table), (Grid{{"x", "1234.50"}, {"", "aa"}}));
    EXPECT_TRUE(log.take().empty());
}

TEST(TableCleanup, Replacements) {
    struct Case {
        std::string cell, search, replacement, result;
    };
    // The scan runs left to right and does not search what it has just written: "aaa" with a to aa
    // ends at six letters, and with aa to b it gives "ba".
    const Case plain[] = {
        {"aaa", "a", "aa", "aaaaaa"}, {"aaaa", "aa", "b", "bb"}, {"aaa", "aa", "b", "ba"},
        {"abc", "", "x", "abc"},      {"abab", "ab", "", ""},
    };
    for (const Case& c : plain) {
        Table table = table_of({"c"}, {{c.cell}});
        table.replace(c.search, c.replacement, "c");
        EXPECT_EQ(table.getString(0, 0), c.result) << c.cell;
    }
    // A group that does not exist gives no text, $$ gives one dollar, and a lone $ stays. $` and
    // $' are the text before and after the match. $01 is group 1 in two digits, so "abc" becomes
    // a, b, bx, c.
    const Case patterns[] = {
        {"10-20", "(\\d+)-(\\d+)", "$2-$1", "20-10"},
        {"a1b2", "[0-9]", "$9", "ab"},
        {"a1", "[0-9]", "$$", "a$"},
        {"abc", "b", "[$`|$']", "a[a|c]c"},
        {"abc", "b", "$", "a$c"},
        {"abc", "(b)", "$01$1x", "abbxc"},
        {"xyz", "q", "!", "xyz"},
        {"", "^$", "empty", "empty"},
    };
    for (const Case& c : patterns) {
        Table table = table_of({"c"}, {{c.cell}});
        table.replaceAll(c.search, c.replacement, 0);
        EXPECT_EQ(table.getString(0, 0), c.result) << c.cell << " " << c.search;
    }
}

TEST(TableCleanup, BadColumnsPatternsAndLongCells) {
    TableLog log;
    Table table = table_of({"c"}, {{" a "}, {"b"}});
    // The second row loses its cell, so trimming column 0 warns once for the read and once for the
    // write, yet the first row is still trimmed.
    table.getRow(1).setColumnCount(0);
    table.trim(0);
    EXPECT_EQ(log.take(), (Texts{"TableRow::getString() column index 0 out of range (size=0)",
                                 "TableRow::setString() column index 0 out of range (size=0)"}));
    EXPECT_EQ(table.getString(0, 0), "a");

    table.trim("zz");
    table.removeTokens("a", "zz");
    table.replace("a", "b", "zz");
    // The column is looked up before the pattern is compiled: the broken "(" is not reported here,
    // but it is below, where no column is named.
    table.replaceAll("(", "b", "zz");
    EXPECT_EQ(log.take(), (Texts{"'trim' :: column 'zz' not found", "'removeTokens' :: column 'zz' not found",
                                 "'replace' :: column 'zz' not found", "'replaceAll' :: column 'zz' not found"}));

    table.replaceAll("(", "b");
    const Texts warnings = log.take();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("'replaceAll' :: invalid regex '(': ", 0), 0u);
    EXPECT_EQ(table.getString(0, 0), "a");

    // Long cells are rewritten; a cell that meets a matcher limit ends the operation and
    // earlier cells keep their new text.
    Table longer = table_of({"c"}, {{"a"}, {std::string(1 << 16, 'a')}, {"a"}});
    longer.replaceAll("a", "b");
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(longer.getString(1, 0), std::string(1 << 16, 'b'));
    Table costly = table_of({"c"}, {{"a"}, {std::string(1 << 20, 'a')}, {"a"}});
    // a+ must take the whole megabyte as one match, while the plain a above matched one letter at
    // a time.
    costly.replaceAll("a+", "b");
    ASSERT_EQ(log.take().size(), 1u);
    EXPECT_EQ(costly.getString(0, 0), "b");
    EXPECT_EQ(costly.getString(1, 0).size(), size_t{1} << 20);
    EXPECT_EQ(costly.getString(2, 0), "a");

    Table empty;
    empty.trim();
    empty.replaceAll("x", "y");
    // With no rows there is no cell to reach, so even column 3 goes unreported.
    empty.replace("a", "b", 3);
    EXPECT_TRUE(log.take().empty());
}
