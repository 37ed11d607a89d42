/*
 * Checks how listeners turn the generators of a room into a mono or stereo mix, and how they are
 * saved, edited and drawn. Most mixing tests build a Scene, call resize_gains to match the
 * listener's slots to the room's generators, then run mix_frame until the fades settle. Gains,
 * pans and volume move by a thousandth of the remaining distance per frame, while targets are
 * looked up every 32nd frame, so expected values depend on how many frames have run and on
 * sample_counter. The longest test skips mix_frame and drives whole blocks beside its own
 * frame-by-frame reference. A few tests compare bits rather than tolerances, so there the order of
 * float operations matters too.
 */
#include "app/model/TarnwickListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <tuple>

#include "app/model/TarnwickListenerStereo.h"
#include "app/model/TarnwickRoom.h"
#include "app/model/model_test_support.h"
#include "app/model/test_entities.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "documents/JSONObject.h"
#include "support/log_capture.h"

namespace {

// A room that owns its generators; listeners are kept by the test.
struct Scene {
    // The room deletes what is pushed into its generators, so pointers returned by add stay valid
    // for as long as the Scene does and must not be deleted by a test.
    TarnwickRoom room;
    // With the default radius of 100 and output of 1, a settled mono gain can be read off the
    // distance from a listener at the origin: x = 50 gives 1 - 50/100 = 0.5.
    TestGenerator* add(float x, float y, float radius = 100.0f, float output = 1.0f) {
        auto* g = new TestGenerator;
        const float p[3] = {x, y, 0};
        g->set_position(p);
        g->radius.value = radius;
        g->output = output;
        room.generators.push_back(g);
        return g;
    }
};

// One frame of the listener's mix as the room's step hands it over, a block of one, over the
// generators' outputs as they stand. The listener must have been prepared for the room.
void mix_frame(TarnwickListener& listener, TarnwickRoom& room, float& left, float& right) {
    std::vector<float> outputs;
    // A null slot still gets an output of 0, because mix_range finds a voice's samples by its slot
    // number; skipping it would shift the outputs of the later generators.
    for (TarnwickGenerator* g : room.generators) outputs.push_back(g != nullptr ? g->get_output() : 0.0f);
    // The order is fixed: begin_block opens the block, control_frame advances the fades' control
    // state for the frame, mix_range adds the voices and end_block writes the finished samples.
    listener.begin_block(room.generators, 1);
    listener.control_frame(0);
    listener.mix_range(0, room.generators.size(), outputs.data(), 1);
    listener.end_block(&left, &right);
}

// Goes through set_position, which for a listener counts as being carried and can turn it; move_to
// is the drag that leaves its direction alone.
void place(TarnwickEntity& e, float x, float y) {
    const float p[3] = {x, y, 0};
    e.set_position(p);
}

// With w = 1 - distance / radius, the gain is expm1(-curve * w) / expm1(-curve), and plain w where
// the curve is near 0. At w = 0.5, curve 4 lifts the gain to about 0.881 and curve -3 lowers it to
// about 0.182. At the radius and beyond it is 0.
TEST(Listener, DistanceLawAndCurve) {
    struct Case {
        float distance, curve, gain;
    };
    const float w = 0.5f;
    // Curve 0 would make the formula 0/0. Curve 0.00005 would give about 0.500006, outside the
    // tolerance of 1e-6, so that row holds small curves to the linear law as well.
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f},
        {0.0f, 4.0f, 1.0f},
        {50.0f, 0.0f, w},
        {50.0f, 0.00005f, w},
        {50.0f, 4.0f, std::expm1(-4.0f * w) / std::expm1(-4.0f)},
        {50.0f, -3.0f, std::expm1(3.0f * w) / std::expm1(3.0f)},
        {100.0f, 0.0f, 0.0f},
        {150.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        TestGenerator g;
        place(g, c.distance, 0);
        g.radius.value = 100.0f;
        g.set_curve(c.curve);
        TarnwickListener listener;
        EXPECT_NEAR(listener.target_gain(g), c.gain, 1e-6f) << c.distance << " curve " << c.curve;
    }
    // A radius of 0 must give exactly 0; a NaN from dividing by the radius would fail the
    // comparison.
    TestGenerator silent;
    silent.radius.value = 0.0f;
    TarnwickListener listener;
    EXPECT_EQ(listener.target_gain(silent), 0.0f);
}

