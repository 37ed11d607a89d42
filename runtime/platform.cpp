/*
 * Forwards window, display, file and start-up requests to SDL, working on the one window
 * registered through set_main_window. The module holds that pointer without owning it, and window
 * calls made while it is null do nothing. Failures come back as empty values, zeros or false, some
 * with a warning. The character type is switched to UTF-8 ahead of video start-up and of title
 * changes. setFrameRate is the exception to the SDL work: it passes a frame duration to the main
 * loop.
 */
#include "runtime/platform.h"

#include <SDL3/SDL.h>

#include <clocale>
#include <cmath>
#include <cstring>
#if defined(__unix__)
#include <langinfo.h>
#endif

#include "runtime/OstrelSettings.h"
#include "runtime/logging.h"
#include "runtime/main_loop.h"
#include "runtime/x11_window_name.h"
#include "util/formatting.h"

namespace ostrel {

namespace {
SDL_Window* main_window = nullptr;
}

void set_main_window(SDL_Window* window) { main_window = window; }
SDL_Window* get_main_window() { return main_window; }
uint32_t get_main_window_id() { return main_window != nullptr ? SDL_GetWindowID(main_window) : 0; }

void use_utf8_character_type() {
#if defined(__unix__)
    static bool done = false;
    if (done) return;
    // Set before the attempt, so a failed search is not repeated and its warning appears once.
    done = true;
    const auto is_utf8 = [] { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; };
    if (is_utf8()) return;
    // Copied into a string because later setlocale calls may overwrite the storage the pointer
    // refers to.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    for (const char* name : {"", "C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        // A name counts only if the C library accepts it and its character set really is UTF-8;
        // otherwise the next one is tried.
        if (std::setlocale(LC_CTYPE, name) != nullptr && is_utf8()) return;
    }
    // The search may have left an accepted but unsuitable locale active, so the earlier one is put
    // back.
    std::setlocale(LC_CTYPE, previous.c_str());
    warning("no UTF-8 locale available: window titles show ASCII only");
#endif
}

void set_window_title(const std::string& title) {
    use_utf8_character_type();
    // Without a window the title is dropped, not kept for a later one.
    if (main_window == nullptr) return;
    SDL_SetWindowTitle(main_window, title.c_str());
    set_x11_window_name(main_window, title);
}

std::string get_window_title() {
    if (main_window == nullptr) return {};
    const char* title = SDL_GetWindowTitle(main_window);
    return title != nullptr ? title : "";
}

void set_window_position(int x, int y) {
    if (main_window != nullptr) SDL_SetWindowPosition(main_window, x, y);
}
void get_window_position(int* x, int* y) {
    // Without a window the outputs stay untouched, so the caller should initialise them.
    // get_window_size behaves the same way.
    if (main_window != nullptr) SDL_GetWindowPosition(main_window, x, y);
}
void set_window_size(int width, int height) {
    if (main_window != nullptr) SDL_SetWindowSize(main_window, width, height);
}
void get_window_size(int* width, int* height) {
    if (main_window != nullptr) SDL_GetWindowSize(main_window, width, height);
}

// Both outputs are zeroed first, so a failed query yields 0 x 0 along with a warning.
void get_display_size(int* width, int* height) {
    *width = 0;
    *height = 0;
    const SDL_DisplayID display = SDL_GetPrimaryDisplay();
    if (display == 0) {
        warning("get_display_size: failed to get primary display: ", SDL_GetError());
        return;
    }
    const SDL_DisplayMode* mode = SDL_GetCurrentDisplayMode(display);
    if (mode == nullptr) {
        warning("get_display_size: failed to get display mode: ", SDL_GetError());
        return;
    }
    *width = mode->w;
    *height = mode->h;
}

void get_display_count(int* count) {
    int n = 0;
    SDL_DisplayID* displays = SDL_GetDisplays(&n);
    *count = displays != nullptr ? n : 0;
    // The list belongs to the caller, and SDL_free accepts null, so the failure path needs no
    // branch.
    SDL_free(displays);
}

std::string current_video_driver() {
    const char* name = SDL_GetCurrentVideoDriver();
    return name != nullptr ? name : "";
}

