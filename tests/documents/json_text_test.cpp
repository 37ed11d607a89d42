/*
 * Pins down the JSON text format in both directions. The writer tests compare format(),
 * format_json_float() and quote_json_string() with exact text, and the reader tests run
 * json_parser and check either the resulting values or the message of the json_parse_error. Small
 * helpers turn a thrown error into a string, so tables of input and expected message can be
 * checked in a loop. A round trip joins the two halves: what the writer prints must read back with
 * the same types.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "documents/documents.h"
#include "documents/json_parser.h"

using namespace ostrel;

namespace {

// Holds a plain value, a filled array and an empty object, so one document shows both the nested
// layout and the short form of empty containers.
JSONObject sample_object() {
    JSONObject o;
    o.setInt("a", 1);
    JSONArray b;
    b.append(1.5f);
    b.append("x");
    o.setJSONArray("b", b);
    o.setJSONObject("c", JSONObject());
    return o;
}

// The parse error text of a document, or "" when it parses.
std::string array_error(const std::string& text) {
    try {
        json_parser(text).parse_root_array();
        return "";
    } catch (const json_parse_error& e) {
        return e.what();
    }
}

// Works like array_error, but the root has to be an object.
std::string object_error(const std::string& text) {
    try {
        json_parser(text).parse_root_object();
        return "";
    } catch (const json_parse_error& e) {
        return e.what();
    }
}

// A parse error is not caught here, so it leaves the test body as an exception and fails the test.
std::unique_ptr<JSONArray> read_array(const std::string& text) { return json_parser(text).parse_root_array(); }

}  // namespace

TEST(JSONWriter, PrettyAndCompactForms) {
    const JSONObject o = sample_object();
    EXPECT_EQ(o.format(2),
              "{\n"
              "  \"a\": 1,\n"
              "  \"b\": [\n"
              "    1.5,\n"
              "    \"x\"\n"
              "  ],\n"
              "  \"c\": {}\n"
              "}");
    EXPECT_EQ(o.format(0), R"({"a":1,"b":[1.5,"x"],"c":{}})");
    // A negative indent gives the same compact form as 0.
    EXPECT_EQ(o.format(-3), o.format(0));
    // Empty containers stay on one line at any of these indents, with no line break between the
    // brackets.
    EXPECT_EQ(JSONObject().format(4), "{}");
    EXPECT_EQ(JSONArray().format(4), "[]");

    JSONArray nested;
    nested.append(sample_object());
    // With an indent of 1 the number of leading spaces equals the depth: the object has one, its
    // keys two, the elements of "b" three.
    EXPECT_EQ(nested.format(1), "[\n {\n  \"a\": 1,\n  \"b\": [\n   1.5,\n   \"x\"\n  ],\n  \"c\": {}\n }\n]");
}

TEST(JSONWriter, FloatsAlwaysCarryAPointOrAnExponent) {
    // Values are printed with up to 15 significant digits, and ".0" is added when the result would
    // look like an integer. 1e14 needs exactly 15 digits and stays in plain form, while 1e15 would
    // need 16 and switches to an exponent. At the small end 0.0001 is still plain and 1e-5 is not.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1.0"},
        {120.0, "120.0"},
        {2.5, "2.5"},
        {1e15, "1e+15"},
        {1e-5, "1e-05"},
        {1e14, "100000000000000.0"},
        {-0.0, "-0.0"},
        {0.0001, "0.0001"},
        {1.5e300, "1.5e+300"},
        {double(0.1f), "0.100000001490116"},
        {double(0.3f), "0.300000011920929"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
        {std::nan(""), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_json_float(c.value), c.text) << c.value;

    JSONArray a;
    a.append(5);
    // 5 and 5.0f must differ in the text, because the reader tells the two types apart by the
    // point or exponent.
    a.append(5.0f);
    a.append_value(JSONValue::make_int(std::numeric_limits<int64_t>::min()));
    a.append(true);
    a.append_value(JSONValue::make_null());
    EXPECT_EQ(a.format(0), "[5,5.0,-9223372036854775808,true,null]");
}

TEST(JSONWriter, NonFiniteFloatsReadBackAsNull) {
    JSONArray a;
    // JSON has no notation for infinity or NaN. They are written as null, so the float type is
    // lost on the way back.
    a.append(std::numeric_limits<float>::infinity());
    a.append(std::nanf(""));
    const auto back = read_array(a.format(2));
    ASSERT_EQ(back->size(), 2u);
    EXPECT_TRUE(back->isNull(0));
    EXPECT_TRUE(back->isNull(1));
}

TEST(JSONWriter, StringEscapes) {
    EXPECT_EQ(quote_json_string("\t\"\\\x01\xC3\xA9"), "\"\\t\\\"\\\\\\u0001\xC3\xA9\"");
    EXPECT_EQ(quote_json_string("\b\f\n\r\x0B\x1F/\x7F"), "\"\\b\\f\\n\\r\\u000b\\u001f/\x7F\"");
    // The explicit length is needed because the literal contains a zero byte, at which the plain
    // constructor would stop.
    EXPECT_EQ(quote_json_string(std::string("a\0b", 3)), "\"a\\u0000b\"");
}

TEST(JSONReader, RoundTripKeepsIntsAndFloatsApart) {
    JSONObject o = sample_object();
    o.setFloat("f", 5.0f);
    o.setInt("i", 5);
    // 0xFF can never occur in valid UTF-8, so this also shows that the writer and the reader pass
    // such bytes through without checking them.
    o.setString("s", std::string("\x01\t\"\\\xFF", 5));
    o.setFloat("tiny", 1e-30f);
    for (int indent : {0, 2}) {
        const auto back = json_parser(o.format(indent)).parse_root_object();
        // Both sides are printed with the same indent, so the compact and the indented text must
        // yield the same document.
        EXPECT_EQ(back->format(2), o.format(2));
        // find() gives access to the stored type, which the converting getters would hide.
        EXPECT_EQ(back->find("f")->type, JSON_FLOAT);
        EXPECT_EQ(back->find("i")->type, JSON_INT);
    }
}

TEST(JSONReader, SyntaxAndConversionErrors) {
    const struct {
        const char* text;
        const char* error;
    } array_cases[] = {
        {"[1,2,]", "unexpected character: ]"},
        {"[-]", "stoll: no conversion"},
        {"[-e5]", "stod: no conversion"},
        {"[-.]", "stod: no conversion"},
        {"[1e999]", "stod: out of range"},
        {"[99999999999999999999]", "stoll: out of range"},
        {"[true,fals]", "expected ',' or ']'"},
        {"[1 2]", "expected ',' or ']'"},
        {"[1", "expected ',' or ']'"},
        {"[", "unexpected end of JSON"},
        {"[\"abc", "unterminated string"},
        {"[\"\\u41\"]", "unterminated string"},
        {"[\"\\uzzzz\"]", "stoul: no conversion"},
        {"[x]", "unexpected character: x"},
        // The byte is quoted, never sent raw to the terminal.
        {"[\x1b]", "unexpected character: \\x1B"},
        {"[\xc2\x9b]", "unexpected character: \\xC2"},
        {"{}", "expected '[' at start of JSON array"},
        {"", "expected '[' at start of JSON array"},
        {"\xEF\xBB\xBF[]", "expected '[' at start of JSON array"},
    };
    for (const auto& c : array_cases) EXPECT_EQ(array_error(c.text), c.error) << c.text;

    // After a comma the object parser insists on another key, so a trailing comma is reported as a
    // missing quote. Input that ends where a key should start gives the same message, while input
    // that ends where a value should start is an unexpected end.
    const struct {
        const char* text;
        const char* error;
    } object_cases[] = {
        {R"({"a":1,})", "expected '\"' for object key"},
        {R"({"a" 1})", "expected ':' after key"},
        {R"({"a":1 "b":2})", "expected ',' or '}'"},
        {R"({"a":1)", "expected ',' or '}'"},
        {"{", "expected '\"' for object key"},
        {"{a:1}", "expected '\"' for object key"},
        {R"({"a")", "expected ':' after key"},
        {R"({"a":)", "unexpected end of JSON"},
        {"\xEF\xBB\xBF{}", "expected '{' at start of JSON object"},
        {"  \n\t ", "expected '{' at start of JSON object"},
    };
    for (const auto& c : object_cases) EXPECT_EQ(object_error(c.text), c.error) << c.text;
}

TEST(JSONReader, LenientLiteralsNumbersAndTrailingText) {
    // A literal is recognised by its first letter and takes a fixed number of bytes, so "nul "
    // counts as null with the space as its fourth byte. "1e" and "1e+" are floats because of the
    // e, and the conversion uses only the leading 1. Leading zeros do not mean octal: 007 is 7.
    const auto a = read_array("[nul ,tru , 1e, 1e+,1., 007, -0, -.5, 2E2]");
    ASSERT_EQ(a->size(), 9u);
    EXPECT_TRUE(a->isNull(0));
    EXPECT_TRUE(a->getBoolean(1));
    EXPECT_EQ(a->values()[2].type, JSON_FLOAT);
    EXPECT_EQ(a->values()[2].float_value, 1.0);
    EXPECT_EQ(a->values()[3].float_value, 1.0);
    EXPECT_EQ(a->values()[4].float_value, 1.0);
    EXPECT_EQ(a->values()[5].type, JSON_INT);
    EXPECT_EQ(a->values()[5].int_value, 7);
    EXPECT_EQ(a->values()[6].int_value, 0);
    EXPECT_EQ(a->values()[7].float_value, -0.5);
    EXPECT_EQ(a->values()[8].float_value, 200.0);

    EXPECT_EQ(read_array("[nul ]")->size(), 1u);
    // A literal at the very end moves the position to the end, never past it.
    EXPECT_EQ(array_error("[t"), "expected ',' or ']'");
    EXPECT_EQ(array_error("[f"), "expected ',' or ']'");

    // The later of two equal keys wins, and parsing stops at the closing brace, so the text behind
    // it is ignored.
    const auto o = json_parser(R"( {"a":1,"a":2} trailing [ text)").parse_root_object();
    EXPECT_EQ(o->size(), 1u);
    EXPECT_EQ(o->getInt("a"), 2);
    // Vertical tab and form feed are skipped as white space too, although the JSON standard does
    // not list them.
    EXPECT_EQ(read_array(" \v\f\r\n[\t1\v]")->getInt(0), 1);
}

TEST(JSONReader, StringEscapes) {
    const struct {
        std::string text;
        std::string value;
    } cases[] = {
        {R"(["\u00e9"])", "\xC3\xA9"},
        {R"(["\ud83d\ude00"])", "\xED\xA0\xBD\xED\xB8\x80"},
        {R"(["\u0041\u07FF\uFFFF"])", "A\xDF\xBF\xEF\xBF\xBF"},
        {"[\"\\u1\"]", "1"},                // fewer than four bytes after the u
        {R"(["\u 41x!"])", "A!"},           // white space first; all four bytes are consumed
        {R"(["\u0x41"])", "A"},             // a 0x prefix
        {R"(["\u4g00z"])", "\x04z"},        // digits up to the first non-digit
        {R"(["\u-001"])", "\xFF\xBF\xBF"},  // negated in unsigned arithmetic, low bits kept
        {R"(["\b\f\n\r\t\/\x\"\\"])", "\b\f\n\r\t/x\"\\"},
        {"[\"a\x01\xFF\"]", "a\x01\xFF"},
    };
    for (const auto& c : cases) {
        const auto a = read_array(c.text);
        ASSERT_EQ(a->size(), 1u) << c.text;
        EXPECT_EQ(a->getString(0), c.value) << c.text;
    }
    // The input ends right after the backslash, so there is no byte left to escape.
    EXPECT_EQ(array_error("[\"\\"), "unterminated string");
}

TEST(JSONReader, NestingBeyondTheLimitIsAParseError) {
    // Taking the limit from the parser keeps the boundary exact when it changes: that many levels
    // are accepted, one more is not.
    const int limit = json_parser::max_depth;
    EXPECT_EQ(array_error(std::string(limit, '[') + std::string(limit, ']')), "");
    EXPECT_EQ(array_error(std::string(limit + 1, '[') + std::string(limit + 1, ']')), "nesting too deep");
    EXPECT_EQ(array_error(std::string(100000, '[')), "nesting too deep");
    std::string objects;
    // Objects count towards the same kind of limit as arrays, and the error must come long before
    // the end of this text.
    for (int i = 0; i < 100000; ++i) objects += "{\"k\":";
    EXPECT_EQ(object_error(objects), "nesting too deep");
    // Depth is counted down again on the way out: siblings do not add up.
    std::string wide = "[";
    for (int i = 0; i < 1000; ++i) wide += "[[]],";
    // Each sibling ends in a comma, and a trailing comma is an error, so one last value has to
    // close the list.
    wide += "1]";
    EXPECT_EQ(array_error(wide), "");
}
