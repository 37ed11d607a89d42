/*
 * Fixes how JSONObject, JSONArray and JSONValue behave in memory. Setters store deep copies of
 * containers, while getters for nested containers return pointers into the stored tree, so changes
 * through them are visible in it. A failed lookup returns zero, an empty string, false or null and
 * is reported as a warning. Several tests compare the complete list of warnings, so adding or
 * moving a getter call means changing the expected list as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "documents/documents.h"
#include "support/log_capture.h"

using namespace ostrel;
using Lines = std::vector<std::string>;

TEST(JSONObject, GettersConvertNumbersAndWarnOnMissingOrMistypedKeys) {
    JSONObject o;
    o.setInt("i", 7);
    o.setFloat("f", 2.5f);
    o.setString("s", "text");
    o.setBoolean("b", true);
    // 2^32 + 1 does not fit into 32 bits. getInt keeps the low 32 bits of a stored integer, which
    // gives 1, whereas stored floats saturate.
    o.set_value("big", JSONValue::make_int((int64_t{1} << 32) + 1));
    // Floats are cut towards zero, so 2.9 gives 2 and -2.9 gives -2 instead of -3.
    o.set_value("pos", JSONValue::make_float(2.9));
    o.set_value("neg", JSONValue::make_float(-2.9));
    o.set_value("one", JSONValue::make_int(1));
    o.set_value("null", JSONValue::make_null());

    LogCapture log;
    EXPECT_EQ(o.getInt("i"), 7);
    EXPECT_EQ(o.getInt("big"), 1);
    EXPECT_EQ(o.getInt("pos"), 2);
    EXPECT_EQ(o.getInt("neg"), -2);
    EXPECT_FLOAT_EQ(o.getFloat("i"), 7.0f);
    EXPECT_FLOAT_EQ(o.getFloat("f"), 2.5f);
    EXPECT_EQ(o.getString("s"), "text");
    EXPECT_TRUE(o.getBoolean("b"));
    // Conversions between the two number types are silent, even when they lose the fraction or the
    // high bits.
    EXPECT_TRUE(log.warnings().empty());

    EXPECT_EQ(o.getInt("k"), 0);
    EXPECT_EQ(o.getInt("s"), 0);
    EXPECT_EQ(o.getFloat("k"), 0.0f);
    EXPECT_EQ(o.getFloat("b"), 0.0f);
    // Only numbers convert into each other. An integer is not turned into a string, and the
    // integer 1 below does not count as true.
    EXPECT_EQ(o.getString("i"), "");
    EXPECT_FALSE(o.getBoolean("one"));
    EXPECT_EQ(o.getJSONArray("s"), nullptr);
    EXPECT_EQ(o.getJSONObject("k"), nullptr);
    EXPECT_EQ(o.getString("null"), "");
    // The number getters tell a missing key from a wrong type. getJSONObject does not: the missing
    // key 'k' is reported as "not an object".
    EXPECT_EQ(log.warnings(), (Lines{
                                "JSONObject::getInt: 'k' not found",
                                "JSONObject::getInt: 's' is not numeric",
                                "JSONObject::getFloat: 'k' not found",
                                "JSONObject::getFloat: 'b' is not numeric",
                                "JSONObject::getString: 'i' not a string",
                                "JSONObject::getBoolean: 'one' not a bool",
                                "JSONObject::getJSONArray: 's' not an array",
                                "JSONObject::getJSONObject: 'k' not an object",
                                "JSONObject::getString: 'null' not a string",
                            }));
}

TEST(JSONObject, HasKeyAndIsNullNeverWarn) {
    JSONObject o;
    o.set_value("n", JSONValue::make_null());
    o.setInt("i", 0);
    LogCapture log;
    EXPECT_TRUE(o.hasKey("n"));
    // isNull is true for a stored null and for a missing key alike, so only hasKey can tell them
    // apart.
    EXPECT_TRUE(o.isNull("n"));
    EXPECT_FALSE(o.hasKey("N"));
    EXPECT_TRUE(o.isNull("missing"));
    EXPECT_FALSE(o.isNull("i"));
    EXPECT_TRUE(log.warnings().empty());
    EXPECT_EQ(o.size(), 2u);
}

TEST(JSONObject, GetIntOfFloatsOutsideThe32BitRangeSaturates) {
    // Converting a double that does not fit to int is undefined in C++, so the range has to be
    // checked first. The fraction is dropped: -2147483647.9 becomes -2147483647, one above the
    // minimum. NaN has no nearest integer and gives 0.
    const struct {
        double value;
        int expected;
    } cases[] = {
        {3e9, std::numeric_limits<int>::max()},
        {-3e9, std::numeric_limits<int>::min()},
        {1e300, std::numeric_limits<int>::max()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int>::max()},
        {-std::numeric_limits<double>::infinity(), std::numeric_limits<int>::min()},
        {std::nan(""), 0},
        {2147483647.5, std::numeric_limits<int>::max()},
        {-2147483648.0, std::numeric_limits<int>::min()},
        {-2147483647.9, -2147483647},
    };
    for (const auto& c : cases) {
        JSONObject o;
        o.set_value("x", JSONValue::make_float(c.value));
        EXPECT_EQ(o.getInt("x"), c.expected) << c.value;
        JSONArray a;
        a.append_value(JSONValue::make_float(c.value));
        // The list getter must follow the same conversion rules as getInt.
        EXPECT_EQ(a.getIntArray(), std::vector<int>{c.expected}) << c.value;
    }
}

TEST(JSONObject, KeysIterateInByteOrder) {
    JSONObject o;
    // Keys compare byte by byte as unsigned values: "B" (0x42) comes before "a" (0x61), and "é",
    // which starts with 0xC3, comes after "~" (0x7E). A prefix such as "a" sorts before "ab".
    for (const char* k : {"b", "B", "a", "ab", "\xC3\xA9", "~"}) o.setInt(k, 1);
    EXPECT_EQ(o.keys(), (Lines{"B", "a", "ab", "b", "~", "\xC3\xA9"}));
}

TEST(JSONObject, SettersReplaceAnyValueAndStoreDeepCopies) {
    JSONObject child;
    child.setInt("x", 1);
    JSONObject o;
    o.setJSONObject("a", child);
    // Changing the source after it was stored must not reach the stored copy, so x stays 1 there.
    child.setInt("x", 2);
    ASSERT_NE(o.getJSONObject("a"), nullptr);
    EXPECT_EQ(o.getJSONObject("a")->getInt("x"), 1);

    // Setting an existing key replaces the value whatever its type was. The object under "a" gives
    // way to an integer and the size stays 1.
    o.setInt("a", 1);
    EXPECT_EQ(o.getInt("a"), 1);
    EXPECT_EQ(o.size(), 1u);

    // A change through the returned pointer changes the document.
    o.setJSONObject("c", child);
    o.getJSONObject("c")->setString("y", "z");
    EXPECT_EQ(o.getJSONObject("c")->getString("y"), "z");

    // Storing a part of the object into itself copies before replacing.
    o.setJSONObject("c", *o.getJSONObject("c"));
    EXPECT_EQ(o.getJSONObject("c")->getInt("x"), 2);
}

TEST(JSONObject, CopiesAreDeepAndMovesTransfer) {
    JSONObject inner;
    inner.setString("s", "v");
    JSONArray list;
    list.append(inner);
    JSONObject o;
    o.setJSONArray("list", list);

    JSONObject copy = o;
    // The change is made two levels down, where a copy that shared its nested containers would
    // show it in o as well.
    copy.getJSONArray("list")->getJSONObject(0)->setString("s", "changed");
    EXPECT_EQ(o.getJSONArray("list")->getJSONObject(0)->getString("s"), "v");

    JSONObject moved = std::move(copy);
    EXPECT_EQ(moved.getJSONArray("list")->getJSONObject(0)->getString("s"), "changed");
    copy = o;  // a moved-from object may be assigned to
    EXPECT_EQ(copy.getJSONArray("list")->size(), 1u);

    JSONValue v = JSONValue::make_object(o);
    JSONValue w = std::move(v);
    EXPECT_EQ(w.type, JSON_OBJECT);
    // Moving a JSONValue must clear the source, so that the nested object is reachable from the
    // new value alone.
    EXPECT_EQ(v.object, nullptr);
    EXPECT_TRUE(v.string_value.empty());
}

TEST(JSONArray, GettersWarnOnBadIndexAndType) {
    JSONArray a;
    a.append(1);
    a.append("s");
    a.append(true);
    // For an index outside the array the string, boolean, array and object getters warn twice,
    // first about the bounds and then about the type. getInt, getFloat and isNull report only the
    // bounds. That is how 13 calls lead to 17 lines.
    LogCapture log;
    EXPECT_EQ(a.getString(3), "");
    EXPECT_EQ(a.getInt(-1), 0);
    EXPECT_EQ(a.getFloat(3), 0.0f);
    EXPECT_FALSE(a.getBoolean(5));
    EXPECT_EQ(a.getJSONArray(3), nullptr);
    EXPECT_EQ(a.getJSONObject(3), nullptr);
    // Beyond the end counts as null, but unlike JSONObject::isNull this call leaves a warning.
    EXPECT_TRUE(a.isNull(9));
    EXPECT_EQ(a.getInt(1), 0);
    EXPECT_EQ(a.getFloat(2), 0.0f);
    EXPECT_EQ(a.getString(0), "");
    EXPECT_FALSE(a.getBoolean(0));
    EXPECT_EQ(a.getJSONArray(0), nullptr);
    EXPECT_EQ(a.getJSONObject(1), nullptr);
    EXPECT_EQ(log.warnings(), (Lines{
                                "JSONArray: index out of bounds: 3",
                                "JSONArray::getString: not a string at 3",
                                "JSONArray: index out of bounds: -1",
                                "JSONArray: index out of bounds: 3",
                                "JSONArray: index out of bounds: 5",
                                "JSONArray::getBoolean: not a bool at 5",
                                "JSONArray: index out of bounds: 3",
                                "JSONArray::getJSONArray: not an array at 3",
                                "JSONArray: index out of bounds: 3",
                                "JSONArray::getJSONObject: not an object at 3",
                                "JSONArray: index out of bounds: 9",
                                "JSONArray::getInt: not numeric at 1",
                                "JSONArray::getFloat: not numeric at 2",
                                "JSONArray::getString: not a string at 0",
                                "JSONArray::getBoolean: not a bool at 0",
                                "JSONArray::getJSONArray: not an array at 0",
                                "JSONArray::getJSONObject: not an object at 1",
                            }));
}

TEST(JSONArray, SettersGrowWithNullsAndRefuseNegativeIndices) {
    JSONArray a;
    a.append(1);
    a.append(2);
    a.append(3);
    // Writing to index 5 of an array of 3 fills slots 3 and 4 with null and brings the size to 6.
    a.setInt(5, 7);
    ASSERT_EQ(a.size(), 6u);
    EXPECT_TRUE(a.isNull(3));
    EXPECT_TRUE(a.isNull(4));
    EXPECT_EQ(a.getInt(5), 7);

    LogCapture log;
    // Growth works only upwards: a negative index changes nothing and is reported. The same holds
    // for removing an index beyond the end.
    a.setString(-1, "x");
    EXPECT_EQ(a.size(), 6u);
    a.remove(10);
    EXPECT_EQ(a.size(), 6u);
    EXPECT_EQ(log.warnings(),
              (Lines{"JSONArray: index out of bounds: -1", "JSONArray::remove: index out of bounds: 10"}));

    a.remove(0);
    // The later values have moved down by one, and the two nulls from the growth come out as 0.
    EXPECT_EQ(a.getIntArray(), (std::vector<int>{2, 3, 0, 0, 7}));
}

TEST(JSONArray, StringAndIntListsTakeEveryValueWithoutWarnings) {
    JSONArray a;
    a.append("x");
    // A null pointer is stored as an empty string and not as a JSON null. Otherwise getString(1)
    // below would warn.
    a.append(static_cast<const char*>(nullptr));
    a.append(2.9f);
    a.append(4);
    a.append(JSONObject());
    LogCapture log;
    // The list getters put "" or 0 in place of a value of another type, so each result keeps its
    // position and the lengths match.
    EXPECT_EQ(a.getStringArray(), (Lines{"x", "", "", "", ""}));
    EXPECT_EQ(a.getIntArray(), (std::vector<int>{0, 0, 2, 4, 0}));
    EXPECT_EQ(a.getString(1), "");
    EXPECT_TRUE(log.warnings().empty());
}

TEST(JSONArray, NestedPointerSurvivesGrowthOfTheEnclosingArray) {
    JSONArray a;
    JSONObject o;
    o.setInt("k", 5);
    a.append(o);
    // This pointer has to stay usable while the array grows by 1000 values and its storage moves,
    // so the nested object must live apart from the array's own slots.
    JSONObject* nested = a.getJSONObject(0);
    for (int i = 0; i < 1000; ++i) a.append(i);
    nested->setInt("k", 6);
    EXPECT_EQ(a.getJSONObject(0)->getInt("k"), 6);
}
