// The editor's frames as a performer sees them, read back from a real window: the example
// project and a scene of 100 voices each carried round by its own transporter, each at two
// zooms, with the head-up display and the key hints. Every frame's RGBA bytes are hashed, so a
// change in the drawing that moves a single channel of a single pixel shows in the output.
//
// The frames are reproducible: there is no audio device, and before each frame the sketch steps
// the scene itself through the audio path by a fixed number of samples, with the frame rate the
// head-up display shows and the random source of the trembling rings fixed. The frames are
// saved beside the test as scene-frame-<name>.png for a look.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "app/editor/editor_state.h"
#include "app/editor/frame_draw.h"
#include "app/editor/splash.h"
#include "app/shell/AppState.h"
#include "app/shell/TarnwickOSC.h"
#include "app/shell/app_globals.h"
#include "app/shell/audio_engine.h"
#include "app/shell/project.h"
#include "app/shell/startup.h"
#include "graphics/PGraphics.h"
#include "graphics/PImage.h"
#include "ostrel.h"
#include "runtime/OstrelSettings.h"
#include "runtime/main_loop.h"
#include "tests/app/editor/editor_sketch_support.h"
#include "tests/graphics/opengl/opengl_sketch_support.h"
#include "util/paths.h"
#include "util/random.h"

