// What the editor keeps from frame to frame (the comment boxes, the grid, the head-up display's
// lines) must come out as drawn afresh, at rest and on the first frame after each change that
// decides it, an icon that starts to move among them included. The example project is drawn in a real window, a few
// frames at rest so that all is kept, then changed; the first frame after the change is read back and compared with the
// same scene drawn with nothing kept.
//
// The scene stands still between the two frames compared: there is no audio device, and the
// pointer, the frame rate the head-up display shows and the random source of the trembling
// rings are fixed.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "app/editor/editor_state.h"
#include "app/editor/frame_draw.h"
#include "app/editor/kept_drawing.h"
#include "app/editor/retained_rings.h"
#include "app/editor/splash.h"
#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickListener.h"
#include "app/model/TarnwickRoom.h"
#include "app/shell/AppState.h"
#include "app/shell/app_globals.h"
#include "app/shell/audio_engine.h"
#include "app/shell/startup.h"
#include "graphics/PGraphics.h"
#include "ostrel.h"
#include "runtime/OstrelSettings.h"
#include "runtime/main_loop.h"
#include "tests/app/editor/editor_sketch_support.h"
#include "tests/graphics/opengl/opengl_sketch_support.h"
#include "util/random.h"

namespace {

struct Change {
    const char* name;
    std::function<void()> apply;
};

TarnwickCommentBox* comment() { return top_room.comments.front(); }
TarnwickListener* listener() { return top_room.listeners.front(); }

const std::vector<Change>& changes() {
    static const std::vector<Change> all = {
        {"at rest", [] {}},
        {"a comment's text edited", [] { comment()->text += " and a bell."; }},
        {"a comment moved",
         [] {
             float p[3] = {comment()->position[0] + 23.0f, comment()->position[1] - 11.0f, 0.0f};
             comment()->set_position(p);
         }},
        {"an icon at rest starting to move",
         [] {
             float p[3] = {listener()->get_position()[0] + 37.0f, listener()->get_position()[1] + 5.0f, 0.0f};
             listener()->set_position(p);
         }},
        {"the zoom", [] { view_zoom = 0.7f; }},
        {"the pan", [] { view_pan[0] += 40.0f; }},
        {"the colours", [] { scene_foreground = 0xFFE0C080u; }},
        {"the density", [] { scene_density = 2; }},
    };
    return all;
}

// Each change: frames at rest, the change and its first frame kept, then that frame afresh.
constexpr int rest_frames = 3;
constexpr int frames_per_change = rest_frames + 2;

std::filesystem::path folder;
int frame = -1;
std::vector<uint32_t> kept_frame;

[[maybe_unused]] const bool x11_chosen = setenv("SDL_VIDEO_DRIVER", "x11", 0) == 0;

}  // namespace

void settings() {
    ostrel::verbose_startup = false;
    ostrel::set_console_log_hook([](const std::string& line) {
        if (line.find("fresh") != std::string::npos) std::cout << line << '\n';
    });
    folder = std::filesystem::temp_directory_path() / ("tarnwick-kept-drawings-" + std::to_string(getpid()));
    ostrel::set_warning_log_hook([](const std::string& line) {
        if (line.find(folder.string()) == std::string::npos && !opengl_sketch::machine_dependent(line))
            std::cerr << line << '\n';
    });
    editor_sketch::prepare(folder);
}

void setup() {
    opengl_sketch::keep_driver_loaded();
    tarnwick_setup();
    release_splash();
    // The project's comment lies beside a window this small: it is brought into view.
    const float p[3] = {-300.0f, -200.0f, 0.0f};
    comment()->set_position(p);
}

void draw() {
    ++frame;
    const int change = frame / frames_per_change;
    if (change >= static_cast<int>(changes().size())) {
        ostrel::exit();
        return;
    }
    const int step = frame % frames_per_change;
    drawings_kept = step != rest_frames + 1;
    if (step == rest_frames) changes()[change].apply();
    // The rings are kept apart, drawn moved from where they were outlined (a documented rounding
    // of their corners): the two frames compared draw them as they come.
    if (step >= rest_frames) scene_rings().clear();
    // The pointer stays off every entity, whatever the window's events say.
    ostrel::mouseX = 40;
    ostrel::mouseY = 500;
    ostrel::frameRate = 60.0f;
    ostrel::randomSeed(7);
    editor_draw();
}

void postDraw() {
    const int change = frame / frames_per_change;
    if (frame < 0 || change >= static_cast<int>(changes().size())) return;
    const int step = frame % frames_per_change;
    if (step == rest_frames - 1 && !scene_drawings().is_kept(comment()))
        ostrel::error("the comment is not kept at rest");
    if (step < rest_frames) return;
    if (step == rest_frames) {
        if (!ostrel::g->read_framebuffer(kept_frame)) ostrel::error("no pixels read back");
        return;
    }
    std::vector<uint32_t> fresh;
    if (!ostrel::g->read_framebuffer(fresh) || fresh.size() != kept_frame.size()) {
        ostrel::error("no pixels read back");
        return;
    }
    size_t differing = 0;
    for (size_t i = 0; i < fresh.size(); ++i) differing += fresh[i] != kept_frame[i] ? 1 : 0;
    ostrel::console(changes()[change].name, ": ",
                    differing == 0 ? "kept frame same as fresh"
                                   : "kept frame differs from fresh in " + std::to_string(differing) + " pixels");
}

void shutdown() {
    tarnwick_shutdown();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
