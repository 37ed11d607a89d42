/*
 * Tests how transporters move a carry point and bring their passengers along it, for the circle,
 * the line between two handles and the path through points. Most tests build a transporter at
 * 48000 samples per second, where the default speed makes one cycle in 48000 steps, so a number of
 * samples reads directly as a fraction of a cycle. Each sample handles the trigger, then advances
 * the phase, then carries the passengers. Synced movement takes its phase from the beat instead,
 * so those tests call advance with chosen beats.
 */
#include "app/model/TarnwickTransporter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/model/TarnwickTransporterAB.h"
#include "app/model/TarnwickTransporterCircle.h"
#include "app/model/TarnwickTransporterPath.h"
#include "app/model/model_test_support.h"
#include "app/model/test_entities.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "app/shell/TransportState.h"
#include "documents/JSONArray.h"
#include "documents/JSONObject.h"
#include "support/log_capture.h"
#include "util/clock.h"

namespace {

// A passenger that tells placing (being carried) from jumping (move_to).
class Rider : public TestPlain {
  public:
    int jumps = 0;
    // Distance covered in x and y, summed over each placement. A jump adds its distance too,
    // because move_to goes through set_position.
    float path = 0.0f;
    void move_to(const float* p) override {
        ++jumps;
        set_position(p);
    }
    void set_position(const float* p) override {
        // The first placement adds nothing, since the starting position at the origin is not a
        // place the rider was carried to.
        if (placed) path += std::hypot(p[0] - position[0], p[1] - position[1]);
        placed = true;
        TestPlain::set_position(p);
    }
    bool placed = false;
};

// Runs the three calls in the order that a sample needs: a trigger must be able to restart the run
// before it advances, and passengers follow the carry point just computed. The beat stays at 0, so
// a synced transporter does not progress here.
void step(TarnwickTransporter& t, int samples, bool playing = true) {
    for (int i = 0; i < samples; ++i) {
        t.process_trigger(0.0);
        t.advance(playing, 0.0);
        t.carry_passengers();
    }
}

void place(TarnwickEntity& e, float x, float y) {
    const float p[3] = {x, y, 0};
    e.set_position(p);
}

class TransporterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The settings and the transport are shared by the whole process. They are put back before
        // and after each test, so the quantize value that one test changes does not reach the
        // next.
        global_settings() = TarnwickGlobalSettings();
        transport_state() = TransportState();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(TransporterTest, CircleTurnsClockwiseFromTheTop) {
    TarnwickTransporterCircle circle(48000.0f);
    // Advancing while stopped leaves the phase alone but still computes the carry point, here the
    // top of the circle at (0, -100), as y grows downwards.
    circle.advance(false, 0.0);
    EXPECT_NEAR(circle.carry_point[0], 0.0f, 1e-4f);
    EXPECT_NEAR(circle.carry_point[1], -100.0f, 1e-4f);
    // A quarter of 48000 samples is a quarter turn, from the top to the right-hand side.
    step(circle, 12000);
    EXPECT_NEAR(circle.carry_point[0], 100.0f, 1e-2f);
    EXPECT_NEAR(circle.carry_point[1], 0.0f, 1e-2f);
    step(circle, 36000);
    EXPECT_NEAR(circle.phase, 0.0, 1e-6);

    TarnwickTransporterCircle reverse(48000.0f);
    reverse.set_speed(-1.0f);
    step(reverse, 12000);
    EXPECT_NEAR(reverse.carry_point[0], -100.0f, 1e-2f);

    TarnwickTransporterCircle turned(48000.0f);
    // Rotation wraps into one turn, so -270 is stored as 90 and the start moves from the top to
    // the right.
    turned.set_rotation(-270.0f);
    EXPECT_EQ(turned.rotation, 90.0f);
    turned.advance(false, 0.0);
    EXPECT_NEAR(turned.carry_point[0], 100.0f, 1e-4f);
}

TEST_F(TransporterTest, CircleStandingStillFollowsEveryChangeOfItsShape) {
    // A circle whose phase stays keeps its angle from frame to frame; what changes must still move
    // the carry point.
    TarnwickTransporterCircle circle(48000.0f);
    auto expect_placed = [&](const char* change) {
        circle.advance(false, 0.0);
        // The expected point is worked out from the phase and the rotation, with -90 degrees
        // putting phase 0 at the top. For phase 0.4 and rotation 30 the angle is 144 + 30 - 90 =
        // 84 degrees.
        const double theta =
            circle.phase * 6.2831854820251465 + static_cast<double>(ostrel::radians(circle.rotation - 90.0f));
        EXPECT_NEAR(circle.carry_point[0], circle.centre[0] + circle.radius * std::cos(theta), 1e-3) << change;
        EXPECT_NEAR(circle.carry_point[1], circle.centre[1] + circle.radius * std::sin(theta), 1e-3) << change;
    };
    expect_placed("first");
    circle.set_rotation(30.0f);
    expect_placed("rotation");
    circle.phase = 0.4;
    expect_placed("phase");
    place(circle, 50.0f, -20.0f);
    circle.set_radius(70.0f);
    expect_placed("centre and radius");
    // Rotation and phase change together before one advance, so noticing only one of them would
    // leave the point in the wrong place.
    circle.set_rotation(-30.0f);
    circle.phase = 0.0;
    expect_placed("both");
}

TEST_F(TransporterTest, OneShotCircleRunsOneRevolutionAndWaitsForATrigger) {
    TarnwickTransporterCircle circle(48000.0f);
    circle.start = 0.25f;
    circle.restart(0.0);
    circle.set_loop(false);
    // One sample short of a full turn, the run must still be going. The next two steps leave a
    // sample to spare for rounding in the summed phase.
    step(circle, 47999);
    EXPECT_FALSE(circle.finished);
    step(circle, 2);
    EXPECT_TRUE(circle.finished);
    // The turn began at START, 0.25, so a whole revolution ends there too.
    EXPECT_NEAR(circle.phase, 0.25, 1e-9);
    step(circle, 1000);
    EXPECT_NEAR(circle.phase, 0.25, 1e-9);

    circle.trigger_count = 1;
    step(circle, 1);
    EXPECT_FALSE(circle.finished);
    for (int i = 0; i < 100; ++i) {  // held, then a second trigger on top: no restart
        // The count is set again before each step because process_trigger uses it up. Going from 1
        // to 2 never passes through 0, so it is not a new trigger.
        circle.trigger_count = i < 50 ? 1 : 2;
        step(circle, 1);
    }
    // The step that took the trigger also advanced, so 1 + 100 = 101 samples have run since the
    // restart.
    EXPECT_NEAR(circle.phase, 0.25 + 101.0 / 48000.0, 1e-9);
}

TEST_F(TransporterTest, TriggerDropoutShorterThan5msDoesNotRetrigger) {
    TarnwickTransporterCircle circle(48000.0f);
    circle.set_loop(false);
    circle.phase = 0.5;
    circle.finished = true;
    circle.travelled = 1.0;
    circle.trigger_count = 1;
    // The first trigger restarts the run and clears finished. The test then sets finished by hand,
    // so that a later restart shows.
    circle.process_trigger(0.0);
    EXPECT_FALSE(circle.finished);
    circle.finished = true;
    // 100 samples are about 2.1 ms at 48000 per second, less than the 240 samples that make 5 ms.
    for (int i = 0; i < 100; ++i) circle.process_trigger(0.0);  // count 0 for 100 samples
    circle.trigger_count = 1;
    circle.process_trigger(0.0);
    EXPECT_TRUE(circle.finished);  // not re-armed
    for (int i = 0; i < 240; ++i) circle.process_trigger(0.0);
    circle.trigger_count = 1;
    circle.process_trigger(0.0);
    EXPECT_FALSE(circle.finished);  // re-armed after 5 ms
}

TEST_F(TransporterTest, RestartsAreQuantised) {
    struct Case {
        double beat, origin;
    };
    // A restart just after a beat counts as on it, so 10.02 goes back to 10, while 10.5 waits for
    // 11. Beat 0 stays where it is.
    const Case cases[] = {{10.02, 10.0}, {10.5, 11.0}, {10.97, 11.0}, {0.0, 0.0}};
    for (const Case& c : cases) {
        TarnwickTransporterCircle circle(48000.0f);
        circle.sync = true;
        circle.restart(c.beat);
        EXPECT_DOUBLE_EQ(circle.sync_origin, c.origin) << c.beat;
    }
    // With the finer setting, 10.3 goes to 10.5 instead of waiting for the whole beat at 11.
    global_settings().quantize = 2;  // "1/4"
    EXPECT_DOUBLE_EQ(quantized_start_beat(10.3), 10.5);
}

TEST_F(TransporterTest, SyncPicksTheMatchingCycleAndFollowsTheClock) {
    struct Case {
        float speed;
        const char* label;
    };
    // The cycle in beats is 2 / speed, which fits a tempo of two beats per second: 0.5 gives 4
    // beats and 1.0 gives 2. The sign is kept for running backwards. Speed 0 has no cycle length
    // and falls back to 1.
    const Case cases[] = {{0.5f, "4"}, {-0.5f, "-4"}, {0.0f, "1"}, {2.0f, "1"}, {1.0f, "2"}};
    for (const Case& c : cases) {
        TarnwickTransporterCircle circle(48000.0f);
        circle.set_speed(c.speed);
        circle.set_sync(true);
        EXPECT_EQ(circle.speed_tweak_parameter().shown_text(), c.label) << c.speed;
    }
    TarnwickTransporterCircle circle(48000.0f);
    circle.set_speed(-0.5f);
    circle.set_sync(true);
    circle.advance(true, 1.0);
    EXPECT_NEAR(circle.phase, 0.75, 1e-9);  // a quarter of the -4 beat cycle, backwards
    // At beat 0 the origin at 0.5 is still ahead, so the transporter holds its start phase instead
    // of running from a negative time.
    circle.sync_origin = 0.5;
    circle.advance(true, 0.0);
    EXPECT_EQ(circle.phase, 0.0);  // waits at START for the origin

    TweakParameter beat = circle.speed_tweak_parameter();
    EXPECT_EQ(beat.name, "BEAT");
    EXPECT_FALSE(beat.accepts_text_entry());
    // The parameter sets a row index and not a number of beats; 40 is held to the last row, 33.
    // The change also sets moved, so passengers jump to the new place instead of being carried
    // there.
    beat.set(40.0f);
    EXPECT_EQ(circle.beat_index, 33);
    EXPECT_TRUE(circle.moved);
    circle.set_sync(false);
    EXPECT_EQ(circle.speed_tweak_parameter().name, "SPEED");
}

TEST_F(TransporterTest, SyncedLoopWrapsWhereverTheClockGoes) {
    // An open shape jumps back to its start (moved) exactly where the clock enters another
    // cycle: forwards, backwards, by many cycles, or staying put.
    TarnwickTransporterAB ab(48000.0f);
    ab.set_sync(true);
    ab.beat_index = TarnwickTransporter::DEFAULT_BEAT_INDEX;  // a cycle of one beat
    ab.start = 0.25f;
    ab.sync_origin = 0.0;
    // Matches cycle_before, so the first advance compares with cycle 0.
    ab.last_wrap = 0.0;
    double cycle_before = 0.0;
    // With 0.25 added, beat 0.75 reaches 1.0 and enters cycle 1, so it moves; the second 0.75
    // stays there. Going from 4.25 to 3.9 gives 4.5 and 4.15, both in cycle 4, so stepping back
    // alone is no wrap. Beat 2.0 gives 2.25 and is one.
    for (double beat : {0.25, 0.5, 0.75, 0.75, 1.5, 4.25, 3.9, 2.0, 0.1, 0.1, 7.0}) {
        // Cleared before each advance, since otherwise an earlier wrap would still show.
        ab.moved = false;
        ab.advance(true, beat);
        const double g = beat + static_cast<double>(ab.start);
        EXPECT_EQ(ab.phase, g - std::floor(g)) << beat;
        EXPECT_EQ(ab.moved, std::floor(g) != cycle_before) << beat;
        cycle_before = std::floor(g);
    }
}

TEST_F(TransporterTest, BeatsLoadAsTheNearestRow) {
    struct Case {
        const char* beats;
        int index;
    };
    // 1000 lies beyond the table and takes its last row, 33. Zero is no usable cycle and loads as
    // row 23.
    const Case cases[] = {{"3", 25}, {"0", 23}, {"-0.25", 13}, {"0.3", 21}, {"1000", 33}};
    for (const Case& c : cases) {
        TarnwickTransporterCircle circle(48000.0f);
        // The value is pasted in unquoted, so it is parsed as a JSON number.
        circle.from_json(parse(std::string(R"({"beats": )") + c.beats + "}"));
        EXPECT_EQ(circle.beat_index, c.index) << c.beats;
    }
}

TEST_F(TransporterTest, PassengersRefuseLoops) {
    TarnwickTransporterCircle a(48000.0f), b(48000.0f), c(48000.0f);
    TarnwickTransporterAB ab(48000.0f);
    TestPlain rider;
    EXPECT_FALSE(a.add_passenger(nullptr));
    EXPECT_FALSE(a.add_passenger(&a));
    // A handle is part of its transporter, so carrying it would make the transporter carry itself.
    EXPECT_FALSE(ab.add_passenger(&ab.handle_a));
    EXPECT_TRUE(a.add_passenger(&rider));
    // Adding a passenger a second time is refused, which keeps it from being carried twice in a
    // step.
    EXPECT_FALSE(a.add_passenger(&rider));
    EXPECT_TRUE(a.add_passenger(&b));
    EXPECT_TRUE(b.add_passenger(&c));
    EXPECT_FALSE(c.add_passenger(&a));  // a carries c through b
    EXPECT_FALSE(b.add_passenger(&a));
    EXPECT_TRUE(c.add_passenger(&ab.handle_b));  // carrying a handle of ab
    EXPECT_FALSE(ab.add_passenger(&a));          // so ab may not carry a
    // The search goes through other transporters and from a handle to its owner: a carries b, b
    // carries c, and c carries a handle of ab.
    EXPECT_TRUE(a.carries(&ab));
    a.remove_passenger(&rider);
    // Removing null does nothing, and asking for it finds nothing.
    a.remove_passenger(nullptr);
    EXPECT_FALSE(a.has_passenger(&rider));
    EXPECT_FALSE(a.has_passenger(nullptr));
}

TEST_F(TransporterTest, CarryingPlacesAndJumps) {
    TarnwickTransporterCircle circle(48000.0f);
    Rider rider;
    circle.add_passenger(&rider);
    const float centre[3] = {10, 10, 0};
    circle.move_to(centre);
    step(circle, 1, false);  // stopped, but the moved centre moves the passenger
    EXPECT_EQ(rider.jumps, 1);
    // The top of the circle is one radius above the new centre: 10 - 100 = -90.
    EXPECT_NEAR(rider.position[1], -90.0f, 1e-4f);
    // Ordinary steps place the passenger through set_position, so the number of jumps stays at 1.
    step(circle, 10);
    EXPECT_EQ(rider.jumps, 1);
    // Muting holds the phase even though the transport is playing.
    circle.set_muted(true);
    double held = circle.phase;
    step(circle, 10);
    EXPECT_EQ(circle.phase, held);
}

TEST_F(TransporterTest, LoopSetterKeepsTheRunFraction) {
    TarnwickTransporterCircle circle(48000.0f);
    circle.start = 0.25f;
    circle.phase = 0.75;
    // Leaving the loop works out how much of the run is already done, from the start at 0.25 to
    // the phase at 0.75: 0.5. Without it the one-shot run would go on for a whole further turn.
    circle.set_loop(false);
    EXPECT_DOUBLE_EQ(circle.travelled, 0.5);
    circle.set_loop(true);
    EXPECT_EQ(circle.travelled, 0.0);
    // Backwards from 0.25, the way to 0.75 passes through 0 and is also half a turn long.
    circle.set_speed(-1.0f);
    circle.set_loop(false);
    EXPECT_DOUBLE_EQ(circle.travelled, 0.5);
}

TEST_F(TransporterTest, CircleJsonAndPage) {
    TarnwickTransporterCircle source(48000.0f);
    place(source, 5, 6);
    source.radius = 80.0f;
    source.rotation = 45.0f;
    source.phase = 0.3;
    source.set_speed(0.5f);
    TestPlain rider;
    source.add_passenger(&rider);
    ostrel::JSONObject json;
    source.to_json(json);
    EXPECT_EQ(json.keys(),
              (std::vector<std::string>{"beats", "id", "loop", "mute", "passengers", "phase", "pickable", "position",
                                        "radius", "rotation", "speed", "start", "sync", "type"}));
    // Passengers are saved by id.
    EXPECT_EQ(json.getJSONArray("passengers")->getInt(0), static_cast<int>(rider.id));
    // The beats are written even with sync off, so switching it on after loading finds the saved
    // cycle.
    EXPECT_EQ(json.getFloat("beats"), 1.0f);
    TarnwickTransporterCircle loaded(48000.0f);
    loaded.from_json(json);
    EXPECT_EQ(loaded.centre[0], 5.0f);
    EXPECT_EQ(loaded.radius, 80.0f);
    EXPECT_EQ(loaded.rotation, 45.0f);
    EXPECT_NEAR(loaded.phase, 0.3, 1e-7);
    EXPECT_EQ(loaded.speed, 0.5f);
    // from_json leaves the passengers empty: the ids stand for other entities, which the
    // transporter cannot look up by itself.
    EXPECT_TRUE(loaded.passengers.empty());

    TarnwickTransporterCircle clamped(48000.0f);
    // Out-of-range values are treated by kind: phase 3 and start -1 are held to 0..1, while
    // rotation -90 wraps to 270.
    clamped.from_json(parse(R"({"phase": 3, "start": -1, "rotation": -90, "loop": false})"));
    EXPECT_EQ(clamped.phase, 1.0);
    EXPECT_EQ(clamped.start, 0.0f);
    EXPECT_EQ(clamped.rotation, 270.0f);
    EXPECT_FALSE(clamped.loop);

    std::vector<std::string> names;
    for (const TweakParameter& p : source.get_tweak_parameters()) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"SPEED", "SYNC", "LOOP", "START", "ROTATION", "RADIUS", "MUTE"}));
    EXPECT_EQ(source.rotation_tweak_parameter().shown_text(), "45deg");
}

