#include "app/shell/WavRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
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
    TempFolder dir;
    const std::string path = (dir.path / "take.wav").string();
    auto rec = std::make_unique<WavRecorder>();
    LogCapture log;
    std::string reason;
    {
        FileSizeLimit full(0);
        EXPECT_FALSE(rec->open(path, 48000, &reason));
    }
    EXPECT_FALSE(rec->active());
    const std::string too_large = std::error_code(EFBIG, std::generic_category()).message();
    EXPECT_EQ(reason, too_large);
    EXPECT_THAT(log.warnings(), ElementsAre("could not open recording '" + path + "': " + too_large));
    EXPECT_FALSE(fs::exists(path));  // nothing of it is left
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
        EXPECT_THAT(log.warnings(),
                    ElementsAre("could not open recording '" + missing + "': No such file or directory"));
    }
    {
        // A recording is always a new file: what holds its name, a link above all, stays as it is.
        std::ofstream(dir.path / "outside.txt") << "precious";
        fs::create_symlink(dir.path / "outside.txt", dir.path / "planted.wav");
        fs::create_symlink(dir.path / "nowhere.wav", dir.path / "dangling.wav");
        LogCapture log;
        for (const char* name : {"planted.wav", "dangling.wav", "outside.txt"}) {
            std::string reason;
            EXPECT_FALSE(rec->open((dir.path / name).string(), 48000, &reason)) << name;
            EXPECT_EQ(reason, "File exists") << name;
        }
        EXPECT_EQ(read_bytes(dir.path / "outside.txt").size(), 8u);
        EXPECT_FALSE(fs::exists(dir.path / "nowhere.wav"));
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
    // What is in the file, and the take it was cut from.
    EXPECT_THAT(
        log.console(),
        ElementsAre("RECORD off: '" + path + "' ( 00:00:00 of a 00:00:02 take, 95256 frames lost )", "RECORD OFF"));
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

// A WAV file as bytes: "fmt " of the given format and bits, stereo at 48 kHz, a data chunk that
// declares `declared` bytes and holds `data` bytes, then `after` (whole chunks, or nothing).
std::string wav_bytes(uint16_t format, uint16_t bits, uint32_t declared, size_t data, const std::string& after = "") {
    const auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    const uint16_t block = static_cast<uint16_t>(2 * bits / 8);
    std::string out = "RIFF" + u32(static_cast<uint32_t>(36 + declared + after.size())) + "WAVE";
    out += "fmt " + u32(16) + u16(format) + u16(2) + u32(48000) + u32(48000u * block) + u16(block) + u16(bits);
    out += "data" + u32(declared) + std::string(data, '\x3f') + after;
    return out;
}

// The sizes in a header, read here byte by byte rather than by any WAV library.
struct HeaderSizes {
    uint32_t riff = 0, data = 0;
};
HeaderSizes header_sizes(const fs::path& file) {
    const std::vector<uint8_t> bytes = read_bytes(file);
    if (bytes.size() < 44) return {};
    return {le32(bytes, 4), le32(bytes, 40)};
}

std::string soxi_samples(const fs::path& file) {
    const std::string cmd = "soxi -s '" + file.string() + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string text;
    char buf[256];
    while (pipe && fgets(buf, sizeof buf, pipe.get())) text += buf;
    return text;
}

TEST(Recording, RepairGivesACutOffRecordingItsLength) {
    const std::string list = "LIST" + std::string{4, 0, 0, 0} + "INFO";
    const struct {
        const char* what;
        std::string bytes;
        bool repaired;
        uint64_t frames;  // in the header afterwards
        size_t size;      // of the file afterwards
    } cases[] = {
        {"a killed take: the header tells of nothing", wav_bytes(3, 32, 0, 8000 + 3), true, 1000, 44 + 8000},
        {"a header behind its audio", wav_bytes(3, 32, 800, 8000), true, 1000, 44 + 8000},
        {"a header beyond the file's end", wav_bytes(3, 32, 16000, 8000), true, 1000, 44 + 8000},
        {"a header that agrees", wav_bytes(3, 32, 8000, 8000), false, 1000, 44 + 8000},
        {"more chunks after the data", wav_bytes(3, 32, 8000, 8000, list), false, 1000, 44 + 8000 + 12},
        {"16-bit PCM is no recording of the instrument's", wav_bytes(1, 16, 0, 4000), false, 0, 44 + 4000},
        {"no WAV at all", std::string(100, 'x'), false, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const fs::path file = dir.path / "take.wav";
        std::ofstream(file, std::ios::binary) << c.bytes;
        LogCapture log;
        EXPECT_EQ(repair_recording(file.string()), c.repaired);
        EXPECT_EQ(fs::file_size(file), c.size);
        if (c.repaired) {
            EXPECT_EQ(header_sizes(file).data, c.frames * 8);
            EXPECT_EQ(header_sizes(file).riff, c.size - 8);
            ASSERT_EQ(log.console().size(), 1u);
            EXPECT_TRUE(log.console()[0].starts_with("repaired recording '" + file.string() + "': its header gave "))
                << log.console()[0];
            EXPECT_TRUE(log.console()[0].ends_with(" s, it holds 0.02 s ( the recording was cut off )"));
        } else {
            const std::vector<uint8_t> after = read_bytes(file);
            EXPECT_EQ(std::string(after.begin(), after.end()), c.bytes);
            EXPECT_THAT(log.console(), IsEmpty());
        }
    }

    // More audio than a header can tell of is no take of the recorder, which stops short of
    // that: cut to fit, the file would lose the rest. Sparse, the file takes no room on disk.
    TempFolder dir;
    const fs::path big = dir.path / "long.wav";
    std::ofstream(big, std::ios::binary) << wav_bytes(3, 32, 0, 0);
    const uintmax_t size = 44 + (uintmax_t{1} << 32);
    fs::resize_file(big, size);
    LogCapture log;
    EXPECT_FALSE(repair_recording(big.string()));
    EXPECT_EQ(fs::file_size(big), size);
    EXPECT_THAT(log.console(), IsEmpty());
}

// A real recording process, killed in the middle of its take: the header it leaves already
// tells of nearly all the audio, and the repair at the next start tells of all of it.
TEST(Recording, ATakeKilledMidwayPlaysForItsLength) {
    TempFolder dir;
    const fs::path folder = dir.path / "recordings";
    fs::create_directories(folder);
    const fs::path file = folder / "take.wav";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WavRecorder recorder;
        if (!recorder.open(file.string(), 48000)) _exit(2);
        std::vector<float> left(480, 0.25f), right(480, -0.25f);
        // The audio thread's pace: 10 ms of audio every 10 ms, until the end comes.
        for (;;) {
            recorder.push(left.data(), right.data(), 480);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Killed once the take has run a while and its header has told of it.
    EXPECT_TRUE(wait_until([&] {
        std::error_code missing;
        const auto size = fs::file_size(file, missing);
        return !missing && size > 44 + 8 * 48000u / 2 && header_sizes(file).data > 0;
    }));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the recorder ended by itself: " << status;

    const uint64_t held = (fs::file_size(file) - 44) / 8;
    const uint64_t told = header_sizes(file).data / 8;
    EXPECT_GT(held, 48000u / 2) << "frames in the file";
    EXPECT_GT(told, 0u);
    EXPECT_LE(told, held);
    EXPECT_LT(held - told, 48000u) << "the header lags more than a second";

    LogCapture log;
    repair_recordings(folder.string());
    EXPECT_EQ(log.console().size(), held == told ? 0u : 1u);
    EXPECT_EQ(header_sizes(file).data, held * 8);
    EXPECT_EQ(header_sizes(file).riff, fs::file_size(file) - 8);
    if (access("/usr/bin/soxi", X_OK) == 0) {
        EXPECT_EQ(soxi_samples(file), std::to_string(held) + "\n");
    }
    EXPECT_EQ(read_wav(file).frames, static_cast<int>(held));
}

}  // namespace
