/*
 * Checks how manipulators turn distance into offsets, links, trigger hits, parameter pages, JSON
 * and a drawn ring. Most tests fill a small room through add and then drive the manipulator in one
 * of two ways: directly, by calling apply on the frame of a Gathered, whose left entries receive
 * the offsets, or through step_frame on a room that prepare has made ready. The second way also
 * runs the generators, so factors glide, notes start and holds run out over many steps. Expected
 * values mostly follow from the distance and the default radius of 100.
 */
#include "app/model/TarnwickManipulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "app/model/GatheredPositions.h"
#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickManipulatorTrigger.h"
#include "app/model/TarnwickRoom.h"
#include "app/model/TarnwickTransporterCircle.h"
#include "app/model/model_test_support.h"
#include "app/model/test_entities.h"
#include "documents/JSONObject.h"
#include "support/log_capture.h"

namespace {

void place(TarnwickEntity& e, float x, float y) {
    const float p[3] = {x, y, 0};
    e.set_position(p);
}

// A frame's positions as the room's step hands them over: x and y apart, NaN in empty slots
// and in the padding to whole vectors.
struct Gathered {
    std::vector<float> x;
    std::vector<float> y;
    std::vector<FrameModulation> left;
    std::vector<uint64_t> reached;
    GatheredPositions frame;
    // The frame holds raw pointers into this object's own vectors and into the caller's list, so
    // neither may be resized or go away while the frame is in use. A copy's frame would still
    // point into the original's vectors. The word count of reached rounds up: 1 to 64 generators
    // give one word, 65 give two.
    explicit Gathered(const std::vector<TarnwickGenerator*>& list)
        : left(list.size()), reached((list.size() + 63) / 64) {
        frame.generators = list.data();
        frame.count = list.size();
        // Rounds up to a multiple of four: 3 generators get 4 places, 5 get 8.
        const size_t padded = (list.size() + 3) / 4 * 4;
        x.assign(padded, std::numeric_limits<float>::quiet_NaN());
        y.assign(padded, std::numeric_limits<float>::quiet_NaN());
        frame.left = left.data();
        frame.reached = reached.data();
        for (size_t i = 0; i < list.size(); ++i) {
            // The slot keeps its NaN. A distance worked out from it is NaN too, and a less-than
            // test against a radius then fails, so the slot counts as out of reach.
            if (list[i] == nullptr) continue;
            x[i] = list[i]->position[0];
            y[i] = list[i]->position[1];
        }
        frame.x = x.data();
        frame.y = y.data();
    }
};

// Callers name T as the base type, so that a pointer to a derived entity converts and fits the
// room's list. The result therefore has the base type as well, and tests that need derived members
// cast it back.
template <typename T>
T* add(std::vector<T*>& list, T* e, float x, float y) {
    place(*e, x, y);
    list.push_back(e);
    return e;
}

TEST(Manipulator, KindsAndDefaults) {
    struct Case {
        TarnwickManipulator* m;
        const char* type;
        int target;
        float max_offset;
        const char* amount;
    };
    TarnwickManipulatorPitch pitch;
    TarnwickManipulatorRadius radius;
    TarnwickManipulatorCutoff cutoff;
    TarnwickManipulatorVolume volume;
    TarnwickManipulatorQ q;
    TarnwickManipulatorTrigger trigger;
    // Cutoff and Q state their offset in octaves, the others as a percentage of the value, so 0.2
    // reads as +20% but 2.0 as +2.0oct.
    const Case cases[] = {
        {&pitch, "manipulator_pitch", 0, 0.2f, "+20%"},
        {&radius, "manipulator_radius", 1, 0.2f, "+20%"},
        {&cutoff, "manipulator_cutoff", 2, -4.0f, "-4.0oct"},
        {&volume, "manipulator_volume", 3, -0.5f, "-50%"},
        {&q, "manipulator_q", 4, 2.0f, "+2.0oct"},
        {&trigger, "manipulator_trigger", 5, 0.2f, "+20%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.m->type_name(), c.type);
        EXPECT_EQ(c.m->modulation_target, c.target);
        EXPECT_EQ(c.m->max_offset, c.max_offset);
        EXPECT_EQ(c.m->amount_text(), c.amount) << c.type;
        EXPECT_EQ(c.m->radius, 100.0f);
    }
    EXPECT_EQ(trigger.kind(), TRIGGER);
    EXPECT_EQ(pitch.kind(), MANIPULATOR);
    // 0.004 is 0.4 percent, which rounds to zero and is then shown without the plus sign that 0.2
    // gets.
    volume.max_offset = 0.004f;
    EXPECT_EQ(volume.amount_text(), "0%");
    // As a percentage this has 33 digits. The exact text is left open; the call only has to cope
    // with the length and give something.
    volume.max_offset = 1e30f;
    EXPECT_FALSE(volume.amount_text().empty());
}

TEST(Manipulator, WeightsByDistanceAndCurve) {
    struct Case {
        float distance, curve, offset;
    };
    // The weight is 1 - distance / radius, so 50 of 100 gives 0.5. A curve of 3 bends that to
    // expm1(-1.5) / expm1(-3), about 0.7769 / 0.9502 = 0.818.
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f},
        {50.0f, 0.0f, 0.5f},
        {100.0f, 0.0f, 0.0f},  // on the rim
        {50.0f, 3.0f, std::expm1(-1.5f) / std::expm1(-3.0f)},
    };
    for (const Case& c : cases) {
        TarnwickRoom room;
        add<TarnwickGenerator>(room.generators, new TestGenerator, c.distance, 0);
        TarnwickManipulatorRadius m;
        // With a full offset of 1 the offset that arrives is the weight itself.
        m.max_offset = 1.0f;
        m.set_curve(c.curve);
        Gathered gathered(room.generators);
        m.apply(gathered.frame);
        EXPECT_NEAR(gathered.left[0].offsets[modulation::RADIUS], c.offset, 1e-6f)
            << c.distance << " curve " << c.curve;
    }
    TarnwickRoom room;
    add<TarnwickGenerator>(room.generators, new TestGenerator, 0, 0);
    TarnwickManipulatorRadius none;
    // The generator stands exactly on the manipulator, yet a distance of 0 is not below a radius
    // of 0. Nothing is reached, and the division by the radius must leave no trace in the offsets.
    none.radius = 0.0f;
    Gathered gathered(room.generators);
    none.apply(gathered.frame);
    EXPECT_FALSE(gathered.left[0].any());
}