TEST(Listener, GainsFadeInFromTheFrameAfterPrepare) {
    Scene scene;
    scene.add(50, 0);
    TarnwickListener listener;
    // Sizes the per-generator slots and starts new ones at gain 0, which is why the first frame
    // below yields 0.001 * 0.5 = 0.0005.
    listener.resize_gains(scene.room.generators);
    float l = 0, r = 0;
    mix_frame(listener, scene.room, l, r);
    EXPECT_GT(l, 0.0f);  // heard on the first frame, fading in from 0
    EXPECT_LT(l, 0.001f);
    EXPECT_EQ(l, r);
    // After 20000 frames the remaining distance is 0.999^20000, about 2e-9 of the start, so the
    // gain counts as settled.
    for (int i = 0; i < 20000; ++i) mix_frame(listener, scene.room, l, r);
    EXPECT_NEAR(l, 0.5f, 1e-4f);
    EXPECT_NEAR(listener.level, 0.5f, 1e-4f);

    // One added later waits for the look-up of every 32nd frame and fades in from there, while
    // the first keeps its gain.
    scene.add(0, 0);
    listener.resize_gains(scene.room.generators);
    // Puts the next frame just past a look-up. The 32 frames that follow run the counter from 1 to
    // 31 and then to 0, so the new generator gets its target on the last one and adds its first
    // step, 0.001 * 1, to the settled 0.5.
    listener.sample_counter = 1;
    mix_frame(listener, scene.room, l, r);
    EXPECT_NEAR(l, 0.5f, 1e-4f);
    for (int i = 0; i < 31; ++i) mix_frame(listener, scene.room, l, r);
    EXPECT_NEAR(l, 0.501f, 1e-4f);
    for (int i = 0; i < 20000; ++i) mix_frame(listener, scene.room, l, r);
    EXPECT_NEAR(l, 1.5f, 1e-4f);
}

// Slots follow the order of the room's generators, so a reorder must move the faded gains along by
// id. Matching by slot number would swap the two gains and make both voices fade again from the
// wrong level.
TEST(Listener, PrepareCarriesGainsByIdAcrossReordering) {
    Scene scene;
    TestGenerator* a = scene.add(0, 0);
    TestGenerator* b = scene.add(50, 0);
    TarnwickListener listener;
    listener.resize_gains(scene.room.generators);
    float l, r;
    for (int i = 0; i < 20000; ++i) mix_frame(listener, scene.room, l, r);
    std::swap(scene.room.generators[0], scene.room.generators[1]);
    listener.resize_gains(scene.room.generators);
    EXPECT_NEAR(listener.gains[0], 0.5f, 1e-4f);  // b's gain moved with b
    EXPECT_NEAR(listener.gains[1], 1.0f, 1e-4f);
    mix_frame(listener, scene.room, l, r);
    EXPECT_NEAR(l, 1.5f, 1e-3f);
    EXPECT_EQ(listener.slot_ids, (std::vector<uint32_t>{b->id, a->id}));
}

TEST(Listener, HugeGeneratorIdsNeedNoHugeTables) {
    Scene scene;
    TestGenerator* g = scene.add(0, 0);
    // The id is close to the top of 32 bits, so a table indexed by id would need billions of
    // entries. The sizes checked below must follow the number of generators instead.
    g->id = std::numeric_limits<uint32_t>::max() - 1;
    TarnwickListenerStereo listener;
    listener.resize_gains(scene.room.generators);
    EXPECT_EQ(listener.gains.size(), 1u);
    EXPECT_EQ(listener.pan.size(), 1u);
    EXPECT_LT(listener.links.capacity(), 16u);
    float l, r;
    for (int i = 0; i < 20000; ++i) mix_frame(listener, scene.room, l, r);
    // A generator at the listener's own position is panned to the centre, where equal power gives
    // each side sqrt(0.5) of the gain of 1.
    EXPECT_NEAR(l, std::sqrt(0.5f), 1e-3f);
}

