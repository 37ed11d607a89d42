/*
 * Exercises the generator that plays a nested room as one sound source. The tests build a top room
 * around such a generator, call prepare, and push single frames through step_frame, then read what
 * the step left behind: the gate, the output, and the phase of a transporter inside the nested
 * room. A changing phase is the sign that the nested room was stepped, and a still phase that it
 * was passed over. Labels, JSON and drawing are checked on a bare generator with no frames
 * stepped.
 */
#include "app/model/TarnwickGeneratorRoom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/model/TarnwickListener.h"
#include "app/model/TarnwickManipulator.h"
#include "app/model/TarnwickTransporterCircle.h"
#include "app/model/model_test_support.h"
#include "app/model/test_entities.h"
#include "documents/JSONObject.h"
#include "support/log_capture.h"

namespace {

// A listener that hears a fixed mono value, so the nested room's mix is known exactly.
struct FixedListener : TarnwickListener {
    float value;
    explicit FixedListener(float value) : value(value) {}
    // The right side is silent, so tests that look at the nested mix read last_left, where the
    // value arrives.
    void end_block(float* left, float* right) override {
        std::fill_n(left, block_frames, value);
        std::fill_n(right, block_frames, 0.0f);
    }
};

// A room generator standing in a top room, its nested room mixing `mix` through one listener
// and moving one circle transporter.
struct Scene {
    TarnwickRoom top;
    TarnwickGeneratorRoom* generator;
    // A second pointer to the transporter handed to the nested room, kept so that tests can read
    // its phase. It runs at 48000 whatever rate the generator gets; the one test that passes
    // another rate looks at the gate alone.
    TarnwickTransporterCircle* nested_transporter = new TarnwickTransporterCircle(48000.0f);

