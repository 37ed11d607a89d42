/*
 * Drives TweakParameter through getter and setter lambdas that capture a test's local variable, so
 * a step or a set shows up in that variable. The parameter reads its value through the getter and
 * writes it through the setter, which lets a test change the variable directly between two calls.
 * Enum, bool and float parameters are covered, as is the ready-made curve parameter. Tables hold
 * the wrapping and range cases, and the other tests follow one parameter through a sequence in
 * which each step starts from the value the last one left.
 */
#include "app/model/TweakParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const float inf = std::numeric_limits<float>::infinity();

// Both lambdas hold a reference to the caller's variable, so it must outlive the returned
// parameter and its copies.
TweakParameter float_parameter(float& value, float step, float big_step, float min, float max) {
    return TweakParameter(
        "VALUE", [&value] { return value; }, [&value](float v) { value = v; }, step, big_step, min, max, {});
}

TEST(TweakParameter, EnumShowsAndWrapsAroundItsLabels) {
    struct Case {
        int start;
        int direction;
        int expected;
        const char* shown_before;
    };
    // Indices outside 0 to 2 show a dash and step to an end of the list. A plain modulo would not
    // do: -1 - 1 = -2 wraps to 1, but the expected index is 2, and 3 + 1 = 4 also wraps to 1 where
    // 0 is expected.
    const Case cases[] = {
        {-1, -1, 2, "-"}, {-1, +1, 0, "-"}, {3, +1, 0, "-"}, {0, -1, 2, "A"}, {2, +1, 0, "C"}, {1, +1, 2, "B"},
    };
    for (const Case& c : cases) {
        int index = c.start;
        TweakParameter p = TweakParameter::make_enum(
            "MODE", {"A", "B", "C"}, [&index] { return index; }, [&index](int32_t i) { index = i; });
        EXPECT_EQ(p.kind, TweakParameter::ENUM);
        EXPECT_EQ(p.shown_text(), c.shown_before) << c.start;
        p.step_value(c.direction, false);
        EXPECT_EQ(index, c.expected) << c.start << " by " << c.direction;
    }
}

TEST(TweakParameter, EnumWithoutLabelsShowsDashAndIgnoresSteps) {
    int index = 0;
    int calls = 0;
    // With no labels there is no index to wrap to. Counting the setter calls also catches a write
    // that leaves the index at 0.
    TweakParameter p = TweakParameter::make_enum(
        "EMPTY", {}, [&index] { return index; }, [&](int32_t i) { index = i, ++calls; });
    EXPECT_EQ(p.shown_text(), "-");
    p.step_value(1, false);
    p.step_value(-1, true);
    EXPECT_EQ(calls, 0);
}

TEST(TweakParameter, EnumSetterRoundsHalvesAwayFromZero) {
    int index = 0;
    TweakParameter p = TweakParameter::make_enum(
        "E", {"a", "b", "c"}, [&] { return index; }, [&](int32_t i) { index = i; });
    p.set(1.5f);
    EXPECT_EQ(index, 2);
    // This value tells the rounding rules apart: half-to-even would give 0 here, while 1.5 gives 2
    // under both. The -1 also shows that the setter does not limit the index to the labels.
    p.set(-0.5f);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(p.get(), -1.0f);
}

TEST(TweakParameter, BoolShowsOnAboveHalfAndToggles) {
    float raw = 0.7f;
    bool value = false;
    TweakParameter p = TweakParameter::make_bool(
        "FLAG", [&] { return value; }, [&](bool v) { value = v; });
    EXPECT_EQ(p.shown_text(), "OFF");
    // Either direction and either step size flips the flag, so +1 turns it on and -1 turns it off
    // again.
    p.step_value(1, true);
    EXPECT_TRUE(value);
    EXPECT_EQ(p.shown_text(), "ON");
    p.step_value(-1, false);
    EXPECT_FALSE(value);

    TweakParameter q = TweakParameter::make_bool(
        "FLAG", [&] { return raw > 0.5f; }, [&](bool v) { raw = v ? 1 : 0; });
    EXPECT_EQ(q.shown_text(), "ON");
    q.step_value(1, false);
    EXPECT_EQ(raw, 0.0f);
}

TEST(TweakParameter, FloatStepsSnapToTheFineGridAndStayInRange) {
    struct Case {
        float start, step, big_step, min, max;
        int direction;
        bool coarse;
        float expected;
    };
    // The inverted range fixes the order of the limits: 0 + 1 = 1 passes max 2 and is then raised
    // to min 5, while applying min first would end at 2. The row from 2.5 to 12.5 shows that
    // snapping does not round to whole multiples of the step of 1.
    const Case cases[] = {
        {9.95f, 0.1f, 1.0f, 0.0f, 10.0f, +1, false, 10.0f},      // 10.05 limited to max
        {0.3f, 0.1f, 1.0f, 0.0f, 10.0f, +1, false, 0.4f},        // 0.4000000059 snapped
        {5.0f, 1.0f, 10.0f, 1.0f, inf, -1, true, 1.0f},          // below min
        {2.5f, 1.0f, 10.0f, -inf, inf, +1, true, 12.5f},         // coarse step keeps the fine grid
        {0.0f, 1.0f, 10.0f, 5.0f, 2.0f, +1, false, 5.0f},        // min wins an inverted range
        {1.00049f, 0.0f, 1.0f, -inf, inf, +1, false, 1.00049f},  // step 0: no grid, no change
    };
    for (const Case& c : cases) {
        float value = c.start;
        TweakParameter p = float_parameter(value, c.step, c.big_step, c.min, c.max);
        p.step_value(c.direction, c.coarse);
        EXPECT_NEAR(value, c.expected, 1e-6f) << c.start << " step " << c.step;
    }
}

