#include "util/sample_loading.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <vector>

#include "audio/WavWriter.h"
#include "support/address_space_limit.h"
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
        set_sample_memory_limit(0);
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
    // Its format chunk claims four gigabytes; the decoder alone would loop on it without end.
    write("data/damaged.wav", std::string("RIFF\xa4\x02\x00\x00WAVEfmt \xf7\xff\xff\xff\x02\x00}\x00\x00ata"
                                          "\x80\x01\x00\x00\x00R\x00\x00\x00\x00",
                                          38));
    struct Case {
        const char* file;
        std::vector<std::string> errors;
    } cases[] = {
        {"drum.wave", {"loadSample(): unsupported format 'wave': 'drum.wave'"}},
        {"drum", {"loadSample(): unsupported format '': 'drum'"}},
        {"kit.v2/snare", {"loadSample(): unsupported format 'v2/snare': 'kit.v2/snare'"}},
        {"song.wav", {"loadSample(): decode failed: 'song.wav'"}},
        {"notes.mp3", {"loadSample(): decode failed: 'notes.mp3'"}},
        {"damaged.wav", {"loadSample(): decode failed: 'damaged.wav'"}},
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
    EXPECT_EQ(s->length, 11025);
    EXPECT_EQ(s->sample_rate, 44100.0f);

    std::unique_ptr<AudioFileReader> stream(loadAudioStream("song.wav"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->type, AudioFileReader::TYPE_MP3);
    EXPECT_EQ(stream->decoder()->total_frames(), s->length);
}

// sox's MS-ADPCM encoding of a 50 ms stereo tone, two blocks of 1024 bytes. A block whose header
// names a predictor beyond the decoder's seven would have it read past its coefficient table,
// wherever the decoder meets it: the decoder reads block after block beyond a data chunk that
// claims less than its blocks, up to the frame count that the header claims.
TEST_F(SampleLoading, MsAdpcmBlocksWithAnUnknownPredictorAreRefused) {
    const std::filesystem::path fixtures = std::filesystem::path(OSTREL_TEST_DATA_DIR) / "audio/fixtures";
    const std::string good = read(fixtures / "tone-msadpcm-stereo.wav");
    const size_t data = good.find("data") + 8;
    ASSERT_GT(good.size(), data + 1024 + 1);
    write("data/good.wav", good);
    std::unique_ptr<Sampler> decoded(loadSample("good.wav", false));
    ASSERT_NE(decoded, nullptr);
    EXPECT_GT(decoded->length, 1000);
    const auto damaged_at = [&](size_t at) {
        std::string damaged = good;
        damaged[at] = 65;
        return damaged;
    };
    // The data chunk claims a single byte; the second block lies beyond it.
    std::string short_chunk = damaged_at(data + 1024);
    short_chunk.replace(data - 4, 4, std::string("\1\0\0\0", 4));
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"first block, right channel", damaged_at(data + 1)},
        {"second block, left channel", damaged_at(data + 1024)},
        {"a block past a short data chunk", short_chunk},
        {"a file the fuzzer found", read(fixtures / "msadpcm-blocks-past-data-chunk.wav")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write("data/damaged.wav", c.bytes);
        LogCapture log;
        EXPECT_EQ(loadSample("damaged.wav", false), nullptr);
        EXPECT_EQ(log.errors(), std::vector<std::string>{"loadSample(): decode failed: 'damaged.wav'"});
        std::unique_ptr<AudioFileReader> stream(loadAudioStream("damaged.wav"));
        EXPECT_EQ(stream, nullptr);
    }
}

