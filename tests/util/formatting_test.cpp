/*
 * These tests pin down the exact output of the text helpers: splitting and joining, regular
 * expression matches, number and hex formatting, key=value arguments and the escaping of control
 * bytes. Most of them are tables of input and expected text compared in a loop. The functions are
 * called with plain values and the tests share no state, so their order does not matter.
 */
#include "util/formatting.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ostrel;
using Pieces = std::vector<std::string>;

TEST(Formatting, PrefixSuffixAndTrim) {
    EXPECT_TRUE(starts_with("", ""));
    EXPECT_FALSE(starts_with("ab", "abc"));
    EXPECT_TRUE(starts_with("abc", "ab"));
    EXPECT_TRUE(ends_with("image.png", ".png"));
    // The comparison is by byte, so upper and lower case differ.
    EXPECT_FALSE(ends_with("image.PNG", ".png"));
    EXPECT_TRUE(ends_with("x", ""));
    EXPECT_EQ(trim(" \t\n\v\f\rab c\r\n"), "ab c");
    EXPECT_EQ(trim(" \t "), "");
    // C2 A0 is the no-break space in UTF-8. trim() removes ASCII white space and must leave these
    // two bytes alone.
    EXPECT_EQ(trim("\xc2\xa0x\xc2\xa0"), "\xc2\xa0x\xc2\xa0");
}

