/*
 * Creates audio units through SUBSYSTEM_AUDIO_SDL and checks the values they settle on, the
 * streams and devices they get and the lines they log. A test fills in a description,
 * `create_audio` returns a live unit, and `audio_binding_of` leads from that unit to its streams
 * and devices. Units made before `setup_post` wait for it, later ones run at once, and `shutdown`
 * ends them all. The subsystem's state is shared between tests, so TearDown has to shut it down
 * each time. Device selection and the device report are tested on hand-made device lists, without
 * opening a device.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "audio/AudioUnitInfo.h"
#include "audio/SubsystemAudioSDL.h"
#include "audio/audio_devices.h"
#include "audio/audio_streams.h"
#include "runtime/FrameworkEvent.h"
#include "runtime/callbacks.h"
#include "support/audio_driver.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

using namespace ostrel;

namespace {

// Compares whole lines, so a change in padding or wording fails the test too.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Builds the expected console line with the label formatted to width 39, as the log rows under
// test have it.
std::string row(const std::string& label, const std::string& value) { return format_label(label, 39) + value; }

// Real units on SDL's dummy driver; every test ends with the record's shutdown, which frees them.
class AudioUnitCreation : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(SDL_Init(SDL_INIT_AUDIO)) << SDL_GetError(); }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }
    void SetUp() override { ASSERT_TRUE(dummy_audio_driver_selected()); }
    void TearDown() override { SUBSYSTEM_AUDIO_SDL::shutdown(); }

    // Fields not set here keep their defaults: no device names, and threaded, so a test of
    // main-loop mode must clear `threaded` itself.
    static AudioUnitInfo description(int8_t in, int8_t out, uint32_t rate, uint32_t frames) {
        AudioUnitInfo d;
        d.input_channels = in;
        d.output_channels = out;
        d.sample_rate = rate;
        d.buffer_size = frames;
        return d;
    }
};

TEST_F(AudioUnitCreation, RateAndBlockSizeAreClamped) {
    // The limits are 11025 to 192000 Hz and 32 to 8192 frames, both ends included. A rate of -5
    // cast to unsigned is 4294967291 and so clamps to the top; just the exact value of DEFAULT
    // asks for the device's rate. A block of 33 frames stays 33, as sizes are not rounded to a
    // power of two.
    struct Case {
        uint32_t rate, frames, expected_rate, expected_frames;
    } cases[] = {
        {8000, 16, 11025, 32},         {11025, 32, 11025, 32},       {48000, 512, 48000, 512},
        {200000, 10000, 192000, 8192}, {192000, 8192, 192000, 8192}, {static_cast<uint32_t>(-5), 33, 192000, 33},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const AudioUnitInfo d = description(0, 2, c.rate, c.frames);
        AudioUnitInfo* unit = SUBSYSTEM_AUDIO_SDL::create_audio(&d);
        EXPECT_EQ(unit->sample_rate, c.expected_rate) << c.rate;
        EXPECT_EQ(unit->buffer_size, c.expected_frames) << c.frames;
        // The buffer follows the clamped size, not the requested one: a request for 16 frames
        // gives 2 * 32 = 64 samples.
        EXPECT_EQ(unit->output_samples.size(), 2u * c.expected_frames);
        EXPECT_TRUE(
            contains(log.console(), row("sanitized sample rate for input/output", std::to_string(c.expected_rate))));
        EXPECT_TRUE(
            contains(log.console(), row("sanitized buffer size for input/output", std::to_string(c.expected_frames))));
    }
}

// What the device asked for with each block, recorded on SDL's audio thread.
constexpr int max_seen = 8;
// Entries below `seen_count` are complete and may be read; the audio thread writes the entry at
// `seen_count`.
AudioRequest seen[max_seen];
std::atomic<int> seen_count{0};

// Works for one writer at a time, as load and store are separate steps: two audio threads could
// take the same index. Calls beyond `max_seen` are ignored, so the array is not overrun while the
// device keeps asking.
void record_request(AudioUnitInfo&) {
    const int i = seen_count.load();
    if (i >= max_seen) return;
    seen[i] = current_audio_request();
    // Stored after the entry is filled. A test thread that sees the new count therefore also sees
    // the entry's contents.
    seen_count.store(i + 1);
}

// The device is opened for the unit's block, so each request of the device is one block and
// the instrument is not called in bursts.
TEST_F(AudioUnitCreation, DeviceIsOpenedForTheUnitsBlockSize) {
    // Two sizes, so a device that keeps one fixed block size whatever the unit asks for fails at
    // least one round.
    for (uint32_t frames : {256u, 512u}) {
        SDL_AudioSpec device{};
        int device_frames = 0;
        ASSERT_TRUE(SDL_GetAudioDeviceFormat(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &device, &device_frames));
        // At the device's own rate, so that the stream does not resample.
        const AudioUnitInfo d = description(0, 2, static_cast<uint32_t>(device.freq), frames);
        LogCapture log;
        // Reset while no unit is running, as the audio thread would otherwise be counting at the
        // same time.
        seen_count = 0;
        set_callback_audioEvent(record_request);
        AudioUnitInfo* unit = SUBSYSTEM_AUDIO_SDL::create_audio(&d);
        // Starts the unit; until then its binding is not running and no block would be recorded.
        SUBSYSTEM_AUDIO_SDL::setup_post();
        int granted = 0;
        EXPECT_TRUE(SDL_GetAudioDeviceFormat(audio_binding_of(unit)->output_device, &device, &granted));
        EXPECT_EQ(granted, static_cast<int>(frames));
        EXPECT_TRUE(contains(log.console(),
                             row("output device block size",
                                 std::to_string(frames) + " frames ( requested " + std::to_string(frames) + " )")));
        wait_until([&] { return seen_count.load() >= max_seen; });
        // Shut down before the callback is cleared and the entries are compared, so that the audio
        // thread is done with both.
        SUBSYSTEM_AUDIO_SDL::shutdown();
        set_callback_audioEvent(nullptr);
        ASSERT_EQ(seen_count.load(), max_seen) << frames;
        for (const AudioRequest& r : seen) {
            // One request equals one block, with nothing queued ahead of it. A device block of
            // 1024 with a unit of 256 would instead show 1024 requested and rising queue counts.
            EXPECT_EQ(r.frames_requested, frames);
            EXPECT_EQ(r.frames_queued, 0u);
        }
    }
}

// The recording device counts towards the maximum although the unit has no input. Both results
// then pass through the same limits as explicit values: devices at 44100 and 48000 Hz would give
// 48000.
TEST_F(AudioUnitCreation, DefaultAndZeroTakeTheLargerDeviceValue) {
    SDL_AudioSpec in{}, out{};
    int in_frames = 0, out_frames = 0;
    ASSERT_TRUE(SDL_GetAudioDeviceFormat(SDL_AUDIO_DEVICE_DEFAULT_RECORDING, &in, &in_frames));
    ASSERT_TRUE(SDL_GetAudioDeviceFormat(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &out, &out_frames));
    const uint32_t rate = std::clamp<uint32_t>(static_cast<uint32_t>(std::max(in.freq, out.freq)), 11025, 192000);
    const uint32_t frames = std::clamp<uint32_t>(static_cast<uint32_t>(std::max(in_frames, out_frames)), 32, 8192);
    {
        LogCapture log;
        // DEFAULT is -1, so the cast gives 0xFFFFFFFF in the unsigned fields, the same value that
        // a fresh description holds.
        const AudioUnitInfo d = description(0, DEFAULT, static_cast<uint32_t>(DEFAULT), static_cast<uint32_t>(DEFAULT));
        AudioUnitInfo* unit = SUBSYSTEM_AUDIO_SDL::create_audio(&d);
        EXPECT_EQ(unit->sample_rate, rate);
        EXPECT_EQ(unit->buffer_size, frames);
        EXPECT_EQ(unit->output_channels, out.channels);
        EXPECT_TRUE(contains(log.console(), row("output channels set to default", std::to_string(out.channels))));
        EXPECT_TRUE(
            contains(log.console(), row("sample rate set to default",
                                        "in(" + std::to_string(in.freq) + ") out(" + std::to_string(out.freq) + ")")));
    }
    {
        LogCapture log;
        // Zero resolves to the same rate and block size as DEFAULT, but without the "set to
        // default" lines in the log.
        const AudioUnitInfo d = description(0, 2, 0, 0);
        AudioUnitInfo* unit = SUBSYSTEM_AUDIO_SDL::create_audio(&d);
        EXPECT_EQ(unit->sample_rate, rate);
        EXPECT_EQ(unit->buffer_size, frames);
        for (const std::string& line : log.console()) {
            EXPECT_EQ(line.find("set to default"), std::string::npos) << line;
        }
    }
}

TEST_F(AudioUnitCreation, UnitsAreNumberedAndChannelLessUnitsAreNot) {
    LogCapture log;
    const AudioUnitInfo stereo = description(0, 2, 48000, 256);
    AudioUnitInfo* first = SUBSYSTEM_AUDIO_SDL::create_audio(&stereo);
    AudioUnitInfo none = description(0, 0, 48000, 256);
    none.input_device_name = "mic";
    none.output_device_name = "speakers";
    // Without channels on either side, `create_audio` logs an error but still returns a unit. That
    // unit keeps the id -4, has no buffer and no binding, so callers must check the binding and
    // not the unit pointer.
    AudioUnitInfo* silent = SUBSYSTEM_AUDIO_SDL::create_audio(&none);
    AudioUnitInfo* second = SUBSYSTEM_AUDIO_SDL::create_audio(&stereo);
    EXPECT_GE(first->unit_id, 16);
    // The unit without channels used up no number, so the two real units stay consecutive.
    EXPECT_EQ(second->unit_id, first->unit_id + 1);
    EXPECT_EQ(silent->unit_id, -4);
    EXPECT_EQ(silent->output_buffer, nullptr);
    EXPECT_EQ(audio_binding_of(silent), nullptr);
    EXPECT_EQ(log.errors(), std::vector<std::string>{"either input channels or output channels must be greater than 0 "
                                                     "or set to `DEFAULT`. not creating audio device: mic/speakers"});
    // The silent unit is freed by the shutdown of TearDown (the sanitizer build checks it).
}

TEST_F(AudioUnitCreation, UnopenedSideRecordsWhatSdlNamesOrNoop) {
    const AudioUnitInfo d = description(0, 2, 48000, 256);
    AudioUnitInfo* unit = SUBSYSTEM_AUDIO_SDL::create_audio(&d);
    const AudioStreamBinding* b = audio_binding_of(unit);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->input_stream, nullptr);
    ASSERT_NE(b->output_stream, nullptr);
    // The binding holds a device id for the input even though no input stream was opened. SDL
    // returns null for an id it has no name for, and the unit then records "NOOP".
    const char* input_name = SDL_GetAudioDeviceName(b->input_device);
    EXPECT_EQ(unit->input_device_name, input_name != nullptr ? input_name : "NOOP");
    EXPECT_EQ(unit->output_device_name, SDL_GetAudioDeviceName(b->output_device));
}

TEST_F(AudioUnitCreation, NegativeChannelCountGivesThatSideNothing) {
    LogCapture log;
    // -3 is neither a channel count nor DEFAULT (-1). It acts like 0 for the input, while the
    // output is still opened and gets its buffer.
    const AudioUnitInfo d = description(-3, 2, 48000, 64);
    AudioUnitInfo* unit = SUBSYSTEM_AUDIO_SDL::create_audio(&d);
    const AudioStreamBinding* b = audio_binding_of(unit);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->input_stream, nullptr);
    EXPECT_EQ(unit->input_buffer, nullptr);
    EXPECT_NE(unit->output_buffer, nullptr);
    // A warning about something else is tolerated, provided the first one does not concern the
    // input. The empty check comes first so that `[0]` is not read from an empty list.
    EXPECT_TRUE(log.warnings().empty() || log.warnings()[0].find("INPUT") == std::string::npos);
}

TEST_F(AudioUnitCreation, MainLoopUnitsSayHowTheyArePumped) {
    LogCapture log;
    // 800 frames is exactly 48000 / 60, the example that the logged hint works out.
    AudioUnitInfo d = description(0, 2, 48000, 800);
    d.threaded = false;
    SUBSYSTEM_AUDIO_SDL::create_audio(&d);
    EXPECT_TRUE(contains(log.console(), row("audio in main-loop mode",
                                            "audio is pumped once per frame. buffer size should be >= sample_rate / "
                                            "frame_rate ( e.g 48000 Hz / 60 fps = 800 frames ) to avoid underruns")));
}

TEST_F(AudioUnitCreation, UnitsRunAfterSetupOrAtOnceWhenMadeLater) {
    const AudioUnitInfo d = description(0, 2, 48000, 256);
    AudioUnitInfo* early = SUBSYSTEM_AUDIO_SDL::create_audio(&d);
    // `create_audio` has opened the device by now, but the callbacks put nothing while `running`
    // is false, so no instrument code is called before setup is complete.
    EXPECT_FALSE(audio_binding_of(early)->running.load());
    SUBSYSTEM_AUDIO_SDL::setup_post();
    EXPECT_TRUE(audio_binding_of(early)->running.load());
    // After `setup_post` no further call would start a new unit, so `create_audio` has to set it
    // running itself.
    AudioUnitInfo* later = SUBSYSTEM_AUDIO_SDL::create_audio(&d);
    EXPECT_TRUE(audio_binding_of(later)->running.load());
}

TEST_F(AudioUnitCreation, StartAndStopReportUnknownUnits) {
    LogCapture log;
    // Built directly and not by `create_audio`, so the subsystem has no record of it. Both calls
    // log an error with its device names, joined by + for start and by / for stop.
    AudioUnitInfo stranger;
    stranger.input_device_name = "mic";
    stranger.output_device_name = "speakers";
    SUBSYSTEM_AUDIO_SDL::start(&stranger);
    SUBSYSTEM_AUDIO_SDL::stop(&stranger);
    // A null unit adds no third message, which the exact comparison below confirms.
    SUBSYSTEM_AUDIO_SDL::start(nullptr);
    EXPECT_EQ(log.errors(), (std::vector<std::string>{"could not start audio device: mic+speakers",
                                                      "could not stop audio device: could not find mic/speakers"}));
}

TEST_F(AudioUnitCreation, StopPausesAndStartResumesTheDevice) {
    const AudioUnitInfo d = description(0, 2, 48000, 256);
    AudioUnitInfo* unit = SUBSYSTEM_AUDIO_SDL::create_audio(&d);
    // The paused state is asked of SDL through the stream, so the test checks the device itself
    // and not a flag kept by the subsystem.
    SDL_AudioStream* out = audio_binding_of(unit)->output_stream;
    SUBSYSTEM_AUDIO_SDL::stop(unit);
    EXPECT_TRUE(SDL_AudioStreamDevicePaused(out));
    SUBSYSTEM_AUDIO_SDL::start(unit);
    EXPECT_FALSE(SDL_AudioStreamDevicePaused(out));
}

// Stores a pointer to the SDL event, not a copy. The event must outlive the result, and later
// changes to it are seen through the same FrameworkEvent.
FrameworkEvent device_event(const SDL_Event& sdl) {
    FrameworkEvent e{};
    e.source = &sdl;
    return e;
}

TEST_F(AudioUnitCreation, RemovedOutputDeviceIsReboundToTheDefault) {
    const AudioUnitInfo d = description(0, 2, 48000, 256);
    AudioUnitInfo* unit = SUBSYSTEM_AUDIO_SDL::create_audio(&d);
    AudioStreamBinding* b = audio_binding_of(unit);
    // Id and name are copied now, because rebinding overwrites both in place in the binding and
    // the unit.
    const uint32_t old_device = b->output_device;
    const std::string old_name = unit->output_device_name;
    // Capture starts after the unit exists, so the lines logged by its creation do not get into
    // the exact comparisons below.
    LogCapture log;
    SDL_Event removed{};
    removed.type = SDL_EVENT_AUDIO_DEVICE_REMOVED;
    removed.adevice.which = 0x7777;  // used by no binding
    FrameworkEvent e = device_event(removed);
    SUBSYSTEM_AUDIO_SDL::event(&e);
    EXPECT_TRUE(log.warnings().empty());
    EXPECT_TRUE(log.console().empty());

    // `e` still points at `removed`, so changing the id here is enough to send a second, matching
    // event.
    removed.adevice.which = old_device;
    SUBSYSTEM_AUDIO_SDL::event(&e);
    EXPECT_NE(b->output_device, old_device);
    EXPECT_NE(b->output_device, 0u);
    EXPECT_EQ(log.warnings(), std::vector<std::string>{"audio output device '" + old_name +
                                                       "' removed. rebinding to default output device."});
    // The expected line is built after the event and so uses the new name and id, whereas the
    // warning above names the device that went away.
    EXPECT_EQ(log.console(), std::vector<std::string>{"rebound audio output to: '" + unit->output_device_name + "' [" +
                                                      std::to_string(b->output_device) + "]"});
    // The binding's id alone would not prove that sound flows: SDL must also report the stream as
    // bound to the new device.
    EXPECT_EQ(SDL_GetAudioStreamDevice(b->output_stream), b->output_device);
}

TEST_F(AudioUnitCreation, AddedDeviceIsAnnounced) {
    LogCapture log;
    SDL_Event added{};
    added.type = SDL_EVENT_AUDIO_DEVICE_ADDED;
    // 0x7777 is 30583 in decimal, as the log prints it. SDL has no name for this id, hence
    // "(unknown)".
    added.adevice.which = 0x7777;
    added.adevice.recording = true;
    FrameworkEvent e = device_event(added);
    SUBSYSTEM_AUDIO_SDL::event(&e);
    EXPECT_EQ(log.console(), std::vector<std::string>{"audio device added: '(unknown)' [30583] ( recording )"});
}

// Input fields are left at their defaults, so the entry counts as output only until a test adds an
// input side.
AudioDeviceInfo playback(const std::string& name, int32_t id) {
    AudioDeviceInfo e;
    e.output_device_name = name;
    e.output_channels = 2;
    e.sample_rate = 48000;
    e.sdl_device_id = id;
    return e;
}

TEST(AudioDeviceSelection, ByNamePrefixOrIndex) {
    const std::vector<AudioDeviceInfo> list{playback("USB Audio Pro", 40), playback("USB Audio", 41),
                                            playback("Speakers", 42)};
    // A selector of -2 searches by name: the first entry starting with the name wins, so "USB
    // Audio" gives 40 although 41 matches exactly, and case matters. From 0 up it is a position in
    // the list, not an SDL id: 1 gives 41, and 3 is past the end. Other negative selectors take
    // the fallback without a word, even if a name is given, as does an empty name.
    struct Case {
        int32_t selector;
        std::string name;
        int32_t expected;
        std::string console, warning;
    } cases[] = {
        {-2, "USB Audio", 40, "found audio device by name: 'USB Audio Pro' [40]", ""},
        {-2, "Speakers", 42, "found audio device by name: 'Speakers' [42]", ""},
        {-2, "speakers", -9, "", "could not find audio device by name: 'speakers' using default device"},
        {-2, "", -9, "", ""},
        {1, "", 41, "found audio device by id: 1 'USB Audio' [41]", ""},
        {3, "", -9, "", "could not find audio device by id '3' using default device"},
        {-1, "Speakers", -9, "", ""},
        {-7, "", -9, "", ""},
    };
    for (const Case& c : cases) {
        LogCapture log;
        // -9 is the fallback and no entry has it as an id, so it shows clearly that nothing was
        // selected.
        EXPECT_EQ(find_audio_device_id(list, c.selector, c.name, false, -9), c.expected) << c.selector << c.name;
        EXPECT_EQ(log.console(), c.console.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.console});
        EXPECT_EQ(log.warnings(), c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
    }
}

TEST(AudioDeviceReport, DeviceLinePadsSmallIndexesWithTwoSpaces) {
    LogCapture log;
    // "- [3]" plus two spaces and "- [12]" plus one are both 7 characters wide, so names line up
    // for one- and two-digit indexes.
    print_audio_device_info(playback("Speakers", 42), 3);
    print_audio_device_info(playback("Speakers", 42), 12);
    AudioDeviceInfo both = playback("Out", 7);
    // With both sides present the names are joined by " + " and the input channels are listed
    // first; the lines above show that an absent input is left out entirely.
    both.input_device_name = "In";
    both.input_channels = 1;
    print_audio_device_info(both, 0);
    EXPECT_EQ(log.console(), (std::vector<std::string>{
                                 format_label("- [3]  Speakers", 39) + "output channels: 2, 48000 Hz (physical id: 42)",
                                 format_label("- [12] Speakers", 39) + "output channels: 2, 48000 Hz (physical id: 42)",
                                 format_label("- [0]  In + Out", 39) +
                                     "input channels: 1, output channels: 2, 48000 Hz (physical id: 7)",
                             }));
}

}  // namespace