// A prepared manipulator keeps per generator the weight it worked out and the shape of its
// curve; a generator that stays, moves or goes out of reach, and a radius or curve changed
// between frames, must give the offset of the formula on every frame.
TEST(Manipulator, KeptWeightsAreExactOnEveryFrame) {
    for (float curve : {2.5f, 0.0f}) {
        TarnwickRoom room;
        auto* near = static_cast<TestGenerator*>(add<TarnwickGenerator>(room.generators, new TestGenerator, 10, 0));
        // The empty slot puts the moving generator at index 2, which checks that offsets are
        // stored by list position and not by a count of the generators present.
        room.generators.push_back(nullptr);
        auto* moving = static_cast<TestGenerator*>(add<TarnwickGenerator>(room.generators, new TestGenerator, 30, 0));
        auto* m = new TarnwickManipulatorCutoff;
        room.manipulators.push_back(m);
        m->max_offset = -3.0f;
        m->set_curve(curve);
        room.prepare();
        // The formula worked out afresh, with nothing kept between calls. The comparisons below
        // are exact, so the order of the float operations here matters: an equivalent
        // rearrangement could round differently and fail.
        auto expected = [m](const TarnwickGenerator& g) {
            const float dx = m->position[0] - g.position[0];
            const float dy = m->position[1] - g.position[1];
            const float d2 = dx * dx + dy * dy;
            if (!(d2 < m->radius * m->radius)) return 0.0f;
            const float w = std::clamp(1.0f - std::sqrt(d2) / m->radius, 0.0f, 1.0f);
            // Near a curve of zero the quotient below would approach 0 / 0, so the weight is used
            // as it is.
            if (std::fabs(m->curve) < 1e-4f) return m->max_offset * w;
            const float f = std::expm1(-m->curve * w) / m->curve_norm;
            return f < 0.0f ? 0.0f : m->max_offset * std::min(1.0f, f);
        };
        // Each stay is a repeated position: 30 twice, then 45.5 twice. 120 lies beyond the radius
        // of 100, and the return to 30 must not bring back a weight kept from before.
        const float moves[] = {30.0f, 30.0f, 45.5f, 45.5f, 120.0f, 30.0f, 30.0f, 0.0f, 0.0f};
        for (size_t frame = 0; frame < std::size(moves); ++frame) {
            SCOPED_TRACE(testing::Message() << "curve " << curve << ", frame " << frame);
            place(*moving, moves[frame], 0.0f);
            // The curve changes on the frame the generator comes back into reach. The run with
            // curve 0 skips this, so that it stays linear throughout.
            if (frame == 5 && curve != 0.0f) m->set_curve(-1.5f);
            // The generator stays at 30 while the radius shrinks, so its weight must fall from 0.7
            // to 0.5 although no position changed.
            if (frame == 6) m->radius = 60.0f;
            // Alone, and in the room's step.
            Gathered gathered(room.generators);
            m->apply(gathered.frame);
            EXPECT_EQ(gathered.left[0].offsets[modulation::CUTOFF], expected(*near));
            EXPECT_EQ(gathered.left[2].offsets[modulation::CUTOFF], expected(*moving));
            float l, r, mono;
            step_frame(room, true, l, r, mono, nullptr);
            EXPECT_EQ(near->cutoff.offset, expected(*near));
            EXPECT_EQ(moving->cutoff.offset, expected(*moving));
            // The near generator at 10 is in reach on every frame, the moving one on all but the
            // frame at 120. The manipulator has been applied twice by now, so a count of 2 also
            // shows that each pass starts its links anew.
            EXPECT_EQ(m->links.size(), expected(*moving) != 0.0f ? 2u : 1u);
        }
    }
}

