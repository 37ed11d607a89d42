/*
 * Checks the shape of a table: adding, inserting and removing columns and rows, and the titles and
 * types that go with the columns. The tests keep changing one table, so each expected grid carries
 * the result of the earlier steps. Cells, titles and types have to stay in line: a row that enters
 * the table is padded or cut to the column count. Bad indices are mostly answered with a warning
 * and no change, and the log is compared to tell the reported cases from the silent ones.
 */
#include <gtest/gtest.h>

#include "table_test_support.h"
#include "tables/Table.h"

using namespace ostrel;

TEST(TableColumns, AddInsertAndRemove) {
    TableLog log;
    Table table = table_of({}, {{"a", "b"}, {"c", "d"}});
    table.addColumn();
    EXPECT_FALSE(table.hasColumnTitles());
    // Giving a title is what makes the table count as titled; the untitled addColumn() above did
    // not.
    table.insertColumn(3, "end", Table::FLOAT);  // the column count appends
    EXPECT_TRUE(table.hasColumnTitles());
    table.insertColumn(0);
    // The table has five columns by now, so inserting accepts 0 to 5 and removing accepts 0 to 4:
    // 6, -1 and the removal of 5 are refused.
    table.insertColumn(6);
    table.insertColumn(-1);
    table.removeColumn(5);
    table.removeColumn("nothing");
    EXPECT_EQ(log.take(),
              (Texts{"'insertColumn' :: index 6 out of range", "'insertColumn' :: index -1 out of range",
                     "'removeColumn' :: index 5 out of range", "'removeColumn' :: column 'nothing' not found"}));
    EXPECT_EQ(table.getColumnTitles(), (Texts{"", "", "", "", "end"}));
    EXPECT_EQ(table.getColumnTypes(), (std::vector<int>{0, 0, 0, 0, Table::FLOAT}));
    EXPECT_EQ(grid_of(table), (Grid{{"", "a", "b", "", ""}, {"", "c", "d", "", ""}}));

    table.removeColumn("end");
    // The title "end" has gone, leaving four columns; dropping index 1 then takes the cells "a"
    // and "c".
    table.removeColumn(1);
    EXPECT_EQ(grid_of(table), (Grid{{"", "b", ""}, {"", "d", ""}}));
    EXPECT_EQ(table.getColumnTypes().size(), 3u);

    // A row cut short is padded before the new cell goes in.
    table.getRow(0).setColumnCount(1);
    table.insertColumn(3, "z");
    EXPECT_EQ(grid_of(table), (Grid{{"", "", "", ""}, {"", "d", "", ""}}));
    table.getRow(0).setColumnCount(1);
    // The one-cell row has nothing at index 2 and stays as it is; the full row goes from four
    // cells to three.
    table.removeColumn(2);
    EXPECT_EQ(grid_of(table), (Grid{{""}, {"", "d", ""}}));

    Table one = table_of({"only"}, {{"x"}});
    one.removeColumn(0);
    EXPECT_EQ(one.getColumnCount(), 0);
    // The row outlives its last cell, and the table still counts as titled with no columns left.
    EXPECT_EQ(grid_of(one), (Grid{{}}));
    EXPECT_TRUE(one.hasColumnTitles());
    EXPECT_TRUE(log.warnings.empty());
}

