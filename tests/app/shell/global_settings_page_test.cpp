/*
 * Checks the parameter list that a settings object hands to its page: order, kinds, limits,
 * stepping and shown texts. The entries stay tied to the object they came from, so a test steps or
 * sets an entry and reads the field, or changes the field and reads the entry's text. The object
 * must therefore outlive its list. The sample names come from the shared scene_host, which each
 * test replaces for its own duration.
 */
#include <gtest/gtest.h>

#include "app/model/SceneHost.h"
#include "app/model/TweakParameter.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "app/shell/TransportState.h"
#include "app/shell/scales.h"

namespace {

std::vector<std::string> two_samples() { return {"bell", "kick"}; }
std::vector<std::string> no_samples() { return {}; }

// Swaps the sample source for the lifetime of one object. The initialiser copies the old source
// before the constructor body overwrites it, and the destructor puts it back, also when a fatal
// assertion leaves the test early.
struct SampleSource {
    explicit SampleSource(SampleNamesSource source) : saved(scene_host.list_samples) {
        scene_host.list_samples = source;
    }
    ~SampleSource() { scene_host.list_samples = saved; }
    SampleNamesSource saved;
};

// The reference points into the list, so the list must outlive it. An unknown name records a
// failure and yields the first entry, which lets the test run on; the list must not be empty.
const TweakParameter& find(const std::vector<TweakParameter>& list, const std::string& name) {
    for (const TweakParameter& p : list)
        if (p.name == name) return p;
    ADD_FAILURE() << name;
    return list.front();
}

TEST(GlobalSettingsPage, FourteenEntriesInOrderWithTheirKindsAndLimits) {
    SampleSource source(no_samples);
    TarnwickGlobalSettings s;
    const std::vector<TweakParameter> list = s.get_tweak_parameters();
    struct Row {
        const char* name;
        int32_t kind;
        float step, big_step, min, max;
    };
    // The zeros in the ENUM and BOOL rows are placeholders: the loop compares limits for FLOAT
    // entries alone.
    const Row rows[] = {
        {"SAMPLE", TweakParameter::ENUM, 0, 0, 0, 0},
        {"SCALE", TweakParameter::ENUM, 0, 0, 0, 0},
        {"ROOT", TweakParameter::ENUM, 0, 0, 0, 0},
        {"TUNE", TweakParameter::FLOAT, 0.1f, 1, 400, 480},
        {"SNAP", TweakParameter::BOOL, 0, 0, 0, 0},
        {"GRID", TweakParameter::FLOAT, 1, 10, 1, 1000},
        {"EXPLODE_HOVER", TweakParameter::BOOL, 0, 0, 0, 0},
        {"RETRIGGER", TweakParameter::BOOL, 0, 0, 0, 0},
        {"BPM", TweakParameter::FLOAT, 0.1f, 1, 20, 300},
        {"QUANTIZE", TweakParameter::ENUM, 0, 0, 0, 0},
        {"MASTER", TweakParameter::FLOAT, 0.01f, 0.1f, 0, 4},
        {"REVERB_WET", TweakParameter::FLOAT, 0.01f, 0.1f, 0, 1},
        {"REVERB_ROOM", TweakParameter::FLOAT, 0.01f, 0.1f, 0, 1},
        {"REVERB_DAMP", TweakParameter::FLOAT, 0.01f, 0.1f, 0, 1},
    };
    // Fatal on purpose, since the loop below indexes rows by the size of the list.
    ASSERT_EQ(list.size(), std::size(rows));
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(list[i].name, rows[i].name);
        EXPECT_EQ(list[i].kind, rows[i].kind);
        if (rows[i].kind != TweakParameter::FLOAT) continue;
        EXPECT_FLOAT_EQ(list[i].step, rows[i].step);
        EXPECT_FLOAT_EQ(list[i].big_step, rows[i].big_step);
        EXPECT_FLOAT_EQ(list[i].min, rows[i].min);
        EXPECT_FLOAT_EQ(list[i].max, rows[i].max);
        EXPECT_FALSE(list[i].exponential);
        EXPECT_EQ(list[i].display_scale, 1.0f);
    }
    EXPECT_EQ(find(list, "SCALE").labels.size(), scale_table().size());
    EXPECT_EQ(find(list, "ROOT").labels, root_names());
    EXPECT_EQ(find(list, "QUANTIZE").labels, (std::vector<std::string>{"1/16", "1/8", "1/4", "1/2", "1", "2", "4"}));
}