TEST(Manipulator, MutedStillRecordsLinksAndPitchSkipsGeneratorsWithoutPitch) {
    TarnwickRoom room;
    add<TarnwickGenerator>(room.generators, new TestGenerator, 10, 0);  // no PITCH target
    add<TarnwickGenerator>(room.generators, new TarnwickGeneratorOscillator(48000.0f), 20, 0);
    TarnwickManipulatorPitch m;
    m.mute = true;
    // This manipulator belongs to no room that could prepare it, so the test makes space for a
    // link to each of the two generators.
    m.links.reserve(2);
    Gathered gathered(room.generators);
    m.apply(gathered.frame);
    EXPECT_FALSE(gathered.left[1].any());
    // Only the oscillator at 20 is linked, with weight 1 - 20 / 100 = 0.8. The nearer generator
    // has no pitch to modulate and so gets no link, and muting takes away the offset but not the
    // link.
    ASSERT_EQ(m.links.size(), 1u);
    EXPECT_EQ(m.links[0].x, 20.0f);
    EXPECT_NEAR(m.links[0].weight, 0.8f, 1e-6f);
    m.update();
    EXPECT_EQ(m.drawn_links.size(), 1u);
}

TEST(Manipulator, TwoPitchManipulatorsGlideTheOscillatorTo330Hz) {
    TarnwickRoom room;
    auto* osc = add<TarnwickGenerator>(room.generators, new TarnwickGeneratorOscillator(48000.0f), 0, 0);
    for (int i = 0; i < 2; ++i) {
        auto* m = add<TarnwickManipulator>(room.manipulators, new TarnwickManipulatorPitch, 0, 0);
        m->max_offset = 1.0f;
    }
    room.prepare();
    float l, r, mono;
    // The offsets add up before they act: 110 * (1 + 1 + 1) = 330 Hz, where factors multiplied in
    // turn would give 440. The factor glides towards its target, hence the 20000 steps, about 0.4
    // s.
    for (int i = 0; i < 20000; ++i) step_frame(room, true, l, r, mono, nullptr);
    auto* o = static_cast<TarnwickGeneratorOscillator*>(osc);
    EXPECT_EQ(o->pitch.offset, 2.0f);
    EXPECT_NEAR(o->wavetable->frequency, 330.0f, 0.1f);
}

