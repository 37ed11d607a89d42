// The instrument's audio callback on SDL's dummy driver: the device thread renders the scene in
// chunks under scene_mutex while this thread takes the lock the way the editor's draw does, and
// a recording of the output keeps left and right unswapped.
#include <SDL3/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/shell/TransportState.h"
#include "app/shell/WavRecorder.h"
#include "app/shell/app_globals.h"
#include "app/shell/audio_engine.h"
#include "ostrel.h"

namespace {
TarnwickRoom entered;
std::filesystem::path folder;
uint64_t start = 0;
}  // namespace

void settings() {
    ostrel::verbose_startup = false;
    ostrel::audio(0, 2, 48000, 512, -1, -1, true);
    ostrel::config.enable_events(false);
}

void setup() {
    folder = std::filesystem::temp_directory_path() / ("tarnwick-engine-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::lock_guard<std::mutex> lock(scene_mutex);
    // A constant source: the entered room's output, heard through solo.
    entered.last_left = 0.5f;
    entered.last_right = -0.25f;
    current_room = &entered;
    solo = true;
    swap_stereo = true;
    ostrel::console("recording: ", wav_recorder.open((folder / "take.wav").string(), 48000) ? "open" : "failed");
    start = SDL_GetTicks();
}

void draw() {
    float newest = 0.0f, left = 0.0f, right = 0.0f;
    double beat = 0.0;
    ui_wants_scene_lock = true;
    {
        std::lock_guard<std::mutex> lock(scene_mutex);
        ui_wants_scene_lock = false;
        newest = level_history.entries[(level_history.index + LevelHistory::size - 1) % LevelHistory::size];
        left = block_left[0];
        right = block_right[0];
        beat = transport_state().beat;
    }
    // The device thread and the recording's writer may start late on a loaded machine: what is
    // told below has to have happened, within a generous cap.
    const bool rendered = newest != 0.0f && beat > 0.0 && wav_recorder.frames_written.load() > 0;
    const uint64_t waited = SDL_GetTicks() - start;
    if (waited < 400 || (!rendered && waited < 20000)) return;

    ostrel::console("level: ", newest);
    ostrel::console("block: ", left, " ", right);
    ostrel::console("beat advanced: ", beat > 0.0 ? "yes" : "no");
    wav_recorder.stop();
    const uint64_t frames = wav_recorder.frames_written.load();
    ostrel::console("recorded whole blocks: ", frames > 0 && frames % 512 == 0 ? "yes" : "no");
    float last[2] = {0.0f, 0.0f};
    if (FILE* f = std::fopen((folder / "take.wav").string().c_str(), "rb")) {
        std::fseek(f, -8, SEEK_END);
        if (std::fread(last, sizeof(float), 2, f) != 2) last[0] = last[1] = 0.0f;
        std::fclose(f);
    }
    ostrel::console("recorded frame: ", last[0], " ", last[1]);
    std::filesystem::remove_all(folder);
    ostrel::exit();
}
