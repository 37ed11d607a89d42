/*
 * Checks the text helpers of the head-up display: joining mixed values into one string, deriving a
 * project name from its path, and formatting a parameter's value. The value tests build a float
 * parameter first and then override its kind, labels or callbacks, so one helper serves every
 * kind.
 */
#include "app/editor/hud_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/TweakParameter.h"
#include "app/shell/project_editor_state.h"

namespace {

TEST(HudTextTest, BuildTextJoinsPartsWithoutSeparators) {
    EXPECT_EQ(build_text(uint64_t{1}, " ENTITY"), "1 ENTITY");
    EXPECT_EQ(build_text(0, ""), "0");
    EXPECT_EQ(build_text("DRAG ", uint64_t{12}, " ENTITIES"), "DRAG 12 ENTITIES");
    EXPECT_EQ(build_text(std::string(9, ' '), uint64_t{3}, " ", std::string("SAMPLER")), "         3 SAMPLER");
    EXPECT_EQ(build_text(-4, " ( ZOOM IN )"), "-4 ( ZOOM IN )");
    EXPECT_EQ(build_text(1234567, std::string("")), "1234567");
    EXPECT_EQ(build_text(uint32_t{0}, ":", std::string("BPM")), "0:BPM");
}

TEST(HudTextTest, ProjectNameFromPath) {
    struct Case {
        const char* path;
        const char* name;
    };
    // Only one trailing extension is removed, the match is case-sensitive, and a file name that is
    // nothing but the extension stays whole.
    const std::vector<Case> cases = {
        {"", ""},
        {"/home/p/song.tarnwick", "song"},
        {"song.tarnwick.tarnwick", "song.tarnwick"},
        {"/home/p/.tarnwick", ".tarnwick"},
        {"/home/p/song.TARNWICK", "song.TARNWICK"},
        {"/home/p/untitled-3", "untitled-3"},
    };
    for (const Case& c : cases) EXPECT_EQ(project_name_from_path(c.path), c.name) << c.path;
}

TweakParameter float_parameter(float value) {
    // The getter captures the value by copy, so it stays valid after this function returns.
    TweakParameter p(
        "GAIN", [value] { return value; }, [](float) {}, 1.0f, 10.0f, -100.0f, 100.0f, nullptr);
    return p;
}

TEST(HudTextTest, TweakValueTexts) {
    const std::vector<std::string> labels = {"SINE", "SAW", "SQUARE"};
    struct Case {
        int32_t kind;
        float value;
        const char* shown;
    };
    // BOOL is on only above 0.5. ENUM rounds to the nearest index: 2.4 gives 2, "SQUARE", while
    // 2.5 gives 3, past the three labels, and -0.6 gives -1, so both show a dash. The other kinds
    // print two decimals.
    const std::vector<Case> cases = {
        {TweakParameter::BOOL, 0.5f, "OFF"},   {TweakParameter::BOOL, 0.51f, "ON"},
        {TweakParameter::BOOL, -3.0f, "OFF"},  {TweakParameter::ENUM, 2.4f, "SQUARE"},
        {TweakParameter::ENUM, 2.5f, "-"},     {TweakParameter::ENUM, -0.6f, "-"},
        {TweakParameter::ENUM, -0.4f, "SINE"}, {TweakParameter::ENUM, 1.0f, "SAW"},
        {TweakParameter::FLOAT, 3.0f, "3.00"}, {TweakParameter::FLOAT, -0.126f, "-0.13"},
        {TweakParameter::TEXT, 1.5f, "1.50"},
    };
    for (const Case& c : cases) {
        TweakParameter p = float_parameter(c.value);
        p.kind = c.kind;
        p.labels = labels;
        EXPECT_EQ(format_tweak_value(p), c.shown) << c.kind << " " << c.value;
    }
}

TEST(HudTextTest, FormatterWinsAndNoGetterShowsNothing) {
    int calls = 0;
    TweakParameter p = float_parameter(1.0f);
    p.kind = TweakParameter::ENUM;
    p.get = [&calls] {
        ++calls;
        return 1.0f;
    };
    p.format = [] { return std::string("1/4"); };
    EXPECT_EQ(format_tweak_value(p), "1/4");
    // A custom formatter replaces the whole path, so the getter is not even called.
    EXPECT_EQ(calls, 0);

    // No getter is set here, so the formatter has to notice that before it applies the BOOL
    // threshold.
    TweakParameter none;
    none.kind = TweakParameter::BOOL;
    EXPECT_EQ(format_tweak_value(none), "");
}

}  // namespace