TEST(TableColumns, CountsTitlesAndTypes) {
    TableLog log;
    Table table = table_of({"a", "b", "c"}, {{"1", "2", "3"}});
    EXPECT_EQ(table.checkColumnIndex("b"), 1);
    // Asking for an unknown title adds a column with that title at the end and returns its index,
    // 3 here.
    EXPECT_EQ(table.checkColumnIndex("new"), 3);
    EXPECT_EQ(table.getColumnCount(), 4);
    table.setColumnCount(5);
    // A list shorter than the table replaces the first titles and keeps the others. A longer one,
    // as below, widens the table to seven columns and pads the rows.
    table.setColumnTitles({"A", "B"});
    EXPECT_EQ(table.getColumnTitles(), (Texts{"A", "B", "c", "new", ""}));
    table.setColumnTitles({"1", "2", "3", "4", "5", "6", "7"});
    EXPECT_EQ(table.getColumnCount(), 7);
    EXPECT_EQ(grid_of(table), (Grid{{"1", "2", "3", "", "", "", ""}}));
    // A negative count changes nothing, whereas a smaller one cuts titles and cells alike.
    table.setColumnCount(-2);
    EXPECT_EQ(table.getColumnCount(), 7);
    table.setColumnCount(2);
    EXPECT_EQ(grid_of(table), (Grid{{"1", "2"}}));

    EXPECT_EQ(table.getColumnTitle(1), "2");
    // Reading a title out of range gives an empty text in silence; setting one is reported.
    EXPECT_EQ(table.getColumnTitle(2), "");
    table.setColumnTitle(2, "x");
    // The old titles are handed back, and from then on each column reads as an empty title.
    EXPECT_EQ(table.removeColumnTitles(), (Texts{"1", "2"}));
    EXPECT_FALSE(table.hasColumnTitles());
    EXPECT_EQ(table.getColumnTitles(), (Texts{"", ""}));
    // Even an empty list makes the table titled again.
    table.setColumnTitles({});
    EXPECT_TRUE(table.hasColumnTitles());

    table.setColumnTitles({"n", "v"});
    // Type names are accepted in more than one form: "Integer" and, further down, "Int" both give
    // INT, and "text" gives STRING.
    table.setColumnType(0, "Integer");
    table.setColumnType("v", "text");
    EXPECT_EQ(table.getColumnTypes(), (std::vector<int>{Table::INT, Table::STRING}));
    table.setColumnType(1, 17);  // stored as given
    EXPECT_EQ(table.getColumnType("v"), 17);
    // Reading the type of an unknown column gives 0 without a message; setting it, as below,
    // warns.
    EXPECT_EQ(table.getColumnType("unknown"), 0);
    EXPECT_EQ(table.getColumnType(9), 0);
    table.setColumnType(2, Table::INT);
    table.setColumnType("w", "int");
    // Three types meet two columns, and the third is dropped.
    table.setColumnTypes(std::vector<int>{Table::DOUBLE, Table::LONG, Table::FLOAT});
    EXPECT_EQ(table.getColumnTypes(), (std::vector<int>{Table::DOUBLE, Table::LONG}));
    table.setTableType("float");
    EXPECT_EQ(table.getColumnTypes(), (std::vector<int>{Table::FLOAT, Table::FLOAT}));
    EXPECT_EQ(log.take(), (Texts{"'setColumnTitle' :: index 2 out of range", "'setColumnType' :: index 2 out of range",
                                 "'setColumnType' :: column 'w' not found"}));

    // Each row pairs a title with a type name. The order of the rows is not that of the columns,
    // the unknown "zz" is skipped in silence, and of the two rows for "v" the later wins, giving
    // INT rather than LONG.
    Table dictionary = table_of({}, {{"v", "long"}, {"zz", "int"}, {"n", "double"}, {"v", "Int"}});
    table.setColumnTypes(dictionary);
    EXPECT_EQ(table.getColumnTypes(), (std::vector<int>{Table::DOUBLE, Table::INT}));
    // With a single column there are no type names to read, so the types stay.
    Table narrow = table_of({}, {{"n"}});
    table.setColumnTypes(narrow);
    EXPECT_EQ(table.getColumnTypes(), (std::vector<int>{Table::DOUBLE, Table::INT}));
    EXPECT_TRUE(log.warnings.empty());
}