TEST(Manipulator, TriggerStartsAndReleasesATriggeredOscillator) {
    struct Voice : TarnwickGeneratorOscillator {
        using TarnwickGeneratorOscillator::TarnwickGeneratorOscillator;
        int ons = 0, offs = 0;
        // Counts the call and then runs the real one, so the voice still sounds and releases as
        // usual.
        void note_on() override { ++ons, TarnwickGeneratorOscillator::note_on(); }
        void note_off() override { ++offs, TarnwickGeneratorOscillator::note_off(); }
    };
    TarnwickRoom room;
    auto* voice = static_cast<Voice*>(add<TarnwickGenerator>(room.generators, new Voice(48000.0f), 0, 0));
    voice->playback_tweak_parameter().set(1.0f);
    auto* continuous = add<TarnwickGenerator>(room.generators, new TestGenerator, 0, 0);
    auto* trigger = static_cast<TarnwickManipulatorTrigger*>(
        add<TarnwickManipulator>(room.manipulators, new TarnwickManipulatorTrigger, 10, 0));
    trigger->id = 70;
    room.prepare();
    float l, r, mono;
    step_frame(room, true, l, r, mono, nullptr);
    EXPECT_EQ(voice->ons, 1);
    // The mask has 64 bits and the trigger's id selects one modulo 64: 70 gives bit 6.
    EXPECT_EQ(voice->trigger_mask, uint64_t{1} << 6);
    EXPECT_EQ(continuous->trigger_count, 0);
    // Reading the flag also clears it, so the check at the end of the test sees only a firing that
    // came later.
    EXPECT_TRUE(trigger->fired.exchange(false));
    EXPECT_EQ(trigger->links.size(), 1u);
    place(*trigger, 500, 0);
    // Out of reach, the note is held for 240 more steps, 5 ms at 48 kHz. After 239 it must still
    // sound; the next step ends it.
    for (int i = 0; i < 239; ++i) step_frame(room, true, l, r, mono, nullptr);
    EXPECT_EQ(voice->offs, 0);
    step_frame(room, true, l, r, mono, nullptr);
    EXPECT_EQ(voice->offs, 1);
    EXPECT_FALSE(trigger->fired.load());
}

TEST(Manipulator, TriggerRestartsOneShotTransportersButNotItsCarrier) {
    TarnwickRoom room;
    auto* looping = add<TarnwickTransporter>(room.transporters, new TarnwickTransporterCircle(48000.0f), 0, 100);
    auto* once = add<TarnwickTransporter>(room.transporters, new TarnwickTransporterCircle(48000.0f), 0, 100);
    auto* carrier = add<TarnwickTransporter>(room.transporters, new TarnwickTransporterCircle(48000.0f), 0, 100);
    once->set_loop(false);
    carrier->set_loop(false);
    auto* trigger = static_cast<TarnwickManipulatorTrigger*>(
        add<TarnwickManipulator>(room.manipulators, new TarnwickManipulatorTrigger, 0, 0));
    carrier->add_passenger(trigger);
    // The carry points have to be placed before the trigger is applied, since reach is judged from
    // them. The circles' centres lie 100 away, on the rim, and would not count.
    for (TarnwickTransporter* t : room.transporters) t->advance(false, 0.0);  // carry points at (0, 0)
    trigger->apply_to_transporters(room.transporters);
    EXPECT_EQ(looping->trigger_count, 0);
    EXPECT_EQ(once->trigger_count, 1);
    EXPECT_EQ(carrier->trigger_count, 0);
    EXPECT_EQ(trigger->transporter_hits, 1);
    trigger->mute = true;
    // Cleared by hand, so that a hit by the muted trigger would show as 1.
    once->trigger_count = 0;
    trigger->apply_to_transporters(room.transporters);
    EXPECT_EQ(once->trigger_count, 0);
}

