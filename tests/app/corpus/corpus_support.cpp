/*
 * Builds a set of small audio projects in code, each a JSON document with its samples and a list
 * of timed changes, and renders them offline to a SHA-256 digest of the sound. Small text helpers
 * form keys and entities, Room gathers the entities, and document wraps a room into a whole
 * project. write_corpus_project has to put a project into a folder before render_corpus_project
 * opens that folder, applies the changes as they fall due and digests block after block. Rendering
 * and changes work on the program's globals, such as top_room, current_room and solo, so two
 * renders must not overlap.
 */
#include "app/corpus/corpus_support.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "app/model/TarnwickEntity.h"
#include "app/model/TarnwickGenerator.h"
#include "app/model/TweakParameter.h"
#include "app/shell/Reverb.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "app/shell/app_globals.h"
#include "app/shell/audio_engine.h"
#include "app/shell/project.h"
#include "app/shell/sample_library.h"
#include "audio/AudioUnitInfo.h"
#include "audio/WavWriter.h"
#include "audio/waveforms.h"
#include "support/sha256.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// A few helpers that write the project format's JSON; each entity is one object.
std::string num(double v) {
    // Nine significant digits are enough to tell any two floats apart, and short values stay
    // short: 0.2 is written as 0.2. The longest result, with sign and exponent, fits well within
    // 32 bytes. The value must be finite, as JSON has no notation for infinity or NaN.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// An empty list gives an empty text, which callers turn into a valid [] or {}. The separator
// depends on out being empty, so an empty first part leaves no stray comma.
std::string join(const Strings& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

// The value goes in as raw JSON: strings have to pass through text first, while numbers and nested
// objects are given as they are.
std::string key(const std::string& name, const std::string& value) { return "\"" + name + "\": " + value; }
// Adds the quotes but escapes nothing, so the value must hold no quote, backslash or control
// character.
std::string text(const std::string& value) { return "\"" + value + "\""; }
std::string flag(bool on) { return on ? "true" : "false"; }
std::string at(double x, double y, const std::string& name = "position") {
    return key(name, "{\"x\": " + num(x) + ", \"y\": " + num(y) + "}");
}
std::string ids(const std::vector<int>& list) {
    Strings parts;
    for (int id : list) parts.push_back(std::to_string(id));
    return "[" + join(parts) + "]";
}

// Type and id come first, then the given keys in their order. For example, entity("listener", 20,
// {at(0, 0)}) gives {"type": "listener", "id": 20, "position": {"x": 0, "y": 0}}.
std::string entity(const std::string& type, int id, const Strings& keys) {
    Strings all = {key("type", text(type)), key("id", std::to_string(id))};
    all.insert(all.end(), keys.begin(), keys.end());
    return "{" + join(all) + "}";
}

// The extra keys are added after the defaults and do not replace them. An extra "volume" leaves
// two such keys in the object, so an override works only with a reader that keeps the later one.
std::string osc(int id, double x, double y, const std::string& waveform, double frequency, const Strings& more = {}) {
    Strings keys = {at(x, y), key("waveform", text(waveform)), key("frequency", num(frequency)), key("radius", "300"),
                    key("volume", "0.2")};
    keys.insert(keys.end(), more.begin(), more.end());
    return entity("generator_oscillator", id, keys);
}

// Passes its envelope as extra keys of osc, with the caller's own behind them. With sustain "0" in
// more, the object holds 0.4 first and 0 after it.
std::string triggered_osc(int id, double x, double y, double frequency, const Strings& more = {}) {
    Strings keys = {key("playback", text("TRIGGERED")), key("attack", "0.004"), key("decay", "0.06"),
                    key("sustain", "0.4"), key("release", "0.08")};
    keys.insert(keys.end(), more.begin(), more.end());
    return osc(id, x, y, "SAWTOOTH", frequency, keys);
}

// The sample is named without folder or extension and has to match the name of a Sample in the
// project, which is written as samples/<name>.wav.
std::string sampler(int id, double x, double y, const std::string& sample, const Strings& more = {}) {
    Strings keys = {at(x, y), key("sample_name", text(sample)), key("radius", "300"), key("volume", "0.3")};
    keys.insert(keys.end(), more.begin(), more.end());
    return entity("generator_sampler", id, keys);
}

std::string speech(int id, double x, double y, const std::string& words, const Strings& more = {}) {
    Strings keys = {at(x, y), key("text", text(words)), key("radius", "300"), key("volume", "0.3")};
    keys.insert(keys.end(), more.begin(), more.end());
    return entity("generator_sam", id, keys);
}

std::string listener(int id, double x, double y, const Strings& more = {}) {
    Strings keys = {at(x, y)};
    keys.insert(keys.end(), more.begin(), more.end());
    return entity("listener", id, keys);
}

std::string stereo(int id, double x, double y, double orientation, const Strings& more = {}) {
    Strings keys = {at(x, y), key("orientation", num(orientation))};
    keys.insert(keys.end(), more.begin(), more.end());
    return entity("listener_stereo", id, keys);
}

// The keys of every transporter: timing and passengers.
Strings timing(double speed, bool loop, bool sync, double beats, const std::vector<int>& passengers,
               const Strings& more = {}) {
    // Returns loose keys, not an entity; circle, ab and path add them behind their geometry.
    // Passengers are given by id and may be generators, listeners, manipulators or other
    // transporters. Speed and beats may be negative.
    Strings keys = {key("speed", num(speed)), key("loop", flag(loop)), key("sync", flag(sync)),
                    key("beats", num(beats)), key("passengers", ids(passengers))};
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

std::string circle(int id, double x, double y, double radius, const Strings& timing_keys) {
    Strings keys = {at(x, y), key("radius", num(radius))};
    keys.insert(keys.end(), timing_keys.begin(), timing_keys.end());
    return entity("transporter_circle", id, keys);
}

// Each handle has an id of its own besides that of the transporter, so the builders pick three
// numbers that the project uses nowhere else.
std::string ab(int id, int handle_a, int handle_b, double ax, double ay, double bx, double by,
               const Strings& timing_keys) {
    Strings keys = {at(ax, ay, "position_a"), at(bx, by, "position_b"), key("handle_a_id", std::to_string(handle_a)),
                    key("handle_b_id", std::to_string(handle_b)), key("radius", "12")};
    keys.insert(keys.end(), timing_keys.begin(), timing_keys.end());
    return entity("transporter_ab", id, keys);
}

// points: id, x, y in turn.
std::string path(int id, const std::vector<double>& points, bool closed, const Strings& timing_keys) {
    Strings list;
    // Takes three numbers per point and drops an incomplete group at the end. Nine numbers give i
    // = 0, 3 and 6, so three points. The ids travel as doubles and are cast back to int to be
    // written without a fraction.
    for (size_t i = 0; i + 2 < points.size(); i += 3)
        list.push_back("{" +
                       join({key("id", std::to_string(static_cast<int>(points[i]))), key("x", num(points[i + 1])),
                             key("y", num(points[i + 2]))}) +
                       "}");
    Strings keys = {key("points", "[" + join(list) + "]"), key("closed", flag(closed)), key("radius", "12")};
    keys.insert(keys.end(), timing_keys.begin(), timing_keys.end());
    return entity("transporter_path", id, keys);
}

// The kind completes the type name: "pitch" becomes "manipulator_pitch".
std::string manipulator(const std::string& kind, int id, double x, double y, double radius, double max_offset,
                        const Strings& more = {}) {
    Strings keys = {at(x, y), key("radius", num(radius)), key("max_offset", num(max_offset))};
    keys.insert(keys.end(), more.begin(), more.end());
    return entity("manipulator_" + kind, id, keys);
}

// Collects entities as finished JSON texts, one list for each section of a room.
struct Room {
    Strings generators, listeners, transporters, manipulators;
    // Returns the members without the braces around them, so that document can set them beside its
    // own keys while room_generator wraps them into an object. Every section is written even when
    // empty, as [].
    std::string json(bool play = true) const {
        auto list = [](const Strings& entities) { return "[" + join(entities) + "]"; };
        return join({key("generators", list(generators)), key("listeners", list(listeners)),
                     key("transporters", list(transporters)), key("manipulators", list(manipulators)),
                     key("comments", "[]"),
                     key("view", "{" + join({at(0, 0, "pan"), key("scale", "1"), key("play", flag(play))}) + "}")});
    }
};

// The inner room is turned into text at this call, so it must be complete by then; entities added
// to it later do not reach the generator. Nested rooms are written with play set to true.
std::string room_generator(int id, double x, double y, const Room& room, const Strings& more = {}) {
    Strings keys = {at(x, y), key("radius", "300"), key("volume", "0.5"), key("room", "{" + room.json() + "}")};
    keys.insert(keys.end(), more.begin(), more.end());
    return entity("generator_room", id, keys);
}

// The id counter of 1000 lies above the highest id used by the builders, 407. Without settings,
// global becomes an empty object.
std::string document(const Room& room, const Strings& global = {}, bool play = true) {
    return "{" +
           join({key("version", "4"), key("id_counter", "1000"), key("global", "{" + join(global) + "}"),
                 room.json(play)}) +
           "}\n";
}

// Tiny samples: a decaying tone with a second partial, and a stereo click pair.
CorpusProject::Sample tone_sample() {
    // The fields are name, channels, rate and frames. 2400 frames at 8000 Hz last 0.3 seconds,
    // over which the decay falls to exp(-1.2), about 0.3. The partials peak at 0.6 and 0.3, so the
    // sum stays below 1.
    CorpusProject::Sample s{"tone", 1, 8000, {}};
    for (int i = 0; i < 2400; ++i) {
        const double t = i / 8000.0;
        s.frames.push_back(static_cast<float>(
            std::exp(-4.0 * t) * (0.6 * std::sin(2 * M_PI * 330 * t) + 0.3 * std::sin(2 * M_PI * 990 * t))));
    }
    return s;
}

CorpusProject::Sample clicks_sample() {
    // 1600 stereo frames at 11025 Hz last about 0.145 seconds.
    CorpusProject::Sample s{"clicks", 2, 11025, {}};
    for (int i = 0; i < 1600; ++i) {
        const double t = i / 11025.0;
        // The left channel clicks for 20 frames out of every 400, the right one for 30 out of
        // every 533. Both start together at frame 0 and then drift apart, at 400 and 533, so
        // swapped or merged channels change the sound.
        const double left = (i % 400) < 20 ? 0.8 * std::sin(2 * M_PI * 2000 * t) : 0.05 * std::sin(2 * M_PI * 150 * t);
        const double right = (i % 533) < 30 ? -0.7 : 0.1 * std::sin(2 * M_PI * 220 * t);
        // Left goes before right, as frames holds interleaved samples; write_corpus_project
        // divides its size by the channel count.
        s.frames.push_back(static_cast<float>(left));
        s.frames.push_back(static_cast<float>(right));
    }
    return s;
}

// Filled during static initialization, so corpus_projects must not be called from a static
// initializer in another source file, which might run earlier.
const Strings reverb_settings = {key("reverb_wet", "0.3"), key("reverb_room", "0.7"), key("reverb_damp", "0.4")};

CorpusChange parameter(float seconds, uint32_t id, const std::string& name, float value) {
    return {seconds, CorpusChange::PARAMETER, id, name, value};
}
// The value comes before the id, so a solo is written as global(0.2f, SOLO, 0, 1) for entity 1.
// With the id left at 0, SOLO ends the solo.
CorpusChange global(float seconds, CorpusChange::Kind kind, float value = 0.0f, uint32_t id = 0) {
    return {seconds, kind, id, "", value};
}

CorpusProject oscillators() {
    Room r;
    const char* waveforms[] = {
        "SINE",  "TRIANGLE", "SQUARE", "SAWTOOTH", "TRIANGLE_HARMONICS", "SQUARE_HARMONICS", "SAWTOOTH_HARMONICS",
        "NOISE", "PULSE"};
    // Cutoff changes with each step and q with every third, so the nine waveforms meet all nine
    // pairs of the two. For i = 4 this gives position (0, 0), 272.8 Hz, cutoff 800, q 4, curve 2.5
    // and radius 340.
    for (int i = 0; i < 9; ++i) {
        const double cutoff[] = {22000, 800, 3000};
        const double q[] = {0.707, 4, 12};
        const double curve[] = {0, -3, 2.5};
        r.generators.push_back(osc(i + 1, -200 + 50 * i, 40 * (i % 3) - 40, waveforms[i], 110 * (1 + i * 0.37),
                                   {key("cutoff", num(cutoff[i % 3])), key("filter_q", num(q[(i / 3) % 3])),
                                    key("curve", num(curve[(i + 1) % 3])), key("radius", num(180 + 40 * i))}));
    }
    // Starts muted and is heard only after the change at 0.3 seconds.
    r.generators.push_back(osc(10, 20, 20, "SINE", 660, {key("mute", "true")}));
    r.generators.push_back(osc(11, 900, 900, "SQUARE", 220));  // heard by no one
    r.listeners = {listener(20, 0, 0), stereo(21, 60, 30, 30, {key("volume", "0.8")})};
    // Each change names its target by id and its parameter by exact name; if either is not found,
    // the whole render gives an empty digest.
    return {"oscillators",
            0.6f,
            {parameter(0.1f, 3, "VOLUME", 0.05f), parameter(0.15f, 4, "MUTE", 1), parameter(0.2f, 20, "MUTE", 1),
             parameter(0.25f, 21, "VOLUME", 2.5f), parameter(0.3f, 4, "MUTE", 0), parameter(0.3f, 10, "MUTE", 0),
             parameter(0.35f, 2, "CUTOFF", 400), parameter(0.35f, 5, "Q", 8), parameter(0.4f, 20, "MUTE", 0),
             global(0.45f, CorpusChange::MASTER, 0.5f), global(0.5f, CorpusChange::MASTER, 3.0f)},
            document(r, reverb_settings),
            {}};
}

// Both variants share one scene and differ in the global retrigger key and in the project name, so
// each can have a folder and digest of its own.
CorpusProject triggers(bool retrigger) {
    Room r;
    // Voices carried through two overlapping trigger circles, and one sitting still under a
    // trigger that a transporter carries over it.
    r.generators = {triggered_osc(1, 0, 100, 220), triggered_osc(2, 0, 100, 330, {key("sustain", "0")}),
                    triggered_osc(3, 0, 100, 440, {key("attack", "0"), key("release", "0.3")}),
                    triggered_osc(4, 150, 0, 550), osc(5, 0, 100, "SINE", 300)};
    // Generator 5 is a plain oscillator riding along with the triggered voices 1 to 3. Passenger
    // 31 is a manipulator, so here the trigger moves while generator 4 stays where it is.
    r.transporters = {circle(10, 0, 0, 100, timing(3, true, false, 1, {1, 2, 3, 5})),
                      circle(11, 150, 40, 60, timing(2.5, true, false, 1, {31}, {key("phase", "0.5")}))};
    r.manipulators = {manipulator("trigger", 30, 100, 0, 50, 0.2), manipulator("trigger", 31, 150, 0, 30, 0.2),
                      manipulator("trigger", 32, 80, 40, 60, 0.2),
                      manipulator("trigger", 33, -100, 0, 40, 0.2, {key("mute", "true")})};
    r.listeners = {stereo(20, 0, 0, 0)};
    Strings settings = {key("retrigger", flag(retrigger))};
    // Trigger 33 starts muted and joins at 0.3 seconds, and trigger 30 drops out at 0.5, so the
    // set of active triggers changes during playback.
    return {retrigger ? "triggers-retrigger" : "triggers",
            0.7f,
            {parameter(0.3f, 33, "MUTE", 0), parameter(0.5f, 30, "MUTE", 1)},
            document(r, settings),
            {}};
}

// The transporters of every shape, looping and one-shot, free or following the beat.
Room transporter_room(bool sync) {
    Room r;
    for (int i = 0; i < 12; ++i)
        r.generators.push_back(osc(i + 1, 0, 0, i % 2 ? "TRIANGLE" : "SINE", 150 + 45 * i, {key("radius", "260")}));
    r.generators.push_back(triggered_osc(13, 0, -60, 500));
    r.generators.push_back(osc(14, 0, 0, "SQUARE", 95, {key("radius", "260")}));
    // Each of the 14 generators rides exactly one transporter: 1 to 8 go with 40 to 47, the rest
    // with 48 to 53. The sync argument reaches every transporter but 49, which stays free even in
    // the synced room while being carried by the synced 48.
    r.transporters = {
        circle(40, 0, 0, 120, timing(1.5, true, sync, 1, {1}, {key("rotation", "45"), key("phase", "0.3")})),
        circle(41, 30, 0, 80, timing(-2, true, sync, -0.5, {2}, {key("start", "0.25")})),
        circle(42, -50, 0, 60, timing(3, false, sync, 0.25, {3}, {key("start", "0.2")})),
        ab(43, 60, 61, -150, -100, 150, 100, timing(2, true, sync, 0.5, {4})),
        ab(44, 62, 63, -100, 80, 100, 80, timing(2.5, false, sync, 0.25, {5})),
        path(45, {64, -100, -100, 65, 0, 150, 66, 100, -100}, false, timing(1.2, true, sync, 2, {6})),
        path(46, {67, -80, -80, 68, -80, 80, 69, 80, 80, 70, 80, -80}, true, timing(1.7, true, sync, 1, {7})),
        path(47, {71, 0, -120, 72, 120, 0, 73, 0, 120}, false, timing(4, false, sync, 0.25, {8})),
        // A carrier of a carrier, one carrying the listener and a manipulator, a muted one.
        circle(48, 0, 0, 40, timing(1, true, sync, 2, {49, 9})),
        circle(49, 40, 0, 30, timing(-3, true, false, 1, {10})),
        circle(50, 0, 0, 20, timing(0.5, true, sync, 4, {21, 80})),
        circle(51, 0, 0, 90, timing(2, true, sync, 1, {11}, {key("mute", "true")})),
        path(52, {74, -60, 0, 75, 60, 0}, false, timing(0.8, false, sync, 1, {12, 13}, {key("start", "0.5")})),
        path(53, {76, -70, 70, 77, 70, 70, 78, 0, -70}, true, timing(-2.2, false, sync, -0.25, {14}))};
    // Manipulator 80 and the stereo listener 21 are the passengers of circle 50, so their ids must
    // stay in step with its list.
    r.manipulators = {manipulator("trigger", 81, 80, 0, 40, 0.2), manipulator("trigger", 82, -60, -60, 50, 0.2),
                      manipulator("volume", 80, 0, 0, 120, -0.5)};
    r.listeners = {listener(20, -20, 10), stereo(21, 20, 0, 90)};
    return r;
}

CorpusProject transporters_free() {
    return {
        "transporters-free",
        1.0f,
        {parameter(0.3f, 41, "MUTE", 1), parameter(0.5f, 41, "MUTE", 0), global(0.45f, CorpusChange::PLAY, 0),
         global(0.55f, CorpusChange::PLAY, 1), global(0.7f, CorpusChange::ALIGN), parameter(0.8f, 40, "SPEED", -0.75f)},
        document(transporter_room(false)),
        {}};
}

// The same room as in transporters_free, now on the beat. A beat lasts 0.3 seconds at 200 bpm,
// about 0.67 at 90 and 0.2 at 300, so the tempo changes shift the grid while transporters are
// under way. The second ALIGN falls into the stopped stretch from 0.55 to 0.7, and the last two
// changes release 41 and 42 from the beat.
CorpusProject transporters_synced() {
    return {"transporters-synced",
            1.2f,
            {global(0.25f, CorpusChange::ALIGN), global(0.4f, CorpusChange::BPM, 90), parameter(0.45f, 46, "MUTE", 1),
             global(0.55f, CorpusChange::PLAY, 0), global(0.6f, CorpusChange::ALIGN),
             global(0.7f, CorpusChange::PLAY, 1), parameter(0.75f, 46, "MUTE", 0),
             global(0.85f, CorpusChange::BPM, 300), parameter(0.9f, 41, "SYNC", 0), parameter(0.95f, 42, "SYNC", 0)},
            document(transporter_room(true), {key("bpm", "200"), key("quantize", "0.25")}),
            {}};
}

// The moving scene of the benchmark, small: voices carried round by four circles, synced or not.
CorpusProject moving(bool sync) {
    Room r;
    for (int i = 0; i < 40; ++i) {
        // Spreads the voices over the half circle from pi to 2 pi at radius 200, each in the
        // middle of its slot. Ids start at 2 because the listener has id 1. The pitch doubles
        // every 24 voices, from 100 Hz up to about 308 Hz, and 40 volumes of 0.025 add up to 1.
        const double a = M_PI + M_PI * (i + 0.5) / 40;
        r.generators.push_back(osc(i + 2, 200 * std::cos(a), 200 * std::sin(a), "SINE", 100 * std::pow(2, i / 24.0),
                                   {key("radius", "400"), key("volume", "0.025"), key("cutoff", "5000")}));
    }
    for (int t = 0; t < 4; ++t) {
        // Deals the voices out in turn, ten to each circle: for t = 1 the riders are 3, 7, 11 and
        // so on up to 39. Neighbouring voices therefore move at different speeds and phases.
        std::vector<int> riders;
        for (int i = t; i < 40; i += 4) riders.push_back(i + 2);
        r.transporters.push_back(
            circle(50 + t, 0, 0, 150,
                   timing(0.125 * (t + 1), true, sync, 0.5 * (t + 1), riders, {key("phase", num(0.25 * t))})));
    }
    r.listeners = {stereo(1, 0, 0, 0)};
    return {sync ? "moving-synced" : "moving", 0.8f, {}, document(r, {key("bpm", "150")}), {}};
}

CorpusProject manipulators() {
    // The generators cover plain and triggered oscillators, a sampler, speech and a nested room,
    // so that manipulators meet each of these kinds.
    Room r;
    // Its entities use ids from 201 on, because changes look up ids across all nested rooms.
    Room inner;
    inner.generators = {osc(201, 0, 0, "SQUARE", 180, {key("volume", "0.3")})};
    inner.listeners = {listener(202, 0, 0)};
    r.generators = {
        osc(1, -100, 0, "SAWTOOTH", 220, {key("cutoff", "4000"), key("filter_q", "2")}),
        osc(2, 100, 0, "SQUARE_HARMONICS", 330),
        triggered_osc(3, 0, 100, 440),
        sampler(4, 0, -100, "tone", {key("loop_crossfade", "0.05")}),
        speech(5, 50, 50, "ding dong"),
        room_generator(6, -50, -50, inner),
        osc(7, 0, 0, "PULSE", 110, {key("pitch_min", "0.5"), key("pitch_max", "2"), key("volume_max", "2")}),
        osc(8, 150, 150, "TRIANGLE", 95)};
    // Generators carried through still manipulators, and manipulators carried over still ones.
    r.transporters = {circle(40, 0, 0, 110, timing(1.5, true, false, 1, {1, 2, 3})),
                      circle(41, 0, 0, 70, timing(-1, true, false, 1, {90, 93})),
                      ab(42, 60, 61, -150, 150, 150, -150, timing(1.1, true, true, 1, {94, 8}))};
    // Manipulators 90, 93 and 94 are passengers of the transporters above; the others stay in
    // place. Offsets and curves come with both signs, and 96 starts muted until 0.25 seconds.
    r.manipulators = {manipulator("pitch", 90, 0, 0, 120, 0.5),
                      manipulator("pitch", 91, -100, 0, 80, -0.3, {key("curve", "3")}),
                      manipulator("radius", 92, 100, 0, 90, -0.6, {key("curve", "-3")}),
                      manipulator("cutoff", 93, 0, 0, 150, -4),
                      manipulator("volume", 94, 0, 0, 100, 1.5, {key("curve", "1")}),
                      manipulator("q", 95, 0, -50, 200, 2),
                      manipulator("volume", 96, -60, -60, 90, -0.8, {key("mute", "true")}),
                      manipulator("cutoff", 97, 50, 50, 80, 3, {key("curve", "-1.5")}),
                      manipulator("trigger", 98, 110, 0, 40, 0.2)};
    r.listeners = {stereo(20, 0, 0, 0), listener(21, 200, 0)};
    // The changes turn manipulators on and off and resize one in mid-play: the radius of 93 drops
    // from 150 to 20. The tone sample has to be supplied because generator 4 names it.
    return {"manipulators",
            0.8f,
            {parameter(0.25f, 96, "MUTE", 0), parameter(0.35f, 90, "MAX_OFFSET", 2.0f),
             parameter(0.45f, 93, "RADIUS", 20), parameter(0.5f, 92, "CURVE", 0), parameter(0.6f, 94, "MUTE", 1)},
            document(r, reverb_settings),
            {tone_sample()}};
}

// More generators than a group of the block step and than a word of its bit sets.
CorpusProject crowd() {
    Room r;
    for (int i = 0; i < 70; ++i) {
        const double a = 2 * M_PI * i / 70;
        const char* waveforms[] = {"SINE", "TRIANGLE", "SAWTOOTH", "SQUARE"};
        // Eight of the 70 voices are triggered, at i = 4, 13 and so on up to 67. They keep the
        // default volume and radius of triggered_osc, while the others get a low volume and a
        // radius that grows with i.
        r.generators.push_back(i % 9 == 4 ? triggered_osc(i + 1, 120 * std::cos(a), 120 * std::sin(a), 200 + 7 * i)
                                          : osc(i + 1, 120 * std::cos(a), 120 * std::sin(a), waveforms[i % 4],
                                                80 + 11 * i, {key("volume", "0.03"), key("radius", num(150 + i))}));
    }
    std::vector<int> a, b;
    // The first list takes every third id from 1 and the second every fifth from 2, 24 and 14
    // riders. They share 7, 22, 37, 52 and 67, so these five generators are passengers of two
    // transporters at once.
    for (int i = 1; i <= 70; i += 3) a.push_back(i);
    for (int i = 2; i <= 70; i += 5) b.push_back(i);
    r.transporters = {circle(100, 0, 0, 30, timing(0.7, true, false, 1, a)),
                      circle(101, 10, 0, 50, timing(-0.4, true, true, 2, b))};
    r.manipulators = {manipulator("cutoff", 110, 0, 100, 90, -3), manipulator("pitch", 111, -100, 0, 70, 0.1),
                      manipulator("trigger", 112, 0, -120, 60, 0.2), manipulator("radius", 113, 90, 0, 100, 0.5)};
    r.listeners = {stereo(120, 0, 0, 0), listener(121, 0, 60)};
    return {"crowd", 0.5f, {parameter(0.2f, 40, "MUTE", 1), parameter(0.3f, 66, "VOLUME", 0.5f)}, document(r), {}};
}

CorpusProject samplers() {
    Room r;
    // Two samples with different rates and channel counts are played at several speeds, one of
    // them negative. Generator 7 names a sample that the project does not supply, so no file is
    // written for it and loading has to cope with that.
    r.generators = {sampler(1, -80, 0, "tone"),
                    sampler(2, 80, 0, "tone", {key("speed", "0.5"), key("loop_crossfade", "0.03")}),
                    sampler(3, 0, 80, "clicks", {key("in", "0.1"), key("out", "0.8"), key("speed", "1.7")}),
                    sampler(4, 0, -80, "clicks", {key("speed", "-1")}),
                    sampler(5, 0, 0, "tone", {key("playback", text("TRIGGERED")), key("speed", "2")}),
                    sampler(6, 40, 40, "clicks",
                            {key("playback", text("TRIGGERED")), key("in", "0.3"), key("out", "0.6"),
                             key("loop_crossfade", "0.02")}),
                    sampler(7, -40, 40, "missing")};
    r.transporters = {circle(10, 0, 0, 60, timing(2, true, false, 1, {5})),
                      circle(11, 40, 40, 30, timing(-1.5, true, true, 1, {6}))};
    r.manipulators = {manipulator("trigger", 30, 60, 0, 30, 0.2), manipulator("trigger", 31, 70, 40, 20, 0.2),
                      manipulator("pitch", 32, 80, 0, 60, 0.4)};
    r.listeners = {stereo(20, 0, 0, 0)};
    return {"samplers",
            0.8f,
            {parameter(0.3f, 2, "VOLUME", 0.9f), parameter(0.4f, 1, "MUTE", 1), parameter(0.6f, 1, "MUTE", 0)},
            document(r, {key("bpm", "96")}),
            {tone_sample(), clicks_sample()}};
}

CorpusProject voices() {
    Room r;
    // Speech carries its words in the document, which is why this project needs no samples.
    // Generator 4 is triggered and rides circle 10, while the other three stay in place.
    r.generators = {speech(1, -50, 0, "hello tarnwick"),
                    speech(2, 50, 0, "TAA5RNWIHK", {key("phonemes", "true"), key("voice_speed", "60")}),
                    speech(3, 0, 60, "sing a song",
                           {key("sing", "true"), key("voice_pitch", "40"), key("mouth", "180"), key("throat", "90")}),
                    speech(4, 0, 0, "go", {key("playback", text("TRIGGERED")), key("speed", "1.5")})};
    r.transporters = {circle(10, 0, 0, 50, timing(3, true, false, 1, {4}))};
    r.manipulators = {manipulator("trigger", 30, 50, 0, 20, 0.2), manipulator("pitch", 31, -50, 0, 60, 0.5)};
    r.listeners = {listener(20, 0, 0), stereo(21, 0, 30, 180)};
    return {"voices", 0.8f, {parameter(0.4f, 3, "MUTE", 1)}, document(r), {}};
}

CorpusProject rooms() {
    // Rooms are built from the inside out, since room_generator copies a room as text. Each room
    // keeps to its own range of ids, 300s here, 200s in the middle and 400s in the triggered one,
    // because find_entity returns the first match in the whole tree.
    Room deepest;
    deepest.generators = {osc(301, 0, 0, "TRIANGLE", 520), osc(302, 30, 0, "SINE", 780)};
    deepest.transporters = {circle(303, 0, 0, 40, timing(2, true, true, 0.5, {302}))};
    deepest.listeners = {stereo(304, 0, 0, 45)};
    Room middle;
    middle.generators = {osc(201, 0, 0, "SQUARE", 260, {key("volume", "0.3")}),
                         room_generator(202, 20, 0, deepest, {key("clamp", "false"), key("name", text("deep"))}),
                         triggered_osc(203, 0, 50, 390)};
    middle.transporters = {circle(205, 0, 0, 50, timing(2.5, true, false, 1, {201, 203})),
                           ab(206, 207, 208, -60, 0, 60, 0, timing(1, true, true, 1, {202}))};
    middle.manipulators = {manipulator("trigger", 209, 50, 0, 20, 0.2), manipulator("pitch", 210, 0, 0, 60, 0.2)};
    middle.listeners = {listener(211, 0, 0)};
    Room shot;
    shot.generators = {sampler(401, 0, 0, "tone"), osc(402, 20, 0, "SAWTOOTH", 200)};
    shot.transporters = {circle(403, 0, 0, 30, timing(4, false, false, 1, {402}))};
    shot.listeners = {listener(404, 0, 0)};
    Room r;
    // The sampler that uses the tone sits inside room 2, yet its sample is listed with the
    // project: samples belong to the project, not to a room.
    r.generators = {room_generator(1, -60, 0, middle, {key("name", text("middle"))}),
                    room_generator(2, 60, 0, shot, {key("playback", text("TRIGGERED")), key("clamp", "true")}),
                    osc(3, 0, 60, "SINE", 130)};
    r.transporters = {circle(10, 0, 0, 60, timing(1.5, true, false, 1, {2}))};
    r.manipulators = {manipulator("trigger", 30, 0, 60, 25, 0.2), manipulator("cutoff", 31, -60, 0, 60, -2),
                      manipulator("radius", 32, 60, 0, 60, 0.3), manipulator("volume", 33, 0, -60, 50, 0.5)};
    r.listeners = {stereo(20, 0, 0, 0)};
    // The solos pick a room at the top level, 1, and one nested inside it, 202, each released
    // before the next. The mute of 303 reaches a transporter two rooms down. The second ALIGN
    // comes while playback is stopped, between 0.7 and 0.8 seconds.
    return {
        "rooms",
        1.0f,
        {global(0.2f, CorpusChange::SOLO, 0, 1), global(0.35f, CorpusChange::ALIGN), global(0.45f, CorpusChange::SOLO),
         global(0.5f, CorpusChange::SOLO, 0, 202), parameter(0.6f, 303, "MUTE", 1), global(0.65f, CorpusChange::SOLO),
         global(0.7f, CorpusChange::PLAY, 0), global(0.75f, CorpusChange::ALIGN), global(0.8f, CorpusChange::PLAY, 1),
         parameter(0.85f, 1, "MUTE", 1), parameter(0.9f, 2, "VOLUME", 1.5f)},
        document(r, reverb_settings),
        {tone_sample()}};
}

// Triggered room generators restart their rooms, whose synced transporters take new origins on
// the grid from the beat of that frame; one such room is played alone while its generator opens
// and closes.
CorpusProject triggered_rooms() {
    Room beats;
    beats.generators = {osc(301, 0, 0, "SQUARE", 330, {key("volume", "0.4")}), osc(302, 20, 0, "SINE", 495)};
    // Room beats pairs a looping transporter with a one-shot one that has a start of 0.3, and room
    // second does the same with a circle of negative beats and a path. Both kinds thus pass
    // through a restart.
    beats.transporters = {circle(303, 0, 0, 30, timing(1, true, true, 0.25, {301})),
                          ab(304, 305, 306, -40, 0, 40, 0, timing(1, false, true, 0.5, {302}, {key("start", "0.3")}))};
    beats.listeners = {stereo(307, 0, 0, 0)};
    Room second;
    second.generators = {osc(401, 0, 0, "TRIANGLE", 220), sampler(402, 10, 0, "tone", {key("volume", "0.5")})};
    second.transporters = {circle(403, 0, 0, 25, timing(1, true, true, -1, {401})),
                           path(404, {405, -30, 0, 406, 30, 0}, false, timing(1, false, true, 0.25, {402}))};
    second.listeners = {listener(407, 0, 0)};
    Room r;
    r.generators = {room_generator(1, 0, 80, beats, {key("playback", text("TRIGGERED"))}),
                    room_generator(2, 80, 0, second, {key("playback", text("TRIGGERED"))})};
    // Two circles of the same size, one free and one synced with opposite speed, carry the two
    // room generators separately. The triggers sit on that shared circle, at (80, 0) and (-80, 0).
    r.transporters = {circle(10, 0, 0, 80, timing(2.2, true, false, 1, {1})),
                      circle(11, 0, 0, 80, timing(-1.6, true, true, 1, {2}, {key("phase", "0.5")}))};
    r.manipulators = {manipulator("trigger", 30, 80, 0, 30, 0.2), manipulator("trigger", 31, -80, 0, 30, 0.2)};
    r.listeners = {stereo(20, 0, 0, 0)};
    // The solo moves straight from room 1 to room 2 at 0.6 seconds, without a release between
    // them, and the tempo changes from 140 to 170 during the first solo.
    return {"triggered-rooms",
            1.2f,
            {global(0.1f, CorpusChange::SOLO, 0, 1), global(0.3f, CorpusChange::BPM, 170),
             global(0.45f, CorpusChange::ALIGN), global(0.6f, CorpusChange::SOLO, 0, 2),
             global(0.8f, CorpusChange::SOLO), parameter(0.9f, 303, "MUTE", 1)},
            document(r, {key("bpm", "140"), key("quantize", "0.5")}),
            {tone_sample()}};
}

// A project that starts stopped and is played later.
CorpusProject stopped() {
    Room r;
    r.generators = {osc(1, 0, 0, "SINE", 440), triggered_osc(2, 0, 0, 200)};
    r.transporters = {circle(10, 0, 0, 50, timing(1, true, true, 1, {1})),
                      circle(11, 0, 0, 50, timing(2, false, false, 1, {2}))};
    r.manipulators = {manipulator("trigger", 30, 0, 50, 20, 0.2)};
    r.listeners = {stereo(20, 0, 0, 0)};
    // The last argument of document writes play as false, and the change at 0.2 seconds starts
    // playback halfway through the 0.4 seconds. The silence before it is part of the digest too.
    return {"stopped", 0.4f, {global(0.2f, CorpusChange::PLAY, 1)}, document(r, reverb_settings, false), {}};
}

// Searches from top_room whatever current_room is, so changes also reach entities outside a room
// being played alone. The list is collected anew on each call. The pointer returned is borrowed
// from the rooms and must not be deleted.
TarnwickEntity* find_entity(uint32_t id) {
    std::vector<TarnwickEntity*> all;
    top_room.collect_entities_recursive(all);
    for (TarnwickEntity* e : all)
        if (e != nullptr && e->id == id) return e;
    return nullptr;
}

// Carries out one change on the program's state. False means that an id or parameter name was not
// found, or that the target of a solo has no nested room; the render then gives up.
bool apply(const CorpusChange& change) {
    switch (change.kind) {
        case CorpusChange::PARAMETER: {
            TarnwickEntity* e = find_entity(change.id);
            if (e == nullptr) return false;
            // The name has to match exactly, and only the first parameter with that name is set.
            for (const TweakParameter& p : e->get_tweak_parameters())
                if (p.name == change.parameter) {
                    p.set(change.value);
                    return true;
                }
            return false;
        }
        case CorpusChange::MASTER:
            global_settings().master = change.value;
            return true;
        case CorpusChange::BPM:
            global_settings().bpm = change.value;
            return true;
        case CorpusChange::PLAY:
            play_transport = change.value != 0.0f;
            return true;
        // Only raises the flag; the aligning itself is not done here. The value and id of the
        // change are ignored.
        case CorpusChange::ALIGN:
            align_transporters_pending = true;
            return true;
        case CorpusChange::SOLO: {
            // current_room goes back to the top before the lookup, so id 0 ends a solo and a new
            // solo needs no release of the old one.
            solo = change.id != 0;
            current_room = &top_room;
            if (!solo) return true;
            // A dynamic_cast of a null pointer gives null, so an unknown id and an entity that is
            // no generator end in the same check below.
            auto* g = dynamic_cast<TarnwickGenerator*>(find_entity(change.id));
            if (g == nullptr || g->nested_room() == nullptr) return false;
            current_room = g->nested_room();
            return true;
        }
    }
    return false;
}

}  // namespace

// Builds every project anew on each call. triggers and moving appear twice with different flags,
// under different names.
std::vector<CorpusProject> corpus_projects() {
    return {oscillators(),
            triggers(false),
            triggers(true),
            transporters_free(),
            transporters_synced(),
            moving(false),
            moving(true),
            manipulators(),
            crowd(),
            samplers(),
            voices(),
            rooms(),
            triggered_rooms(),
            stopped()};
}

// Lays a project out as project.json with a samples folder beside it, the form that
// render_corpus_project opens. The folder is created first because an ofstream does not create
// directories.
void write_corpus_project(const CorpusProject& project, const fs::path& folder) {
    fs::create_directories(folder);
    // Binary mode keeps the line end as written on every platform. The stream is a temporary, so
    // the file is closed at the end of this statement.
    std::ofstream(folder / "project.json", std::ios::binary) << project.document;
    for (const CorpusProject::Sample& s : project.samples) {
        // Inside the loop, so a project without samples gets no samples folder; creating it again
        // for a second sample does nothing.
        fs::create_directories(folder / "samples");
        ostrel::WavWriter writer;
        writer.open((folder / "samples" / (s.name + ".wav")).string(), s.channels, s.rate);
        // The writer takes frames, not single values: the clicks hold 3200 values in 2 channels,
        // so 1600 frames. The channel count must not be zero.
        writer.write(s.frames.data(), s.frames.size() / s.channels);
        writer.close();
    }
}

// Returns the digest in hex, or an empty text when the project does not open or a change cannot be
// applied. The folder must already hold the written project. The result depends on rate and buffer
// as well as on the project, so only digests made with the same pair can be compared.
std::string render_corpus_project(const CorpusProject& project, const fs::path& folder, uint32_t rate,
                                  uint32_t buffer) {
    requested_sample_rate = static_cast<int32_t>(rate);
    benchmark.offline = true;
    // Clears a request left by an earlier render that ended before it was taken up.
    align_transporters_pending = false;
    // A new reverb keeps the tail of the previous render out of this one. Deleting is fine on the
    // first call too, when the pointer may still be null.
    delete reverb;
    reverb = new Reverb();
    // Noise tables are drawn from the shared noise state when a project loads: from the
    // program's first state, as a fresh render's are.
    ostrel::dsp_random_state = 23;
    if (!open_project(folder.string())) return "";
    std::vector<float> left(buffer), right(buffer), interleaved(2 * size_t{buffer});
    // Rounds up to whole blocks, so the sound may run past the project's length by less than one
    // block. With 0.6 seconds at 44100 Hz and a buffer of 512, 26460 frames need 51.7 blocks and
    // 52 are rendered.
    const uint64_t blocks = static_cast<uint64_t>(std::ceil(static_cast<float>(rate) * project.seconds / buffer));
    size_t next_change = 0;
    Sha256 digest;
    for (uint64_t block = 0; block < blocks; ++block) {
        // The time at which the block starts. block has 64 bits, so the product does not wrap on
        // long renders.
        const double now = static_cast<double>(block * buffer) / rate;
        // Changes take effect only at block starts: at 44100 Hz and 512 frames, one set for 0.1
        // seconds comes with block 9, at about 0.104. They are taken strictly in list order, so an
        // entry also waits for those ahead of it. One due after the last block starts is not
        // applied.
        for (; next_change < project.changes.size() && project.changes[next_change].seconds <= now; ++next_change)
            if (!apply(project.changes[next_change])) return "";
        // Comes after the changes, so that the block is prepared from the state they leave behind.
        prepare_audio_block();
        render_audio_block(left.data(), right.data(), buffer, rate, nullptr);
        ostrel::interleave_stereo(left.data(), right.data(), interleaved.data(), buffer);
        // The digest covers the raw bytes of the floats, so a difference in a single bit of one
        // sample gives another result.
        digest.add(interleaved.data(), interleaved.size() * sizeof(float));
    }
    return digest.hex();
}
