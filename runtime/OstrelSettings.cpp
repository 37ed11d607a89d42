/*
 * Defines the process-wide settings and start-up state with their initial values, and turns the
 * window settings into window flags. Those flags are made in two steps: window_flags_from_settings
 * gives each unset setting a default, and sdl_window_flags turns the struct into SDL's bit mask.
 * Setters of config ask refuse first, which starts to say no once initialized is true.
 */
#include "runtime/OstrelSettings.h"

#include <SDL3/SDL_video.h>

#include "runtime/logging.h"

namespace ostrel {

OstrelSettings config;

float width = 1024;
float height = 768;
int32_t renderer = -1;
bool quit_on_escape = true;
bool deferred_subsystem_init = true;
bool verbose_startup = true;
bool flush_before_pixel_read = true;
int32_t random_mode = 224;

bool initialized = false;
namespace {
// Separate from initialized: createWindow tests this flag, the setters of config test the other.
bool settings_finished_flag = false;
}
bool settings_finished() { return settings_finished_flag; }
void set_settings_finished(bool finished) { settings_finished_flag = finished; }
std::string executable_path;
const char* const application_name = "Tarnwick";
int32_t display_width = -1;
int32_t display_height = -1;

bool OstrelSettings::refuse(const char* key) {
    if (!initialized) return false;
    warning("OstrelSettings: '", key, "' cannot be changed after initialization :: call ignored.");
    return true;
}

WindowFlags window_flags_from_settings() {
    WindowFlags flags;
    flags.hidden = true;
    flags.fullscreen = config.fullscreen().value_or(false);
    flags.borderless = config.borderless().value_or(false);
    flags.resizable = config.resizable().value_or(false);
    // The only optional setting here that counts as on when unset; a sketch has to pass false to
    // be rid of it.
    flags.high_pixel_density = config.high_pixel_density().value_or(true);
    flags.always_on_top = config.always_on_top().value_or(false);
    flags.input_focus = true;
    flags.mouse_focus = true;
    // SDL shapes only windows that were created transparent, so the setting becomes that flag.
    flags.transparent = config.shaped_window().value_or(false);
    return flags;
}

uint64_t sdl_window_flags(const WindowFlags& flags) {
    uint64_t result = 0;
    if (flags.hidden) result |= SDL_WINDOW_HIDDEN;
    if (flags.fullscreen) result |= SDL_WINDOW_FULLSCREEN;
    if (flags.borderless) result |= SDL_WINDOW_BORDERLESS;
    if (flags.resizable) result |= SDL_WINDOW_RESIZABLE;
    if (flags.high_pixel_density) result |= SDL_WINDOW_HIGH_PIXEL_DENSITY;
    if (flags.always_on_top) result |= SDL_WINDOW_ALWAYS_ON_TOP;
    if (flags.input_focus) result |= SDL_WINDOW_INPUT_FOCUS;
    if (flags.mouse_focus) result |= SDL_WINDOW_MOUSE_FOCUS;
    if (flags.opengl) result |= SDL_WINDOW_OPENGL;
    if (flags.metal) result |= SDL_WINDOW_METAL;
    if (flags.vulkan) result |= SDL_WINDOW_VULKAN;
    if (flags.transparent) result |= SDL_WINDOW_TRANSPARENT;
    return result;
}

}  // namespace ostrel
