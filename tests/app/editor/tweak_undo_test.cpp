/*
 * Checks how parameter tweaks become undo steps and console lines. A change runs as a callback
 * inside apply_tweak, which compares the parameter before and after and records a step when the
 * value differs. Consecutive changes of one parameter merge into one step through last_tweak_key,
 * until another parameter or a committed pending edit comes between them. The label and the key
 * come from edited_entity or from global_parameter_mode, so a test sets one of these before it
 * steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/editor/hud_text.h"
#include "app/editor/tweak_entry.h"
#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TweakParameter.h"
#include "editor_fixture.h"
#include "support/log_capture.h"

namespace {

using TweakUndoTest = EditorStateTest;

// The getter and setter hold a reference to value, so the float must outlive the parameter. The
// range starts at 0 and ends at max.
TweakParameter parameter_over(const std::string& name, float& value, float max = 100.0f) {
    return TweakParameter(
        name, [&value] { return value; }, [&value](float v) { value = v; }, 1.0f, 10.0f, 0.0f, max, nullptr);
}

// The change is passed as a callback because apply_tweak needs the state from before it. With
// false the small step of 1 is used, so ten steps take 5 to 15.
void step(const TweakParameter& p, int direction) {
    apply_tweak(p, [&] { step_tweak_parameter(p, direction, false); });
}

// Ids are padded to at least three digits, so id 7 gives "[007]".
std::string label_of(TarnwickEntity& e) {
    char id[16];
    std::snprintf(id, sizeof id, "%03u", e.id);
    return e.display_name() + "[" + id + "]";
}

TEST_F(TweakUndoTest, RepeatedStepsOfOneParameterMakeOneUndoStep) {
    LogCapture log;
    auto* oscillator = new TarnwickGeneratorOscillator(48000.0f);
    top_room.generators.push_back(oscillator);
    edited_entity = oscillator;
    float gain = 5.0f, pan = 0.0f;
    const TweakParameter g = parameter_over("GAIN", gain), p = parameter_over("PAN", pan);
    for (int i = 0; i < 10; ++i) step(g, +1);
    EXPECT_EQ(gain, 15.0f);
    const std::string tweak_gain = "TWEAK GAIN " + label_of(*oscillator);
    EXPECT_EQ(log.console(), std::vector<std::string>{tweak_gain});
    EXPECT_EQ(last_tweak_key, build_text(oscillator->id, ":GAIN"));
    // The undo step holds the scene from before the first step.
    EXPECT_TRUE(undo_available);
    EXPECT_EQ(undo_snapshot.label, tweak_gain);

    step(p, +1);
    // Back on GAIN, but the last key is now PAN's, so this opens a third step instead of joining
    // the first.
    step(g, +1);
    EXPECT_EQ(log.console(), (std::vector<std::string>{tweak_gain, "TWEAK PAN " + label_of(*oscillator), tweak_gain}));
}

TEST_F(TweakUndoTest, ChangesThatChangeNothingLeaveNoTrace) {
    LogCapture log;
    global_parameter_mode = true;
    float bpm = 100.0f;
    const TweakParameter b = parameter_over("BPM", bpm);
    // The value already sits at the maximum of 100, so the step is clamped and nothing changes.
    step(b, +1);
    EXPECT_TRUE(log.console().empty());
    EXPECT_FALSE(undo_available);
    EXPECT_TRUE(last_tweak_key.empty());

    // The start value of 1 differs from the expected 2, which shows that the callback ran although
    // no step was recorded.
    int result = 1;
    apply_tweak(b, [&] { result = apply_float_entry(b, "oops"); });
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(undo_available);

    step(b, -1);
    EXPECT_EQ(log.console(), std::vector<std::string>{"TWEAK BPM GLOBAL"});
    // Global parameters use 0 where an entity's parameter has its id.
    EXPECT_EQ(last_tweak_key, "0:BPM");
    EXPECT_EQ(bpm, 99.0f);
}

TEST_F(TweakUndoTest, PendingEditOrAnotherUndoStepEndsTheMerge) {
    LogCapture log;
    global_parameter_mode = true;
    float bpm = 100.0f;
    const TweakParameter b = parameter_over("BPM", bpm);
    step(b, -1);
    // A pending drag is committed first, and the tweak gets its own step after it.
    pending_kind = PENDING_MOVE;
    pending_snapshot.label = "DRAG 2 ENTITIES";
    step(b, -1);
    EXPECT_EQ(log.console(), (std::vector<std::string>{"TWEAK BPM GLOBAL", "DRAG 2 ENTITIES", "TWEAK BPM GLOBAL"}));
    EXPECT_EQ(pending_kind, PENDING_NONE);
    EXPECT_EQ(bpm, 98.0f);
}

TEST_F(TweakUndoTest, NotANumberCountsAsAChange) {
    LogCapture log;
    global_parameter_mode = true;
    // The value is NaN before and after the tweak. NaN never equals itself, so the comparison
    // reports a change.
    float v = std::numeric_limits<float>::quiet_NaN();
    TweakParameter p = parameter_over("TUNE", v);
    p.min = -std::numeric_limits<float>::infinity();
    p.max = std::numeric_limits<float>::infinity();
    apply_tweak(p, [&] { p.set(std::numeric_limits<float>::quiet_NaN()); });
    EXPECT_EQ(log.console(), std::vector<std::string>{"TWEAK TUNE GLOBAL"});
}

TEST_F(TweakUndoTest, WithoutAGetterNothingIsRecorded) {
    global_parameter_mode = true;
    bool ran = false;
    // A default parameter has no getter, so there is no value to compare. The change must still
    // run, without an undo step.
    TweakParameter p;
    p.name = "X";
    apply_tweak(p, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(undo_available);
}

}  // namespace
