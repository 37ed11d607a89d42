// The head-up display's UNDERRUN and RECORD lines and its status lines, drawn into a canvas that
// keeps every text it is given, after the real engine, recorder and save have run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/editor/editor_fixture.h"
#include "app/editor/frame_state.h"
#include "app/editor/hud.h"
#include "app/editor/key_fixture.h"
#include "app/shell/WavRecorder.h"
#include "app/shell/app_globals.h"
#include "app/shell/audio_engine.h"
#include "app/shell/project.h"
#include "app/shell/project_editor_state.h"
#include "audio/AudioUnitInfo.h"
#include "audio/audio_streams.h"
#include "graphics/recording_renderer.h"
#include "runtime/Subsystem.h"
#include "support/file_size_limit.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

namespace fs = std::filesystem;

namespace {

struct TextCanvas : RecordingContext {
    using ostrel::PGraphics::text;
    void text(const char* t, float, float, float) override { lines.emplace_back(t); }
    std::vector<std::string> lines;
};

// The INFO panel's texts as the frame's text pass draws them.
std::vector<std::string> drawn_hud() {
    TextCanvas g;
    hud_boxed = false;
    draw_hud(&g, 10, 32);
    return g.lines;
}

bool drawn(const std::string& line) {
    const std::vector<std::string> lines = drawn_hud();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string status_line(const std::string& text) { return std::string(9, ' ') + text; }

class HudStatusTest : public EditorStateTest {
  protected:
    void SetUp() override {
        EditorStateTest::SetUp();
        folder = fs::temp_directory_path() /
                 ("tarnwick-hud-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override {
        wav_recorder.stop();
        ostrel::default_audio_device = nullptr;
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        EditorStateTest::TearDown();
    }
    fs::path folder;
};

// Blocks of 512 frames at 48 kHz through the real callback body, on the steady clock, from
// `from_ns` until `until_ns`; each block in `stalls` comes 50 ms late and moves the schedule.
void play_blocks(uint64_t from_ns, uint64_t until_ns, const std::vector<int>& stalls) {
    std::vector<float> out(1024);
    ostrel::AudioUnitInfo unit;
    unit.sample_rate = 48000;
    unit.buffer_size = 512;
    unit.output_channels = 2;
    unit.output_buffer = out.data();
    const uint64_t block_ns = 10666667;
    uint64_t t = from_ns;
    for (int k = 0; t < until_ns; ++k, t += block_ns) {
        if (std::find(stalls.begin(), stalls.end(), k) != stalls.end()) t += 50000000;
        render_device_block(unit, t, {});
    }
}

TEST_F(HudStatusTest, UnderrunShowsNowOnlyWithinItsSecond) {
    const uint64_t now = steady_nanoseconds();
    // A stall 1.8 s ago, then audio on time for another 0.7 s: more than a second has passed
    // since, so the count stays and "NOW" is gone.
    play_blocks(now - 3000000000ull, now - 1100000000ull, {100});
    const int32_t count = audio_underrun_count.load();
    EXPECT_GT(count, 0);
    EXPECT_TRUE(drawn("UNDERRUN " + std::to_string(count))) << count;

    // Another stall as the last block comes: "NOW" while it is under a second old.
    const uint64_t later = steady_nanoseconds();
    play_blocks(later, later + 60000000, {3});
    const int32_t now_count = audio_underrun_count.load();
    EXPECT_GT(now_count, count);
    EXPECT_TRUE(drawn("UNDERRUN " + std::to_string(now_count) + " NOW")) << now_count;
}

// The RECORD key (CTRL+R) twice, with an audio device to record.
class HudRecordKey : public editor_test::EditorTest {
  protected:
    void TearDown() override {
        wav_recorder.stop();
        ostrel::default_audio_device = nullptr;
        editor_test::EditorTest::TearDown();
    }
};

TEST_F(HudRecordKey, RecordKeyShowsOnThenOff) {
    ostrel::AudioUnitInfo device;
    device.sample_rate = 48000;
    ostrel::default_audio_device = &device;
    editor_test::press_ctrl('R');
    ASSERT_TRUE(wav_recorder.recording.load());
    EXPECT_TRUE(drawn("RECORD   ON 00:00:00"));
    EXPECT_TRUE(drawn(status_line("RECORD ON")));
    editor_test::press_ctrl('R');
    EXPECT_FALSE(wav_recorder.active());
    // The status lines follow the RECORD line, oldest first.
    const std::vector<std::string> lines = drawn_hud();
    const auto record = std::find(lines.begin(), lines.end(), "RECORD   OFF");
    ASSERT_GE(lines.end() - record, 3);
    EXPECT_EQ(record[1], status_line("RECORD ON"));
    EXPECT_EQ(record[2], status_line("RECORD OFF"));
}

// Where the recording cannot start the performer sees why, and RECORD stays OFF; nothing is
// written outside a project whose recordings folder is a link leading out of it.
TEST_F(HudRecordKey, RecordThatCannotStartSaysWhy) {
    ostrel::AudioUnitInfo device;
    device.sample_rate = 48000;
    ostrel::default_audio_device = &device;
    std::ofstream(folder / "recordings") << "in the way";
    editor_test::press_ctrl('R');
    EXPECT_FALSE(wav_recorder.active());
    const std::vector<std::string> lines = drawn_hud();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "RECORD   OFF"), lines.end());
    ASSERT_FALSE(status_history.empty());
    EXPECT_TRUE(status_history.back().starts_with("RECORD FAILED: ")) << status_history.back();
    EXPECT_GT(status_history.back().size(), std::string("RECORD FAILED: ").size());
    EXPECT_TRUE(drawn(status_line(status_history.back())));

    const fs::path project = folder / "planted.tarnwick";
    const fs::path outside = folder / "outside";
    fs::create_directories(project);
    fs::create_directories(outside);
    std::ofstream(project / "project.json") << "{}";
    fs::create_symlink(outside, project / "recordings");
    set_current_project(project.string());
    editor_test::press_ctrl('R');
    EXPECT_FALSE(wav_recorder.active());
    EXPECT_EQ(status_history.back(), "RECORD FAILED: the recordings folder links outside the project");
    EXPECT_TRUE(fs::is_empty(outside));

    // A link that stays inside the project is the project's own business.
    fs::remove(project / "recordings");
    fs::create_directories(project / "takes");
    fs::create_symlink("takes", project / "recordings");
    editor_test::press_ctrl('R');
    EXPECT_TRUE(wav_recorder.active());
    EXPECT_EQ(status_history.back(), "RECORD ON");
    wav_recorder.stop();
    EXPECT_FALSE(fs::is_empty(project / "takes"));
}

TEST_F(HudStatusTest, FramesLostToAFullDiskShowWhileRecording) {
    std::vector<float> left(512, 0.5f), right(512, -0.5f);
    {
        FileSizeLimit full(44 + 1024 * 8);
        ASSERT_TRUE(wav_recorder.open((folder / "take.wav").string(), 48000));
        for (int i = 0; i < 100; ++i) wav_recorder.push(left.data(), right.data(), 512);
        // 100 blocks of 512 frames were taken; 1024 of them fit on the disk.
        const uint64_t lost = 100 * 512 - 1024;
        wait_until([&] { return wav_recorder.frames_lost.load() >= lost; });
        EXPECT_TRUE(drawn("RECORD   ON 00:00:00  LOST " + std::to_string(lost) + " FRAMES"));
        LogCapture log;
        wav_recorder.stop();
        // The loss stays in sight after the stop, until the next take.
        EXPECT_TRUE(drawn("RECORD   OFF  LOST " + std::to_string(lost) + " FRAMES"));
    }
}

TEST_F(HudStatusTest, FailedSaveSaysSoAndWhy) {
    const fs::path project = folder / "broken.tarnwick";
    // Where the document belongs there is a folder: the write fails.
    fs::create_directories(project / "project.json");
    LogCapture log;
    EXPECT_FALSE(save_project(project.string()));
    EXPECT_TRUE(drawn(status_line("SAVE FAILED: Is a directory")));
    EXPECT_FALSE(drawn(status_line("SAVED")));
}

}  // namespace
