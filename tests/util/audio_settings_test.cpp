/*
 * Checks how audio() records the wanted audio setup in default_audio_unit_info, and how the
 * getters and the start, stop and create calls use the audio subsystem later. All of them work on
 * shared globals: the initialized and settings-finished flags, the default description, the
 * default device and the subsystem record. The fixture therefore resets these around each test.
 * The order matters: audio() is accepted until settings are finished, and the getters answer only
 * after that.
 */
#include "util/audio_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/AudioUnitInfo.h"
#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "util_test_support.h"

using namespace ostrel;

namespace {

// Each test starts inside `settings()` with a fresh description and leaves the stages as found.
class AudioSettings : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    // The device and subsystem pointers may refer to locals of the test body, which no longer
    // exist at this point, so they must be cleared before the next test.
    void TearDown() override {
        reset();
        subsystem_audio = nullptr;
        default_audio_device = nullptr;
    }
    // Copying the description of a fresh AudioUnitInfo brings back the defaults, such as device id
    // -1 and sample rate 0xFFFFFFFF, that the tests below rely on.
    static void reset() {
        initialized = false;
        set_settings_finished(false);
        default_audio_unit_info.copy_description_from(AudioUnitInfo());
    }
};

TEST_F(AudioSettings, ByIdsStoresTheSevenValues) {
    // The channel counts, rate, buffer size and ids all differ, so two swapped arguments would
    // show up in the checks.
    audio(0, 2, 48000, 256, -1, 3, false);
    const AudioUnitInfo& d = default_audio_unit_info;
    EXPECT_TRUE(config.enable_audio().is_true());
    EXPECT_EQ(d.input_channels, 0);
    EXPECT_EQ(d.output_channels, 2);
    EXPECT_EQ(d.sample_rate, 48000u);
    EXPECT_EQ(d.buffer_size, 256u);
    EXPECT_EQ(d.input_device_id, -1);
    EXPECT_EQ(d.output_device_id, 3);
    EXPECT_FALSE(d.threaded);
}

TEST_F(AudioSettings, ByNamesSelectsBothDevicesByName) {
    struct Case {
        std::string in, out;
    } cases[] = {{"USB Mic", "Speakers"}, {"", ""}};
    for (const Case& c : cases) {
        // The id -2 marks a device chosen by name, and it is stored even if the name is empty. The
        // rate -1 becomes 0xFFFFFFFF in the unsigned field.
        audio(1, 2, -1, -1, c.in, c.out, true);
        EXPECT_EQ(default_audio_unit_info.input_device_id, -2);
        EXPECT_EQ(default_audio_unit_info.output_device_id, -2);
        EXPECT_EQ(default_audio_unit_info.input_device_name, c.in);
        EXPECT_EQ(default_audio_unit_info.output_device_name, c.out);
        EXPECT_EQ(default_audio_unit_info.sample_rate, 0xFFFFFFFFu);
    }
}

TEST_F(AudioSettings, ByDescriptionCopiesTheDescriptionOnly) {
    AudioUnitInfo d;
    d.flag = 7;
    d.input_channels = 1;
    d.output_channels = 4;
    d.unit_id = 99;
    d.output_device_name = "Speakers";
    // Sample buffers are not part of the description, so the copy's output_samples must stay empty
    // although unit_id and the names are taken over.
    d.output_samples.assign(8, 1.0f);
    audio(d);
    EXPECT_EQ(default_audio_unit_info.flag, 7);
    EXPECT_EQ(default_audio_unit_info.output_channels, 4);
    EXPECT_EQ(default_audio_unit_info.unit_id, 99);
    EXPECT_EQ(default_audio_unit_info.output_device_name, "Speakers");
    EXPECT_TRUE(default_audio_unit_info.output_samples.empty());
}

TEST_F(AudioSettings, TooLateChangesNothing) {
    // Each of the three overloads has to check this flag by itself, hence three equal warnings.
    // The defaults checked at the end show that nothing was stored.
    set_settings_finished(true);
    LogCapture log;
    audio(2, 2, 44100, 64, 0, 0, true);
    audio(2, 2, 44100, 64, "a", "b", true);
    audio(AudioUnitInfo());
    EXPECT_EQ(log.warnings(), std::vector<std::string>(3, "`audio()` must be called before or within `settings()`."));
    EXPECT_EQ(default_audio_unit_info.sample_rate, 0xFFFFFFFFu);
    EXPECT_EQ(default_audio_unit_info.input_device_id, -1);
}

