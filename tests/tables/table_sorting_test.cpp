/*
 * Checks that sorting orders rows by the bytes of one column and keeps rows with equal keys in
 * their earlier order, in both directions. Whole rows move with their keys, and the tests sort the
 * same table again and again, so each expected order builds on the last. Sorts by an unknown title
 * or a column out of range leave the order as it was.
 */
#include <gtest/gtest.h>

#include "table_test_support.h"
#include "tables/Table.h"

using namespace ostrel;

namespace {
// A row too short to have the column gives an empty text, so the result has one entry for each
// row.
Texts column_of(const Table& table, int column) {
    Texts texts;
    for (const Texts& row : grid_of(table)) texts.push_back(column < static_cast<int>(row.size()) ? row[column] : "");
    return texts;
}
}  // namespace

TEST(TableSorting, OrdersByBytes) {
    struct Case {
        Texts keys, ascending, descending;
    };
    // Keys are compared as text, not as numbers: "10" comes before "2". Bytes count as unsigned,
    // so the c3 that starts the accented letter follows z, and a shorter text precedes one it
    // begins.
    const Case cases[] = {
        {{"9", "10", "2", "-5"}, {"-5", "10", "2", "9"}, {"9", "2", "10", "-5"}},
        {{"a", "B", "\xc3\xa9", "z"}, {"B", "a", "z", "\xc3\xa9"}, {"\xc3\xa9", "z", "a", "B"}},
        {{"abc", "", "ab"}, {"", "ab", "abc"}, {"abc", "ab", ""}},
    };
    for (const Case& c : cases) {
        Grid rows;
        for (const std::string& key : c.keys) rows.push_back({key});
        Table table = table_of({"k"}, rows);
        table.sort(0);
        EXPECT_EQ(column_of(table, 0), c.ascending);
        table.sortReverse("k");
        EXPECT_EQ(column_of(table, 0), c.descending);
    }
}

TEST(TableSorting, StableInBothDirections) {
    TableLog log;
    Table table = table_of({"name", "n", "name"}, {{"x", "1", "q"}, {"y", "2", "p"}, {"x", "3", "o"}});
    table.sort("name");  // the first of two equal titles decides
    EXPECT_EQ(grid_of(table), (Grid{{"x", "1", "q"}, {"x", "3", "o"}, {"y", "2", "p"}}));
    table.sort(0);
    EXPECT_EQ(column_of(table, 1), (Texts{"1", "3", "2"}));
    // This is not the ascending order turned round: the two x rows keep 1 before 3.
    table.sortReverse(0);
    EXPECT_EQ(grid_of(table), (Grid{{"y", "2", "p"}, {"x", "1", "q"}, {"x", "3", "o"}}));

    // Sorting by the lesser key first and the main key second orders by both, since the second
    // sort keeps ties as it found them.
    table.sort(1);
    table.sort(0);
    EXPECT_EQ(column_of(table, 1), (Texts{"1", "3", "2"}));
    // Rows that have moved must still find their titles.
    for (int r = 0; r < table.getRowCount(); ++r) EXPECT_EQ(table.getRow(r).getString("n"), column_of(table, 1)[r]);
    EXPECT_TRUE(log.take().empty());

    table.sort("missing");
    table.sortReverse("missing");
    EXPECT_EQ(log.take(),
              (Texts{"'sort' :: column 'missing' not found", "'sortReverse' :: column 'missing' not found"}));
    EXPECT_EQ(column_of(table, 1), (Texts{"1", "3", "2"}));

    // Outside every row's cells all keys are empty: the order stays and each key read warns.
    table.sort(7);
    EXPECT_EQ(column_of(table, 1), (Texts{"1", "3", "2"}));
    EXPECT_FALSE(log.take().empty());

    Table one = table_of({}, {{"a"}});
    // With one row or none there is nothing to compare, so the bad column is not read and not
    // reported.
    one.sort(9);
    one.sortReverse(-1);
    Table().sort(0);
    EXPECT_TRUE(log.take().empty());
}