TEST(GlobalSettingsPage, SampleWithoutLoadedSamplesCannotBeStepped) {
    SampleSource source(no_samples);
    TarnwickGlobalSettings s;
    s.sample = "kick";
    const std::vector<TweakParameter> list = s.get_tweak_parameters();
    const TweakParameter& sample = find(list, "SAMPLE");
    EXPECT_TRUE(sample.labels.empty());
    // With no labels there is no index to report, hence -1. Neither a step nor a set may then
    // touch the stored name, so a choice survives while no samples are loaded.
    EXPECT_EQ(sample.get(), -1.0f);
    sample.step_value(1, false);
    sample.set(0.0f);
    EXPECT_EQ(s.sample, "kick");
}

TEST(GlobalSettingsPage, SampleNotLoadedShowsTheFirstAndSteppingStoresARealName) {
    SampleSource source(two_samples);
    TarnwickGlobalSettings s;
    s.sample = "gone";
    const std::vector<TweakParameter> list = s.get_tweak_parameters();
    const TweakParameter& sample = find(list, "SAMPLE");
    EXPECT_EQ(sample.shown_text(), "bell");
    // The unknown name counts as index 0, so one step leads to index 1, "kick".
    sample.step_value(1, false);
    EXPECT_EQ(s.sample, "kick");
    // 7 is past the last index, 1, and must not leave a name that is not loaded.
    sample.set(7.0f);
    EXPECT_EQ(s.sample, "kick");
}

TEST(GlobalSettingsPage, StepsStayInsideLimitsAndEnumsWrap) {
    SampleSource source(no_samples);
    TarnwickGlobalSettings s;
    // Each value starts at an end of its range: 480 + 0.1 and 1 - 1 would leave the limits and
    // must stay put, while QUANTIZE goes from index 0 back to the last label, "4".
    s.tune = 480.0f;
    s.grid = 1.0f;
    s.scale = scale_index("MINOR_CHORD_7");
    s.quantize = 0;
    std::vector<TweakParameter> list = s.get_tweak_parameters();
    find(list, "TUNE").step_value(1, false);
    find(list, "GRID").step_value(-1, false);
    find(list, "SCALE").step_value(1, false);
    find(list, "QUANTIZE").step_value(-1, false);
    EXPECT_EQ(s.tune, 480.0f);
    EXPECT_EQ(s.grid, 1.0f);
    EXPECT_EQ(scale_table()[static_cast<size_t>(s.scale)].name, "CHROMATIC");
    EXPECT_EQ(find(list, "QUANTIZE").shown_text(), "4");
    // Stepping a BOOL flips it, and snap is true by default.
    find(list, "SNAP").step_value(1, false);
    EXPECT_FALSE(s.snap);
}

TEST(GlobalSettingsPage, DisplayTexts) {
    SampleSource source(no_samples);
    TarnwickGlobalSettings s;
    transport_state().beat = 6.5;
    std::vector<TweakParameter> list = s.get_tweak_parameters();
    // The second argument picks the big step: 120 + 1 = 121, where the small one would give 120.1.
    // The 3 in the text follows the transport's beat of 6.5.
    find(list, "BPM").step_value(1, true);
    EXPECT_EQ(find(list, "BPM").shown_text(), "121.0  3");
    EXPECT_EQ(find(list, "TUNE").shown_text(), "440.0Hz");
    EXPECT_EQ(find(list, "GRID").shown_text(), "32");
    EXPECT_EQ(find(list, "MASTER").shown_text(), "1.00 ( 0.0dB )");
    s.master = 0.5f;
    // 20 · log10(0.5) is about -6.02. At zero the logarithm has no finite value, so that text is
    // checked separately.
    EXPECT_EQ(find(list, "MASTER").shown_text(), "0.50 ( -6.0dB )");
    s.master = 0.0f;
    EXPECT_EQ(find(list, "MASTER").shown_text(), "0.00 ( -INFdB )");
    EXPECT_EQ(find(list, "REVERB_WET").shown_text(), "0.33");
    find(list, "REVERB_DAMP").set(0.25f);
    EXPECT_EQ(s.reverb_damp, 0.25f);
    // The transport state is shared by the whole process, so the beat goes back to zero for later
    // tests.
    transport_state().beat = 0.0;
}

}  // namespace