TEST_F(AudioSettings, AfterInitializationTheFlagStaysButValuesAreStored) {
    // Settings are not finished here, so audio() itself goes ahead. Only the enable_audio switch
    // refuses the change and warns, while the rate is still stored.
    initialized = true;
    LogCapture log;
    audio(0, 2, 22050, 128, -1, -1, true);
    EXPECT_EQ(log.warnings(),
              std::vector<std::string>{
                  "OstrelSettings: 'enable_audio' cannot be changed after initialization :: call ignored."});
    EXPECT_EQ(default_audio_unit_info.sample_rate, 22050u);
}

// The warned-once flags live for the process, so the early calls are checked in one test.
TEST_F(AudioSettings, GettersWarnOnceEachWhenCalledTooEarly) {
    LogCapture log;
    // The fixture left settings unfinished, so each getter returns 0. Six calls give four
    // warnings, one per getter in the order of first use.
    EXPECT_EQ(get_audio_sample_rate(), 0u);
    EXPECT_EQ(get_audio_sample_rate(), 0u);
    EXPECT_EQ(get_audio_buffer_size(), 0u);
    EXPECT_EQ(get_audio_input_channels(), 0u);
    EXPECT_EQ(get_audio_output_channels(), 0u);
    get_audio_buffer_size();
    const std::string tail = "' :: only call function after `settings()` e.g in `setup()` or later";
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{"'get_audio_sample_rate" + tail, "'get_audio_buffer_size" + tail,
                                        "'get_audio_input_channels" + tail, "'get_audio_output_channels" + tail}));
}

TEST_F(AudioSettings, GettersAnswerFromTheDefaultUnit) {
    set_settings_finished(true);
    LogCapture log;
    EXPECT_EQ(get_audio_buffer_size(), 0u);  // audio off: no unit, no warning
    AudioUnitInfo unit;
    unit.sample_rate = 48000;
    unit.input_channels = 1;
    unit.output_channels = 2;
    unit.buffer_size = 512;
    // The pointer refers to a local of this test, so the getters read straight from it and
    // TearDown has to drop it.
    default_audio_device = &unit;
    EXPECT_EQ(get_audio_sample_rate(), 48000u);
    EXPECT_EQ(get_audio_input_channels(), 1u);
    EXPECT_EQ(get_audio_output_channels(), 2u);
    EXPECT_EQ(get_audio_buffer_size(), 512u);
    EXPECT_TRUE(log.warnings().empty());
}

// The callbacks below are lambdas without captures, so what they note down and return must be
// static.
struct Record {
    static inline std::vector<std::string> calls;
    static inline AudioUnitInfo made;
};

TEST_F(AudioSettings, StartStopAndCreateGoThroughTheAudioRecord) {
    // While subsystem_audio is null, creating returns null and starting does nothing; neither may
    // call through the record.
    EXPECT_EQ(createAudio(&default_audio_unit_info), nullptr);  // no audio record
    audio_start(nullptr);

    SubsystemAudio record;
    record.start_audio = [](AudioUnitInfo* u) { Record::calls.push_back("start " + u->output_device_name); };
    record.stop_audio = [](AudioUnitInfo* u) { Record::calls.push_back("stop " + u->output_device_name); };
    record.create_audio = [](const AudioUnitInfo*) { return &Record::made; };
    subsystem_audio = &record;
    AudioUnitInfo default_unit;
    default_unit.output_device_name = "default";
    AudioUnitInfo other;
    other.output_device_name = "other";
    default_audio_device = &default_unit;
    // A null unit stands for the default device, so the callback sees "default"; a given unit is
    // passed on unchanged.
    audio_start(nullptr);
    audio_stop(&other);
    EXPECT_EQ(Record::calls, (std::vector<std::string>{"start default", "stop other"}));
    EXPECT_EQ(createAudio(&other), &Record::made);
}

}  // namespace
