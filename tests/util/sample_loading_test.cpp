#include "util/sample_loading.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/WavWriter.h"
#include "util/util_test_support.h"

using namespace ostrel;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

const char* const no_device_44100 =
    "'loadSample' :: no audio device available. using sample rate of the sample: 44100 Hz.";
const char* const stereo_warning = "only mono samples are supported for sampler. using first channel only.";

class SampleLoading : public SketchFolderTest {
  protected:
    void TearDown() override {
        default_device_sample_rate = nullptr;
        SketchFolderTest::TearDown();
    }

    // A 44.1 kHz float WAV in the data folder: left i / frames, right -1.
    void write_wav(const std::string& name, uint32_t channels, int frames, uint32_t rate = 44100) {
        std::vector<float> samples;
        for (int i = 0; i < frames; ++i) {
            samples.push_back(static_cast<float>(i) / static_cast<float>(frames));
            for (uint32_t c = 1; c < channels; ++c) samples.push_back(-1.0f);
        }
        std::filesystem::create_directories((root / "data" / name).parent_path());
        WavWriter w;
        ASSERT_TRUE(w.open((root / "data" / name).string(), channels, rate));
        ASSERT_EQ(w.write(samples.data(), frames), static_cast<uint64_t>(frames));
        ASSERT_TRUE(w.close());
    }
    void copy_mp3(const std::string& name) {
        std::filesystem::copy_file(std::filesystem::path(OSTREL_TEST_DATA_DIR) / "audio/fixtures/tone.mp3",
                                   root / "data" / name);
    }
};

TEST_F(SampleLoading, StereoBecomesItsFirstChannelAtItsOwnRateWithoutADevice) {
    write_wav("pad.wav", 2, 4410);
    LogCapture log;
    std::unique_ptr<Sampler> s(loadSample("pad.wav", true));
    ASSERT_NE(s, nullptr);
    EXPECT_THAT(log.warnings(), ElementsAre(stereo_warning, no_device_44100));
    EXPECT_THAT(log.console(), IsEmpty());
    EXPECT_EQ(s->sample_rate, 44100.0f);
    EXPECT_EQ(s->length, 4410);
    EXPECT_EQ(s->end, 4409);
    EXPECT_TRUE(s->owns_buffer);
    EXPECT_EQ(s->buffer[0], 0.0f);
    EXPECT_EQ(s->buffer[441], 0.1f);
    EXPECT_EQ(s->loop_start, -1);
    EXPECT_TRUE(s->name.empty());

    // The warning comes whether or not resampling was asked for.
    LogCapture again;
    std::unique_ptr<Sampler> plain(loadSample("pad.wav", false));
    EXPECT_THAT(again.warnings(), ElementsAre(stereo_warning, no_device_44100));
}

TEST_F(SampleLoading, ResamplesToTheDeviceRateOnRequest) {
    write_wav("Drum.WAV", 1, 44100);
    default_device_sample_rate = [] { return 48000u; };
    LogCapture log;
    std::unique_ptr<Sampler> s(loadSample("Drum.WAV", true));
    ASSERT_NE(s, nullptr);
    EXPECT_THAT(log.warnings(), IsEmpty());
    EXPECT_THAT(log.console(), ElementsAre("'loadSample' :: resampling sample from 44100 Hz to 48000 Hz."));
    EXPECT_EQ(s->sample_rate, 48000.0f);
    EXPECT_NEAR(s->length, 48000, 2);
    EXPECT_EQ(s->end, s->length - 1);
    EXPECT_NEAR(s->buffer[24000], 0.5f, 0.001f);

    log.clear();
    std::unique_ptr<Sampler> kept(loadSample("Drum.WAV", false));
    EXPECT_EQ(kept->sample_rate, 44100.0f);
    EXPECT_EQ(kept->length, 44100);
    EXPECT_THAT(log.console(), IsEmpty());

    // Already at the device rate: nothing to convert, nothing said.
    default_device_sample_rate = [] { return 44100u; };
    std::unique_ptr<Sampler> same(loadSample("Drum.WAV", true));
    EXPECT_EQ(same->length, 44100);
    EXPECT_THAT(log.console(), IsEmpty());
}

TEST_F(SampleLoading, FailuresNameTheFileAsGiven) {
    write_wav("drum.wave", 1, 10);
    write_wav("drum", 1, 10);
    write_wav("kit.v2/snare", 1, 10);
    copy_mp3("song.wav");
    write("data/notes.mp3", "not audio at all");
    struct Case {
        const char* file;
        std::vector<std::string> errors;
    } cases[] = {
        {"drum.wave", {"loadSample(): unsupported format 'wave': 'drum.wave'"}},
        {"drum", {"loadSample(): unsupported format '': 'drum'"}},
        {"kit.v2/snare", {"loadSample(): unsupported format 'v2/snare': 'kit.v2/snare'"}},
        {"song.wav", {"loadSample(): decode failed: 'song.wav'"}},
        {"notes.mp3", {"loadSample(): decode failed: 'notes.mp3'"}},
        {"missing.wave", {"loadSample() failed: 'missing.wave'"}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(loadSample(c.file, true), nullptr) << c.file;
        EXPECT_EQ(log.errors(), c.errors) << c.file;
    }
}

TEST_F(SampleLoading, Mp3LoadsByExtensionAndStreamsByContent) {
    copy_mp3("tone.mp3");
    copy_mp3("song.wav");
    LogCapture log;
    std::unique_ptr<Sampler> s(loadSample("tone.mp3", false));
    ASSERT_NE(s, nullptr);
    EXPECT_GT(s->length, 11025);
    EXPECT_EQ(s->sample_rate, 44100.0f);

    std::unique_ptr<AudioFileReader> stream(loadAudioStream("song.wav"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->type, AudioFileReader::TYPE_MP3);
    EXPECT_EQ(stream->decoder()->total_frames(), s->length);
}

TEST_F(SampleLoading, StreamFailures) {
    write("data/notes.txt", "just some words here");
    LogCapture log;
    EXPECT_EQ(loadAudioStream("notes.txt"), nullptr);
    EXPECT_THAT(log.errors(), ElementsAre("@AudioFileReader: unknown in-memory file type",
                                          "loadAudioStream(): open failed: 'notes.txt'"));
    LogCapture missing;
    EXPECT_EQ(loadAudioStream("gone.wav"), nullptr);
    EXPECT_THAT(missing.errors(), ElementsAre("loadAudioStream() failed: 'gone.wav'"));
    EXPECT_THAT(missing.warnings(), ElementsAre(HasSubstr("load_file: failed to read")));
}

}  // namespace
