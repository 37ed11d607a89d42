/*
 * Checks how the global settings travel to JSON and back: which keys are written, which defaults
 * fill in for missing ones, and how out-of-range, unknown or wrongly typed values are set right on
 * load. Scale and root are stored as names and quantize as a length, while the object holds
 * indices for them. Most tests load from parsed text into a settings object, then compare fields
 * and the warnings caught by LogCapture. A capture has to exist before the load whose warnings it
 * should see.
 */
#include "app/shell/TarnwickGlobalSettings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/model/SceneHost.h"
#include "documents/JSONObject.h"
#include "documents/json_parser.h"
#include "support/log_capture.h"

namespace {

// The result is dereferenced straight away, so the text must hold a valid JSON object.
ostrel::JSONObject parse(const std::string& text) { return *ostrel::json_parser(text).parse_root_object(); }

// Each field differs from its default, so a field that is not saved, not loaded or not reset shows
// up in the comparison. A new setting needs a line here and in expect_same() to be covered.
TarnwickGlobalSettings changed() {
    TarnwickGlobalSettings s;
    s.sample = "kick";
    s.scale = 2;
    s.root = 5;
    s.tune = 432.0f;
    s.snap = false;
    s.grid = 8.0f;
    s.explode_on_hover = false;
    s.retrigger = false;
    s.bpm = 90.0f;
    s.quantize = 1;
    s.master = 2.0f;
    s.reverb_wet = 0.1f;
    s.reverb_room = 0.2f;
    s.reverb_damp = 0.3f;
    return s;
}

void expect_same(const TarnwickGlobalSettings& a, const TarnwickGlobalSettings& b) {
    EXPECT_EQ(a.sample, b.sample);
    EXPECT_EQ(a.scale, b.scale);
    EXPECT_EQ(a.root, b.root);
    EXPECT_EQ(a.tune, b.tune);
    EXPECT_EQ(a.snap, b.snap);
    EXPECT_EQ(a.grid, b.grid);
    EXPECT_EQ(a.explode_on_hover, b.explode_on_hover);
    EXPECT_EQ(a.retrigger, b.retrigger);
    EXPECT_EQ(a.bpm, b.bpm);
    EXPECT_EQ(a.quantize, b.quantize);
    EXPECT_EQ(a.master, b.master);
    EXPECT_EQ(a.reverb_wet, b.reverb_wet);
    EXPECT_EQ(a.reverb_room, b.reverb_room);
    EXPECT_EQ(a.reverb_damp, b.reverb_damp);
}

TEST(GlobalSettings, DefaultsWriteTheDocumentedKeys) {
    ostrel::JSONObject json;
    // Without a chosen name or loaded samples the "sample" key is left out, which is why 13 keys
    // stand for 14 fields.
    TarnwickGlobalSettings().to_json(json, {});
    EXPECT_EQ(json.keys(),
              (std::vector<std::string>{"bpm", "explode_on_hover", "grid", "master", "quantize", "retrigger",
                                        "reverb_damp", "reverb_room", "reverb_wet", "root", "scale", "snap", "tune"}));
    EXPECT_EQ(json.getString("scale"), "MAJOR_CHORD_7");
    EXPECT_EQ(json.getString("root"), "C");
    // The stored number is the length of the division, not its index: the default index 4 is
    // written as 1.
    EXPECT_EQ(json.getFloat("quantize"), 1.0f);
    EXPECT_EQ(json.getFloat("bpm"), 120.0f);
    EXPECT_EQ(json.getFloat("tune"), 440.0f);
    EXPECT_EQ(json.getFloat("grid"), 32.0f);
    EXPECT_EQ(json.getFloat("master"), 1.0f);
    EXPECT_EQ(json.getFloat("reverb_wet"), 0.3333f);
    EXPECT_EQ(json.getFloat("reverb_room"), 0.5f);
    EXPECT_EQ(json.getFloat("reverb_damp"), 0.5f);
    EXPECT_TRUE(json.getBoolean("snap"));
    EXPECT_TRUE(json.getBoolean("explode_on_hover"));
    EXPECT_TRUE(json.getBoolean("retrigger"));
}

TEST(GlobalSettings, SampleKeyFollowsTheLoadedSamples) {
    ostrel::JSONObject json;
    TarnwickGlobalSettings s;
    // With samples loaded, an unset name resolves to index 0 and that sample's name is written.
    s.to_json(json, {"bell", "kick"});
    EXPECT_EQ(json.getString("sample"), "bell");
    s.sample = "gone";
    // With none loaded, the unknown name is written as it stands, so saving then does not lose the
    // choice.
    s.to_json(json, {});
    EXPECT_EQ(json.getString("sample"), "gone");
    EXPECT_EQ(s.sample_index({}), -1);
    // "gone" is not among the names, and falls back to the first one; -1 is kept for an empty
    // list.
    EXPECT_EQ(s.sample_index({"bell", "kick"}), 0);
    s.sample = "kick";
    EXPECT_EQ(s.sample_index({"bell", "kick"}), 1);
}

TEST(GlobalSettings, SampleNamesComeFromTheInstalledSource) {
    TarnwickGlobalSettings s;
    // The overload without arguments asks the installed source, which must offer no names at this
    // point.
    EXPECT_EQ(s.sample_index(), -1);
    const SampleNamesSource saved = scene_host.list_samples;
    scene_host.list_samples = [] { return std::vector<std::string>{"a", "b"}; };
    s.sample = "b";
    EXPECT_EQ(s.sample_index(), 1);
    scene_host.list_samples = saved;
}

TEST(GlobalSettings, RoundTripKeepsEveryField) {
    TarnwickGlobalSettings original = changed();
    ostrel::JSONObject json;
    original.to_json(json, {});
    EXPECT_EQ(json.getString("scale"), "OCTAVE");
    EXPECT_EQ(json.getString("root"), "F");
    // Index 1 is the division 1/8, stored as 0.125.
    EXPECT_EQ(json.getFloat("quantize"), 0.125f);
    TarnwickGlobalSettings loaded;
    // Going through formatted text also covers the printing and parsing of numbers: the floats are
    // compared exactly, so 0.1f must come back as the same float.
    loaded.from_json(parse(json.format(2)));
    expect_same(loaded, original);
}

TEST(GlobalSettings, EmptyObjectGivesEveryDefault) {
    // Starting from changed values proves that a missing key resets its field instead of leaving
    // it alone.
    TarnwickGlobalSettings s = changed();
    LogCapture log;
    s.from_json(parse("{}"));
    expect_same(s, TarnwickGlobalSettings());
    EXPECT_TRUE(log.warnings().empty());
}

TEST(GlobalSettings, NumbersAreClampedOnLoad) {
    // The pointer to member lets one table cover several float fields.
    struct Case {
        const char* json;
        float TarnwickGlobalSettings::*field;
        float expected;
    };
    // A text in place of a number ends at the lower limit: "x" for tune gives 400, not the default
    // 440.
    const Case cases[] = {
        {R"({"tune": 500})", &TarnwickGlobalSettings::tune, 480.0f},
        {R"({"tune": 300})", &TarnwickGlobalSettings::tune, 400.0f},
        {R"({"tune": "x"})", &TarnwickGlobalSettings::tune, 400.0f},
        {R"({"bpm": 10})", &TarnwickGlobalSettings::bpm, 20.0f},
        {R"({"bpm": 301})", &TarnwickGlobalSettings::bpm, 300.0f},
        {R"({"bpm": 133.5})", &TarnwickGlobalSettings::bpm, 133.5f},
        {R"({"grid": 0})", &TarnwickGlobalSettings::grid, 1.0f},
        {R"({"grid": 5000})", &TarnwickGlobalSettings::grid, 1000.0f},
        {R"({"master": -1})", &TarnwickGlobalSettings::master, 0.0f},
        {R"({"master": 9})", &TarnwickGlobalSettings::master, 4.0f},
        {R"({"reverb_wet": 2})", &TarnwickGlobalSettings::reverb_wet, 1.0f},
        {R"({"reverb_room": -0.5})", &TarnwickGlobalSettings::reverb_room, 0.0f},
        {R"({"reverb_damp": 0.25})", &TarnwickGlobalSettings::reverb_damp, 0.25f},
    };
    for (const Case& c : cases) {
        LogCapture log;
        TarnwickGlobalSettings s;
        s.from_json(parse(c.json));
        EXPECT_EQ(s.*c.field, c.expected) << c.json;
    }
}

TEST(GlobalSettings, QuantizeMapsToTheNearestDivision) {
    struct Case {
        const char* value;
        int index;
    };
    // Nearness is measured by ratio, not difference: 3 is as far from 2 as from 4, but 4/3 is less
    // than 3/2, so it goes to 4, index 6. Likewise 1.4 lies below √2 and goes to 1, while 1.5 lies
    // above it and goes to 2. Zero and text give index 4, the default, but -2 gives the shortest
    // division.
    const Case cases[] = {
        {"0.3", 2}, {"3", 6},     {"100", 6}, {"0.0625", 0}, {"0", 4},     {"-2", 0},
        {"0.5", 3}, {"0.001", 0}, {"1.4", 4}, {"1.5", 5},    {"\"x\"", 4},
    };
    for (const Case& c : cases) {
        LogCapture log;
        TarnwickGlobalSettings s;
        s.from_json(parse(std::string(R"({"quantize": )") + c.value + "}"));
        EXPECT_EQ(s.quantize, c.index) << c.value;
    }
    // √2 / 8, about 0.177, is the geometric mean of 1/8 and 1/4, hence equally far from both by
    // ratio.
    EXPECT_EQ(nearest_sync_division(std::sqrt(2.0f) / 8.0f), 1);  // the tie goes to the first
}

TEST(GlobalSettings, UnknownNamesWarnAndKeepTheDefault) {
    LogCapture log;
    TarnwickGlobalSettings s;
    s.from_json(parse(R"({"scale": "major", "root": "Db"})"));
    // 17 is the table index of MAJOR_CHORD_7, the default scale.
    EXPECT_EQ(s.scale, 17);
    EXPECT_EQ(s.root, 0);
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{"unknown scale 'major'. using default.", "unknown root 'Db'. using default."}));
}

TEST(GlobalSettings, WrongTypesFallBackThroughTheGetters) {
    LogCapture log;
    TarnwickGlobalSettings s;
    s.from_json(parse(R"({"scale": 3, "root": 5, "snap": "yes", "sample": 4, "scale_x": 1})"));
    EXPECT_EQ(s.scale, 17);
    EXPECT_EQ(s.root, 0);
    // A key that is present with the wrong type gives false, although a missing one gives the
    // default, true.
    EXPECT_FALSE(s.snap);
    EXPECT_EQ(s.sample, "");
    // A wrongly typed scale or root warns twice, once for the type and once for the name lookup.
    // The unknown key "scale_x" adds no warning.
    EXPECT_EQ(log.warnings().size(), 6u);  // three getters, the two name warnings, the bool getter
}

TEST(GlobalSettings, LiveInstanceIsOne) { EXPECT_EQ(&global_settings(), &global_settings()); }

}  // namespace