TEST(Listener, MuteFadesAndLoadedVolumeDoesNot) {
    Scene scene;
    scene.add(0, 0);
    TarnwickListener listener;
    listener.resize_gains(scene.room.generators);
    float l, r;
    // Muting moves the volume's target to 0 and leaves current_volume to fade: one frame takes it
    // from 1 to 0.999. The generator's gain is on its own first step of 0.001 in that frame, hence
    // the product expected for l.
    listener.muted = true;
    mix_frame(listener, scene.room, l, r);
    EXPECT_NEAR(listener.current_volume, 0.999f, 1e-6f);
    EXPECT_NEAR(l, 0.001f * 0.999f, 1e-9f);
    for (int i = 0; i < 20000; ++i) mix_frame(listener, scene.room, l, r);
    EXPECT_LT(l, 1e-6f);

    TarnwickListener loaded;
    LogCapture log;
    // Loading sets current_volume along with volume, so the first frame already plays at 0.5
    // instead of fading down from 1.
    loaded.from_json(parse(R"({"volume": 0.5, "position": {"x": 0, "y": 0}})"));
    loaded.resize_gains(scene.room.generators);
    mix_frame(loaded, scene.room, l, r);
    EXPECT_EQ(loaded.current_volume, 0.5f);
}

TEST(Listener, LinksAreRecordedOnlyWithinCapacity) {
    Scene scene;
    scene.add(0, 0);
    scene.add(10, 0);
    scene.add(500, 0);  // out of reach
    TarnwickListener listener;
    // target_gain records a link as a side effect when the generator is in reach and links has
    // room. Before resize_gains reserves that room the calls still work but record nothing.
    for (TarnwickGenerator* g : scene.room.generators) listener.target_gain(*g);
    EXPECT_TRUE(listener.links.empty());  // no capacity before prepare
    listener.resize_gains(scene.room.generators);
    float l, r;
    mix_frame(listener, scene.room, l, r);
    // The generator at 500 lies beyond its radius of 100 and leaves no link. The one at 10 is
    // recorded with the weight 1 - 10/100 = 0.9.
    ASSERT_EQ(listener.links.size(), 2u);
    EXPECT_EQ(listener.links[1].x, 10.0f);
    EXPECT_NEAR(listener.links[1].weight, 0.9f, 1e-6f);
    // Drawing uses drawn_links, a copy that update takes from links, so links from the mix are not
    // drawn until update has run.
    listener.update();
    EXPECT_EQ(listener.drawn_links.size(), 2u);
}

TEST(Listener, JsonFormAndClamps) {
    struct Case {
        const char* json;
        float volume, orientation;
    };
    // Volume is clamped to 0 to 4, whereas orientation wraps around the circle: -90 becomes 270
    // and 450 becomes 90. A key left out of the JSON keeps its default, volume 1 or orientation 0.
    const Case cases[] = {
        {R"({"volume": 7})", 4.0f, 0.0f},          {R"({"volume": -1})", 0.0f, 0.0f},
        {R"({"orientation": -90})", 1.0f, 270.0f}, {R"({"orientation": 450})", 1.0f, 90.0f},
        {R"({"orientation": 180})", 1.0f, 180.0f},
    };
    for (const Case& c : cases) {
        TarnwickListenerStereo listener;
        listener.from_json(parse(c.json));
        EXPECT_EQ(listener.volume, c.volume) << c.json;
        EXPECT_EQ(listener.current_volume, c.volume) << c.json;
        EXPECT_NEAR(listener.orientation(), c.orientation, 1e-3f) << c.json;
    }
    TarnwickListenerStereo source;
    place(source, 5, 6);
    source.set_orientation(90);
    source.muted = true;
    ostrel::JSONObject json;
    source.to_json(json);
    EXPECT_EQ(json.keys(),
              (std::vector<std::string>{"id", "mute", "orientation", "pickable", "position", "type", "volume"}));
    EXPECT_EQ(json.getString("type"), "listener_stereo");
    TarnwickListenerStereo loaded;
    loaded.from_json(json);
    // Orientation 0 faces up, towards negative y, and angles grow clockwise on the screen, so 90
    // degrees points along positive x.
    EXPECT_NEAR(loaded.direction[0], 1.0f, 1e-6f);
    EXPECT_TRUE(loaded.muted);
    EXPECT_EQ(loaded.position[1], 6.0f);
    ostrel::JSONObject mono;
    TarnwickListener().to_json(mono);
    EXPECT_FALSE(mono.hasKey("radius"));
    EXPECT_FALSE(mono.hasKey("orientation"));
}