// A float file may hold any bit pattern: what is no finite number becomes silence and what is
// beyond the sane range is clamped, counted in one warning; the rest stays as it was.
TEST_F(SampleLoading, ValuesThatAreNoNumberOrBeyondTheRangeAreMadeSane) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        std::vector<float> values, loaded;
        const char* warning;
    } cases[] = {
        {{0.25f, std::nanf(""), -1.0f},
         {0.25f, 0.0f, -1.0f},
         "'loadSample' :: 'odd.wav' holds 1 value that is not finite (set to 0)."},
        {{inf, -inf, 3e38f, -20.0f, 16.0f, 1e-3f},
         {0.0f, 0.0f, 16.0f, -16.0f, 16.0f, 1e-3f},
         "'loadSample' :: 'odd.wav' holds 2 values that are not finite (set to 0) and 2 values beyond ±16 "
         "(clamped)."},
        {{0.5f, -16.0f, 2.0f}, {0.5f, -16.0f, 2.0f}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning ? c.warning : "sane");
        {
            WavWriter w;
            ASSERT_TRUE(w.open((root / "data" / "odd.wav").string(), 1, 44100));
            ASSERT_EQ(w.write(c.values.data(), c.values.size()), c.values.size());
            ASSERT_TRUE(w.close());
        }
        LogCapture log;
        std::unique_ptr<Sampler> s(loadSample("odd.wav", false));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::vector<float>(s->buffer, s->buffer + s->length), c.loaded);
        std::vector<std::string> expected;
        if (c.warning) expected.push_back(c.warning);
        expected.push_back(no_device_44100);
        EXPECT_EQ(log.warnings(), expected);
    }
}

// Each MP3 was made by lame from the WAV beside it (sox's 0.2 s sweep): decoded, it has the
// WAV's length and lines up with it frame for frame, so a loop of it has no gap.
TEST_F(SampleLoading, Mp3HoldsExactlyTheFramesItWasEncodedFrom) {
    const struct {
        const char *wav, *mp3;
    } cases[] = {
        {"sweep.wav", "sweep.mp3"},                                // MPEG-1, mono
        {"sweep-22050-stereo.wav", "sweep-22050-stereo-id3.mp3"},  // MPEG-2, stereo, after an ID3 tag
    };
    for (const auto& c : cases) {
        for (const char* name : {c.wav, c.mp3})
            std::filesystem::copy_file(std::filesystem::path(OSTREL_TEST_DATA_DIR) / "audio/fixtures" / name,
                                       root / "data" / name);
        LogCapture log;
        std::unique_ptr<Sampler> wav(loadSample(c.wav, false)), mp3(loadSample(c.mp3, false));
        ASSERT_NE(wav, nullptr);
        ASSERT_NE(mp3, nullptr);
        EXPECT_EQ(mp3->length, wav->length) << c.mp3;
        EXPECT_EQ(mp3->sample_rate, wav->sample_rate) << c.mp3;
        // The shift at which the two agree best.
        int best_lag = 0;
        double best = 1e30, at_zero = 0.0;
        for (int lag = -64; lag <= 64; ++lag) {
            double sum = 0.0;
            for (int i = 64; i < wav->length - 64; ++i) {
                const double d = mp3->buffer[i + lag] - wav->buffer[i];
                sum += d * d;
            }
            if (sum < best) best = sum, best_lag = lag;
            if (lag == 0) at_zero = std::sqrt(sum / (wav->length - 128));
        }
        EXPECT_EQ(best_lag, 0) << c.mp3;
        EXPECT_LT(at_zero, 0.05) << c.mp3;
    }
}

