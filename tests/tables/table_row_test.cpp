/*
 * Checks a single row: how its text cells are read and written as numbers, what bad indices and
 * titles do, and how it finds titles through the table that owns it. A row built with a null owner
 * has cells but no titles, which lets the number tests run without a table. The later tests copy
 * and move whole tables, since a row must then follow its new owner. The values a table reads in
 * place of missing ones are shown to be unknown to the row.
 */
#include "tables/Table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "table_test_support.h"

using namespace ostrel;

namespace {
// Builds a row that belongs to no table, so its cells can be reached by index alone.
TableRow row_with(const Texts& cells) {
    TableRow row(nullptr, static_cast<int>(cells.size()));
    for (size_t i = 0; i < cells.size(); ++i) row.setString(static_cast<int>(i), cells[i]);
    return row;
}
}  // namespace

TEST(TableRow, ReadsNumbersAtTheStartOfTheText) {
    struct Case {
        std::string text;
        int32_t as_int;
        int64_t as_long;
        float as_float;
        double as_double;
    };
    // Reading skips leading whitespace and stops where the number ends. An integer out of range
    // becomes 0 and is not clamped: "2147483648" is 0 as int but fits a long. Only float and
    // double read hexadecimal and exponents, so "0x1A" is 26 for them and 0 for the integers,
    // which stop at the x. "1e39" is too large for a float and gives 0 there.
    const Case cases[] = {
        {"  42abc", 42, 42, 42.0f, 42.0},
        {"abc", 0, 0, 0.0f, 0.0},
        {"", 0, 0, 0.0f, 0.0},
        {"-7", -7, -7, -7.0f, -7.0},
        {"+5", 5, 5, 5.0f, 5.0},
        {"+-5", 0, 0, 0.0f, 0.0},
        {"3.7", 3, 3, 3.7f, 3.7},
        {"2147483648", 0, 2147483648LL, 2147483648.0f, 2147483648.0},
        {"-2147483648", std::numeric_limits<int32_t>::min(), -2147483648LL, -2147483648.0f, -2147483648.0},
        {"99999999999999999999", 0, 0, 1e20f, 1e20},
        {"0x1A", 0, 0, 26.0f, 26.0},
        {"1.5e3", 1, 1, 1500.0f, 1500.0},
        {"2.5kg", 2, 2, 2.5f, 2.5},
        {"1e39", 1, 1, 0.0f, 1e39},
        {"1e-400", 1, 1, 0.0f, 0.0},
        {"\t\n 8", 8, 8, 8.0f, 8.0},
    };
    TableLog log;
    for (const Case& c : cases) {
        const TableRow row = row_with({c.text});
        EXPECT_EQ(row.getInt(0), c.as_int) << c.text;
        EXPECT_EQ(row.getLong(0), c.as_long) << c.text;
        EXPECT_EQ(row.getFloat(0), c.as_float) << c.text;
        EXPECT_EQ(row.getDouble(0), c.as_double) << c.text;
        EXPECT_EQ(row.getString(0), c.text);
    }
    // Text that holds no number, or one out of range, is not reported; its 0 looks like a real 0.
    EXPECT_TRUE(log.warnings.empty());
}