TEST(Listener, Pages) {
    TarnwickListenerStereo stereo;
    std::vector<TweakParameter> page = stereo.get_tweak_parameters();
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[0].name, "ORIENTATION");
    EXPECT_EQ(page[1].name, "VOLUME");
    EXPECT_EQ(page[2].name, "MUTE");
    // Setting a parameter writes through to the listener it came from, so the listener must
    // outlive its page.
    page[0].set(90.0f);
    EXPECT_EQ(page[0].shown_text(), "90deg");
    page[0].step_value(-1, true);
    EXPECT_EQ(page[0].shown_text(), "45deg");
    // A NaN is ignored and the previous value stays; storing it would spoil the direction derived
    // from the angle.
    page[0].set(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(page[0].shown_text(), "45deg");
    page[1].set(9.0f);
    EXPECT_EQ(stereo.volume, 4.0f);
    // The decibel figure is 20 * log10(4), about 12.04, shown with one decimal.
    EXPECT_EQ(page[1].shown_text(), "4.00 ( 12.0dB )");
    EXPECT_EQ(TarnwickListener().get_tweak_parameters().size(), 2u);
    EXPECT_EQ(stereo.get_radius(), 48.0f);
    // A listener's radius is fixed at 48, and set_radius has no effect on it.
    stereo.set_radius(5.0f);
    EXPECT_EQ(stereo.get_radius(), 48.0f);
}

TEST(ListenerStereo, PansByDirection) {
    struct Case {
        float x, y, left, right;
    };
    const float h = std::sqrt(0.5f);
    // The generators are 50 away, so the gain of 0.5 is shared out by pan alone. Ahead and behind
    // both land in the centre, because the pan depends only on how far to the side a generator
    // lies.
    const Case cases[] = {
        {50, 0, 0.0f, 0.5f},   // right of a listener facing up
        {-50, 0, 0.5f, 0.0f},  // left
        {0, -50, 0.5f * h, 0.5f * h},
        {0, 50, 0.5f * h, 0.5f * h},
    };
    for (const Case& c : cases) {
        Scene scene;
        scene.add(c.x, c.y);
        TarnwickListenerStereo listener;
        listener.resize_gains(scene.room.generators);
        float l, r;
        for (int i = 0; i < 20000; ++i) mix_frame(listener, scene.room, l, r);
        EXPECT_NEAR(l, c.left, 1e-4f) << c.x << "," << c.y;
        EXPECT_NEAR(r, c.right, 1e-4f) << c.x << "," << c.y;
        // The stereo level follows the louder channel, not the sum of the two.
        EXPECT_NEAR(listener.level, std::max(c.left, c.right), 1e-4f);
    }
    Scene ahead;
    // The gain here is 1 - 1/1000 = 0.999, giving about 0.7064 per side, which the tolerance of
    // 1e-3 accepts as 0.7071.
    ahead.add(0, -1, 1000.0f);
    TarnwickListenerStereo listener;
    listener.resize_gains(ahead.room.generators);
    float l, r;
    for (int i = 0; i < 20000; ++i) mix_frame(listener, ahead.room, l, r);
    EXPECT_NEAR(l, 0.7071f, 1e-3f);
    EXPECT_NEAR(r, 0.7071f, 1e-3f);
}

