#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "app/model/TarnwickGeneratorLanes.h"
#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickGeneratorRoom.h"
#include "app/model/TarnwickGeneratorSAM.h"
#include "app/model/TarnwickGeneratorSampler.h"
#include "app/model/TarnwickListenerStereo.h"
#include "app/model/TarnwickManipulator.h"
#include "app/model/TarnwickManipulatorTrigger.h"
#include "app/model/TarnwickRoom.h"
#include "app/model/TarnwickTransporterAB.h"
#include "app/model/TarnwickTransporterCircle.h"
#include "app/model/TarnwickTransporterPath.h"
#include "app/model/test_entities.h"
#include "audio/waveforms.h"

namespace {

constexpr float rate = 48000.0f;

// Oscillators of every waveform on a half circle in front of a mono and a stereo listener;
// some triggered, one muted, several with factors still gliding as after a manipulator left.
std::unique_ptr<TarnwickRoom> make_scene(bool stereo_first) {
    auto room = std::make_unique<TarnwickRoom>();
    for (int i = 0; i < 12; ++i) {
        auto* o = new TarnwickGeneratorOscillator(rate);
        o->set_waveform(i % 9);
        const float a = 3.14159265f * static_cast<float>(i) / 11.0f;
        const float p[3] = {300.0f * std::cos(a), -300.0f * std::sin(a), 0.0f};
        o->set_position(p);
        o->radius.value = 400.0f + 40.0f * static_cast<float>(i);
        o->pitch.value = 110.0f * static_cast<float>(i + 1);
        o->set_curve(i % 3 == 0 ? 2.0f : 0.0f);
        switch (i % 6) {
            case 1:
                o->pitch.factor = 1.7f;
                o->volume.factor = 0.5f;
                break;
            case 2:
                o->set_playback(TarnwickGenerator::TRIGGERED, true);
                o->note_on();
                break;
            case 3:
                o->cutoff.factor = 0.01f;
                o->filter_q.factor = 8.0f;
                break;
            case 4:
                // Held by a trigger that has just gone: releases after the hold.
                o->set_playback(TarnwickGenerator::TRIGGERED, true);
                o->note_on();
                o->latched_trigger_count = 1;
                break;
            case 5:
                o->mute = i == 5;
                o->gate = 0.0f;
                break;
            default:
                break;
        }
        room->generators.push_back(o);
    }
    room->generators.insert(room->generators.begin() + 3, nullptr);
    auto* mono = new TarnwickListener;
    auto* stereo = new TarnwickListenerStereo;
    const float near[3] = {10.0f, 20.0f, 0.0f};
    mono->set_position(near);
    stereo->set_position(near);
    stereo->set_orientation(30.0f);
    stereo->volume = 0.5f;
    mono->current_volume = 0.0f;
    if (stereo_first) {
        room->listeners.push_back(stereo);
        room->listeners.push_back(mono);
    } else {
        room->listeners.push_back(mono);
        room->listeners.push_back(stereo);
    }
    room->prepare();
    return room;
}

// Noise tables are filled from the shared noise state, so the second scene copies the first's.
void copy_noise(TarnwickRoom& from, TarnwickRoom& to) {
    for (size_t i = 0; i < from.generators.size(); ++i) {
        auto* a = dynamic_cast<TarnwickGeneratorOscillator*>(from.generators[i]);
        auto* b = dynamic_cast<TarnwickGeneratorOscillator*>(to.generators[i]);
        if (a != nullptr && b != nullptr)
            std::memcpy(b->noise_table.get(), a->noise_table.get(),
                        sizeof(float) * TarnwickGeneratorOscillator::TABLE_SIZE);
    }
}

struct Output {
    std::vector<float> left, right, mono;
};

// The beat of frame f of a render is f * beat_step: synced transporters follow it.
Output render_blocks(TarnwickRoom& room, uint32_t frames, uint32_t block, double beat_step = 0.0) {
    Output out;
    float l[max_block_frames], r[max_block_frames], m[max_block_frames];
    double beats[max_block_frames];
    for (uint32_t f = 0; f < frames; f += block) {
        const uint32_t n = std::min(block, frames - f);
        for (uint32_t k = 0; k < n; ++k) beats[k] = (f + k) * beat_step;
        room.process_block(BlockContext(true, beats), n, l, r, m, nullptr);
        out.left.insert(out.left.end(), l, l + n);
        out.right.insert(out.right.end(), r, r + n);
        out.mono.insert(out.mono.end(), m, m + n);
    }
    return out;
}

// The reference: the room's step a frame at a time.
Output render_per_sample(TarnwickRoom& room, uint32_t frames, double beat_step = 0.0) {
    return render_blocks(room, frames, 1, beat_step);
}

void expect_same_bits(const std::vector<float>& a, const std::vector<float>& b, const char* what, uint32_t block) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        uint32_t x, y;
        std::memcpy(&x, &a[i], 4);
        std::memcpy(&y, &b[i], 4);
        ASSERT_EQ(x, y) << what << " frame " << i << " block " << block << ": " << a[i] << " vs " << b[i];
    }
}

}  // namespace

TEST(RoomBlock, BlocksGiveTheSamplesOfThePerSampleStepBitForBit) {
    const uint32_t frames = 6000;  // past the triggered release and several target look-ups
    for (bool stereo_first : {false, true}) {
        for (uint32_t block : {64u, 37u, 32u, 1u}) {
            auto a = make_scene(stereo_first);
            auto b = make_scene(stereo_first);
            copy_noise(*a, *b);
            // Long enough for the listeners' fades to settle, so that the settled paths run too.
            if (!stereo_first && block != 1) {
                render_per_sample(*a, 60000);
                render_per_sample(*b, 60000);
            }
            const uint32_t noise_start = ostrel::dsp_random_state.load();
            Output expected = render_per_sample(*a, frames);
            const uint32_t noise_end = ostrel::dsp_random_state.load();
            ostrel::dsp_random_state.store(noise_start);
            Output got = render_blocks(*b, frames, block);
            EXPECT_EQ(ostrel::dsp_random_state.load(), noise_end) << block;
            expect_same_bits(expected.left, got.left, "left", block);
            expect_same_bits(expected.right, got.right, "right", block);
            expect_same_bits(expected.mono, got.mono, "mono", block);
            EXPECT_EQ(a->last_left, b->last_left);
            EXPECT_EQ(a->last_right, b->last_right);
            for (size_t i = 0; i < a->listeners.size(); ++i) {
                EXPECT_EQ(a->listeners[i]->level, b->listeners[i]->level);
                EXPECT_EQ(a->listeners[i]->sample_counter, b->listeners[i]->sample_counter);
                EXPECT_EQ(a->listeners[i]->links.size(), b->listeners[i]->links.size());
                EXPECT_EQ(a->listeners[i]->gains, b->listeners[i]->gains);
            }
            for (size_t i = 0; i < a->generators.size(); ++i) {
                if (a->generators[i] == nullptr) continue;
                EXPECT_EQ(a->generators[i]->get_output(), b->generators[i]->get_output());
                EXPECT_EQ(a->generators[i]->peak.load(), b->generators[i]->peak.load());
            }
            EXPECT_NE(expected.left[frames - 1], 0.0f);
        }
    }
}