namespace {

struct Shot {
    const char* name;
    int project;  // 0 the example project, 1 the generated scene
    float zoom;
    uint32_t samples;  // stepped before the frame, at 48 kHz
    float mouse[2];    // window coordinates
};

// Each shot follows the one before it: the scene keeps moving from where it was.
const Shot shots[] = {
    {"cathedral-zoom-1", 0, 1.0f, 24000, {480, 270}},
    {"cathedral-zoom-0.4", 0, 0.4f, 17000, {200, 120}},
    {"voices-zoom-1", 1, 1.0f, 31000, {500, 280}},
    {"voices-zoom-2.5", 1, 2.5f, 9000, {520, 250}},
};
constexpr int shot_count = sizeof shots / sizeof shots[0];

std::filesystem::path folder;
int shot = -1;

// Before main: the instrument's command line is read before settings, and may already ask the
// video system about the displays.
[[maybe_unused]] const bool x11_chosen = setenv("SDL_VIDEO_DRIVER", "x11", 0) == 0;

void write_voices_project(const std::filesystem::path& project, int n) {
    std::filesystem::create_directories(project);
    std::ofstream out(project / "project.json");
    int side = 1;
    while (side * side < n) ++side;
    out << "{\n  \"version\": 4,\n  \"id_counter\": " << 2 * n + 2 << ",\n";
    out << "  \"global\": {\"master\": 1.0, \"reverb_wet\": 0.0},\n";
    out << "  \"view\": {\"pan\": {\"x\": 0.0, \"y\": 0.0}, \"scale\": 1.0, \"play\": true},\n";
    out << "  \"listeners\": [{\"type\": \"listener_stereo\", \"id\": 1, \"position\": {\"x\": 0.0, \"y\": 0.0}, "
           "\"orientation\": 0.0, \"volume\": 1.0}],\n";
    out << "  \"comments\": [], \"manipulators\": [],\n  \"generators\": [\n";
    for (int i = 0; i < n; ++i) {
        const float x = 40.0f * static_cast<float>(i % side - side / 2);
        const float y = 40.0f * static_cast<float>(i / side - side / 2);
        out << "    {\"type\": \"generator_oscillator\", \"id\": " << i + 2
            << ", \"waveform\": \"SINE\", \"playback\": \"CONTINUOUS\", \"frequency\": " << 100 + 7 * (i % 120)
            << ", \"position\": {\"x\": " << x + 20.0f << ", \"y\": " << y << "}, \"radius\": " << 150 + 3 * (i % 80)
            << ", \"volume\": 0.01, \"cutoff\": 5000.0}" << (i + 1 < n ? "," : "") << "\n";
    }
    out << "  ],\n  \"transporters\": [\n";
    for (int i = 0; i < n; ++i) {
        const float x = 40.0f * static_cast<float>(i % side - side / 2);
        const float y = 40.0f * static_cast<float>(i / side - side / 2);
        out << "    {\"type\": \"transporter_circle\", \"id\": " << n + 2 + i << ", \"passengers\": [" << i + 2
            << "], \"position\": {\"x\": " << x << ", \"y\": " << y << "}, \"radius\": 20.0, \"beats\": " << 1 + i % 3
            << ", \"speed\": 1.0, \"loop\": true}" << (i + 1 < n ? "," : "") << "\n";
    }
    out << "  ]\n}\n";
}

uint64_t fnv1a(const std::vector<uint32_t>& pixels) {
    uint64_t h = 14695981039346656037ull;
    for (const uint32_t p : pixels) {
        for (int b = 0; b < 4; ++b) {
            h ^= (p >> (8 * b)) & 0xFFu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

void step_scene(uint32_t samples) {
    std::vector<float> left(512), right(512);
    std::lock_guard<std::mutex> lock(scene_mutex);
    for (uint32_t done = 0; done < samples; done += 512) {
        prepare_audio_block();
        render_audio_block(left.data(), right.data(), std::min<uint32_t>(512, samples - done), 48000, nullptr);
    }
}

}  // namespace

void settings() {
    ostrel::verbose_startup = false;
    // Only the frames' lines are compared: the instrument's start-up names temporary folders.
    ostrel::set_console_log_hook([](const std::string& line) {
        if (line.find("pixels ") != std::string::npos) std::cout << line << '\n';
    });
    folder = std::filesystem::temp_directory_path() / ("tarnwick-scene-frames-" + std::to_string(getpid()));
    ostrel::set_warning_log_hook([](const std::string& line) {
        std::string shown = line;
        for (size_t at = shown.find(folder.string()); at != std::string::npos; at = shown.find(folder.string()))
            shown.replace(at, folder.string().size(), "<folder>");
        if (!opengl_sketch::machine_dependent(shown)) std::cerr << shown << '\n';
    });
    editor_sketch::prepare(folder);
    write_voices_project(folder / "voices.tarnwick", 100);
}

void setup() {
    opengl_sketch::keep_driver_loaded();
    tarnwick_setup();
    release_splash();
}

void draw() {
    ++shot;
    if (shot >= shot_count) {
        ostrel::exit();
        return;
    }
    const Shot& s = shots[shot];
    if (shot == 0 || s.project != shots[shot - 1].project) {
        if (s.project == 1) open_project((folder / "voices.tarnwick").string());
    }
    view_zoom = s.zoom;
    ostrel::mouseX = s.mouse[0];
    ostrel::mouseY = s.mouse[1];
    step_scene(s.samples);
    ostrel::frameRate = 60.0f;
    ostrel::randomSeed(7);
    editor_draw();
}

void postDraw() {
    if (shot < 0 || shot >= shot_count) return;
    std::vector<uint32_t> pixels;
    if (!ostrel::g->read_framebuffer(pixels)) {
        ostrel::error("no pixels read back");
        return;
    }
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(pixels)));
    ostrel::console(shots[shot].name, " pixels ", hash);
    const int w = static_cast<int>(ostrel::width);
    const int h = static_cast<int>(ostrel::height);
    ostrel::PImage frame(w, h);
    if (pixels.size() == static_cast<size_t>(w) * static_cast<size_t>(h)) {
        // The rows come bottom up.
        for (int y = 0; y < h; ++y) {
            std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * w, w,
                        frame.pixels + static_cast<std::ptrdiff_t>(h - 1 - y) * w);
        }
        frame.save(
            (std::filesystem::current_path() / (std::string("scene-frame-") + shots[shot].name + ".png")).string());
    }
}

void shutdown() {
    tarnwick_shutdown();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