TEST_F(TransporterTest, EachKindsPageHoldsItsOwnSettingsAmongTheShared) {
    TarnwickTransporterCircle circle(48000.0f);
    TarnwickTransporterAB ab(48000.0f);
    TarnwickTransporterPath path(48000.0f);
    const struct {
        TarnwickTransporter* transporter;
        std::vector<std::string> names;
    } cases[] = {
        {&circle, {"SPEED", "SYNC", "LOOP", "START", "ROTATION", "RADIUS", "MUTE"}},
        {&ab, {"SPEED", "SYNC", "LOOP", "START", "MUTE"}},
        {&path, {"SPEED", "SYNC", "LOOP", "CLOSED", "START", "MUTE"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (const TweakParameter& p : c.transporter->get_tweak_parameters()) names.push_back(p.name);
        EXPECT_EQ(names, c.names) << c.transporter->type_name();
        // Sync replaces the first entry, SPEED, with BEAT and leaves the other positions alone,
        // which the indices below rely on.
        c.transporter->set_sync(true);
        EXPECT_EQ(c.transporter->get_tweak_parameters()[0].name, "BEAT") << c.transporter->type_name();
    }
    // The shared settings act on the transporter that shows them.
    std::vector<TweakParameter> page = path.get_tweak_parameters();
    page[2].set(0.0f);
    page[4].set(2.0f);
    page[5].set(1.0f);
    page[3].set(0.0f);
    EXPECT_FALSE(path.loop);
    EXPECT_EQ(path.start, 1.0f);
    EXPECT_TRUE(path.muted);
    EXPECT_FALSE(path.closed);
}

TEST_F(TransporterTest, ABRunsFromAToBAndJumpsBack) {
    // The transporter and its two handles take three consecutive ids, in the order transporter, A,
    // B. Adding a member that takes an id would shift them.
    uint32_t first = next_entity_id;
    TarnwickTransporterAB ab(48000.0f);
    EXPECT_EQ(ab.id, first);
    EXPECT_EQ(ab.handle_a.id, first + 1);
    EXPECT_EQ(ab.handle_b.id, first + 2);
    EXPECT_EQ(next_entity_id, first + 3);
    EXPECT_EQ(ab.handle_a.display_name(), "TransporterAB(Handle)");
    EXPECT_EQ(ab.handle_a.kind(), TRANSPORTER);
    place(ab.handle_a, 0, 0);
    // Placing the transporter itself moves handle B and leaves A at 0, which is why the halfway
    // point below is 50.
    place(ab, 100, 0);
    EXPECT_EQ(ab.handle_b.position[0], 100.0f);
    Rider rider;
    ab.add_passenger(&rider);
    step(ab, 24000);
    EXPECT_NEAR(rider.position[0], 50.0f, 1e-3f);
    step(ab, 24000);
    EXPECT_EQ(rider.jumps, 1);  // wrapped from B to A
    EXPECT_NEAR(rider.position[0], 0.0f, 1e-3f);

    TarnwickTransporterAB once(48000.0f);
    place(once.handle_b, 100, 0);
    once.set_loop(false);
    // One sample beyond the full cycle allows for rounding. A one-shot run stays at B when it ends
    // and does not jump back to A.
    step(once, 48001);
    EXPECT_TRUE(once.finished);
    EXPECT_EQ(once.carry_point[0], 100.0f);
}

TEST_F(TransporterTest, ABPicksTheNearerHandleAndLogsHandlesOnDeletion) {
    auto* ab = new TarnwickTransporterAB(48000.0f);
    place(ab->handle_a, 0, 0);
    place(ab->handle_b, 40, 0);
    ab->handle_a.update();
    ab->handle_b.update();
    // The point is exactly between the handles at 0 and 40, and the tie goes to B, for hits and
    // for the attach point alike.
    const float mid[3] = {20, 0, 0};
    float best = std::numeric_limits<float>::max();
    EXPECT_EQ(ab->hit_test(mid, best), &ab->handle_b);
    const float near_a[3] = {5, 0, 0};
    // Set back to the largest float, so the distance from the first query cannot rule out a hit in
    // the second.
    best = std::numeric_limits<float>::max();
    EXPECT_EQ(ab->hit_test(near_a, best), &ab->handle_a);
    float attach[3];
    ab->get_attach_point(mid, attach);
    EXPECT_EQ(attach[0], 40.0f);
    std::vector<TarnwickEntity*> children;
    ab->collect_children(children);
    EXPECT_EQ(children, (std::vector<TarnwickEntity*>{&ab->handle_a, &ab->handle_b}));

    LogCapture destroyed;
    // The handles are members of ab and go with it, so their ids are copied first. Members are
    // destroyed in reverse order, so B logs before A.
    const uint32_t a = ab->handle_a.id, b = ab->handle_b.id;
    delete ab;
    EXPECT_EQ(destroyed.console(), (std::vector<std::string>{"TarnwickHandle destroyed: " + std::to_string(b),
                                                             "TarnwickHandle destroyed: " + std::to_string(a)}));
}

TEST_F(TransporterTest, ABJson) {
    TarnwickTransporterAB source(48000.0f);
    place(source.handle_a, 1, 2);
    place(source.handle_b, 3, 4);
    source.set_radius(30.0f);
    // Larger than a signed 32-bit integer can hold (2147483647), so an id that went through int
    // would come back changed.
    source.handle_a.id = 4000000000u;
    ostrel::JSONObject json;
    source.to_json(json);
    // The handles hold the places, so a position of the transporter's own would only repeat one of
    // them.
    EXPECT_FALSE(json.hasKey("position"));
    TarnwickTransporterAB loaded(48000.0f);
    // Going through text checks the written form too, and not just the object in memory.
    loaded.from_json(parse(json.format(0)));
    EXPECT_EQ(loaded.handle_a.position[1], 2.0f);
    EXPECT_EQ(loaded.handle_b.position[0], 3.0f);
    EXPECT_EQ(loaded.handle_a.radius, 30.0f);
    EXPECT_EQ(loaded.handle_a.id, 4000000000u);
    EXPECT_EQ(loaded.handle_b.id, source.handle_b.id);
}

TEST_F(TransporterTest, PathsMoveEvenlyAlongTheirLength) {
    struct Case {
        bool closed;
        float distance;
    };
    // The points form a square with sides of 100. Closed, it has four sides and a length of 400;
    // open, it lacks the last side and has 300.
    for (const Case& c : {Case{true, 400.0f}, Case{false, 300.0f}}) {
        TarnwickTransporterPath path(48000.0f);
        path.closed = c.closed;
        path.add_point(0, 0, 0);
        path.add_point(1, 100, 0);
        path.add_point(2, 100, 100);
        path.add_point(3, 0, 100);
        Rider rider;
        path.add_passenger(&rider);
        step(path, 1);
        // The first step puts the rider on the path. Clearing the sum afterwards leaves only the
        // distance covered along it.
        rider.path = 0.0f;
        step(path, 47000);
        // Both shapes take one second, so 47000 of 48000 samples cover about 391.7 of the 400 and
        // 293.8 of the 300.
        EXPECT_NEAR(rider.path, c.distance * 47000.0f / 48000.0f, 0.5f) << c.closed;
        step(path, 12000);
        // By now both have passed the end of a cycle. The open path jumps from its last point to
        // its first, while the closed one runs on without a break.
        EXPECT_EQ(rider.jumps, c.closed ? 0 : 1) << c.closed;
    }
    // Paths are closed by default, so two points make a way there and back of 200. Half a cycle
    // reaches the far point, and three quarters is 150 along, at x = 50 on the return.
    TarnwickTransporterPath two(48000.0f);
    two.add_point(0, 0, 0);
    two.add_point(1, 100, 0);
    step(two, 24000);
    EXPECT_NEAR(two.carry_point[0], 100.0f, 1e-3f);
    step(two, 12000);
    EXPECT_NEAR(two.carry_point[0], 50.0f, 1e-3f);  // on its way back
    RecordingCanvas canvas;
    two.draw(&canvas);
    // The way there and the way back share one segment, which must be drawn once.
    EXPECT_EQ(std::count_if(canvas.calls.begin(), canvas.calls.end(),
                            [](const std::string& s) { return s.rfind("line", 0) == 0; }),
              1);
}

TEST_F(TransporterTest, PathEdgeShapes) {
    TarnwickTransporterPath empty(48000.0f);
    // Without points there is nothing to compute, so the carry point keeps its value and the
    // passenger is put there.
    empty.carry_point[0] = 7.0f;
    Rider rider;
    empty.add_passenger(&rider);
    step(empty, 10);
    EXPECT_EQ(rider.position[0], 7.0f);
    place(empty, 50, 50);  // no points: nothing to move
    // Compares pointers: an empty path offers its carry point as its position.
    EXPECT_EQ(empty.get_position(), empty.carry_point);

    TarnwickTransporterPath same(48000.0f);
    // Two points in one place give a length of 0. The carry point must stay at 5 and not become
    // NaN through a division by that length.
    same.add_point(0, 5, 5);
    same.add_point(1, 5, 5);
    step(same, 10);
    EXPECT_EQ(same.carry_point[0], 5.0f);

    LogCapture log;
    TarnwickTransporterPath loaded(48000.0f);
    // The entry 5 is not an object and is left out without a warning, so three entries give two
    // points. The one without "y" is kept, with y at 0.
    loaded.from_json(parse(R"({"radius": 12, "points": [{"id": 7, "x": 10, "y": 20}, 5, {"x": 1}], "closed": false})"));
    ASSERT_EQ(loaded.points.size(), 2u);
    EXPECT_EQ(loaded.points[0]->id, 7u);
    // The radius of the path is passed on to the points it loads.
    EXPECT_EQ(loaded.points[0]->radius, 12.0f);
    EXPECT_EQ(loaded.points[1]->position[1], 0.0f);
    EXPECT_FALSE(loaded.closed);
    EXPECT_EQ(log.warnings().size(), 1u);  // the missing "y"
    EXPECT_EQ(loaded.points[0]->owner(), &loaded);

    TarnwickTransporterPath one(48000.0f);
    one.from_json(parse(R"({"points": [{"id": 7, "x": 10, "y": 20}]})"));
    Rider sitter;
    one.add_passenger(&sitter);
    // A single point has no length to travel, so the passenger stays on it.
    step(one, 3);
    EXPECT_EQ(sitter.position[0], 10.0f);
    EXPECT_EQ(sitter.position[1], 20.0f);

    ostrel::JSONObject json;
    loaded.to_json(json);
    // As with the handles of AB, the points carry the places, and no separate position is written.
    EXPECT_FALSE(json.hasKey("position"));
    EXPECT_EQ(json.getJSONArray("points")->size(), 2u);
}

}  // namespace