TEST(ListenerStereo, PanTableMatchesTheFormulaThroughFades) {
    float worst = 0.0f;
    for (int i = 0; i <= 200000; ++i) {
        float q = -1.0f + 2.0f * static_cast<float>(i) / 200000.0f;
        float l, r;
        equal_power_pan(q, l, r);
        // Maps a pan of -1 to 1 onto 0 to a quarter turn, so -1 is all left, 1 is all right, and
        // the squares of the two gains add up to 1.
        float a = (q + 1.0f) * 0.7853982f;
        worst = std::max(worst, std::max(std::fabs(l - std::cos(a)), std::fabs(r - std::sin(a))));
    }
    EXPECT_LT(worst, 1e-6f);

    // A generator circling a listener: pans and gains fade every sample.
    Scene scene;
    TestGenerator* g = scene.add(60, 0);
    TarnwickListenerStereo listener;
    listener.resize_gains(scene.room.generators);
    float max_error = 0.0f;
    for (int n = 0; n < 48000; ++n) {
        float angle = static_cast<float>(n) * 0.0005f;
        place(*g, 60.0f * std::cos(angle), 60.0f * std::sin(angle));
        // The counter, gain and pan are read before mix_frame, since the call advances all three
        // and the expected fade starts from the old values.
        int c = listener.sample_counter;
        float expected_gain = listener.gains[0], expected_pan = listener.pan[0];
        float l, r;
        mix_frame(listener, scene.room, l, r);
        // On a look-up frame the targets change inside mix_frame, so the old state can't predict
        // the result. The listener's own new gain and pan are used there, which still checks how
        // they are turned into samples.
        if (c == 0) {
            expected_gain = listener.gains[0];
            expected_pan = listener.pan[0];
        } else {
            expected_gain = 0.999f * expected_gain + 0.001f * listener.target_gains[0];
            expected_pan = 0.999f * expected_pan + 0.001f * listener.target_pan[0];
        }
        float a = (expected_pan + 1.0f) * 0.7853982f;
        float s = expected_gain * listener.current_volume;
        max_error = std::max(max_error, std::fabs(l - std::cos(a) * s));
        max_error = std::max(max_error, std::fabs(r - std::sin(a) * s));
    }
    EXPECT_LT(max_error, 1e-6f);
}