TEST(TableRow, WritesNumbersAsTheirText) {
    TableRow row(nullptr, 1);
    struct FloatCase {
        float value;
        std::string text;
    };
    // Floats are written with up to nine significant digits, enough to read the same float back.
    // 123456789 shows as 123456792, the nearest float, and 1e10 needs more than nine digits and
    // takes an exponent.
    for (const FloatCase& c : {FloatCase{0.1f, "0.100000001"}, FloatCase{3.0f, "3"}, FloatCase{1e10f, "1e+10"},
                               FloatCase{123456789.0f, "123456792"}, FloatCase{-2.5f, "-2.5"}}) {
        row.setFloat(0, c.value);
        EXPECT_EQ(row.getString(0), c.text);
    }
    struct DoubleCase {
        double value;
        std::string text;
    };
    // Doubles get up to 17 digits, so 1e10 is written out in full here.
    for (const DoubleCase& c : {DoubleCase{0.1, "0.10000000000000001"}, DoubleCase{3.0, "3"},
                                DoubleCase{1e10, "10000000000"}, DoubleCase{-2.5, "-2.5"}}) {
        row.setDouble(0, c.value);
        EXPECT_EQ(row.getString(0), c.text);
    }
    row.setInt(0, -12);
    EXPECT_EQ(row.getString(0), "-12");
    row.setLong(0, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(row.getString(0), "-9223372036854775808");

    for (float f : {0.1f, 1.0f / 3.0f, 1e-30f, 3.4e38f, -7.25e-5f}) {
        row.setFloat(0, f);
        // Exact equality is meant: writing a value and reading it back must not change a bit of
        // it.
        EXPECT_EQ(row.getFloat(0), f);
    }
    for (double d : {0.1, 1.0 / 3.0, 1e-300, 1.7e308, -7.25e-5}) {
        row.setDouble(0, d);
        EXPECT_EQ(row.getDouble(0), d);
    }
}

TEST(TableRow, BadIndicesAndTitlesWarnAndChangeNothing) {
    TableLog log;
    TableRow row = row_with({"1", "2", "3"});
    EXPECT_EQ(row.getFloat(5), 0.0f);
    EXPECT_EQ(row.getString(-1), "");
    // Index 3 is one past the last cell; writing there warns and does not add a cell.
    row.setInt(3, 9);
    EXPECT_EQ(log.take(), (Texts{"TableRow::getFloat() column index 5 out of range (size=3)",
                                 "TableRow::getString() column index -1 out of range (size=3)",
                                 "TableRow::setInt() column index 3 out of range (size=3)"}));

    // Without an owning table no title is known.
    EXPECT_EQ(row.getColumnIndex("a"), -1);
    // Looking up the index alone is silent; reading or writing by the same title warns.
    EXPECT_EQ(row.getInt("a"), 0);
    EXPECT_EQ(row.getString("a"), "");
    row.setDouble("a", 1.0);
    EXPECT_EQ(log.take(),
              (Texts{"TableRow::getInt() column 'a' not found", "TableRow::getString() column 'a' not found",
                     "TableRow::setDouble() column 'a' not found"}));
    EXPECT_EQ(row.getColumnCount(), 3);

    // A negative count is ignored on an existing row, but gives a new row no cells.
    row.setColumnCount(-1);
    EXPECT_EQ(row.getColumnCount(), 3);
    EXPECT_EQ(TableRow(nullptr, -4).getColumnCount(), 0);
    EXPECT_EQ(TableRow(nullptr).getColumnCount(), 0);
}

TEST(TableRow, TitlesComeFromTheOwningTable) {
    TableLog log;
    Table table = table_of({"x", "y", "x"}, {{"1", "2", "3"}});
    TableRow& row = table.getRow(0);
    EXPECT_EQ(row.getInt("x"), 1);  // the first of two equal titles
    row.setString("y", "two");
    EXPECT_EQ(table.getString(0, 1), "two");

    // A title beyond a short row's cells is a cell-index problem, not a title problem.
    row.setColumnCount(1);
    // "y" is found as column 1 of the table, but the row now holds one cell, so the message names
    // the index and not the title.
    EXPECT_EQ(row.getInt("y"), 0);
    EXPECT_EQ(log.take(), (Texts{"TableRow::getInt() column index 1 out of range (size=1)"}));
}

TEST(TableRow, CopiedTablesOwnTheirRows) {
    Table source = table_of({"a", "b"}, {{"1", "2"}, {"3", "4"}});
    Table copy(source);
    // Renaming in the source must not reach the copy: a copied row that still looked to the source
    // would no longer find "a".
    source.setColumnTitle(0, "renamed");
    EXPECT_EQ(copy.getRow(1).getInt("a"), 3);
    EXPECT_EQ(source.getRow(1).getInt("renamed"), 3);

    // After a move the rows have to look to the new table for titles, not to the one they came
    // from.
    Table moved(std::move(copy));
    EXPECT_EQ(moved.getRow(0).getInt("b"), 2);
    Table assigned;
    assigned = moved;
    // Assigning a table to itself must keep its rows and titles.
    assigned = assigned;
    EXPECT_EQ(assigned.getRow(0).getInt("a"), 1);
    // The rename shows that the assigned table keeps titles of its own: "b" is still found there.
    moved.setColumnTitle(1, "c");
    EXPECT_EQ(assigned.getRow(0).getInt("b"), 2);
    Table move_assigned;
    move_assigned = std::move(assigned);
    EXPECT_EQ(move_assigned.getRow(1).getInt("b"), 4);
    for (const TableRow& row : move_assigned.getRows()) EXPECT_EQ(row.getColumnIndex("b"), 1);
}

TEST(TableRow, MissingValuesRewriteNoCell) {
    Table table = table_of({}, {{"", "NA"}});
    table.setMissingString("NA");
    table.setMissingInt(-1);
    // Setting the missing values leaves the stored texts alone; they count when the table reads a
    // cell. For "NA" the table gives -1 and the row gives 0.
    EXPECT_EQ(grid_of(table), (Grid{{"", "NA"}}));
    EXPECT_EQ(table.getRow(0).getInt(1), 0);  // the row knows nothing of missing values
    EXPECT_EQ(table.getInt(0, 1), -1);
}