// Header values and sizes are checked before the frames are allocated; a refused sample is
// skipped with a warning that names it, and the process goes on.
TEST_F(SampleLoading, SamplesBeyondTheLimitsAreSkipped) {
    write_wav("one-hertz.wav", 1, 1000, 1);
    write_wav("slow.wav", 1, 1000, 999);
    // 8-bit frames take four times their bytes as floats: 24 KB of file, 96 KB decoded.
    std::string pcm8 = "RIFF____WAVEfmt ";
    const auto add = [&pcm8](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) pcm8 += static_cast<char>(value >> (8 * i));
    };
    add(16, 4), add(1, 2), add(2, 2), add(44100, 4), add(88200, 4), add(2, 2), add(8, 2);
    pcm8 += "data";
    add(24000, 4);
    pcm8 += std::string(24000, '\x80');
    write("data/long.wav", pcm8);
    write_wav("file.wav", 1, 20000, 44100);  // an 80 KB file
    write_wav("low.wav", 1, 4000, 8000);     // 16 KB, 64 KB at 32 kHz
    set_sample_memory_limit(40 * 1024);
    default_device_sample_rate = [] { return 32000u; };
    const struct {
        const char* file;
        const char* warning;
    } cases[] = {
        {"one-hertz.wav",
         "'loadSample' :: 'one-hertz.wav' claims a sample rate of 1 Hz, outside 1000 … 384000 Hz. "
         "skipping it."},
        {"slow.wav",
         "'loadSample' :: 'slow.wav' claims a sample rate of 999 Hz, outside 1000 … 384000 Hz. "
         "skipping it."},
        {"long.wav",
         "'loadSample' :: 'long.wav' is too large: decoding it takes 94 KB, more than the 40 KB one "
         "sample may take. skipping it."},
        {"file.wav",
         "'loadSample' :: 'file.wav' is too large: the file takes 79 KB, more than the 40 KB one sample "
         "may take. skipping it."},
        {"low.wav",
         "'loadSample' :: 'low.wav' is too large: resampling it takes 63 KB, more than the 40 KB one "
         "sample may take. skipping it."},
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(loadSample(c.file, true), nullptr) << c.file;
        EXPECT_THAT(log.warnings(), ElementsAre(c.warning)) << c.file;
        EXPECT_THAT(log.errors(), IsEmpty()) << c.file;
    }
    // Within the limit the same files load; without resampling, low.wav is small enough.
    std::unique_ptr<Sampler> low(loadSample("low.wav", false));
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->length, 4000);
    set_sample_memory_limit(0);
    std::unique_ptr<Sampler> file(loadSample("file.wav", true));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->sample_rate, 32000.0f);
    EXPECT_GE(sample_memory_limit(), size_t{64} << 20);
    EXPECT_LE(sample_memory_limit(), size_t{1} << 30);
}

// A refusal's two sizes never read alike: as many decimals as it takes for them to differ.
TEST(SampleMemorySizes, ShowEnoughDigitsToDiffer) {
    const uint64_t kb = 1024, mb = kb << 10, gb = mb << 10;
    const struct {
        uint64_t bytes, limit;
        const char *size, *most;
    } cases[] = {
        {96000, 40 * kb, "94 KB", "40 KB"},
        {40 * kb + 1, 40 * kb, "41 KB", "40 KB"},
        {3 * gb, gb, "3.0 GB", "1.0 GB"},
        {gb + 4096, gb, "1.000004 GB", "1.000000 GB"},
        {3 * mb / 2 + 1, 3 * mb / 2, "1.6 MB", "1.5 MB"},
        {900 * mb, gb, "900 MB", "1.0 GB"},
    };
    for (const auto& c : cases) {
        const auto [size, most] = memory_sizes_text(c.bytes, c.limit);
        EXPECT_EQ(size, c.size) << c.bytes;
        EXPECT_EQ(most, c.most) << c.bytes;
    }
}

// Memory that cannot be had skips the sample with a warning; the process goes on.
TEST_F(SampleLoading, RunningOutOfMemorySkipsTheSample) {
    write_wav("low.wav", 1, 1 << 20, 8000);  // 4 MB; at 384 kHz about 200 MB, held three times over
    default_device_sample_rate = [] { return 384000u; };
    set_sample_memory_limit(size_t{4} << 30);
    const LimitedRun run = run_with_address_space_limit(size_t{300} << 20, [] {
        LogCapture log;
        Sampler* s = loadSample("low.wav", true);
        return s == nullptr && log.warnings() == std::vector<std::string>{
                                                     "'loadSample' :: not enough memory for "
                                                     "'low.wav'. skipping it."};
    });
    if (run == LimitedRun::not_run) GTEST_SKIP() << "no address-space limit here";
    EXPECT_EQ(run, LimitedRun::passed);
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