// Voices that jump between points of one circle around the listener, so that their gains settle
// while their pans keep fading, voices that orbit it at a few rates, so that their pans glide
// between points of the pan table both ways, and one at rest, each output silent on some frames:
// the mix of every block, in each form, gives the samples of each frame's fades and pan look-ups
// in turn. The numbers of jumping voices fill the mix's groups of lanes in several ways; where
// the voices are slow (jumps far apart, orbits at a tenth of the rates) every pan of a group
// mostly stays at one point of the table for a while, and sometimes passes one. Blocks of 37
// renew the targets within a vector's width of frames; blocks of 40 renew them at a different
// whole width of frames in each block of four.
TEST(ListenerStereo, MovingMixGivesTheSamplesOfEveryFrameInTurn) {
    // Points at distance 60 with whole coordinates, so every distance is exactly the same.
    const float circle[][2] = {{60, 0},  {48, 36},   {36, 48},   {0, 60},  {-36, 48}, {-48, 36},
                               {-60, 0}, {-48, -36}, {-36, -48}, {0, -60}, {36, -48}, {48, -36}};
    for (ostrel::VectorForm form : {ostrel::VectorForm::portable, ostrel::VectorForm::avx2}) {
        // A form that use_moving_mix_form declines is skipped and does not count as a failure.
        if (!use_moving_mix_form(form)) continue;
        // Targets are renewed at frames 0, 32, 64 and so on. In blocks of 40 those fall at offsets
        // 0 and 32 of the first block, then 24, 16 and 8 in the next three, before the pattern
        // repeats. Three orbiting voices and one at rest join the jumping ones, so 11 jumping
        // voices make 15 in total.
        for (auto [block, jumping, slow] : {std::tuple{64u, 11u, false},
                                            {37u, 11u, false},
                                            {64u, 2u, false},
                                            {37u, 14u, false},
                                            {64u, 13u, true},
                                            {37u, 5u, true},
                                            {40u, 16u, true}}) {
            SCOPED_TRACE(testing::Message() << "blocks of " << block << ", form " << static_cast<int>(form)
                                            << ", jumping voices " << jumping << (slow ? ", slow" : ""));
            // Radians per frame of the orbiting voices, which follow the jumping ones.
            const float rate = slow ? 0.1f : 1.0f;
            const float orbits[] = {0.00002f * rate, -0.00006f * rate, 0.0003f * rate};
            // After 700 frames a fade still has 0.999^700, about half, of its way to go, so a pan
            // is in motion when the next jump comes. After 15000 frames it has long settled.
            const uint32_t jumps = slow ? 15000 : 700;
            Scene scene;
            for (size_t i = 0; i < jumping + std::size(orbits); ++i) scene.add(circle[i % 12][0], circle[i % 12][1]);
            scene.add(30, 40);
            const size_t count = scene.room.generators.size();
            TarnwickListenerStereo listener;
            listener.resize_gains(scene.room.generators);
            // The reference keeps its own fade state and starts from zero, as the listener does
            // after resize_gains. A different start would show up in the bit-for-bit comparison.
            std::vector<float> gain(count, 0.0f), target(count, 0.0f), pan(count, 0.0f), target_pan(count, 0.0f);
            std::vector<float> outputs(count * block), expected_left(block), expected_right(block);
            uint64_t mismatches = 0;
            for (uint32_t start = 0; start < 40000; start += block) {
                listener.begin_block(scene.room.generators, block);
                for (uint32_t f = 0; f < block; ++f) {
                    const uint32_t n = start + f;
                    // Jumps happen before control_frame so that a renewal in the same frame sees
                    // the new position. At other frames the listener keeps its old targets until
                    // the counter comes back to 0.
                    if (n % jumps == 0)
                        for (size_t i = 0; i < jumping; ++i) {
                            const float* p = circle[(i + n / jumps) % 12];
                            place(*scene.room.generators[i], p[0], p[1]);
                        }
                    for (size_t i = 0; i < std::size(orbits); ++i) {
                        const float a = orbits[i] * static_cast<float>(n) + static_cast<float>(i);
                        place(*scene.room.generators[jumping + i], 60.0f * std::cos(a), 60.0f * std::sin(a));
                    }
                    // Read before control_frame, which moves the counter on; afterwards it would
                    // no longer tell whether this frame renews the targets.
                    const bool renews = listener.sample_counter == 0;
                    listener.control_frame(f);
                    float left = 0.0f, right = 0.0f;
                    for (size_t i = 0; i < count; ++i) {
                        TarnwickGenerator& g = *scene.room.generators[i];
                        if (renews) {
                            target[i] = listener.target_gain(g);
                            target_pan[i] = listener.pan_position(g);
                        }
                        // Uses the listener's own fade and smoothing so that rounding is
                        // identical. The fade runs before the silence check below, because a
                        // silent voice must still move its gain and pan.
                        gain[i] = TarnwickListener::fade(gain[i], target[i], listener.smoothing);
                        pan[i] = TarnwickListener::fade(pan[i], target_pan[i], listener.smoothing);
                        // Silence is staggered by voice: voice 3 is silent at frames 2, 7 and 12.
                        // One group of voices therefore mixes silent and sounding ones in the same
                        // frame.
                        const float out = (n + i) % 5 == 0 ? 0.0f : 0.1f + 0.01f * static_cast<float>(i);
                        // A voice's samples for the block lie next to each other, one voice after
                        // another, which is the layout mix_range expects for the given block
                        // length.
                        outputs[i * block + f] = out;
                        const float sf = out * gain[i];
                        if (sf == 0.0f) continue;
                        float gl, gr;
                        equal_power_pan(pan[i], gl, gr);
                        // Voices are added in slot order. Float addition depends on order, so a
                        // mix that summed its groups differently would differ in the last bits and
                        // be counted as a mismatch.
                        left += gl * sf;
                        right += gr * sf;
                    }
                    // No volume factor is needed, since the listener stays at its default volume
                    // of 1.
                    expected_left[f] = left;
                    expected_right[f] = right;
                }
                listener.mix_range(0, count, outputs.data(), block);
                // Room for the largest block in the list above; a longer block length there needs
                // larger arrays here.
                float l[64], r[64];
                listener.end_block(l, r);
                // Samples are compared by their bits and mismatches are counted, so a failure
                // reports one total instead of a message for each of some 40000 frames.
                for (uint32_t f = 0; f < block; ++f)
                    mismatches += std::memcmp(&l[f], &expected_left[f], sizeof(float)) != 0 ||
                                  std::memcmp(&r[f], &expected_right[f], sizeof(float)) != 0;
                // The gains kept for the next block are those of the pan they were looked up for.
                for (size_t i = 0; i < count; ++i) {
                    // NaN marks a slot that holds no looked-up gains to check.
                    if (std::isnan(listener.pan_looked_up[i])) continue;
                    float gl, gr;
                    equal_power_pan(listener.pan_looked_up[i], gl, gr);
                    mismatches += gl != listener.pan_left[i] || gr != listener.pan_right[i];
                }
            }
            EXPECT_EQ(mismatches, 0u);
            // Exact equality again: the fade state left after the last block must match the
            // reference, not just the samples it produced.
            EXPECT_EQ(listener.gains, gain);
            EXPECT_EQ(listener.pan, pan);
        }
    }
    // The form is chosen for the mix as a whole, not per listener, so the choice outlasts this
    // test and AVX2 is asked for again on the way out.
    use_moving_mix_form(ostrel::VectorForm::avx2);
}

