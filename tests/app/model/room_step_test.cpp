/*
 * Steps a hand-built room one sample at a time with step_frame, then checks the outputs and the
 * state left in the entities. Tests put heap-allocated entities straight into the room's lists and
 * call prepare before the first step. The room owns what its lists hold, so a test that takes an
 * entity out must delete it itself. Within a sample, transporters place their passengers first,
 * manipulators then set offsets on what they reach, and listeners turn the generators' outputs
 * into left, right and mono.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickListenerStereo.h"
#include "app/model/TarnwickManipulator.h"
#include "app/model/TarnwickRoom.h"
#include "app/model/TarnwickTransporterCircle.h"
#include "app/model/test_entities.h"
#include "app/shell/TransportState.h"

namespace {

// A listener that returns fixed channels, to check the room's sums.
struct FixedListener : TarnwickListener {
    float l, r;
    bool stereo;
    FixedListener(float l, float r, bool stereo) : l(l), r(r), stereo(stereo) {}
    bool is_stereo() override { return stereo; }
    // Both buffers must get block_frames values; writing a single one would leave the rest of a
    // longer block unset.
    void end_block(float* left, float* right) override {
        std::fill_n(left, block_frames, l);
        std::fill_n(right, block_frames, r);
    }
};

TEST(RoomStep, OutputsAreTheSumOfTheListeners) {
    struct Case {
        std::vector<FixedListener*> listeners;
        float left, right, mono;
    };
    std::vector<Case> cases;
    cases.push_back({{}, 0, 0, 0});
    cases.push_back({{new FixedListener(0.5f, 0.5f, false)}, 0.5f, 0.5f, 0.5f});
    cases.push_back({{new FixedListener(0.3f, 0.1f, true)}, 0.3f, 0.1f, 0.4f});
    // A mono listener enters the mono sum once, a stereo one with both channels: 0.5 + (0.3 + 0.1)
    // = 0.9, while left is 0.5 + 0.3 = 0.8 and right is 0.5 + 0.1 = 0.6.
    cases.push_back({{new FixedListener(0.5f, 0.5f, false), new FixedListener(0.3f, 0.1f, true)}, 0.8f, 0.6f, 0.9f});
    for (Case& c : cases) {
        TarnwickRoom room;
        for (FixedListener* l : c.listeners) room.listeners.push_back(l);
        // An empty slot in the list must be skipped, in prepare as well as in the step.
        room.listeners.push_back(nullptr);
        room.prepare();
        // Starting at 9 shows that the step overwrites its outputs, even for a room with no
        // listeners, where they must become 0.
        float l = 9, r = 9, mono = 9;
        step_frame(room, true, l, r, mono, nullptr);
        EXPECT_FLOAT_EQ(l, c.left);
        EXPECT_FLOAT_EQ(r, c.right);
        EXPECT_FLOAT_EQ(mono, c.mono);
        EXPECT_EQ(room.last_left, l);
        EXPECT_EQ(room.last_right, r);
    }
}

TEST(RoomStep, OffsetsLastOneSample) {
    TarnwickRoom room;
    auto* g = new TestGenerator;
    room.generators.push_back(g);
    auto* m = new TestManipulator;
    m->radius = 1000.0f;
    room.manipulators.push_back(m);
    // TestManipulator targets PITCH, which a TestGenerator lacks; use the real radius kind.
    room.manipulators.push_back(new TarnwickManipulatorRadius);
    room.prepare();
    float l, r, mono;
    step_frame(room, true, l, r, mono, nullptr);
    EXPECT_NEAR(g->radius.offset, 0.2f, 1e-6f);
    // Delete before pop_back: the list holds a raw pointer, and once it is popped the room can no
    // longer free the object.
    delete room.manipulators.back();
    room.manipulators.pop_back();
    // No prepare is needed after the removal. The step clears the old offset first, and with
    // nobody left to add to it, it stays exactly 0.
    step_frame(room, true, l, r, mono, nullptr);
    EXPECT_EQ(g->radius.offset, 0.0f);
}

TEST(RoomStep, PitchOffsetsOfSubclassesAreClearedToo) {
    TarnwickRoom room;
    auto* osc = new TarnwickGeneratorOscillator(48000.0f);
    room.generators.push_back(osc);
    room.manipulators.push_back(new TarnwickManipulatorPitch);
    room.prepare();
    float l, r, mono;
    // If offsets piled up, three steps would give 0.6 instead of 0.2.
    for (int i = 0; i < 3; ++i) step_frame(room, true, l, r, mono, nullptr);
    EXPECT_NEAR(osc->pitch.offset, 0.2f, 1e-6f);  // rebuilt each sample, not summed
    delete room.manipulators.back();
    room.manipulators.pop_back();
    step_frame(room, true, l, r, mono, nullptr);
    EXPECT_EQ(osc->pitch.offset, 0.0f);
}

TEST(RoomStep, GeneratorsAreHeardThroughListenersOnTheSameSample) {
    TarnwickRoom room;
    auto* g = new TestGenerator;
    g->raw = 1.0f;
    room.generators.push_back(g);
    room.listeners.push_back(new TarnwickListener);
    room.prepare();
    // The listener keeps one gain per generator, and prepare must have sized that list before the
    // first step uses it.
    EXPECT_EQ(room.listeners[0]->gains.size(), 1u);
    float l, r, mono;
    step_frame(room, true, l, r, mono, nullptr);
    EXPECT_NE(g->get_output(), 0.0f);
    EXPECT_EQ(l, g->get_output() * room.listeners[0]->gains[0]);  // fading in from 0
    EXPECT_GT(room.listeners[0]->gains[0], 0.0f);
    // A made-up level, so that the 0 below can only come from reset_block.
    room.listeners[0]->level = 1.0f;
    room.reset_block();
    EXPECT_EQ(room.listeners[0]->level, 0.0f);
}

TEST(RoomStep, TimingAddsPerStage) {
    TarnwickRoom room;
    room.generators.push_back(new TestGenerator);
    room.listeners.push_back(new TarnwickListenerStereo);
    room.transporters.push_back(new TarnwickTransporterCircle(48000.0f));
    room.prepare();
    BlockTiming timing;
    float l, r, mono;
    // A single stage may be too quick for the clock to register, so 100 samples are added up and
    // only the total of the four stages is checked.
    for (int i = 0; i < 100; ++i) step_frame(room, true, l, r, mono, &timing);
    EXPECT_GT(timing.transporters + timing.manipulators + timing.generators + timing.listeners, 0u);
    EXPECT_EQ(timing.reverb, 0u);
}

TEST(RoomStep, TransportersCarryBeforeManipulatorsAct) {
    TarnwickRoom room;
    auto* g = new TestGenerator;
    const float far[3] = {1000, 1000, 0};
    // Starts about 1487 units from the manipulator, so an offset worked out before the carry would
    // be measured from there.
    g->set_position(far);
    room.generators.push_back(g);
    auto* circle = new TarnwickTransporterCircle(48000.0f);
    circle->add_passenger(g);
    room.transporters.push_back(circle);
    auto* m = new TarnwickManipulatorRadius;
    const float top[3] = {0, -100, 0};
    m->set_position(top);
    room.manipulators.push_back(m);
    room.prepare();
    float l, r, mono;
    step_frame(room, false, l, r, mono, nullptr);
    EXPECT_NEAR(g->position[1], -100.0f, 1e-3f);
    // The circle moves the generator to (0, -100), right onto the manipulator, which then gives
    // its full 0.2. With the stages the other way round this would take until the next sample.
    EXPECT_NEAR(g->radius.offset, 0.2f, 1e-4f);  // reached in the same sample
}

// Each block carries the passengers a transporter has then, however the list changed: one let
// go, one attached (a manipulator in the place of a generator), the list set at once; and where
// the room has manipulators, it marks them carried.
TEST(RoomStep, TransportersCarryThePassengersTheyHaveNow) {
    for (bool manipulated : {false, true}) {
        TarnwickRoom room;
        auto* a = new TestGenerator;
        auto* b = new TestGenerator;
        room.generators = {a, b};
        // Starts out owned by the test. In the pass with manipulators, release hands it to the
        // room, which then deletes it; otherwise the unique_ptr does.
        auto m = std::make_unique<TarnwickManipulatorRadius>();
        const float far[3] = {5000, 5000, 0};
        m->set_position(far);
        if (manipulated) room.manipulators.push_back(m.release());
        // After release m.get() is null, so the pointer has to come from the room's list in that
        // pass.
        TarnwickManipulator* carried_m = manipulated ? room.manipulators[0] : m.get();
        auto* circle = new TarnwickTransporterCircle(48000.0f);
        // The carry point has to keep moving, or a passenger that was let go would still stand on
        // it and look carried.
        circle->set_speed(50.0f);
        circle->add_passenger(a);
        circle->add_passenger(b);
        room.transporters.push_back(circle);
        room.prepare();
        float l, r, mono;
        // Exact comparison on all three coordinates: a passenger gets the carry point itself, with
        // no rounding in between.
        auto carried = [&](TarnwickEntity* e) {
            return std::equal(circle->carry_point, circle->carry_point + 3, e->get_position());
        };
        auto step_blocks = [&] {
            for (int i = 0; i < 3; ++i) step_frame(room, true, l, r, mono, nullptr);
        };
        step_blocks();
        EXPECT_TRUE(carried(a) && carried(b));
        // The carried flag is set only in the pass where the room has a manipulator; the positions
        // are carried in both.
        EXPECT_EQ(a->carried && b->carried, manipulated);
        circle->remove_passenger(b);
        step_blocks();
        EXPECT_TRUE(carried(a));
        EXPECT_FALSE(carried(b) || b->carried);
        circle->add_passenger(carried_m);
        step_blocks();
        EXPECT_TRUE(carried(a) && carried(carried_m));
        EXPECT_EQ(a->carried && carried_m->carried, manipulated);
        // Assigning the list bypasses add_passenger and remove_passenger, so the flags of a and
        // the manipulator can only be cleared by the step noticing the change.
        circle->passengers = {b};
        step_blocks();
        EXPECT_TRUE(carried(b));
        EXPECT_FALSE(carried(a) || carried(carried_m) || a->carried || carried_m->carried);
        EXPECT_EQ(b->carried, manipulated);
    }
}

TEST(RoomStep, RestartAndAlign) {
    // The transport state is shared by the whole process, so values left by an earlier test are
    // wiped first.
    transport_state() = TransportState();
    TarnwickRoom room;
    auto* circle = new TarnwickTransporterCircle(48000.0f);
    circle->phase = 0.5;
    room.transporters.push_back(circle);
    auto* g = new TestGenerator;
    g->latched_trigger_count = 3;
    room.generators.push_back(g);
    room.align_transporters(0.0);
    EXPECT_EQ(circle->phase, 0.0);
    // Aligning moves only the transporter's phase; the generator's latched count survives until
    // restart clears it.
    EXPECT_EQ(g->latched_trigger_count, 3);
    room.restart(0.0);
    EXPECT_EQ(g->latched_trigger_count, 0);
}

TEST(RoomStep, PrepareReservesLinksForEveryGenerator) {
    TarnwickRoom room;
    for (int i = 0; i < 5; ++i) room.generators.push_back(new TestGenerator);
    room.generators.push_back(nullptr);
    auto* m = new TarnwickManipulatorRadius;
    room.manipulators.push_back(m);
    room.prepare();
    // Five generators and one empty slot make 6: the reservation goes by the length of the list,
    // so adding that many links needs no allocation.
    EXPECT_GE(m->links.capacity(), 6u);
}

}  // namespace