// More generators than one group of the block step holds, most of them resting in lanes, with
// the cases that keep a voice out of them: a phase step above the table size, a muted voice,
// factors still gliding, a table read that is not plain.
std::unique_ptr<TarnwickRoom> make_crowd() {
    auto room = std::make_unique<TarnwickRoom>();
    const int count = 2 * static_cast<int>(TarnwickRoom::block_group) + 11;
    for (int i = 0; i < count; ++i) {
        auto* o = new TarnwickGeneratorOscillator(rate);
        o->set_waveform(i % 9);
        const float a = 3.14159265f * (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
        const float p[3] = {200.0f * std::cos(a), -200.0f * std::sin(a), 0.0f};
        o->set_position(p);
        o->radius.value = 400.0f;
        o->pitch.value = 100.0f * std::exp2(static_cast<float>(i % 40) / 24.0f);
        o->volume.value = 1.0f / static_cast<float>(count);
        o->gain = o->volume.value;
        o->cutoff.value = 500.0f + 100.0f * static_cast<float>(i);
        switch (i % 10) {
            case 1:
                o->pitch.value = 52000.0f;
                break;
            case 3:
                o->mute = true;
                break;
            case 5:
                o->pitch.factor = 1.25f;
                break;
            case 7:
                o->wavetable->interpolation = ostrel::Wavetable::INTERPOLATE_LINEAR;
                break;
            case 8:
                o->wavetable->dc_offset = 0.125f;
                o->wavetable->set_amplitude(0.3f);
                break;
            default:
                break;
        }
        room->generators.push_back(o);
    }
    room->generators.insert(room->generators.begin() + 40, nullptr);
    auto* stereo = new TarnwickListenerStereo;
    auto* mono = new TarnwickListener;
    const float near[3] = {0.0f, 15.0f, 0.0f};
    mono->set_position(near);
    room->listeners.push_back(stereo);
    room->listeners.push_back(mono);
    room->prepare();
    return room;
}

TEST(RoomBlock, CrowdsRenderedInGroupsAndLanesStayBitExact) {
    for (uint32_t block : {64u, 37u}) {
        auto a = make_crowd();
        auto b = make_crowd();
        copy_noise(*a, *b);
        // Past the listeners' fades, so that their settled paths run too.
        render_per_sample(*a, 20000);
        render_per_sample(*b, 20000);
        const uint32_t noise_start = ostrel::dsp_random_state.load();
        Output expected = render_per_sample(*a, 4000);
        const uint32_t noise_end = ostrel::dsp_random_state.load();
        ostrel::dsp_random_state.store(noise_start);
        Output got = render_blocks(*b, 4000, block);
        EXPECT_EQ(ostrel::dsp_random_state.load(), noise_end) << block;
        expect_same_bits(expected.left, got.left, "left", block);
        expect_same_bits(expected.right, got.right, "right", block);
        expect_same_bits(expected.mono, got.mono, "mono", block);
        for (size_t i = 0; i < a->generators.size(); ++i) {
            auto* x = static_cast<TarnwickGeneratorOscillator*>(a->generators[i]);
            auto* y = static_cast<TarnwickGeneratorOscillator*>(b->generators[i]);
            if (x == nullptr) continue;
            EXPECT_EQ(x->output, y->output) << i;
            EXPECT_EQ(x->peak.load(), y->peak.load()) << i;
            EXPECT_EQ(x->wavetable->phase, y->wavetable->phase) << i;
            EXPECT_EQ(x->wavetable->output, y->wavetable->output) << i;
            EXPECT_EQ(x->filter.ic1eq, y->filter.ic1eq) << i;
            EXPECT_EQ(x->filter.ic2eq, y->filter.ic2eq) << i;
        }
        for (size_t i = 0; i < a->listeners.size(); ++i) {
            EXPECT_EQ(a->listeners[i]->level, b->listeners[i]->level);
            EXPECT_EQ(a->listeners[i]->links.size(), b->listeners[i]->links.size());
        }
    }
}

// The block step runs a voice's signal path alone only once every glide has reached the value
// its next step gives back; float rounding makes each glide end there, not creep on for ever.
TEST(RoomBlock, GlidesComeToRest) {
    struct Case {
        const char* name;
        void (*change)(TarnwickGeneratorOscillator&);
    };
    const Case cases[] = {
        {"as loaded", [](TarnwickGeneratorOscillator&) {}},
        {"volume down a hundredfold", [](TarnwickGeneratorOscillator& o) { o.gain = 1.0f; }},
        {"pitch factor", [](TarnwickGeneratorOscillator& o) { o.pitch.factor = 3.0f; }},
        {"cutoff and q factors",
         [](TarnwickGeneratorOscillator& o) {
             o.cutoff.factor = 0.01f;
             o.filter_q.factor = 40.0f;
         }},
        {"gate rising", [](TarnwickGeneratorOscillator& o) { o.gate = 0.0f; }},
    };
    for (const Case& c : cases) {
        TarnwickGeneratorOscillator o(rate);
        o.set_waveform(0);
        o.volume.value = 0.01f;
        o.gain = o.volume.value;
        o.cutoff.value = 5000.0f;
        c.change(o);
        int steps = 0;
        while (!o.at_rest() && steps < 100000) {
            o.clear_modulation();
            o.process();
            ++steps;
        }
        EXPECT_TRUE(o.at_rest()) << c.name;
        EXPECT_LT(steps, 30000) << c.name;
    }
}

TEST(RoomBlock, MixingBothWaysInTurnStaysBitExact) {
    auto a = make_scene(false);
    auto b = make_scene(false);
    copy_noise(*a, *b);
    Output expected = render_per_sample(*a, 3000);
    Output got;
    float l[max_block_frames], r[max_block_frames], m[max_block_frames];
    for (uint32_t f = 0; f < 3000;) {
        if ((f / 50) % 2 == 0) {
            const uint32_t n = std::min(50u, 3000 - f);
            b->process_block(true, n, l, r, m, nullptr);
            got.left.insert(got.left.end(), l, l + n);
            f += n;
        } else {
            float x, y, z;
            step_frame(*b, true, x, y, z, nullptr);
            got.left.push_back(x);
            ++f;
        }
    }
    expect_same_bits(expected.left, got.left, "left", 50);
}

namespace {

ostrel::SamplerT<float>* make_sample();

TarnwickTransporterCircle* add_circle(TarnwickRoom& room, float x, float y, float radius, float speed, double phase) {
    auto* t = new TarnwickTransporterCircle(rate);
    const float centre[3] = {x, y, 0.0f};
    t->set_position(centre);
    t->radius = radius;
    t->speed = speed;
    t->phase = phase;
    room.transporters.push_back(t);
    return t;
}

TarnwickTransporterAB* add_ab(TarnwickRoom& room, float ax, float ay, float bx, float by, float speed) {
    auto* t = new TarnwickTransporterAB(rate);
    const float a[3] = {ax, ay, 0.0f}, b[3] = {bx, by, 0.0f};
    t->handle_a.set_position(a);
    t->handle_b.set_position(b);
    t->speed = speed;
    room.transporters.push_back(t);
    return t;
}

void sync_transporters(TarnwickRoom& room) {
    // Rows of the cycle lengths: 1/16, 1/4, -1/2, 1 and 2 beats.
    const int32_t rows[] = {17, 19, 12, 23, 25};
    size_t k = 0;
    for (TarnwickTransporter* t : room.transporters) {
        if (t == nullptr) continue;
        t->sync = true;
        t->beat_index = rows[k++ % std::size(rows)];
    }
    for (TarnwickGenerator* g : room.generators)
        if (g != nullptr && g->nested_room() != nullptr) sync_transporters(*g->nested_room());
}

// What two copies of a scene's listeners keep for the next block.
void expect_same_listeners(TarnwickRoom& a, TarnwickRoom& b, uint32_t block) {
    for (size_t i = 0; i < a.listeners.size(); ++i) {
        TarnwickListener& x = *a.listeners[i];
        TarnwickListener& y = *b.listeners[i];
        EXPECT_EQ(x.level, y.level) << i;
        EXPECT_EQ(x.gains, y.gains) << i;
        EXPECT_EQ(x.target_gains, y.target_gains) << i;
        EXPECT_EQ(x.links.size(), y.links.size()) << i;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(x.position[k], y.position[k]) << i;
        if (auto* s = dynamic_cast<TarnwickListenerStereo*>(&x)) {
            auto& t = dynamic_cast<TarnwickListenerStereo&>(y);
            EXPECT_EQ(s->direction[0], t.direction[0]) << i;
            EXPECT_EQ(s->direction[1], t.direction[1]) << i;
            EXPECT_EQ(s->pan, t.pan) << i;
            // What the listener keeps of its pan look-ups, bit for bit: never-looked-up
            // slots hold NaN.
            expect_same_bits(s->pan_looked_up, t.pan_looked_up, "pan looked up", block);
            expect_same_bits(s->pan_left, t.pan_left, "left gains", block);
            expect_same_bits(s->pan_right, t.pan_right, "right gains", block);
        }
    }
}

// Renders two copies of a scene, one sample at a time and in blocks, and compares every sample
// and what the scene keeps for the next block.
// With `synced`, every transporter of the scene and of its nested rooms follows a beat that
// runs at 2.4 beats a second from a different cycle length each.
void expect_blocks_match(std::unique_ptr<TarnwickRoom> (*make)(), const char* name, uint32_t frames,
                         bool synced = false) {
    const double beat_step = synced ? 0.00005 : 0.0;
    for (uint32_t block : {64u, 37u, 1u}) {
        SCOPED_TRACE(testing::Message() << name << (synced ? ", synced" : "") << ", blocks of " << block);
        auto a = make();
        auto b = make();
        if (synced) {
            sync_transporters(*a);
            sync_transporters(*b);
        }
        copy_noise(*a, *b);
        const uint32_t noise_start = ostrel::dsp_random_state.load();
        Output expected = render_per_sample(*a, frames, beat_step);
        const uint32_t noise_end = ostrel::dsp_random_state.load();
        ostrel::dsp_random_state.store(noise_start);
        Output got = render_blocks(*b, frames, block, beat_step);
        EXPECT_EQ(ostrel::dsp_random_state.load(), noise_end);
        expect_same_bits(expected.left, got.left, "left", block);
        expect_same_bits(expected.right, got.right, "right", block);
        expect_same_bits(expected.mono, got.mono, "mono", block);
        for (size_t i = 0; i < a->transporters.size(); ++i) {
            TarnwickTransporter& x = *a->transporters[i];
            TarnwickTransporter& y = *b->transporters[i];
            EXPECT_EQ(x.phase, y.phase) << i;
            EXPECT_EQ(x.finished, y.finished) << i;
            EXPECT_EQ(x.moved, y.moved) << i;
            for (int k = 0; k < 3; ++k) EXPECT_EQ(x.get_carry_point()[k], y.get_carry_point()[k]) << i;
        }
        for (size_t i = 0; i < a->generators.size(); ++i) {
            if (a->generators[i] == nullptr) continue;
            for (int k = 0; k < 3; ++k) EXPECT_EQ(a->generators[i]->position[k], b->generators[i]->position[k]) << i;
            EXPECT_EQ(a->generators[i]->get_output(), b->generators[i]->get_output()) << i;
        }
        expect_same_listeners(*a, *b, block);
        // What the manipulators found within reach on the last frame, in list order.
        for (size_t i = 0; i < a->manipulators.size(); ++i) {
            const std::vector<EntityLink>& x = a->manipulators[i]->links;
            const std::vector<EntityLink>& y = b->manipulators[i]->links;
            ASSERT_EQ(x.size(), y.size()) << i;
            for (size_t k = 0; k < x.size(); ++k) {
                EXPECT_EQ(x[k].x, y[k].x) << i << " " << k;
                EXPECT_EQ(x[k].y, y[k].y) << i << " " << k;
                EXPECT_EQ(x[k].weight, y[k].weight) << i << " " << k;
            }
        }
        float top = 0.0f;
        for (float v : expected.left) top = std::max(top, std::fabs(v));
        EXPECT_GT(top, 0.0f);
    }
}

// Takes `form` for the stereo listener's moving mix and the resting oscillators' lanes alike.
bool use_form(ostrel::VectorForm form) { return use_moving_mix_form(form) && TarnwickGeneratorLanes::use_form(form); }

// Renders a scene in blocks with each form of the stereo listener's moving mix and of the lanes
// that the core has, and compares every sample and what the listeners keep with the portable
// form's.
void expect_mix_forms_match(std::unique_ptr<TarnwickRoom> (*make)(), const char* name, uint32_t frames) {
    for (uint32_t block : {64u, 37u}) {
        SCOPED_TRACE(testing::Message() << name << ", blocks of " << block);
        use_form(ostrel::VectorForm::portable);
        auto a = make();
        const uint32_t noise_start = ostrel::dsp_random_state.load();
        Output expected = render_blocks(*a, frames, block);
        for (ostrel::VectorForm form : {ostrel::VectorForm::avx2}) {
            if (!use_form(form)) continue;
            auto b = make();
            copy_noise(*a, *b);
            ostrel::dsp_random_state.store(noise_start);
            Output got = render_blocks(*b, frames, block);
            expect_same_bits(expected.left, got.left, "left", block);
            expect_same_bits(expected.right, got.right, "right", block);
            expect_same_listeners(*a, *b, block);
        }
    }
    // Back to the form that start-up takes.
    use_form(ostrel::VectorForm::avx2);
}

}  // namespace

// A jittering voice reads the noise state that the others step, so its room takes its frames in
// turn, in blocks too; as does one prepared again after a voice and a manipulator joined it.
TEST(RoomBlock, RoomsSteppedInOrderGiveTheSamplesOfAFrameAtATime) {
    struct Case {
        const char* name;
        std::unique_ptr<TarnwickRoom> (*make)();
    };
    const Case cases[] = {
        {"jitter",
         [] {
             auto room = make_scene(false);
             static_cast<TarnwickGeneratorOscillator*>(room->generators[0])->wavetable->jitter = 0.1f;
             room->prepare();
             return room;
         }},
        {"prepared again after additions",
         [] {
             auto room = make_scene(true);
             room->generators.push_back(new TarnwickGeneratorOscillator(rate));
             room->manipulators.push_back(new TarnwickManipulatorPitch);
             room->prepare();
             return room;
         }},
    };
    for (const Case& c : cases) expect_blocks_match(c.make, c.name, 3000);
}

// Scenes with everything that moves: every transporter kind carrying generators, listeners,
// handles and other transporters, looping and one-shot, muted, generators passing in and out
// of the listeners' radius. The lambdas build the scene on the one of make_scene.
TEST(RoomBlock, MovingScenesRenderTheSamplesOfThePerSampleStep) {
    struct Case {
        const char* name;
        std::unique_ptr<TarnwickRoom> (*make)();
    };
    const Case cases[] = {
        {"circles carry generators in and out of hearing",
         [] {
             auto room = make_scene(false);
             // Through the listeners' place, fast enough to cross it several times.
             TarnwickTransporterCircle* t = add_circle(*room, 200.0f, 0.0f, 220.0f, 23.0f, 0.1);
             auto* u = add_circle(*room, -50.0f, 40.0f, 90.0f, -7.0f, 0.7);
             for (size_t i = 0; i < room->generators.size(); ++i) {
                 TarnwickGenerator* g = room->generators[i];
                 if (g == nullptr) continue;
                 g->radius.value = 150.0f + 10.0f * static_cast<float>(i);
                 if (i % 3 == 0) t->add_passenger(g);
                 if (i % 3 == 1) u->add_passenger(g);
             }
             return room;
         }},
        {"one-shot line and closed path",
         [] {
             auto room = make_scene(true);
             TarnwickTransporterAB* ab = add_ab(*room, -400.0f, 30.0f, 400.0f, 10.0f, 17.0f);
             ab->set_loop(false);
             auto* path = new TarnwickTransporterPath(rate);
             path->add_point(0, 0.0f, -300.0f);
             path->add_point(1, 250.0f, 200.0f);
             path->add_point(2, -250.0f, 150.0f);
             path->speed = 11.0f;
             room->transporters.push_back(path);
             for (size_t i = 0; i < room->generators.size(); ++i) {
                 TarnwickGenerator* g = room->generators[i];
                 if (g == nullptr) continue;
                 g->radius.value = 200.0f;
                 if (i % 2 == 0) ab->add_passenger(g);
                 if (i % 4 == 1) path->add_passenger(g);
             }
             return room;
         }},
        {"listeners carried, one by a muted carrier",
         [] {
             auto room = make_scene(false);
             TarnwickTransporterCircle* t = add_circle(*room, 0.0f, 0.0f, 180.0f, 9.0f, 0.0);
             TarnwickTransporterAB* ab = add_ab(*room, -200.0f, 0.0f, 200.0f, 0.0f, 5.0f);
             TarnwickTransporterCircle* still = add_circle(*room, 0.0f, 0.0f, 180.0f, 9.0f, 0.5);
             still->set_muted(true);
             ab->add_passenger(room->listeners[0]);
             t->add_passenger(room->listeners[1]);
             // Turns on every sample it moves at all.
             static_cast<TarnwickListenerStereo*>(room->listeners[1])->min_step = 0.0f;
             still->add_passenger(room->generators[0]);
             t->add_passenger(room->generators[5]);
             return room;
         }},
        {"a transporter carries a transporter and a handle",
         [] {
             auto room = make_scene(true);
             TarnwickTransporterCircle* outer = add_circle(*room, 0.0f, 0.0f, 150.0f, 13.0f, 0.25);
             TarnwickTransporterCircle* inner = add_circle(*room, 0.0f, 0.0f, 60.0f, -31.0f, 0.0);
             TarnwickTransporterAB* ab = add_ab(*room, -300.0f, -300.0f, 300.0f, -300.0f, 3.0f);
             outer->add_passenger(inner);
             outer->add_passenger(&ab->handle_b);
             for (size_t i = 0; i < room->generators.size(); ++i) {
                 TarnwickGenerator* g = room->generators[i];
                 if (g == nullptr) continue;
                 g->radius.value = 250.0f;
                 if (i % 2 == 0) inner->add_passenger(g);
                 if (i % 4 == 1) ab->add_passenger(g);
             }
             inner->add_passenger(room->listeners[1]);
             return room;
         }},
        {"a sampler still held by a trigger just removed",
         [] {
             auto room = make_scene(true);
             auto* sampler = new TarnwickGeneratorSampler(make_sample(), rate, "rise");
             sampler->set_playback(TarnwickGenerator::TRIGGERED, true);
             sampler->radius.value = 600.0f;
             sampler->trigger_count = 1;
             sampler->trigger_mask = 1;
             room->generators.push_back(sampler);
             room->prepare();
             return room;
         }},
        {"a crowd carried in and out of hearing in runs of every length, with quick fades",
         [] {
             // Quick fades settle the generators at rest between the runs of moving ones, so
             // that the listener's moving mix takes every count of generators side by side,
             // besides groups cut by the room's.
             auto room = make_crowd();
             TarnwickTransporterCircle* t = add_circle(*room, 60.0f, 0.0f, 250.0f, 19.0f, 0.0);
             auto* u = add_circle(*room, -80.0f, 30.0f, 150.0f, -11.0f, 0.3);
             const int runs[] = {8, 3, 5, 7, 1, 9, 4, 6, 2, 16};
             size_t run = 0;
             int left = runs[0];
             for (size_t i = 0; i < room->generators.size(); ++i) {
                 TarnwickGenerator* g = room->generators[i];
                 if (g == nullptr) continue;
                 g->radius.value = 290.0f + 20.0f * static_cast<float>(i % 7);
                 // Heard whenever within reach, so that whole groups are heard on every frame.
                 g->mute = false;
                 if (left-- == 0) {
                     run = (run + 1) % std::size(runs);
                     left = runs[run];
                     continue;
                 }
                 (i % 2 == 0 ? t : u)->add_passenger(g);
             }
             // Where the stereo listener stands: its pan stays at zero while its fade moves.
             auto* still = new TarnwickGeneratorOscillator(rate);
             still->set_waveform(0);
             room->generators.push_back(still);
             room->prepare();
             for (TarnwickListener* listener : room->listeners) listener->smoothing = 0.25f;
             return room;
         }},
        {"a carrier for every generator, of every kind, some ending, one sharing a passenger",
         [] {
             auto room = make_scene(true);
             size_t k = 0;
             for (TarnwickGenerator* g : room->generators) {
                 if (g == nullptr) continue;
                 g->radius.value = 260.0f;
                 const float s = static_cast<float>(k);
                 TarnwickTransporter* t = nullptr;
                 if (k % 3 == 0) {
                     t = add_circle(*room, 30.0f * s - 100.0f, 20.0f, 120.0f + 10.0f * s, 7.0f + s, 0.1 * s);
                 } else if (k % 3 == 1) {
                     // One-shot lines that end within the render.
                     auto* ab = add_ab(*room, -300.0f, 40.0f * s, 300.0f, -40.0f * s, 40.0f + 9.0f * s);
                     ab->set_loop(k % 2 == 0);
                     t = ab;
                 } else {
                     auto* path = new TarnwickTransporterPath(rate);
                     path->add_point(0, -200.0f, -100.0f + s);
                     path->add_point(1, 150.0f, 250.0f);
                     path->add_point(2, 220.0f - 20.0f * s, -80.0f);
                     path->speed = -5.0f - s;
                     room->transporters.push_back(path);
                     t = path;
                 }
                 t->add_passenger(g);
                 ++k;
             }
             // The last carrier also carries the first one's generator: it places it last.
             room->transporters.back()->add_passenger(room->generators[0]);
             // Left behind by a manipulator removed before the block: restarts its carrier.
             room->transporters[1]->trigger_count = 1;
             room->transporters[1]->finished = true;
             return room;
         }},
        {"a path of one point",
         [] {
             auto room = make_scene(false);
             auto* path = new TarnwickTransporterPath(rate);
             path->add_point(0, 40.0f, -120.0f);
             room->transporters.push_back(path);
             path->add_passenger(room->generators[1]);
             path->add_passenger(room->listeners[0]);
             return room;
         }},
    };
    for (const Case& c : cases) {
        expect_blocks_match(c.make, c.name, 5000);
        expect_blocks_match(c.make, c.name, 5000, true);
        expect_mix_forms_match(c.make, c.name, 5000);
    }
}

namespace {

template <typename T>
T* add_manipulator(TarnwickRoom& room, float x, float y, float radius, float amount) {
    auto* m = new T;
    const float p[3] = {x, y, 0.0f};
    m->set_position(p);
    m->radius = radius;
    m->max_offset = amount;
    room.manipulators.push_back(m);
    room.prepare();
    return m;
}

// A sample that rises and falls over 3000 frames, so that a restart shows in its output.
ostrel::SamplerT<float>* make_sample() {
    constexpr int frames = 3000;
    auto* buffer = new float[frames];
    for (int i = 0; i < frames; ++i) buffer[i] = std::sin(0.01f * static_cast<float>(i)) * 0.5f;
    auto* s = new ostrel::SamplerT<float>(buffer, frames, rate);
    s->owns_buffer = true;
    return s;
}

}  // namespace

// Manipulators reach generators on the frames on which they enter their circles, so those
// generators change over to the per-frame step mid-block; triggers start and stop voices and
// restart one-shot transporters on their exact frames.
TEST(RoomBlock, ManipulatedScenesRenderTheSamplesOfThePerSampleStep) {
    struct Case {
        const char* name;
        std::unique_ptr<TarnwickRoom> (*make)();
    };
    const Case cases[] = {
        {"a transporter carries generators across every modulating kind",
         [] {
             auto room = make_scene(false);
             TarnwickTransporterCircle* t = add_circle(*room, 0.0f, 0.0f, 260.0f, 19.0f, 0.0);
             for (size_t i = 0; i < room->generators.size(); ++i)
                 if (room->generators[i] != nullptr && i % 2 == 0) t->add_passenger(room->generators[i]);
             add_manipulator<TarnwickManipulatorPitch>(*room, 260.0f, 0.0f, 120.0f, 0.5f);
             add_manipulator<TarnwickManipulatorCutoff>(*room, 0.0f, 260.0f, 150.0f, -3.0f)->set_curve(2.0f);
             add_manipulator<TarnwickManipulatorVolume>(*room, -260.0f, 0.0f, 100.0f, -0.8f);
             add_manipulator<TarnwickManipulatorQ>(*room, 0.0f, -260.0f, 140.0f, 2.0f);
             // Shrinks the hearing radius of what passes, so that generators leave the listeners.
             add_manipulator<TarnwickManipulatorRadius>(*room, 180.0f, 180.0f, 160.0f, -0.9f);
             return room;
         }},
        {"a trigger starts and stops voices and restarts a sampler mid-block",
         [] {
             auto room = make_scene(true);
             auto* sampler = new TarnwickGeneratorSampler(make_sample(), rate, "rise");
             sampler->set_playback(TarnwickGenerator::TRIGGERED, true);
             sampler->radius.value = 600.0f;
             room->generators.push_back(sampler);
             TarnwickTransporterCircle* t = add_circle(*room, 0.0f, 0.0f, 200.0f, 29.0f, 0.3);
             t->add_passenger(sampler);
             for (size_t i = 0; i < room->generators.size(); ++i) {
                 TarnwickGenerator* g = room->generators[i];
                 if (g == nullptr || g->playback != TarnwickGenerator::TRIGGERED) continue;
                 t->add_passenger(g);
             }
             add_manipulator<TarnwickManipulatorTrigger>(*room, 200.0f, 0.0f, 60.0f, 0.0f);
             add_manipulator<TarnwickManipulatorTrigger>(*room, -200.0f, 0.0f, 90.0f, 0.0f);
             return room;
         }},
        {"a trigger restarts a one-shot transporter that carries a listener",
         [] {
             auto room = make_scene(false);
             TarnwickTransporterAB* ab = add_ab(*room, -300.0f, 0.0f, 300.0f, 0.0f, 23.0f);
             ab->set_loop(false);
             ab->add_passenger(room->listeners[1]);
             ab->add_passenger(room->generators[2]);
             // Its circle takes in handle A, where the one-shot run ends.
             add_manipulator<TarnwickManipulatorTrigger>(*room, -300.0f, 0.0f, 40.0f, 0.0f);
             add_manipulator<TarnwickManipulatorVolume>(*room, 100.0f, 0.0f, 150.0f, 1.5f);
             return room;
         }},
        {"a nested room with its own transporter under a volume manipulator",
         [] {
             auto room = make_scene(false);
             auto* nested = new TarnwickGeneratorRoom(rate);
             nested->radius.value = 500.0f;
             for (int i = 0; i < 3; ++i) {
                 auto* o = new TarnwickGeneratorOscillator(rate);
                 o->set_waveform(i);
                 o->pitch.value = 220.0f * static_cast<float>(i + 1);
                 o->radius.value = 300.0f;
                 nested->room.generators.push_back(o);
             }
             nested->room.listeners.push_back(new TarnwickListenerStereo);
             TarnwickTransporterCircle* inner = add_circle(nested->room, 0.0f, 0.0f, 250.0f, 13.0f, 0.0);
             inner->add_passenger(nested->room.generators[0]);
             inner->add_passenger(nested->room.generators[2]);
             room->generators.push_back(nested);
             room->prepare();
             TarnwickTransporterCircle* outer = add_circle(*room, 0.0f, 0.0f, 100.0f, 7.0f, 0.0);
             outer->add_passenger(nested);
             add_manipulator<TarnwickManipulatorVolume>(*room, 100.0f, 0.0f, 80.0f, -0.9f);
             return room;
         }},
        // Manipulators that stay put keep what they found among the generators at rest, and
        // test only the carried ones anew on each frame of a block.
        {"still manipulators over resting generators, reached by carried ones mid-block",
         [] {
             auto room = make_crowd();
             // Through the crowd's half circle, entering and leaving the manipulators' circles.
             TarnwickTransporterCircle* t = add_circle(*room, 0.0f, -200.0f, 90.0f, 17.0f, 0.0);
             TarnwickTransporterCircle* u = add_circle(*room, 120.0f, -160.0f, 60.0f, -23.0f, 0.5);
             t->add_passenger(room->generators[3]);
             t->add_passenger(room->generators[70]);
             u->add_passenger(room->generators[66]);
             add_manipulator<TarnwickManipulatorPitch>(*room, 0.0f, -200.0f, 50.0f, 0.4f)->set_curve(-1.5f);
             add_manipulator<TarnwickManipulatorCutoff>(*room, -140.0f, -140.0f, 70.0f, -3.0f);
             add_manipulator<TarnwickManipulatorVolume>(*room, 140.0f, -140.0f, 45.0f, -0.8f)->set_curve(2.0f);
             add_manipulator<TarnwickManipulatorQ>(*room, 60.0f, -190.0f, 40.0f, 2.0f);
             add_manipulator<TarnwickManipulatorRadius>(*room, -60.0f, -190.0f, 60.0f, -0.5f);
             // Reaches nothing until a carried generator passes, and muted one over the same.
             add_manipulator<TarnwickManipulatorPitch>(*room, 0.0f, -290.0f, 25.0f, -0.3f);
             add_manipulator<TarnwickManipulatorCutoff>(*room, 0.0f, -200.0f, 80.0f, 2.0f)->mute = true;
             add_manipulator<TarnwickManipulatorTrigger>(*room, 100.0f, -160.0f, 50.0f, 0.0f);
             return room;
         }},
        {"a manipulator carried past resting generators reaches them mid-block",
         [] {
             auto room = make_scene(true);
             auto* m = add_manipulator<TarnwickManipulatorVolume>(*room, 0.0f, 0.0f, 70.0f, -0.7f);
             add_manipulator<TarnwickManipulatorPitch>(*room, 0.0f, 0.0f, 400.0f, 0.2f);
             TarnwickTransporterCircle* t = add_circle(*room, 0.0f, 0.0f, 290.0f, 31.0f, 0.0);
             t->add_passenger(m);
             return room;
         }},
        // Two manipulators of a target add alike in either order, so those that stay put add
        // theirs once a block; three or more add on every frame in their order.
        {"two of a target, one carried over what the other reaches",
         [] {
             auto room = make_scene(true);
             auto* m = add_manipulator<TarnwickManipulatorVolume>(*room, 0.0f, 0.0f, 90.0f, -0.7f);
             add_manipulator<TarnwickManipulatorVolume>(*room, 0.0f, 0.0f, 400.0f, 0.33f)->set_curve(1.5f);
             add_manipulator<TarnwickManipulatorPitch>(*room, 0.0f, 0.0f, 400.0f, 0.1f);
             add_manipulator<TarnwickManipulatorPitch>(*room, 100.0f, 0.0f, 300.0f, -0.37f)->set_curve(-2.0f);
             // Circles close around the first generator, which the others reach too.
             add_circle(*room, 300.0f, 0.0f, 5.0f, 31.0f, 0.0)->add_passenger(m);
             add_circle(*room, 0.0f, 0.0f, 250.0f, 31.0f, 0.0)->add_passenger(room->generators[3]);
             return room;
         }},
        {"three of a target, one carried over what the others reach",
         [] {
             auto room = make_scene(true);
             auto* m = add_manipulator<TarnwickManipulatorCutoff>(*room, 0.0f, 0.0f, 90.0f, -2.3f);
             add_manipulator<TarnwickManipulatorCutoff>(*room, 0.0f, 0.0f, 400.0f, 0.7f)->set_curve(1.5f);
             add_manipulator<TarnwickManipulatorCutoff>(*room, 100.0f, 0.0f, 300.0f, -1.1f);
             add_circle(*room, 300.0f, 0.0f, 5.0f, 31.0f, 0.0)->add_passenger(m);
             return room;
         }},
        {"a trigger carried over voices at rest holds them as it passes",
         [] {
             auto room = make_scene(false);
             // Along the half circle of voices, slowly enough that it stays near one for a
             // while, and past their edges within blocks.
             TarnwickTransporterCircle* t = add_circle(*room, 0.0f, 0.0f, 300.0f, 9.0f, 0.05);
             t->add_passenger(add_manipulator<TarnwickManipulatorTrigger>(*room, 300.0f, 0.0f, 45.0f, 0.0f));
             t->add_passenger(room->generators[1]);
             return room;
         }},
        {"a carried transporter moves what still manipulators reach",
         [] {
             auto room = make_scene(false);
             TarnwickTransporterCircle* outer = add_circle(*room, 0.0f, 0.0f, 120.0f, 11.0f, 0.0);
             TarnwickTransporterCircle* inner = add_circle(*room, 0.0f, 0.0f, 80.0f, -17.0f, 0.0);
             outer->add_passenger(inner);
             inner->add_passenger(room->generators[1]);
             inner->add_passenger(room->generators[4]);
             add_manipulator<TarnwickManipulatorCutoff>(*room, 150.0f, 0.0f, 90.0f, -3.0f);
             add_manipulator<TarnwickManipulatorQ>(*room, -150.0f, 0.0f, 90.0f, 2.0f);
             return room;
         }},
        // Nothing restarts a one-shot in a room without triggers, so its frames are stepped at
        // the block's start too; an open path jumps back to its first point as it loops.
        {"a one-shot line and an open path carry voices and a manipulator past still ones",
         [] {
             auto room = make_scene(false);
             TarnwickTransporterAB* ab = add_ab(*room, -350.0f, -100.0f, 350.0f, 60.0f, 37.0f);
             ab->set_loop(false);
             auto* path = new TarnwickTransporterPath(rate);
             const float corners[5][2] = {{0, -300}, {250, -100}, {200, 200}, {-150, 250}, {-250, -50}};
             for (size_t i = 0; i < 5; ++i) path->add_point(i, corners[i][0], corners[i][1]);
             path->closed = false;
             path->speed = 29.0f;
             room->transporters.push_back(path);
             auto* m = add_manipulator<TarnwickManipulatorPitch>(*room, 0.0f, 0.0f, 120.0f, 0.4f);
             path->add_passenger(m);
             for (int i : {1, 5}) ab->add_passenger(room->generators[i]);
             for (int i : {2, 7, 10}) path->add_passenger(room->generators[i]);
             add_manipulator<TarnwickManipulatorCutoff>(*room, 200.0f, -100.0f, 150.0f, -2.5f);
             add_manipulator<TarnwickManipulatorVolume>(*room, -150.0f, 200.0f, 120.0f, -0.7f);
             return room;
         }},
        {"continuous voices at rest carried through moving filter settings and volume",
         [] {
             auto room = make_crowd();
             TarnwickTransporterCircle* t = add_circle(*room, -100.0f, -150.0f, 80.0f, 13.0f, 0.0);
             for (int i : {0, 2, 3, 4, 6, 11}) t->add_passenger(room->generators[i]);
             // Its gain still rises to the volume, which the frames' steps take meanwhile.
             room->generators[4]->gain = 0.0f;
             add_manipulator<TarnwickManipulatorCutoff>(*room, -60.0f, -150.0f, 150.0f, -2.0f)->set_curve(1.0f);
             add_manipulator<TarnwickManipulatorQ>(*room, -140.0f, -150.0f, 150.0f, 3.0f);
             add_manipulator<TarnwickManipulatorVolume>(*room, -100.0f, -70.0f, 60.0f, -0.6f);
             return room;
         }},
    };
    for (const Case& c : cases) {
        expect_blocks_match(c.make, c.name, 6000);
        expect_blocks_match(c.make, c.name, 6000, true);
    }
}

namespace {

// A triggered oscillator carried out of a trigger's circle: its note ends (after the trigger's
// hold) on one frame, which the test then places in the middle of a block.
std::unique_ptr<TarnwickRoom> make_leaving_voice() {
    auto room = make_scene(false);
    auto* voice = new TarnwickGeneratorOscillator(rate);
    voice->set_waveform(0);
    voice->pitch.value = 330.0f;
    voice->radius.value = 500.0f;
    voice->set_playback(TarnwickGenerator::TRIGGERED, true);
    voice->envelope.release = 0.05f;
    room->generators.push_back(voice);
    TarnwickTransporterAB* ab = add_ab(*room, 0.0f, 0.0f, 400.0f, 0.0f, 3.0f);
    ab->set_loop(false);
    ab->add_passenger(voice);
    add_manipulator<TarnwickManipulatorTrigger>(*room, 0.0f, 0.0f, 50.0f, 0.0f);
    return room;
}

}  // namespace

// A block's carry points are placed at its start; a path whose corner is dragged between blocks
// carries along its new shape from the next block on.
TEST(RoomBlock, APathMovedBetweenBlocksCarriesAlongItsNewShape) {
    auto room = make_scene(false);
    const float dragged[3] = {300.0f, 250.0f, 0.0f};
    auto make_path = [&](bool moved) {
        auto* path = new TarnwickTransporterPath(rate);
        path->add_point(0, 0.0f, -200.0f);
        path->add_point(1, 200.0f, 100.0f);
        path->add_point(2, -200.0f, 100.0f);
        if (moved) path->points[1]->set_position(dragged);
        path->speed = 7.0f;
        return path;
    };
    TarnwickTransporterPath* path = make_path(false);
    room->transporters.push_back(path);
    path->add_passenger(room->generators[0]);
    add_manipulator<TarnwickManipulatorVolume>(*room, 0.0f, 0.0f, 100.0f, -0.5f);
    for (bool moved : {false, true}) {
        if (moved) path->points[1]->set_position(dragged);
        render_blocks(*room, 64, 64);
        // Where a path of that shape that never moved places the same phase.
        std::unique_ptr<TarnwickTransporterPath> shape(make_path(moved));
        shape->phase = path->phase;
        shape->place_carry_point();
        EXPECT_EQ(path->carry_point[0], shape->carry_point[0]) << moved;
        EXPECT_EQ(path->carry_point[1], shape->carry_point[1]) << moved;
        EXPECT_EQ(room->generators[0]->position[0], shape->carry_point[0]) << moved;
    }
}

TEST(RoomBlock, AManipulatorEndsAVoiceInTheMiddleOfABlock) {
    constexpr uint32_t block = 64;
    // Where the note ends when the scene is stepped sample by sample.
    auto probe = make_leaving_voice();
    auto* voice = static_cast<TarnwickGeneratorOscillator*>(probe->generators.back());
    uint32_t end = 0;
    float l, r, m;
    for (uint32_t f = 0; f < 20000 && end == 0; ++f) {
        step_frame(*probe, true, l, r, m, nullptr);
        if (voice->envelope.state == ostrel::ADSR::RELEASE) end = f;
    }
    ASSERT_GT(end, 2 * block);
    // Both copies first take the frames that put that frame half-way through a block.
    const uint32_t lead = (end - block / 2) % block;
    auto a = make_leaving_voice();
    auto b = make_leaving_voice();
    copy_noise(*a, *b);
    render_per_sample(*a, lead);
    render_per_sample(*b, lead);
    const uint32_t before = (end - lead) / block * block;
    Output expected = render_per_sample(*a, before + 4 * block);
    Output got = render_blocks(*b, before, block);
    auto* blocked = static_cast<TarnwickGeneratorOscillator*>(b->generators.back());
    EXPECT_NE(blocked->envelope.state, ostrel::ADSR::RELEASE);
    Output rest = render_blocks(*b, 4 * block, block);
    EXPECT_EQ(blocked->envelope.state, ostrel::ADSR::RELEASE);
    got.left.insert(got.left.end(), rest.left.begin(), rest.left.end());
    got.right.insert(got.right.end(), rest.right.begin(), rest.right.end());
    got.mono.insert(got.mono.end(), rest.mono.begin(), rest.mono.end());
    expect_same_bits(expected.left, got.left, "left", block);
    expect_same_bits(expected.right, got.right, "right", block);
    expect_same_bits(expected.mono, got.mono, "mono", block);
}

namespace {

// A looping sampler of make_sample's rise at the given place and speed.
TarnwickGeneratorSampler* add_sampler(TarnwickRoom& room, float x, float y, float speed) {
    auto* sampler = new TarnwickGeneratorSampler(make_sample(), rate, "rise");
    const float p[3] = {x, y, 0.0f};
    sampler->set_position(p);
    sampler->radius.value = 700.0f;
    sampler->pitch.value = speed;
    room.generators.push_back(sampler);
    room.prepare();
    return sampler;
}

}  // namespace

// Manipulators that stay put leave the same offsets on every frame, so the factors they move
// come to rest under them and the voices' blocks take the resting paths (the lanes, a sampler's
// short loop, a room generator's output stage alone); others move through them meanwhile. Long
// enough for the glides to end.
TEST(RoomBlock, VoicesAtRestUnderStillManipulatorsRenderTheSamplesOfThePerSampleStep) {
    struct Case {
        const char* name;
        std::unique_ptr<TarnwickRoom> (*make)();
    };
    const Case cases[] = {
        {"still manipulators over oscillators and samplers, a cutoff passing over them",
         [] {
             auto room = make_scene(false);
             // Generator i of make_scene stands at angle pi * i / 11 on a circle of 300.
             add_manipulator<TarnwickManipulatorPitch>(*room, 300.0f, 0.0f, 60.0f, 0.3f);
             add_manipulator<TarnwickManipulatorVolume>(*room, -300.0f, 0.0f, 60.0f, -0.5f)->set_curve(2.0f);
             add_manipulator<TarnwickManipulatorQ>(*room, 0.0f, -300.0f, 80.0f, 1.5f);
             // Generator 2 is triggered and sustains its note.
             add_manipulator<TarnwickManipulatorRadius>(*room, 246.0f, -162.0f, 50.0f, 0.4f);
             add_sampler(*room, 100.0f, 100.0f, 1.0f);
             add_sampler(*room, -100.0f, 100.0f, 1.37f);
             add_manipulator<TarnwickManipulatorVolume>(*room, 100.0f, 100.0f, 40.0f, -0.3f);
             add_manipulator<TarnwickManipulatorPitch>(*room, -100.0f, 100.0f, 40.0f, 0.2f);
             auto* sweep = add_manipulator<TarnwickManipulatorCutoff>(*room, 0.0f, 0.0f, 120.0f, -2.0f);
             TarnwickTransporterAB* ab = add_ab(*room, -400.0f, -150.0f, 400.0f, -150.0f, 2.0f);
             ab->add_passenger(sweep);
             return room;
         }},
        {"radii settled under a still manipulator, another carried over them now and then",
         [] {
             auto room = make_scene(false);
             // Generators 0 and 1 at full weight and at the edge; 0 starts settled under it.
             add_manipulator<TarnwickManipulatorRadius>(*room, 300.0f, 0.0f, 100.0f, 0.25f);
             room->generators[0]->radius.factor = 1.25f;
             auto* passing = add_manipulator<TarnwickManipulatorRadius>(*room, 0.0f, 0.0f, 40.0f, -0.5f);
             add_circle(*room, 0.0f, 0.0f, 295.0f, 40.0f, 0.0)->add_passenger(passing);
             return room;
         }},
        {"a speech voice walks a closed path through still manipulators",
         [] {
             auto room = make_scene(true);
             auto* voice = new TarnwickGeneratorSAM(rate);
             voice->radius.value = 600.0f;
             room->generators.push_back(voice);
             room->prepare();
             auto* path = new TarnwickTransporterPath(rate);
             path->add_point(0, -200.0f, -100.0f);
             path->add_point(1, 200.0f, -100.0f);
             path->add_point(2, 200.0f, 150.0f);
             path->speed = 3.0f;
             room->transporters.push_back(path);
             path->add_passenger(voice);
             add_manipulator<TarnwickManipulatorRadius>(*room, 0.0f, -100.0f, 90.0f, 0.3f);
             add_manipulator<TarnwickManipulatorVolume>(*room, 200.0f, 20.0f, 100.0f, -0.4f)->set_curve(2.0f);
             add_manipulator<TarnwickManipulatorPitch>(*room, 200.0f, 150.0f, 120.0f, -0.25f);
             return room;
         }},
        {"a room generator whose room has its own still manipulator and a voice circling it",
         [] {
             auto room = make_scene(false);
             auto* nested = new TarnwickGeneratorRoom(rate);
             nested->radius.value = 500.0f;
             nested->clamp = true;
             for (int i = 0; i < 2; ++i) {
                 auto* o = new TarnwickGeneratorOscillator(rate);
                 o->set_waveform(i == 0 ? 8 : 5);
                 o->pitch.value = 82.0f * static_cast<float>(i + 1);
                 o->radius.value = 220.0f;
                 o->cutoff.value = 600.0f;
                 const float p[3] = {i == 0 ? -30.0f : 30.0f, 0.0f, 0.0f};
                 o->set_position(p);
                 nested->room.generators.push_back(o);
             }
             nested->room.listeners.push_back(new TarnwickListener);
             TarnwickTransporterCircle* inner = add_circle(nested->room, 0.0f, 0.0f, 60.0f, 4.0f, 0.0);
             inner->add_passenger(nested->room.generators[0]);
             add_manipulator<TarnwickManipulatorQ>(nested->room, 60.0f, 60.0f, 120.0f, 2.0f);
             room->generators.push_back(nested);
             room->prepare();
             return room;
         }},
    };
    for (const Case& c : cases) expect_blocks_match(c.make, c.name, 40000);
}

// A manipulator that stays put gives one offset on every frame: the factor it moves must reach
// a value that the next step gives back, or the block step would never find the voice at rest.
TEST(RoomBlock, GlidesUnderAStillManipulatorComeToRest) {
    // Offsets of cutoff, volume, Q and pitch.
    const float cases[][4] = {
        {2.0f, 0.0f, 0.0f, 0.0f},   {0.0f, -0.4f, 0.0f, 0.0f},  {0.0f, 0.0f, 1.5f, 0.0f},
        {0.0f, 0.0f, 0.0f, -0.25f}, {-3.0f, 0.3f, -1.0f, 0.5f},
    };
    for (const float* c : cases) {
        FrameModulation m;
        m.offsets[TarnwickGenerator::CUTOFF] = c[0];
        m.offsets[TarnwickGenerator::VOLUME] = c[1];
        m.offsets[TarnwickGenerator::Q] = c[2];
        m.offsets[TarnwickGenerator::PITCH] = c[3];
        TarnwickGeneratorOscillator o(rate);
        o.set_waveform(0);
        o.cutoff.value = 900.0f;
        int steps = 0;
        auto resting = [&] { return o.settled_under(m); };
        while (!resting() && steps < 100000) {
            o.take_modulation(m);
            o.process();
            ++steps;
        }
        EXPECT_TRUE(resting()) << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
        EXPECT_LT(steps, 30000) << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
    }
}

// Played alone, a nested room hands over its output of every frame: the block step gives, frame
// by frame, what the room kept after each per-sample step, also on the frames on which the
// triggered room generator above it stands closed and the room is not stepped at all.
TEST(RoomBlock, ASoloedRoomGivesItsOutputOfEveryFrame) {
    auto make = [] {
        auto room = make_scene(false);
        auto* outer = new TarnwickGeneratorRoom(rate);
        outer->radius.value = 500.0f;
        outer->set_playback(TarnwickGenerator::TRIGGERED, true);
        auto* inner = new TarnwickGeneratorRoom(rate);
        inner->radius.value = 300.0f;
        auto* o = new TarnwickGeneratorOscillator(rate);
        o->set_waveform(2);
        o->radius.value = 200.0f;
        inner->room.generators.push_back(o);
        inner->room.listeners.push_back(new TarnwickListenerStereo);
        add_circle(inner->room, 0.0f, 0.0f, 50.0f, 9.0f, 0.0)->add_passenger(o);
        outer->room.generators.push_back(inner);
        outer->room.listeners.push_back(new TarnwickListener);
        room->generators.push_back(outer);
        // In and out of a trigger's circle a few times a second.
        add_circle(*room, 0.0f, 0.0f, 100.0f, 5.0f, 0.0)->add_passenger(outer);
        add_manipulator<TarnwickManipulatorTrigger>(*room, 100.0f, 0.0f, 60.0f, 0.2f);
        room->prepare();
        return room;
    };
    auto soloed = [](TarnwickRoom& room) {
        return &static_cast<TarnwickGeneratorRoom*>(
                    static_cast<TarnwickGeneratorRoom*>(room.generators.back())->room.generators[0])
                    ->room;
    };
    constexpr uint32_t frames = 20000;
    auto a = make();
    std::vector<float> expected;
    for (uint32_t f = 0; f < frames; ++f) {
        float l, r, m;
        step_frame(*a, true, l, r, m, nullptr);
        expected.push_back(soloed(*a)->last_left);
    }
    for (uint32_t block : {64u, 37u}) {
        auto b = make();
        std::vector<float> got;
        float l[max_block_frames], r[max_block_frames], m[max_block_frames];
        float solo_left[max_block_frames], solo_right[max_block_frames];
        for (uint32_t f = 0; f < frames; f += block) {
            const uint32_t n = std::min(block, frames - f);
            FrameTap tap{soloed(*b), solo_left, solo_right, n};
            BlockContext context(true);
            context.solo = &tap;
            b->process_block(context, n, l, r, m, nullptr);
            ASSERT_EQ(tap.taken, n);
            got.insert(got.end(), solo_left, solo_left + n);
        }
        expect_same_bits(expected, got, "soloed left", block);
    }
    // The closed stretches hold the last output.
    size_t held = 0;
    for (uint32_t f = 1; f < frames; ++f) held += expected[f] != 0.0f && expected[f] == expected[f - 1];
    EXPECT_GT(held, 1000u);
}