TEST(ListenerStereo, TurnsWhenCarriedButNotWhenDragged) {
    // The settings are shared by the whole program, so they are reset here and again at the end.
    // Snapping is off at first because it would round the angle that the first part measures.
    global_settings() = TarnwickGlobalSettings();
    global_settings().snap = false;
    Scene scene;
    TarnwickListenerStereo listener;
    float l, r;
    mix_frame(listener, scene.room, l, r);  // takes the anchor
    for (int i = 1; i <= 20; ++i) {
        // Each step is (1, 0.5), which normalises to (2, 1) / sqrt(5), the direction expected
        // below.
        place(listener, static_cast<float>(i), static_cast<float>(i) * 0.5f);
        mix_frame(listener, scene.room, l, r);
    }
    EXPECT_NEAR(listener.direction[0], 2.0f / std::sqrt(5.0f), 1e-5f);
    EXPECT_NEAR(listener.direction[1], 1.0f / std::sqrt(5.0f), 1e-5f);

    const float before[2] = {listener.direction[0], listener.direction[1]};
    for (int i = 0; i < 20; ++i) {
        const float p[3] = {0, -static_cast<float>(i) * 5.0f, 0};
        // The drag runs straight up in steps of 5, far from the current heading, so any turning
        // would show in the exact comparison. It ends at (0, -95).
        listener.move_to(p);
        mix_frame(listener, scene.room, l, r);
    }
    EXPECT_EQ(listener.direction[0], before[0]);
    EXPECT_EQ(listener.direction[1], before[1]);

    global_settings().snap = true;
    global_settings().grid = 4.0f;
    place(listener, 3.0f, -95.0f + 1.0f);  // a step of about 3.2 at 18 degrees
    mix_frame(listener, scene.room, l, r);
    float angle = std::atan2(listener.direction[1], listener.direction[0]) / (std::numbers::pi_v<float> / 4.0f);
    // The angle is measured in eighths of a turn and must be a whole number. The earlier heading
    // of about 26.6 degrees is 0.59 of one, so the check also fails if the listener did not turn
    // at all.
    EXPECT_NEAR(angle, std::round(angle), 1e-5f);
    global_settings() = TarnwickGlobalSettings();
}

TEST(Listener, DrawingReadsTheFrameCopies) {
    Scene scene;
    scene.add(30, 0);
    TarnwickListenerStereo listener;
    listener.resize_gains(scene.room.generators);
    float l, r;
    mix_frame(listener, scene.room, l, r);
    // Copies the positions and links for drawing; without it draw would not have the link recorded
    // by the mix.
    listener.update();
    RecordingCanvas canvas;
    listener.draw(&canvas);
    const auto& c = canvas.calls;
    EXPECT_EQ(c[0], "pushStyle");
    // The link, from the drawn position to the generator's: a two-point line of the links' shape.
    const std::vector<std::string> link{"vertex 0 0 0", "vertex 30 0 0", "endShape"};
    const auto found = std::search(c.begin(), c.end(), link.begin(), link.end());
    ASSERT_NE(found, c.end());
    // Searches backwards from the link's first vertex to the nearest beginShape, so the mode
    // checked is that of the link itself and not of some other shape.
    EXPECT_EQ(*std::find_if(std::make_reverse_iterator(found), c.rend(),
                            [](const std::string& s) { return s.rfind("beginShape", 0) == 0; }),
              "beginShape 24");
    EXPECT_NE(std::find(c.begin(), c.end(), "strokeWeight 4"), c.end());
    // The listener faces up, so its front mark runs from 28 out to its radius of 48. The mark
    // behind is a third as long: 28 + 20/3 = 34.6667.
    EXPECT_NE(std::find(c.begin(), c.end(), "line 0 -28 0 -48"), c.end());
    EXPECT_NE(std::find(c.begin(), c.end(), "line 0 28 0 34.6667"), c.end());
}

}  // namespace