TEST(TableRows, AddInsertRemoveAndReach) {
    TableLog log;
    Table table;
    EXPECT_EQ(table.lastRowIndex(), -1);
    // A table without columns takes its width from the first added row. Later rows are fitted to
    // these three: "d" is padded and "h" is cut off.
    table.addRow({"a", "b", "c"});
    EXPECT_EQ(table.getColumnCount(), 3);
    EXPECT_FALSE(table.hasColumnTitles());
    table.addRow({"d"});
    table.addRow({"e", "f", "g", "h"});
    // The row count itself is a valid place to insert and appends; once there are five rows, index
    // 6 is refused.
    table.insertRow(3, {"i", "j"});
    table.insertRow(0, {"k"});
    table.insertRow(6, {});
    table.removeRow(-1);
    table.removeRow(5);
    EXPECT_EQ(log.take(),
              (Texts{"'insertRow' :: index 6 out of range", "Table::removeRow() row index -1 out of range (rows=5)",
                     "Table::removeRow() row index 5 out of range (rows=5)"}));
    EXPECT_EQ(grid_of(table), (Grid{{"k", "", ""}, {"a", "b", "c"}, {"d", "", ""}, {"e", "f", "g"}, {"i", "j", ""}}));
    table.removeRow(0);
    EXPECT_EQ(table.lastRowIndex(), 3);

    // A bad index yields a row without cells instead of failing, so reading from it brings a
    // second warning.
    TableRow& spare = table.getRow(9);
    EXPECT_EQ(spare.getColumnCount(), 0);
    EXPECT_EQ(spare.getString(0), "");
    EXPECT_EQ(log.take(), (Texts{"Table::getRow() row index 9 out of range (rows=4)",
                                 "TableRow::getString() column index 0 out of range (size=0)"}));

    TableRow& changed = table.setRow(1, {"1", "2", "3", "4"});
    // The returned reference is the table's own row, not a copy; its fourth value was dropped.
    EXPECT_EQ(&changed, &table.getRow(1));
    table.setRow(2, table.getRow(0));
    table.setRow(-1, {"x"});
    EXPECT_EQ(log.take(), (Texts{"Table::setRow() row index -1 out of range (rows=4)"}));
    EXPECT_EQ(grid_of(table), (Grid{{"a", "b", "c"}, {"1", "2", "3"}, {"a", "b", "c"}, {"i", "j", ""}}));

    // Indices out of range are skipped without a message, while a repeated index gives the same
    // row twice.
    const std::vector<TableRow*> picked = table.getRows({2, 99, -1, 2});
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0], &table.getRow(2));
    EXPECT_EQ(picked[1], &table.getRow(2));

    table.setRowCount(-1);
    EXPECT_EQ(table.getRowCount(), 4);
    table.setRowCount(6);
    EXPECT_EQ(grid_of(table).back(), (Texts{"", "", ""}));
    table.setRowCount(1);
    EXPECT_EQ(grid_of(table), (Grid{{"a", "b", "c"}}));
    table.clearRows();
    EXPECT_EQ(table.getRowCount(), 0);
    EXPECT_EQ(table.getColumnCount(), 3);

    Table empty;
    empty.insertRow(0, {"x", "y"});
    // Unlike addRow(), insertRow() does not widen an empty table, so both values are dropped.
    EXPECT_EQ(empty.getColumnCount(), 0);
    EXPECT_EQ(grid_of(empty), (Grid{{}}));
    EXPECT_TRUE(log.warnings.empty());
}

TEST(TableRows, AddingRowsOfTablesAndSelf) {
    Table table = table_of({"name", "value"}, {{"a", "1"}, {"b", "2"}});
    Table other = table_of({"x", "y", "z"}, {{"p", "q", "r"}});
    table.addRows(other);
    table.addRows(table);  // copies the rows present at the start, then ends
    EXPECT_EQ(grid_of(table), (Grid{{"a", "1"}, {"b", "2"}, {"p", "q"}, {"a", "1"}, {"b", "2"}, {"p", "q"}}));
    // The argument refers to a row inside the table that is growing, so its cells must be intact
    // when they are copied.
    table.addRow(table.getRow(0));
    EXPECT_EQ(table.getRowCount(), 7);
    // Rows copied from the other table answer to the titles of this one: "value" is column 1 for
    // them too.
    for (const TableRow& row : table.getRows()) EXPECT_EQ(row.getColumnIndex("value"), 1);
    EXPECT_EQ(table.getRow(6).getString("value"), "1");

    TableRow loose(nullptr, 1);
    loose.setString(0, "solo");
    EXPECT_EQ(grid_of(table).size(), 7u);
    // A row without a table knows no titles. The one returned here is the stored copy, padded to
    // two cells, and can be written by title.
    table.addRow(loose).setString("value", "v");
    EXPECT_EQ(grid_of(table).back(), (Texts{"solo", "v"}));
}