void print_drivers() {
    std::string line = format_label("available video drivers", 39);
    const int video_drivers = SDL_GetNumVideoDrivers();
    for (int i = 0; i < video_drivers; ++i) {
        const char* name = SDL_GetVideoDriver(i);
        line += name != nullptr ? name : "";
        if (i + 1 < video_drivers) line += ", ";
    }
    console(line);

    const char* current = SDL_GetCurrentVideoDriver();
    if (current != nullptr) {
        // The report tells "no driver running" from a named one; in the first case SDL's error
        // text stands in for the name.
        console(format_label("video driver", 39), current);
    } else {
        console(format_label("video driver", 39), "SDL: \"", SDL_GetError(), "\" or is not used");
    }

    line = format_label("available render drivers", 39);
    const int render_drivers = SDL_GetNumRenderDrivers();
    for (int i = 0; i < render_drivers; ++i) {
        const char* name = SDL_GetRenderDriver(i);
        if (name == nullptr) continue;
        line += name;
        if (i + 1 < render_drivers) line += ", ";
    }
    console(line);
}

std::vector<uint8_t> load_file(const std::string& path) {
    size_t size = 0;
    void* data = SDL_LoadFile(path.c_str(), &size);
    if (data == nullptr) {
        // SDL's reason names the path too.
        warning("load_file: failed to read '", escape_control_bytes(path), "' (", escape_control_bytes(SDL_GetError()),
                ")");
        return {};
    }
    // The bytes are copied so that SDL's buffer can be freed with SDL_free. An empty file also
    // gives an empty vector, but just a failed read logs a warning.
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    SDL_free(data);
    return bytes;
}

std::string get_base_path() {
    const char* base = SDL_GetBasePath();
    return base != nullptr ? base : "";
}

uint64_t get_ticks_ms() { return SDL_GetTicks(); }

void set_app_metadata(const std::string& name, const std::string& version, const std::string& identifier) {
    SDL_SetAppMetadata(name.c_str(), version.c_str(), identifier.c_str());
}

uint32_t sdl_init_flags(const SubsystemFlags& flags) {
    uint32_t result = 0;
    if (flags.video) result |= SDL_INIT_VIDEO;
    if (flags.audio) result |= SDL_INIT_AUDIO;
    if (flags.events) result |= SDL_INIT_EVENTS;
    if (flags.gamepad) result |= SDL_INIT_GAMEPAD;
    if (flags.camera) result |= SDL_INIT_CAMERA;
    return result;
}

bool init_sdl(const SubsystemFlags& flags) {
    const uint32_t sdl_flags = sdl_init_flags(flags);
    if ((sdl_flags & SDL_INIT_VIDEO) != 0) use_utf8_character_type();
    return SDL_Init(sdl_flags);
}

bool init_sdl_subsystems(const SubsystemFlags& flags) {
    const uint32_t sdl_flags = sdl_init_flags(flags);
    // A record that asks for nothing counts as success without a call to SDL.
    if (sdl_flags == 0) return true;
    if ((sdl_flags & SDL_INIT_VIDEO) != 0) use_utf8_character_type();
    return SDL_InitSubSystem(sdl_flags);
}

void quit_sdl() { SDL_Quit(); }

void setWindowTitle(const std::string& title) { set_window_title(title); }
std::string getWindowTitle() {
    std::string title = get_window_title();
    // An empty title, which is also the result without a window, falls back to application_name.
    return title.empty() ? application_name : title;
}
void setWindowPosition(int x, int y) { set_window_position(x, y); }
void getWindowPosition(int* x, int* y) { get_window_position(x, y); }
void setWindowSize(int width, int height) { set_window_size(width, height); }
void getWindowSize(int* width, int* height) { get_window_size(width, height); }

void setFrameRate(float fps) {
    // A rate of 0, below 0, or not finite would stall or spin the loop; keep the last good one.
    if (!(fps > 0.0f) || !std::isfinite(fps)) {
        // One warning per run, so a sketch that passes a bad rate in every frame does not flood
        // the log.
        static bool warned = false;
        if (!warned) {
            warned = true;
            warning("setFrameRate: ignoring frame rate ", fps, " ( must be positive and finite ).");
        }
        return;
    }
    // The loop works with the period: 50 frames per second become 0.02 seconds.
    set_frame_duration(1.0 / static_cast<double>(fps));
}

}  // namespace ostrel
