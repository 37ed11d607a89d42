#include "app/shell/WavRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/shell/project_editor_state.h"
#include "app/shell/recording.h"
#include "audio/AudioFileReader.h"
#include "support/file_size_limit.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

struct TempFolder {
    fs::path path;
    TempFolder() {
        char pattern[] = "/tmp/wav_recorder_test_XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() { fs::remove_all(path); }
};

std::vector<uint8_t> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decodes a recording with the project's own reader: interleaved frames, or nothing.
struct WavContents {
    int channels = 0, rate = 0, frames = 0;
    std::vector<float> samples;
};
WavContents read_wav(const fs::path& p) {
    WavContents out;
    const auto bytes = read_bytes(p);
    AudioFileReader file;
    if (!file.open_from_memory(bytes.data(), bytes.size())) return out;
    auto* d = file.decoder();
    out.channels = d->channels();
    out.rate = d->sample_rate();
    out.frames = d->total_frames();
    out.samples.resize(static_cast<size_t>(out.frames) * out.channels);
    d->read(out.frames, out.samples.data());
    return out;
}

uint32_t le32(const std::vector<unsigned char>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// The audio thread's side: blocks of n frames, left a ramp and right its negative.
struct Pusher {
    std::vector<float> pushed;  // interleaved, what a complete file must hold
    float next = 0.0f;
    bool push(WavRecorder& r, uint32_t n) {
        std::vector<float> left(n), right(n);
        for (uint32_t i = 0; i < n; ++i) {
            left[i] = next;
            right[i] = -next;
            next += 1.0f / 65536.0f;
        }
        const uint64_t before = r.frames_written;
        r.push(left.data(), right.data(), n);
        if (r.frames_written == before) return false;
        for (uint32_t i = 0; i < n; ++i) {
            pushed.push_back(left[i]);
            pushed.push_back(right[i]);
        }
        return true;
    }
};

void wait_until_drained(WavRecorder& r) {
    wait_until([&] { return r.read_count == r.write_count; });
}

TEST(WavRecorder, RecordsFloatStereoAsPushed) {
    TempFolder dir;
    const fs::path file = dir.path / "take.wav";
    auto rec = std::make_unique<WavRecorder>();
    ASSERT_TRUE(rec->open(file.string(), 48000));
    Pusher pusher;
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(pusher.push(*rec, 512));
    LogCapture log;
    rec->stop();
    EXPECT_THAT(log.warnings(), IsEmpty());

    const auto bytes = read_bytes(file);
    ASSERT_GE(bytes.size(), 44u);
    uint16_t format_tag = 0;
    std::memcpy(&format_tag, &bytes[20], 2);
    EXPECT_EQ(format_tag, 3);  // IEEE float
    const WavContents wav = read_wav(file);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, 48000);
    EXPECT_EQ(wav.frames, 51200);
    EXPECT_EQ(wav.samples, pusher.pushed);
    EXPECT_EQ(rec->frames_in_file(), 51200u);

    if (access("/usr/bin/soxi", X_OK) == 0) {
        // soxi answers one question per call.
        auto soxi = [&](const char* option) {
            const std::string cmd = std::string("soxi ") + option + " '" + file.string() + "' 2>/dev/null";
            std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
            std::string text;
            char buf[256];
            while (fgets(buf, sizeof buf, pipe.get())) text += buf;
            return text;
        };
        EXPECT_EQ(soxi("-c"), "2\n");
        EXPECT_EQ(soxi("-r"), "48000\n");
        EXPECT_EQ(soxi("-b"), "32\n");
        EXPECT_EQ(soxi("-e"), "Floating Point PCM\n");
        EXPECT_EQ(soxi("-s"), "51200\n");
    }
}

TEST(WavRecorder, FullRingDropsWholeCallbacksAndWrapsAfterwards) {
    TempFolder dir;
    const fs::path file = dir.path / "stall.wav";
    auto rec = std::make_unique<WavRecorder>();
    rec->hold_writer = true;
    ASSERT_TRUE(rec->open(file.string(), 44100));
    Pusher pusher;
    // 1048 blocks of 500 frames fit in the ring's 524,288 frames; the rest of a block does not.
    int stored = 0;
    while (pusher.push(*rec, 500)) ++stored;
    EXPECT_EQ(stored, 1048);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(pusher.push(*rec, 500));
    EXPECT_EQ(rec->frames_dropped, 2500u);  // the failed probe above and the four after it

    rec->hold_writer = false;
    wait_until_drained(*rec);
    // This block crosses the ring's end and reaches the file as two pieces.
    EXPECT_TRUE(pusher.push(*rec, 500));
    EXPECT_TRUE(pusher.push(*rec, 500));
    LogCapture log;
    rec->stop();
    EXPECT_THAT(log.warnings(), ElementsAre("recording dropped 2500 frames, the disk did not keep up"));
    const WavContents wav = read_wav(file);
    EXPECT_EQ(wav.frames, 1050 * 500);
    EXPECT_EQ(wav.samples, pusher.pushed);
}

// An audio thread that keeps pushing while the recording stops: every block is whole in the
// file or not there at all, and nothing is pushed after the stop returns.
TEST(WavRecorder, StopWhileTheAudioThreadPushes) {
    TempFolder dir;
    const fs::path file = dir.path / "live.wav";
    auto rec = std::make_unique<WavRecorder>();
    ASSERT_TRUE(rec->open(file.string(), 48000));
    std::atomic<bool> running{true};
    Pusher pusher;
    std::thread audio([&] {
        while (running) {
            pusher.push(*rec, 256);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    EXPECT_TRUE(wait_until([&] { return rec->frames_written.load() >= 10 * 256; }));
    rec->stop();
    const uint64_t written = rec->frames_written;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    running = false;
    audio.join();
    EXPECT_EQ(rec->frames_written, written);
    const WavContents wav = read_wav(file);
    EXPECT_EQ(static_cast<uint64_t>(wav.frames), written);
    EXPECT_GT(wav.frames, 0);
    EXPECT_EQ(wav.frames % 256, 0);
    EXPECT_EQ(wav.samples, pusher.pushed);
}

TEST(WavRecorder, AFileThatTakesNothingIsRefusedAtOnce) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    auto rec = std::make_unique<WavRecorder>();
    LogCapture log;
    EXPECT_FALSE(rec->open("/dev/full", 48000));
    EXPECT_FALSE(rec->active());
    EXPECT_THAT(log.warnings(), ElementsAre("could not open recording '/dev/full'"));
}

TEST(WavRecorder, StopsCleanlyAtTheFileSizeLimit) {
    TempFolder dir;
    const fs::path file = dir.path / "long.wav";
    auto rec = std::make_unique<WavRecorder>();
    rec->wav.data_limit = 1000 * 8;  // 1000 stereo float frames
    ASSERT_TRUE(rec->open(file.string(), 48000));
    Pusher pusher;
    LogCapture log;
    // One push past the limit: the writer may run at any moment, so it cannot end the take earlier.
    ASSERT_TRUE(pusher.push(*rec, 1536));
    wait_until([&] { return !rec->recording; });
    EXPECT_FALSE(rec->recording);
    EXPECT_TRUE(rec->active());
    EXPECT_FALSE(pusher.push(*rec, 512));  // the recording has ended: nothing more is taken
    rec->stop();
    EXPECT_FALSE(rec->active());
    EXPECT_THAT(log.warnings(), ElementsAre(HasSubstr("recording stopped at the 4 GiB size limit of WAV files")));
    EXPECT_EQ(rec->frames_in_file(), 1000u);
    const WavContents wav = read_wav(file);
    EXPECT_EQ(wav.frames, 1000);
    pusher.pushed.resize(2000);
    EXPECT_EQ(wav.samples, pusher.pushed);
}

TEST(WavRecorder, OpenRules) {
    TempFolder dir;
    auto rec = std::make_unique<WavRecorder>();
    {
        LogCapture log;
        const std::string missing = (dir.path / "no" / "such" / "x.wav").string();
        EXPECT_FALSE(rec->open(missing, 48000));
        EXPECT_THAT(log.warnings(), ElementsAre("could not open recording '" + missing + "'"));
    }
    const fs::path first = dir.path / "a.wav";
    ASSERT_TRUE(rec->open(first.string(), 48000));
    {
        LogCapture log;
        EXPECT_FALSE(rec->open((dir.path / "b.wav").string(), 48000));
        EXPECT_THAT(log.warnings(), IsEmpty());
    }
    EXPECT_EQ(rec->path, first.string());
    // Stopping right after starting leaves a valid, empty file.
    rec->stop();
    const WavContents wav = read_wav(first);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.frames, 0);
    EXPECT_FALSE(fs::exists(dir.path / "b.wav"));
}

TEST(RecordingPath, TakenNamesGetNumbered) {
    TempFolder dir;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string a = recording_path(dir.path.string() + "/./");
        std::ofstream(a).put('x');
        const std::string b = recording_path(dir.path.string());
        std::ofstream(b).put('x');
        const std::string c = recording_path(dir.path.string());
        const std::string stem = fs::path(a).stem().string();
        if (fs::path(c).stem().string() != stem + "-3") continue;  // the clock moved on a second
        EXPECT_EQ(fs::path(a).parent_path(), dir.path);
        EXPECT_EQ(stem.size(), std::string("2026-01-02_03-04-05").size());
        EXPECT_EQ(fs::path(b).filename().string(), stem + "-2.wav");
        return;
    }
    FAIL() << "no three names within one second";
}

TEST(Recording, StartAndStopReportTheTake) {
    TempFolder dir;
    const std::string folder = (dir.path / "recordings").string();
    {
        LogCapture log;
        EXPECT_FALSE(start_recording(folder, 0));
        EXPECT_THAT(log.warnings(), ElementsAre("no audio device, nothing to record"));
        EXPECT_FALSE(stop_recording());
        EXPECT_THAT(log.console(), IsEmpty());
    }
    {
        std::ofstream(dir.path / "plain").put('x');
        LogCapture log;
        EXPECT_FALSE(start_recording((dir.path / "plain" / "recordings").string(), 48000));
        EXPECT_THAT(log.warnings(), ElementsAre(HasSubstr("could not create folder '" +
                                                          (dir.path / "plain" / "recordings").string() + "': ")));
    }
    LogCapture log;
    ASSERT_TRUE(start_recording(folder, 48000));
    const std::string path = wav_recorder.path;
    EXPECT_EQ(fs::path(path).parent_path().string(), folder);
    Pusher pusher;
    for (int i = 0; i < 188; ++i) ASSERT_TRUE(pusher.push(wav_recorder, 512));  // 2.005 s
    EXPECT_TRUE(stop_recording());
    EXPECT_THAT(log.console(),
                ElementsAre("RECORD on: '" + path + "'", "RECORD off: '" + path + "' ( 00:00:02 )", "RECORD OFF"));
    EXPECT_EQ(status_history.back(), "RECORD OFF");
    EXPECT_EQ(read_wav(path).frames, 188 * 512);
}

TEST(Recording, StopDoesNotClaimLostFrames) {
    TempFolder dir;
    const std::string path = (dir.path / "take.wav").string();
    Pusher pusher;
    LogCapture log;
    {
        FileSizeLimit full(44 + 1000 * 8);
        ASSERT_TRUE(wav_recorder.open(path, 48000));
        for (int i = 0; i < 188; ++i) ASSERT_TRUE(pusher.push(wav_recorder, 512));  // 2.005 s
        EXPECT_TRUE(stop_recording());
    }
    EXPECT_THAT(log.warnings(), ElementsAre("recording lost 95256 frames: writing '" + path +
                                            "' failed: " + std::error_code(EFBIG, std::generic_category()).message()));
    EXPECT_THAT(log.console(), ElementsAre("RECORD off: '" + path + "' ( 00:00:00 )", "RECORD OFF"));
    EXPECT_EQ(read_wav(path).frames, 1000);
}

TEST(Recording, AFullDiskShowsAtOnceAndTheHeaderMatchesTheFile) {
    for (const rlim_t limit : {rlim_t{70000}, rlim_t{70001}, rlim_t{70003}, rlim_t{4096}, rlim_t{30}}) {
        TempFolder dir;
        const fs::path file = dir.path / "take.wav";
        WavRecorder recorder;
        Pusher pusher;
        {
            FileSizeLimit full(limit);
            ASSERT_TRUE(recorder.open(file.string(), 48000) || limit < 100) << limit;
            if (!recorder.active()) continue;
            for (int i = 0; i < 40; ++i) pusher.push(recorder, 512);  // 160 KiB of audio
            // The loss shows while the take runs, before it is stopped.
            wait_until([&] { return recorder.frames_lost.load() > 0; });
            EXPECT_GT(recorder.frames_lost.load(), 0u) << limit;
            LogCapture log;
            recorder.stop();
        }
        const std::vector<unsigned char> bytes = read_bytes(file);
        ASSERT_GE(bytes.size(), 44u) << limit;
        EXPECT_EQ(le32(bytes, 4), bytes.size() - 8) << "RIFF size, limit " << limit;
        // The data chunk is the last one: its size is what follows its header, whole frames only.
        size_t at = 12;
        while (at + 8 <= bytes.size() && std::memcmp(&bytes[at], "data", 4) != 0) at += 8 + le32(bytes, at + 4);
        ASSERT_LE(at + 8, bytes.size()) << limit;
        const uint32_t data = le32(bytes, at + 4);
        EXPECT_EQ(data, bytes.size() - at - 8) << "data size, limit " << limit;
        EXPECT_EQ(data % 8, 0u) << limit;
        const WavContents wav = read_wav(file);
        EXPECT_EQ(wav.frames * 8, data) << limit;
        EXPECT_EQ(recorder.frames_in_file(), wav.frames) << limit;
        EXPECT_TRUE(std::equal(wav.samples.begin(), wav.samples.end(), pusher.pushed.begin())) << limit;
    }
}

}  // namespace
