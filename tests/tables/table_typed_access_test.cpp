/*
 * Checks reading and writing cells as numbers and text, by index and by title, for single cells,
 * whole columns and whole rows. Cells are stored as text and converted on reading; an empty cell,
 * or one equal to the missing string, gives the missing value set for the requested type. A
 * TableLog collects the warnings, because half of the contract is which mistakes are reported and
 * which pass silently.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "table_test_support.h"
#include "tables/Table.h"

using namespace ostrel;

TEST(TableTypedAccess, MissingValuesStandInForEmptyAndMissingCells) {
    TableLog log;
    Table table = table_of({"n", "f", "s"}, {{"NA", "2.5", ""}, {"NAN", "", "x"}, {"12abc", "abc", "NA"}});
    EXPECT_EQ(table.getInt(0, 2), 0);
    EXPECT_EQ(table.getString(0, 2), "");
    // From here on a stored "NA" counts as missing too, not only an empty cell. "NAN" is a
    // different text and is still converted.
    table.setMissingString("NA");
    table.setMissingInt(-1);
    table.setMissingLong(-2);
    table.setMissingFloat(-3.0f);
    table.setMissingDouble(-4.0);

    struct Case {
        int row, column;
        int32_t as_int;
        int64_t as_long;
        float as_float;
        double as_double;
        std::string as_string;
    };
    // Conversion reads the leading number and ignores the rest: "12abc" gives 12, "2.5" as an
    // integer gives 2, and "abc" gives 0 rather than the missing value.
    const Case cases[] = {
        {0, 0, -1, -2, -3.0f, -4.0, "NA"}, {1, 0, 0, 0, NAN, NAN, "NAN"},     {2, 0, 12, 12, 12.0f, 12.0, "12abc"},
        {0, 1, 2, 2, 2.5f, 2.5, "2.5"},    {1, 1, -1, -2, -3.0f, -4.0, "NA"}, {2, 1, 0, 0, 0.0f, 0.0, "abc"},
        {0, 2, -1, -2, -3.0f, -4.0, "NA"}, {2, 2, -1, -2, -3.0f, -4.0, "NA"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.getInt(c.row, c.column), c.as_int) << c.row << "," << c.column;
        EXPECT_EQ(table.getLong(c.row, c.column), c.as_long) << c.row << "," << c.column;
        // NaN is unequal to itself, so EXPECT_EQ could not confirm it.
        if (std::isnan(c.as_float)) {
            EXPECT_TRUE(std::isnan(table.getFloat(c.row, c.column)));
            EXPECT_TRUE(std::isnan(table.getDouble(c.row, c.column)));
        } else {
            EXPECT_EQ(table.getFloat(c.row, c.column), c.as_float) << c.row << "," << c.column;
            EXPECT_EQ(table.getDouble(c.row, c.column), c.as_double) << c.row << "," << c.column;
        }
        EXPECT_EQ(table.getString(c.row, c.column), c.as_string) << c.row << "," << c.column;
    }
    EXPECT_EQ(table.getInt(1, "f"), -1);
    EXPECT_EQ(table.getFloat(0, "f"), 2.5f);
    EXPECT_TRUE(log.warnings.empty());
}

TEST(TableTypedAccess, BadRowsColumnsAndTitles) {
    TableLog log;
    Table table = table_of({"a", "b", "c"}, {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}});
    table.setMissingInt(-1);
    // A bad row is reported by the Table method that was called, a bad column by
    // TableRow::getString, through which getInt fetches its text. Both return the missing value,
    // which is 0.0 or "" where none was set.
    EXPECT_EQ(table.getInt(5, 0), -1);
    EXPECT_EQ(table.getInt(0, 7), -1);
    EXPECT_EQ(table.getDouble(-1, 0), 0.0);
    EXPECT_EQ(table.getString(3, "b"), "");
    EXPECT_EQ(log.take(), (Texts{"Table::getInt() row index 5 out of range (rows=3)",
                                 "TableRow::getString() column index 7 out of range (size=3)",
                                 "Table::getDouble() row index -1 out of range (rows=3)",
                                 "Table::getString() row index 3 out of range (rows=3)"}));
    EXPECT_EQ(table.getInt(0, "zz"), -1);
    EXPECT_EQ(table.getInt(99, "zz"), -1);  // an unknown title never looks at the row
    EXPECT_TRUE(log.take().empty());

    // Unlike reads, writes do report an unknown title, and they check the row first: row 9 with
    // "zz" warns about the row only.
    table.setInt(0, "zz", 4);
    table.setInt(9, "zz", 4);
    table.setFloat(0, 3, 1.0f);
    table.setLong(-1, 0, 1);
    EXPECT_EQ(log.take(),
              (Texts{"TableRow::setInt() column 'zz' not found", "Table::setInt() row index 9 out of range (rows=3)",
                     "TableRow::setFloat() column index 3 out of range (size=3)",
                     "Table::setLong() row index -1 out of range (rows=3)"}));
    // A refused write must not add rows or columns.
    EXPECT_EQ(table.getColumnCount(), 3);
    EXPECT_EQ(grid_of(table), (Grid{{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}}));
}

TEST(TableTypedAccess, WritesCellsAsText) {
    Table table = table_of({"i", "l", "f", "d", "s"}, {{"", "", "", "", ""}});
    table.setMissingInt(7);
    table.setInt(0, 0, 0);
    table.setLong(0, "l", 9000000000LL);
    table.setFloat(0, 2, 0.1f);
    table.setDouble(0, "d", 0.1);
    table.setString(0, "s", "text");
    // Nine significant digits for a float and seventeen for a double are enough to read back the
    // identical value, which is why 0.1 shows its rounding error.
    EXPECT_EQ(grid_of(table), (Grid{{"0", "9000000000", "0.100000001", "0.10000000000000001", "text"}}));
    EXPECT_EQ(table.getInt(0, 0), 0);  // a written 0 is a value, not a missing cell
}

TEST(TableTypedAccess, ColumnsAndRows) {
    TableLog log;
    Table table = table_of({"n", "x"}, {{"1", "0.5"}, {"", "x"}, {"3", ""}, {"4", "2"}});
    // Only the int and string missing values are set, so the empty cell in "n" reads as -1 in
    // getIntColumn but as 0 in getLongColumn.
    table.setMissingInt(-1);
    table.setMissingString("-");
    EXPECT_EQ(table.getIntColumn(0), (std::vector<int32_t>{1, -1, 3, 4}));
    EXPECT_EQ(table.getIntValues("n"), table.getIntColumn("n"));
    EXPECT_EQ(table.getLongColumn("n"), (std::vector<int64_t>{1, 0, 3, 4}));
    EXPECT_EQ(table.getFloatColumn("x"), (std::vector<float>{0.5f, 0.0f, 0.0f, 2.0f}));
    EXPECT_EQ(table.getFloatValues(1), table.getFloatColumn(1));
    EXPECT_EQ(table.getDoubleColumn(1), (std::vector<double>{0.5, 0.0, 0.0, 2.0}));
    EXPECT_EQ(table.getStringValues("x"), (Texts{"0.5", "x", "-", "2"}));
    EXPECT_EQ(table.getStringColumn(0), (Texts{"1", "-", "3", "4"}));
    EXPECT_TRUE(log.take().empty());

    // A bad column index still gives one missing value per row and warns for each, here four
    // times. An unknown title gives an empty vector and a single warning.
    EXPECT_EQ(table.getIntColumn(-1), (std::vector<int32_t>{-1, -1, -1, -1}));
    EXPECT_EQ(log.take().size(), 4u);
    EXPECT_TRUE(table.getIntValues("zz").empty());
    EXPECT_TRUE(table.getStringColumn("zz").empty());
    // getIntValues reports under the name getIntColumn, so the two names share one message.
    EXPECT_EQ(log.take(),
              (Texts{"'getIntColumn' :: column 'zz' not found", "'getStringColumn' :: column 'zz' not found"}));

    EXPECT_EQ(table.getStringRow(1), (Texts{"-", "x"}));
    EXPECT_EQ(table.getIntRow(2), (std::vector<int32_t>{3, -1}));
    EXPECT_EQ(table.getDoubleRow(0), (std::vector<double>{1.0, 0.5}));
    // A row vector follows the row's own cell count, not the table's two columns.
    table.getRow(3).setColumnCount(1);
    EXPECT_EQ(table.getFloatRow(3), (std::vector<float>{4.0f}));
    EXPECT_TRUE(table.getLongRow(4).empty());
    EXPECT_EQ(log.take(), (Texts{"Table::getLongRow() row index 4 out of range (rows=4)"}));
    // With no rows there is no cell to look up, so even a bad column index gives no warning.
    EXPECT_TRUE(Table().getIntColumn(0).empty());
    EXPECT_TRUE(log.warnings.empty());
}