TEST(TweakParameter, ExponentialStepsMultiplyWithoutSnapping) {
    float value = 440.0f;
    // With exponential set, steps count octaves: a step of 1/12 multiplies by 2^(1/12), taking 440
    // to about 466.16, and the big step of 1 doubles or halves.
    TweakParameter p = float_parameter(value, 1.0f / 12.0f, 1.0f, 0.0f, inf);
    p.exponential = true;
    p.step_value(+1, false);
    EXPECT_NEAR(value, 440.0f * std::pow(2.0f, 1.0f / 12.0f), 1e-3f);
    value = 440.0f;
    p.step_value(+1, true);
    EXPECT_FLOAT_EQ(value, 880.0f);
    p.step_value(-1, true);
    EXPECT_FLOAT_EQ(value, 440.0f);
    // Multiplying cannot leave zero, so the value stays there.
    value = 0.0f;
    p.step_value(+1, true);
    EXPECT_EQ(value, 0.0f);
}

TEST(TweakParameter, CoarseStepByReplacesTheBigStepOnly) {
    float value = 1.0f;
    int last_direction = 0;
    TweakParameter p = float_parameter(value, 1.0f, 10.0f, 0.0f, 2.0f);
    // A coarse step goes to step_by with its direction and bypasses the setter, so value stays 1.
    // The fine step still writes 1 + 1 = 2.
    p.step_by = [&](int32_t n) { last_direction = n; };
    p.step_value(-1, true);
    EXPECT_EQ(last_direction, -1);
    EXPECT_EQ(value, 1.0f);
    p.step_value(+1, false);
    EXPECT_EQ(value, 2.0f);
}

TEST(TweakParameter, ShownTextFollowsFormatThenKind) {
    float value = 3.14159f;
    TweakParameter p = float_parameter(value, 1, 10, -inf, inf);
    EXPECT_EQ(p.shown_text(), "3.14");
    // shown_text leaves display_scale out: a scale of 100 does not turn 3.14 into 314. A format
    // function, once set, takes precedence over the number.
    p.display_scale = 100.0f;
    EXPECT_EQ(p.shown_text(), "3.14");
    p.format = [] { return std::string("custom"); };
    EXPECT_EQ(p.shown_text(), "custom");
    TweakParameter empty;
    EXPECT_EQ(empty.shown_text(), "");
    empty.step_value(1, false);  // no getter: nothing to do
}

TEST(TweakParameter, CurveParameterStaysWithinTenAndShowsOneDecimal) {
    float curve = -10.0f;
    TweakParameter p = tarnwick_curve_tweak_parameter([&] { return curve; }, [&](float v) { curve = v; });
    EXPECT_EQ(p.name, "CURVE");
    p.step_value(-1, false);
    EXPECT_EQ(curve, -10.0f);
    EXPECT_EQ(p.shown_text(), "-10.0");
    curve = -2.5f;
    EXPECT_EQ(p.shown_text(), "-2.5");
    curve = 0.0f;
    EXPECT_EQ(p.shown_text(), "0.0");
    curve = 9.5f;
    // From 9.5 the coarse step would pass the upper limit, so the result is 10 exactly.
    p.step_value(+1, true);
    EXPECT_EQ(curve, 10.0f);
}

TEST(TweakParameter, TypedEntryOnlyForFloatsThatAllowIt) {
    float value = 3.0f;
    TweakParameter beat = float_parameter(value, 1, 1, 0, 33);
    // The flag blocks typing only; stepping still moves 3 to 4.
    beat.allow_text_entry = false;
    EXPECT_FALSE(beat.accepts_text_entry());
    beat.step_value(+1, false);
    EXPECT_EQ(value, 4.0f);

    bool flag = false;
    EXPECT_FALSE(TweakParameter::make_bool(
                     "B", [&] { return flag; }, [&](bool v) { flag = v; })
                     .accepts_text_entry());
}

TEST(TweakParameter, CopiesShareNoStateButCallTheSameOwner) {
    float value = 1.0f;
    TweakParameter a = float_parameter(value, 1, 10, -inf, inf);
    // The copy gets its own name, but its copied lambdas still refer to the same variable. Steps
    // through b and then through c, which takes over b's lambdas, therefore add up from 1 to 3.
    TweakParameter b = a;
    b.name = "OTHER";
    b.step_value(+1, false);
    EXPECT_EQ(a.name, "VALUE");
    EXPECT_EQ(value, 2.0f);
    TweakParameter c = std::move(b);
    c.step_value(+1, false);
    EXPECT_EQ(value, 3.0f);
}

}  // namespace