TEST(Formatting, SplitAndJoin) {
    struct Case {
        std::string text, delimiter;
        Pieces pieces;
    };
    // An empty piece between delimiters is kept, but the one after a final delimiter is dropped:
    // "a,b,,c," gives four pieces, not five. Empty text gives no pieces rather than one empty
    // piece. A delimiter of several characters counts as a whole, so the single colon in "a:b::c"
    // does not split.
    const Case cases[] = {
        {"a,b,,c,", ",", {"a", "b", "", "c"}},
        {",a", ",", {"", "a"}},
        {"", ",", {}},
        {"abc", ",", {"abc"}},
        {"a:b::c", "::", {"a:b", "c"}},
        {"abc", "", {"abc"}},  // an empty delimiter never loops
        {"", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(split(c.text, c.delimiter), c.pieces) << c.text;

    // Unlike split(), splitTokens() takes each character of its second argument as a delimiter of
    // its own, and a run of them leaves no empty pieces.
    EXPECT_EQ(splitTokens("  a, b;;c ", " ,;"), (Pieces{"a", "b", "c"}));
    EXPECT_EQ(splitTokens("abc", ""), (Pieces{"abc"}));
    EXPECT_EQ(splitTokens("", ""), (Pieces{}));
    EXPECT_EQ(join({}, ", "), "");
    EXPECT_EQ(join({"a"}, ", "), "a");
    EXPECT_EQ(join({"a", "b", "c"}, ", "), "a, b, c");
}

TEST(Formatting, RegularExpressions) {
    // match() returns the capture groups without the whole match, so a pattern without groups
    // gives an empty list even where it matches.
    EXPECT_EQ(match("abc123", std::regex("[a-z]+([0-9]+)")), (Pieces{"123"}));
    EXPECT_EQ(match("abc123", std::regex("[a-z]+[0-9]+")), (Pieces{}));
    // The pattern needs to match just a part of the text. A group that took no part keeps its
    // place as an empty string, so the indices of later groups do not shift.
    EXPECT_EQ(match("abc", std::regex("(x)|(a)")), (Pieces{"", "a"}));
    const auto all = matchAll("a1b2", std::regex("([a-z])([0-9])"));
    ASSERT_EQ(all.size(), 2u);
    // matchAll() differs from match() here: each row starts with the whole match and the groups
    // follow from index 1.
    EXPECT_EQ(all[0], (Pieces{"a1", "a", "1"}));
    EXPECT_EQ(all[1], (Pieces{"b2", "b", "2"}));
    EXPECT_TRUE(matchAll("abc", std::regex("[0-9]")).empty());
}

TEST(Formatting, Hex) {
    EXPECT_EQ(hex(uint32_t{255}), "0x000000ff");
    EXPECT_EQ(hex(uint32_t{0}), "0x00000000");
    EXPECT_EQ(hex(uint16_t{4096}), "0x1000");
    // The width follows the argument type, two digits for each byte. An 8-bit value must be
    // formatted as a number and not as a character: 65 gives 0x41, not "A".
    EXPECT_EQ(hex(uint8_t{10}), "0x0a");
    EXPECT_EQ(hex(uint8_t{65}), "0x41");
}

TEST(Formatting, Numbers) {
    struct Case {
        std::string got, expected;
    };
    // In formatNumber() the sign takes one of the places on the left: -2.25 with 3 and 2 gives
    // "-02.25". The padded form reserves a place for the point even with no decimals, so 3.5 with
    // 3 and 0 fills 3 + 1 = 4 places, "0004". In the signed form a plus comes on top of the width
    // and a minus counts within it: width 2 gives "+01.5" but "-1.5". The value 0.1 passes through
    // float, which ten decimals make visible.
    const Case cases[] = {
        {formatNumber(7, 3), "007"},
        {formatNumber(1234, 2), "1234"},
        {formatNumber(-5, 3), "-05"},  // zeros after the sign
        {formatNumber(3.14159f, 2), "3.14"},
        {formatNumber(3.14159f, 0), "3"},
        {formatNumber(0.1, 10), "0.1000000015"},
        {formatNumber(3.5f, 3, 1), "003.5"},
        {formatNumber(3.5f, 3, 0), "004"},
        {formatNumber(-2.25f, 3, 2), "-02.25"},
        {formatNumberPadded(3.5f, 3, 0), "0004"},
        {formatNumberPadded(3.5f, 3, 1), "003.5"},
        {formatNumberPadded(-1.5f, 3, 1), "-01.5"},
        {formatNumberSigned(0.0f, 1), "+0.0"},
        {formatNumberSigned(-1.5f, 1), "-1.5"},
        {formatNumberSigned(1.5f, 2, 1), "+01.5"},
        {formatNumberSigned(-1.5f, 2, 1), "-1.5"},
        // Zero is "+0.0" whatever its sign bit, also when a small negative value rounds to it.
        {formatNumberSigned(-0.0f, 1), "+0.0"},
        {formatNumberSigned(-0.04f, 1), "+0.0"},
        {formatNumberSigned(-0.0f, 2, 1), "+00.0"},
        {formatNumberSigned(-0.06f, 1), "-0.1"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Formatting, GroupedNumbersUseTheEnvironmentLocale) {
    // The test environment has the classic locale, which has no grouping.
    EXPECT_EQ(formatNumberGrouped(1234567), "1234567");
    EXPECT_EQ(formatNumberGrouped(2.5f, 2), "2.50");
    // Without a number of decimals the output has six.
    EXPECT_EQ(formatNumberGrouped(2.5f), "2.500000");
}

TEST(Formatting, KeyValueArguments) {
    EXPECT_EQ(get_int_from_argument("--buffer=512"), 512);
    // Leading blanks are skipped and reading stops at the first character that is no digit, so "n=
    // 42x" gives 42.
    EXPECT_EQ(get_int_from_argument("n= 42x"), 42);
    EXPECT_EQ(get_int_from_argument("n=-7"), -7);
    EXPECT_THROW(get_int_from_argument("n="), std::invalid_argument);
    EXPECT_THROW(get_int_from_argument("n=99999999999"), std::out_of_range);
    // The first '=' ends the key; later ones belong to the value.
    EXPECT_EQ(get_string_from_argument("a=b=c"), "b=c");
    EXPECT_EQ(get_string_from_argument("a="), "");
    // EXPECT_THROW checks just the type, so the message needs a catch of its own. FAIL() is
    // reached when nothing was thrown.
    try {
        get_int_from_argument("verbose");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "no '=' character found in argument.");
    }
    EXPECT_THROW(get_string_from_argument("verbose"), std::invalid_argument);
}

TEST(Formatting, EscapingShowsControlsAndBrokenUtf8) {
    // The string with a zero byte is built with its length, since a plain literal would end at the
    // zero. The literal after \x9b is split because a hex escape swallows all hex digits that
    // follow, here the 3 and the 1. In the last case E2 asks for a continuation byte and C3 is
    // none, so E2 alone is escaped and C3 A9 remains a character.
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain text", "plain text"},
        {"\x1b[31mred", "\\x1B[31mred"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"tab\there\x7f", "tab\\x09here\\x7F"},
        // Characters outside ASCII stay as they are.
        {"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xb5", "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xb5"},
        {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},
        // C1 controls: U+009B is a CSI of its own, U+0085 a line break.
        {"x\xc2\x9b"
         "31my",
         "x\\xC2\\x9B31my"},
        {"\xc2\x85\xc2\x80", "\\xC2\\x85\\xC2\\x80"},
        // Bytes that are not UTF-8: a lone continuation, a cut sequence, an overlong form,
        // a surrogate, beyond U+10FFFF, and bytes that never occur.
        {"\x80", "\\x80"},
        {"ab\xe2\x80", "ab\\xE2\\x80"},
        {"\xc0\xaf", "\\xC0\\xAF"},
        {"\xe0\x80\xaf", "\\xE0\\x80\\xAF"},
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"\xfe\xff", "\\xFE\\xFF"},
        // A broken byte does not take the character after it along.
        {"\xe2\xc3\xa9", "\\xE2\xc3\xa9"},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_control_bytes(c.in), c.out) << c.out;
}
