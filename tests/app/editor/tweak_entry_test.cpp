/*
 * Checks the two ways to change a parameter, typing an expression and stepping, and the text that
 * a value is shown as for typing. Stored keeps the value behind a parameter and counts setter
 * calls, so a test can tell a refused change from one that set the same value. A typed entry
 * returns 0 when it was set, 1 when it was blank and 2 when it was refused, and the setter runs
 * only for 0.
 */
#include "app/editor/tweak_entry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/model/TarnwickTextEditable.h"
#include "app/model/TweakParameter.h"

namespace {

// A float parameter over a value of its own, with the calls of its setter counted.
struct Stored {
    float value = 0.0f;
    int sets = 0;
    // The getter and setter hold a pointer to this object, so it must outlive the parameter and
    // stay in place. The infinite limits mean that nothing is clamped until a test narrows them.
    TweakParameter parameter(float step = 1.0f, float big_step = 10.0f) {
        return TweakParameter(
            "VALUE", [this] { return value; },
            [this](float v) {
                value = v;
                ++sets;
            },
            step, big_step, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), nullptr);
    }
};

TEST(TweakEntryTest, TypedValues) {
    struct Case {
        const char* text;
        int result;
        float value;
    };
    // Products bind tighter than sums, and equal operators group from the left: 10-2-3 is 5 and
    // 8/2/2 is 2. Signs may be stacked, so +-+5 is -5. Only spaces are skipped, not tabs, and
    // brackets, exponents and decimal commas are refused. The 40-digit number is about 1.2e39,
    // which fits a double but not a float, and is refused like a division by zero.
    const std::vector<Case> cases = {
        {"", 1, 0.0f},         {"   ", 1, 0.0f},    {"7", 0, 7.0f},
        {"2+3*4", 0, 14.0f},   {"10-2-3", 0, 5.0f}, {"8/2/2", 0, 2.0f},
        {"-2*-3", 0, 6.0f},    {"--5", 0, 5.0f},    {"+-+5", 0, -5.0f},
        {" 1 + 2 ", 0, 3.0f},  {"5.", 0, 5.0f},     {".5", 0, 0.5f},
        {"0.25 * 4", 0, 1.0f}, {"1 2", 2, 0.0f},    {"3x", 2, 0.0f},
        {".", 2, 0.0f},        {"1+", 2, 0.0f},     {"*2", 2, 0.0f},
        {"abc", 2, 0.0f},      {"(1)", 2, 0.0f},    {"1e3", 2, 0.0f},
        {"1/0", 2, 0.0f},      {"0/0", 2, 0.0f},    {"1234567890123456789012345678901234567890", 2, 0.0f},
        {"\t1", 2, 0.0f},      {"1,5", 2, 0.0f},
    };
    for (const Case& c : cases) {
        Stored s;
        const int result = apply_float_entry(s.parameter(), c.text);
        EXPECT_EQ(result, c.result) << "'" << c.text << "'";
        EXPECT_EQ(s.value, c.value) << "'" << c.text << "'";
        EXPECT_EQ(s.sets, result == 0 ? 1 : 0) << "'" << c.text << "'";
    }
}

TEST(TweakEntryTest, NegatedZeroIsMinusZero) {
    Stored s;
    s.value = 1.0f;
    EXPECT_EQ(apply_float_entry(s.parameter(), "-0"), 0);
    EXPECT_EQ(s.value, 0.0f);
    // Minus zero equals zero in a comparison, so only the sign bit can show that the negation was
    // applied.
    EXPECT_TRUE(std::signbit(s.value));
}

TEST(TweakEntryTest, LongRunsOfSignsAndHugeNumbersAreSafe) {
    Stored s;
    // An even number of minus signs cancels out, leaving 3. The run is long enough that a parser
    // calling itself once per sign could exhaust the stack.
    EXPECT_EQ(apply_float_entry(s.parameter(), std::string(200000, '-') + "3"), 0);
    EXPECT_EQ(s.value, 3.0f);
    EXPECT_EQ(apply_float_entry(s.parameter(), "1" + std::string(400, '0')), 2);
    // Beyond the double range either way: refused, as the decimal conversion reports it.
    EXPECT_EQ(apply_float_entry(s.parameter(), "0." + std::string(400, '0') + "1"), 2);
    EXPECT_EQ(s.value, 3.0f);
}