    explicit Scene(float mix = 0.5f, float rate = 48000.0f) : generator(new TarnwickGeneratorRoom(rate)) {
        generator->room.listeners.push_back(new FixedListener(mix));
        generator->room.transporters.push_back(nested_transporter);
        top.generators.push_back(generator);
        // Comes after the lists are filled. A test that adds entities to the top room later calls
        // prepare again before stepping.
        top.prepare();
    }
    // Advances the top room one frame per sample. The mixed output is thrown away, because the
    // tests read the generator's own state.
    void step(int samples = 1) {
        float l, r, mono;
        for (int i = 0; i < samples; ++i) step_frame(top, true, l, r, mono, nullptr);
    }
};

TEST(RoomGenerator, ContinuousGateOpensFullyOnTheSampleAfterFiveMilliseconds) {
    struct Case {
        float rate;
        int full_on;
    };
    // Five milliseconds are 240 samples at 48000, so step 240 leaves the gate just short of 1 and
    // step 241 fills it. At 44100 they are 220.5 samples, so step 220 falls short and step 221
    // fills it.
    for (Case c : {Case{48000.0f, 241}, Case{44100.0f, 221}}) {
        Scene s(0.5f, c.rate);
        EXPECT_EQ(s.generator->gate, 0.0f);
        s.step(c.full_on - 1);
        EXPECT_LT(s.generator->gate, 1.0f) << c.rate;
        EXPECT_GT(s.generator->gate, 0.99f) << c.rate;
        s.step();
        EXPECT_EQ(s.generator->gate, 1.0f) << c.rate;
    }
}

TEST(RoomGenerator, PitchManipulatorsPassItByAndVolumeManipulatorsReachIt) {
    // Rendered ahead, and stepped frame by frame in a room beside a generator that cannot
    // render ahead.
    for (const bool in_order : {false, true}) {
        SCOPED_TRACE(in_order ? "in order" : "rendered ahead");
        Scene plain, pitched, louder;
        for (Scene* s : {&plain, &pitched, &louder}) {
            if (in_order) s->top.generators.push_back(new TestGenerator);
            s->top.prepare();
            // Open and settled before the manipulators come.
            s->step(300);
        }
        // Added once the gates are fully open, so a difference between the scenes comes from the
        // manipulators and not from the opening fade.
        pitched.top.manipulators.push_back(new TarnwickManipulatorPitch);
        louder.top.manipulators.push_back(new TarnwickManipulatorVolume);
        pitched.top.prepare();
        louder.top.prepare();
        // With no pitch target on offer, the manipulator has nothing to bend, which is why the
        // outputs below must match exactly.
        EXPECT_EQ(pitched.generator->get_modulation_target(TarnwickGenerator::PITCH), nullptr);
        for (int i = 0; i < 2000; ++i) {
            plain.step();
            pitched.step();
            louder.step();
            ASSERT_EQ(pitched.generator->get_output(), plain.generator->get_output()) << i;
        }
        // The variable's name misleads: here the volume manipulator pulls the offset below zero,
        // so this scene ends up quieter than the plain one.
        EXPECT_LT(louder.generator->volume.offset, 0.0f);
        EXPECT_LT(louder.generator->get_output(), plain.generator->get_output());
    }
}

TEST(RoomGenerator, MuteFadesOutWhileTheNestedRoomKeepsMoving) {
    Scene s;
    s.step(300);
    s.generator->mute = true;
    // Closing takes as many steps as opening.
    s.step(240);
    EXPECT_GT(s.generator->gate, 0.0f);
    s.step();
    EXPECT_EQ(s.generator->gate, 0.0f);
    // Taken after the gate has shut, so a later change proves movement during silence. Mute
    // differs in this from a triggered room without a note, which stands still.
    const double phase = s.nested_transporter->phase;
    s.step(100);
    EXPECT_NE(s.nested_transporter->phase, phase);
    EXPECT_NE(s.generator->room.last_left, 0.0f);
}

TEST(RoomGenerator, TriggeredNotesRestartTheNestedRoomAfterAFade) {
    Scene s;
    s.generator->set_playback(TarnwickGenerator::TRIGGERED, true);
    EXPECT_EQ(s.generator->gate, 0.0f);
    s.step(50);
    // Closed without a note: the nested room is not stepped at all.
    EXPECT_EQ(s.nested_transporter->phase, 0.0);
    EXPECT_EQ(s.generator->room.last_left, 0.0f);

    s.generator->note_on();
    s.step(480);
    EXPECT_EQ(s.generator->gate, 1.0f);
    EXPECT_GT(s.nested_transporter->phase, 0.0);

    // A note that arrives while the gate is open does not jump back at once. It leaves
    // restart_pending set while the gate closes over 241 steps, and the restart happens on the
    // step that reaches zero, where no click can be heard.
    s.generator->note_on();
    s.step(240);
    EXPECT_TRUE(s.generator->restart_pending);
    s.step();
    EXPECT_FALSE(s.generator->restart_pending);
    EXPECT_EQ(s.generator->gate, 0.0f);
    // A small bound instead of zero leaves room for movement on the restarting step itself.
    EXPECT_LT(s.nested_transporter->phase, 0.01);

    s.generator->note_off();
    // A full fade length, enough to shut the gate from wherever it stood.
    s.step(241);
    EXPECT_EQ(s.generator->gate, 0.0f);
    const double phase = s.nested_transporter->phase;
    s.step(10);
    EXPECT_EQ(s.nested_transporter->phase, phase);
    // The last mix is cleared when the nested room stops; the old 0.5 does not linger.
    EXPECT_EQ(s.generator->room.last_left, 0.0f);
}

TEST(RoomGenerator, ClampLimitsTheNestedMixBeforeTheGate) {
    Scene loud(3.0f), unity(1.0f);
    loud.generator->clamp = true;
    // Compared from the first sample because the order shows during the fade. At gate 0.5,
    // clamping first gives 1.0 * 0.5 = 0.5, while clamping last would give min(3.0 * 0.5, 1) = 1.
    for (int i = 0; i < 500; ++i) {
        loud.step();
        unity.step();
        ASSERT_EQ(loud.generator->get_output(), unity.generator->get_output()) << i;
    }
}

TEST(RoomGenerator, RoomsBuiltPastTheNestingLimitAreNotStepped) {
    // Built by hand, past every check of the loader and the editor.
    TarnwickRoom top;
    TarnwickRoom* room = &top;
    std::vector<TarnwickTransporterCircle*> transporters;
    for (int level = 1; level <= TarnwickRoom::max_depth + 1; ++level) {
        auto* g = new TarnwickGeneratorRoom(48000.0f);
        room->generators.push_back(g);
        room = &g->room;
        transporters.push_back(new TarnwickTransporterCircle(48000.0f));
        room->transporters.push_back(transporters.back());
    }
    top.prepare();
    EXPECT_EQ(room->depth, TarnwickRoom::max_depth + 1);
    float l, r, mono;
    for (int i = 0; i < 10; ++i) step_frame(top, true, l, r, mono, nullptr);
    // Index i holds the transporter of the room at depth i + 1. The one at depth max_depth moves,
    // and the one a level deeper keeps its starting phase.
    EXPECT_GT(transporters[TarnwickRoom::max_depth - 1]->phase, 0.0);
    EXPECT_EQ(transporters[TarnwickRoom::max_depth]->phase, 0.0);
}

TEST(RoomGenerator, LabelIsTheNameOrTheNumberedDefault) {
    struct Case {
        uint32_t id;
        const char* name;
        const char* label;
    };
    // Numbers are padded to three digits and longer ones are not cut. The largest id must print as
    // unsigned, and a name replaces the number altogether.
    for (Case c : {Case{7, "", "ROOM[007]"}, Case{1234, "", "ROOM[1234]"}, Case{4294967295u, "", "ROOM[4294967295]"},
                   Case{7, "bells", "bells"}}) {
        TarnwickGeneratorRoom g(48000.0f);
        g.id = c.id;
        g.text = c.name;
        EXPECT_EQ(g.label(), c.label);
    }
}

TEST(RoomGenerator, JsonKeepsNameClampAndTheNestedView) {
    TarnwickGeneratorRoom source(48000.0f);
    source.text = "drums";
    source.clamp = true;
    source.room.view.pan[0] = 30.0f;
    source.room.view.scale = 0.5f;
    source.room.listeners.push_back(new TarnwickListener);
    ostrel::JSONObject json;
    source.to_json(json);
    // The play state is left out of the saved view, yet a loaded nested room comes up playing, as
    // checked below.
    EXPECT_FALSE(json.getJSONObject("room")->getJSONObject("view")->hasKey("play"));

    TarnwickGeneratorRoom loaded(48000.0f);
    loaded.from_json(json);
    EXPECT_TRUE(loaded.nested_room_loaded);
    EXPECT_EQ(loaded.text, "drums");
    EXPECT_TRUE(loaded.clamp);
    EXPECT_EQ(loaded.room.listeners.size(), 1u);
    EXPECT_FLOAT_EQ(loaded.room.view.pan[0], 30.0f);
    EXPECT_FLOAT_EQ(loaded.room.view.scale, 0.5f);
    EXPECT_TRUE(loaded.room.view.play);
    EXPECT_EQ(loaded.gate, 0.0f);

    // A nested room that fails keeps the previous one and says so.
    LogCapture log;
    // The unknown type rejects the whole nested room, including its valid view, so scale stays 0.5
    // and does not become 4.
    loaded.from_json(parse(R"({"room": {"generators": [{"type": "nope"}], "view": {"scale": 4}}})"));
    EXPECT_FALSE(loaded.nested_room_loaded);
    EXPECT_EQ(loaded.room.listeners.size(), 1u);
    EXPECT_FLOAT_EQ(loaded.room.view.scale, 0.5f);
    EXPECT_EQ(log.warnings(), std::vector<std::string>{"unknown generator type: 'nope'"});
}

bool drew_text(const RecordingCanvas& canvas, const std::string& text) {
    // Matches the start of a recorded call up to the closing quote, so the text must be complete
    // while whatever follows it is ignored.
    return std::any_of(canvas.calls.begin(), canvas.calls.end(),
                       [&](const std::string& call) { return call.rfind("text '" + text + "'", 0) == 0; });
}

TEST(RoomGenerator, DrawingWarnsOfAMissingListenerAndOfPeaksUnlessClamped) {
    struct Case {
        bool listener;
        bool clamp;
        float peak;
        bool no_listener_shown;
        bool peak_shown;
    };
    const Case cases[] = {
        {false, false, 0.5f, true, false},
        {true, false, 1.2f, false, true},
        {true, true, 1.2f, false, false},
    };
    for (const Case& c : cases) {
        TarnwickGeneratorRoom g(48000.0f);
        g.id = 12;
        if (c.listener) g.room.listeners.push_back(new TarnwickListener);
        g.clamp = c.clamp;
        // Set by hand in place of playing sound. Full scale 1.0 is 0 dB, so 1.2 is over and 0.5 is
        // under.
        g.peak.store(c.peak);
        RecordingCanvas canvas;
        g.draw(&canvas);
        EXPECT_TRUE(drew_text(canvas, "ROOM[012]"));
        EXPECT_EQ(drew_text(canvas, "NO LISTENER"), c.no_listener_shown);
        EXPECT_EQ(drew_text(canvas, "PEAK >0dB"), c.peak_shown);
        // Drawing consumes the peak even when it shows no warning, so the next drawing reports
        // only what came after this one.
        EXPECT_EQ(g.peak.load(), 0.0f);
    }
}

}  // namespace
