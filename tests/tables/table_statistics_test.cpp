/*
 * Checks the summaries drawn from a column or a pair of columns: dictionaries, distinct values,
 * counts, ranks and a map from text to row. Most read cells through the table, so empty ones
 * appear under the missing text, but the row map uses the row's own text. An unknown title gives
 * an empty result and one warning, whereas a bad index is read, and warned about, for each row.
 */
#include <gtest/gtest.h>

#include "table_test_support.h"
#include "tables/Table.h"

using namespace ostrel;
using IntMap = std::unordered_map<std::string, int32_t>;

TEST(TableStatistics, Dictionaries) {
    TableLog log;
    Table table = table_of({"key", "value"}, {{"k1", "1"}, {"k2", "2"}, {"k1", "3"}, {"", "4"}, {"k3", ""}});
    // When a key repeats, the later row wins: k1 is 3, not 1. An empty value reads as 0.
    EXPECT_EQ(table.getIntDict("key", "value"), (IntMap{{"k1", 3}, {"k2", 2}, {"", 4}, {"k3", 0}}));
    EXPECT_EQ(table.getFloatDict(0, 1),
              (std::unordered_map<std::string, float>{{"k1", 3.0f}, {"k2", 2.0f}, {"", 4.0f}, {"k3", 0.0f}}));
    table.setMissingString("NA");
    // The missing text stands in for empty keys as well as empty values.
    EXPECT_EQ(table.getStringDict("key", "value"),
              (std::unordered_map<std::string, std::string>{{"k1", "3"}, {"k2", "2"}, {"NA", "4"}, {"k3", "NA"}}));
    EXPECT_TRUE(log.take().empty());

    // One message covers either column and does not say which was missing.
    EXPECT_TRUE(table.getIntDict("key", "nothing").empty());
    EXPECT_TRUE(table.getStringDict("nothing", "value").empty());
    EXPECT_EQ(log.take(), (Texts{"'getIntDict' :: column not found", "'getStringDict' :: column not found"}));

    // A bad key column leaves one entry, under the missing text, holding the last value.
    Table two = table_of({}, {{"a", "1"}, {"b", "2"}});
    // Both rows get the empty key, so the second value overwrites the first, with one warning for
    // each row.
    EXPECT_EQ(two.getIntDict(5, 1), (IntMap{{"", 2}}));
    EXPECT_EQ(log.take().size(), 2u);
    EXPECT_TRUE(Table().getIntDict(0, 1).empty());
    EXPECT_TRUE(log.take().empty());
}

TEST(TableStatistics, UniqueTallyOrderAndRowMap) {
    TableLog log;
    Table table = table_of({"c"}, {{"b"}, {"a"}, {"b"}, {"c"}, {""}, {"B"}, {"10"}, {"9"}, {""}});
    table.setMissingString("NA");
    // Distinct values keep the order in which they first appear.
    EXPECT_EQ(table.getUnique(0), (Texts{"b", "a", "c", "NA", "B", "10", "9"}));
    EXPECT_EQ(table.getTally("c"), (IntMap{{"b", 2}, {"a", 1}, {"c", 1}, {"NA", 2}, {"B", 1}, {"10", 1}, {"9", 1}}));
    // The rank is the place among the distinct texts sorted by bytes: digits, then capitals with
    // NA after B, then small letters.
    EXPECT_EQ(table.getOrder(0), (IntMap{{"10", 0}, {"9", 1}, {"B", 2}, {"NA", 3}, {"a", 4}, {"b", 5}, {"c", 6}}));

    const auto map = table.getRowMap("c");
    EXPECT_EQ(map.size(), 7u);
    EXPECT_EQ(map.at(""), &table.getRow(8));  // the row's own text: missing values take no part
    // "b" stands in rows 0 and 2, and the map keeps the last.
    EXPECT_EQ(map.at("b"), &table.getRow(2));
    EXPECT_TRUE(log.take().empty());

    EXPECT_TRUE(table.getUnique("x").empty());
    EXPECT_TRUE(table.getTally("x").empty());
    EXPECT_TRUE(table.getOrder("x").empty());
    EXPECT_TRUE(table.getRowMap("x").empty());
    EXPECT_EQ(log.take(), (Texts{"'getUnique' :: column 'x' not found", "'getTally' :: column 'x' not found",
                                 "'getOrder' :: column 'x' not found", "'getRowMap' :: column 'x' not found"}));

    // All nine rows share the empty key, so the last row remains.
    const auto bad = table.getRowMap(3);
    EXPECT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad.at(""), &table.getRow(8));
    EXPECT_EQ(log.take().size(), 9u);
    // Here the unreadable cells become "NA", one distinct text with rank 0.
    EXPECT_EQ(table.getOrder(-1), (IntMap{{"NA", 0}}));
    EXPECT_EQ(log.take().size(), 9u);
}