TEST(TweakEntryTest, DisplayScaleAndRange) {
    Stored s;
    TweakParameter p = s.parameter();
    // The typed number is in display units: 50 is stored as 50 / 100 = 0.5, and the entry text
    // multiplies it back to 50.
    p.display_scale = 100.0f;
    EXPECT_EQ(apply_float_entry(p, "50"), 0);
    EXPECT_FLOAT_EQ(s.value, 0.5f);
    EXPECT_EQ(tweak_entry_text(p), "50");

    p.display_scale = 1.0f;
    p.min = 0.0f;
    p.max = 10.0f;
    EXPECT_EQ(apply_float_entry(p, "20"), 0);
    EXPECT_EQ(s.value, 10.0f);
    EXPECT_EQ(apply_float_entry(p, "-20"), 0);
    EXPECT_EQ(s.value, 0.0f);
    // With crossed limits the lower one wins: 3 is above the maximum of 1, yet the result is 5.
    p.min = 5.0f;
    p.max = 1.0f;
    EXPECT_EQ(apply_float_entry(p, "3"), 0);
    EXPECT_EQ(s.value, 5.0f);

    TweakParameter no_setter = p;
    no_setter.set = nullptr;
    EXPECT_EQ(apply_float_entry(no_setter, "3"), 2);
    // Blank text is recognised before the setter is needed, so it still gives 1 and not 2.
    EXPECT_EQ(apply_float_entry(no_setter, "  "), 1);
}

TEST(TweakEntryTest, EntryTexts) {
    struct Case {
        float value;
        const char* text;
    };
    // No text uses an exponent, which typing would refuse. Whole numbers keep all their digits,
    // other values are shortened, as 123.456789 to 123.457, and tiny ones stop at six decimals.
    // What rounds away to nothing shows as 0 without a minus sign.
    const std::vector<Case> cases = {
        {440.0f, "440"},
        {0.5f, "0.5"},
        {1234567.0f, "1234567"},
        {2.5e-05f, "0.000025"},
        {1e-07f, "0"},
        {-1e-07f, "0"},
        {30000000.0f, "30000000"},
        {-0.0f, "0"},
        {1.2345678e-5f, "0.000012"},
        {-3.25f, "-3.25"},
        {123.456789f, "123.457"},
    };
    for (const Case& c : cases) {
        Stored s;
        s.value = c.value;
        EXPECT_EQ(tweak_entry_text(s.parameter()), c.text) << c.value;
    }
    EXPECT_EQ(tweak_entry_text(TweakParameter()), "");
}

TEST(TweakEntryTest, EnumAndBoolSteps) {
    struct Case {
        float index;
        int direction;
        float expected;
    };
    // Steps wrap around the three labels, and the big step still moves by one. An index beyond the
    // end goes to the first label upwards and to the last downwards, so 7 gives 0 or 2. The value
    // 1.4 counts as index 1.
    const std::vector<Case> cases = {
        {2.0f, +1, 0.0f}, {0.0f, -1, 2.0f}, {7.0f, -1, 2.0f}, {7.0f, +1, 0.0f},
        {1.0f, +1, 2.0f}, {-1.0f, 0, 2.0f}, {1.4f, -1, 0.0f},
    };
    for (const Case& c : cases) {
        Stored s;
        s.value = c.index;
        TweakParameter p = s.parameter();
        p.kind = TweakParameter::ENUM;
        p.labels = {"A", "B", "C"};
        step_tweak_parameter(p, c.direction, true);
        EXPECT_EQ(s.value, c.expected) << c.index << " " << c.direction;
    }
    Stored none;
    none.value = 1.0f;
    TweakParameter no_labels = none.parameter();
    no_labels.kind = TweakParameter::ENUM;
    step_tweak_parameter(no_labels, 1, false);
    EXPECT_EQ(none.sets, 0);

    // A step flips the value whatever its direction. Exactly 0.5 still counts as off and turns on,
    // while 0.6 counts as on.
    for (auto [from, to] : {std::pair{0.6f, 0.0f}, std::pair{0.5f, 1.0f}}) {
        Stored b;
        b.value = from;
        TweakParameter p = b.parameter();
        p.kind = TweakParameter::BOOL;
        step_tweak_parameter(p, -1, false);
        EXPECT_EQ(b.value, to) << from;
    }

    Stored text;
    TweakParameter t = text.parameter();
    t.kind = TweakParameter::TEXT;
    step_tweak_parameter(t, 1, false);
    EXPECT_EQ(text.sets, 0);
}

