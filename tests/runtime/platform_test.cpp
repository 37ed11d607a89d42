/*
 * Checks what the platform layer does without a window: reading files, translating subsystem flags
 * to SDL's, and the window functions with no main window set. No test here starts an SDL
 * subsystem, and the checks for SDL_WasInit(0) and window id 0 depend on that holding for the
 * whole process.
 */
#include "runtime/platform.h"

#include <SDL3/SDL_init.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/logging.h"

using namespace ostrel;

namespace {

struct Warnings {
    std::vector<std::string> lines;
    Warnings() {
        // Without the header a captured line begins with the message itself, which the prefix
        // check relies on.
        log_header_enabled.warning = false;
        set_warning_log_hook([this](const std::string& line) { lines.push_back(line); });
    }
    ~Warnings() {
        set_warning_log_hook(nullptr);
        log_header_enabled.warning = true;
    }
};

TEST(LoadFile, ReadsWholeFilesAndWarnsOnlyForMissingOnes) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ostrel_load_file_test";
    std::filesystem::create_directories(dir);
    const std::string bytes_path = (dir / "bytes.bin").string();
    const std::string empty_path = (dir / "empty.bin").string();
    { std::ofstream(bytes_path, std::ios::binary) << std::string("a\0b", 3); }
    { std::ofstream(empty_path, std::ios::binary); }
    Warnings warnings;
    // The file holds a zero byte in the middle, so reading it as a C string would lose the 'b'.
    EXPECT_EQ(load_file(bytes_path), (std::vector<uint8_t>{'a', 0, 'b'}));
    EXPECT_TRUE(load_file(empty_path).empty());
    EXPECT_TRUE(warnings.lines.empty());
    const std::string missing = (dir / "missing.bin").string();
    // A missing file and an empty one both give an empty vector; the warning is the only
    // difference a caller can see.
    EXPECT_TRUE(load_file(missing).empty());
    ASSERT_EQ(warnings.lines.size(), 1u);
    // rfind from position 0 is a prefix test; the reason in the brackets is left open.
    EXPECT_EQ(warnings.lines[0].rfind("load_file: failed to read '" + missing + "' (", 0), 0u);
    std::filesystem::remove_all(dir);
}

TEST(SdlFlags, EachRecordFlagSelectsItsSdlSubsystem) {
    struct Case {
        SubsystemFlags flags;
        uint32_t sdl;
    };
    // The flags stand in the order video, audio, events, gamepad, camera. The result must match
    // exactly, so video alone does not add the events bit even though SDL starts events along with
    // video.
    const Case cases[] = {
        {{true, false, false, false, false}, SDL_INIT_VIDEO},
        {{false, true, false, false, false}, SDL_INIT_AUDIO},
        {{false, false, true, false, false}, SDL_INIT_EVENTS},
        {{false, false, false, true, false}, SDL_INIT_GAMEPAD},
        {{false, false, false, false, true}, SDL_INIT_CAMERA},
        {{true, true, true, false, false}, SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS},
        {{}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(sdl_init_flags(c.flags), c.sdl);
    // Nothing asked for: true without touching SDL.
    EXPECT_TRUE(init_sdl_subsystems(SubsystemFlags{}));
    EXPECT_EQ(SDL_WasInit(0), 0u);
}

TEST(Window, WithoutAMainWindowEverythingIsANoOp) {
    EXPECT_EQ(get_main_window_id(), 0u);
    EXPECT_EQ(get_window_title(), "");
    // Unlike get_window_title, this one falls back to a default name when there is no window.
    EXPECT_EQ(getWindowTitle(), "Tarnwick");
    // -1 shows that the outputs are left untouched, so callers must initialise them.
    int w = -1;
    int h = -1;
    get_window_size(&w, &h);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    set_window_title("ignored");
}

}  // namespace