TEST(Manipulator, PagesAndJson) {
    TarnwickManipulatorPitch pitch;
    std::vector<TweakParameter> page = pitch.get_tweak_parameters();
    ASSERT_EQ(page.size(), 4u);
    EXPECT_EQ(page[0].name, "MAX_OFFSET");
    EXPECT_EQ(page[0].display_scale, 100.0f);
    EXPECT_FLOAT_EQ(page[0].big_step, 0.1f);
    EXPECT_EQ(page[0].max, 3.0f);
    // The parameter writes through to the manipulator it came from, so the page must not outlive
    // it.
    page[0].set(0.5f);
    EXPECT_FLOAT_EQ(pitch.max_offset, 0.5f);
    EXPECT_EQ(page[1].name, "RADIUS");
    EXPECT_EQ(page[2].name, "CURVE");
    EXPECT_EQ(page[3].name, "MUTE");
    TarnwickManipulatorTrigger trigger;
    EXPECT_EQ(trigger.get_tweak_parameters().size(), 2u);

    pitch.set_curve(2.0f);
    place(pitch, 3, 4);
    ostrel::JSONObject json;
    pitch.to_json(json);
    EXPECT_EQ(json.keys(), (std::vector<std::string>{"curve", "id", "max_offset", "mute", "pickable", "position",
                                                     "radius", "type"}));
    TarnwickManipulatorPitch loaded;
    loaded.from_json(json);
    EXPECT_EQ(loaded.curve, 2.0f);
    EXPECT_FLOAT_EQ(loaded.max_offset, 0.5f);
    EXPECT_EQ(loaded.position[1], 4.0f);
    // A curve beyond the range is clamped to 10, not refused.
    loaded.from_json(parse(R"({"curve": 50})"));
    EXPECT_EQ(loaded.curve, 10.0f);
    // Absent keys are not treated alike: a missing curve falls back to 0, while max_offset keeps
    // the 0.5 loaded earlier.
    loaded.from_json(parse("{}"));
    EXPECT_EQ(loaded.curve, 0.0f);
    EXPECT_FLOAT_EQ(loaded.max_offset, 0.5f);

    ostrel::JSONObject trigger_json;
    trigger.to_json(trigger_json);
    EXPECT_FALSE(trigger_json.hasKey("curve"));
    EXPECT_TRUE(trigger_json.hasKey("max_offset"));
    // A trigger neither writes a curve nor takes one from the text.
    trigger.from_json(parse(R"({"curve": 3})"));
    EXPECT_EQ(trigger.curve, 0.0f);
}

TEST(Manipulator, DashedRingAtHalfWeight) {
    struct Case {
        float curve, ring;
    };
    // The ring lies where the weight is one half. A linear curve puts it at 50. For curve 3,
    // solving expm1(-3w) / expm1(-3) = 0.5 gives w of about 0.215, so the ring lies at about 78.5.
    for (const Case& c :
         {Case{0.0f, 50.0f}, Case{3.0f, 100.0f * (1.0f - std::log((std::exp(-3.0f) + 1) * 0.5f) / -3.0f)}}) {
        TarnwickManipulatorCutoff m;
        m.set_curve(c.curve);
        m.update();
        RecordingCanvas g;
        m.draw(&g);
        // The first vertex is the ring's point at angle zero, so its x is the radius itself.
        auto first = std::find_if(g.calls.begin(), g.calls.end(),
                                  [](const std::string& s) { return s.rfind("vertex", 0) == 0; });
        ASSERT_NE(first, g.calls.end());
        EXPECT_EQ(*first, "vertex " + RecordingCanvas::num(c.ring) + " 0 0") << c.curve;
    }
}

}  // namespace