TEST(TweakEntryTest, FloatSteps) {
    Stored cutoff;
    cutoff.value = 1000.0f;
    // For an exponential parameter the step is in octaves: a twelfth gives 1000 * 2^(1/12), about
    // 1059.46, and a big step of 1 doubles or halves the value.
    TweakParameter c = cutoff.parameter(1.0f / 12.0f, 1.0f);
    c.exponential = true;
    step_tweak_parameter(c, 1, false);
    EXPECT_NEAR(cutoff.value, 1059.46f, 0.01f);
    cutoff.value = 1000.0f;
    step_tweak_parameter(c, 1, true);
    EXPECT_FLOAT_EQ(cutoff.value, 2000.0f);
    step_tweak_parameter(c, -1, true);
    EXPECT_FLOAT_EQ(cutoff.value, 1000.0f);

    Stored linear;
    linear.value = 0.12345f;
    // The step is added to the value as it is, without snapping to multiples of 0.01, so the odd
    // digits 345 survive.
    step_tweak_parameter(linear.parameter(0.01f, 0.1f), 1, false);
    EXPECT_NEAR(linear.value, 0.13345f, 1e-6f);
    step_tweak_parameter(linear.parameter(0.01f, 0.1f), -1, true);
    EXPECT_NEAR(linear.value, 0.03345f, 1e-6f);

    Stored limited;
    limited.value = 9.5f;
    TweakParameter l = limited.parameter();
    l.max = 10.0f;
    step_tweak_parameter(l, 1, false);
    EXPECT_EQ(limited.value, 10.0f);

    Stored by;
    int stepped_by = 0;
    TweakParameter b = by.parameter();
    // This callback takes over big steps only. The big step down reaches it and leaves the setter
    // alone; the small step up bypasses it and sets 0 + 1 = 1.
    b.step_by = [&stepped_by](int32_t direction) { stepped_by += direction; };
    step_tweak_parameter(b, -1, true);
    EXPECT_EQ(stepped_by, -1);
    EXPECT_EQ(by.sets, 0);
    step_tweak_parameter(b, 1, false);
    EXPECT_EQ(stepped_by, -1);
    EXPECT_EQ(by.value, 1.0f);

    TweakParameter no_getter = by.parameter();
    no_getter.get = nullptr;
    step_tweak_parameter(no_getter, 1, false);
    // The single call counted here is the small step before; without a getter there is no value to
    // step from.
    EXPECT_EQ(by.sets, 1);
}

TEST(TweakEntryTest, ExpressionTextAcceptsOnlyTheGrammarsCharacters) {
    TarnwickExpressionText entry;
    // The letter e is refused below, in line with 1e3 not being a valid entry.
    for (char c : std::string("0123456789 +-*/.")) EXPECT_TRUE(entry.accepts_char(static_cast<uint8_t>(c))) << c;
    for (char c : std::string("aZe(),\t=")) EXPECT_FALSE(entry.accepts_char(static_cast<uint8_t>(c))) << c;
    EXPECT_FALSE(entry.accepts_char(0xE9));
    entry.insert_char('1');
    entry.insert_char('x');
    entry.insert_char('+');
    EXPECT_EQ(entry.text, "1+");
}

}  // namespace
