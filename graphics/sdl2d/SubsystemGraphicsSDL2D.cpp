/*
 * Runs the main window through SDL's 2D renderer and exposes it as a table of functions for the
 * graphics subsystem. The window and renderer are created first, then the setup step measures
 * them, picks the scaling and sizes the main context g, and after that each frame is bracketed by
 * the two draw steps. The window, the renderer and the pixel density are file-level state that the
 * steps share, so setup does nothing until the window and g exist. Sizes are kept in logical
 * units, while SDL scales the drawing up to the real pixels.
 */
#include "graphics/sdl2d/SubsystemGraphicsSDL2D.h"

#include <SDL3/SDL.h>

#include "graphics/main_window_setup.h"
#include "graphics/sdl2d/PGraphicsSDL2D.h"
#include "runtime/FrameworkEvent.h"
#include "runtime/OstrelSettings.h"
#include "runtime/logging.h"
#include "runtime/main_loop.h"
#include "runtime/platform.h"

namespace ostrel {

namespace {

SDL_Window* sdl_window = nullptr;
SDL_Renderer* sdl_renderer = nullptr;
float pixel_density = 1.0f;

// High-density output is filled through a logical presentation of the logical size; otherwise
// the renderer scales by the density.
bool apply_presentation(float w, float h, float density) {
    // An unset setting counts as high density. At 800 x 600 with density 2, the first path
    // stretches an 800 x 600 logical picture over the output, and the second multiplies
    // coordinates by 2. At density 1 or below the second path is taken whatever the setting says.
    if (config.high_pixel_density().value_or(true) && density > 1.0f) {
        return SDL_SetRenderLogicalPresentation(sdl_renderer, static_cast<int>(w), static_cast<int>(h),
                                                SDL_LOGICAL_PRESENTATION_STRETCH);
    }
    return SDL_SetRenderScale(sdl_renderer, density, density);
}

// Both event hooks end here, and handling the same resize twice gives the same sizes. The density
// measured during setup is reused rather than queried again.
void handle_resize(const FrameworkEvent* e) {
    if (e == nullptr || e->kind != EventKind::WINDOW_RESIZED) return;
    width = static_cast<float>(e->window.width);
    height = static_cast<float>(e->window.height);
    if (g != nullptr) {
        g->width = width;
        g->height = height;
    }
    // Presentation follows the size change because the logical presentation is set up from the
    // width and height just stored.
    if (sdl_renderer != nullptr) apply_presentation(width, height, pixel_density);
    sync_pixels_array();
}

}  // namespace

namespace SUBSYSTEM_GRAPHICS_SDL2D {

void set_flags(SubsystemFlags& flags) {
    flags.video = true;
    flags.audio = false;
    flags.events = false;
    flags.gamepad = false;
    flags.camera = false;
}

bool init() {
    const uint64_t flags = sdl_window_flags(window_flags_from_settings());
    if (!SDL_CreateWindowAndRenderer("Tarnwick", static_cast<int>(width), static_cast<int>(height), flags, &sdl_window,
                                     &sdl_renderer)) {
        // Both pointers are reset so that the null checks in the other functions hold after a
        // failed start.
        sdl_window = nullptr;
        sdl_renderer = nullptr;
        return false;
    }
    set_main_window(sdl_window);
    const char* renderer_name = SDL_GetRendererName(sdl_renderer);
    console(format_label("renderer name", 39), renderer_name != nullptr ? renderer_name : "");
    console(format_label("renderer property", 39), SDL_GetRendererProperties(sdl_renderer));

    place_on_configured_display(sdl_window);
    SDL_ShowWindow(sdl_window);
    return true;
}

void setup_pre() {
    if (sdl_window == nullptr || g == nullptr) return;
    int pixel_w = 0;
    int pixel_h = 0;
    if (!SDL_GetWindowSizeInPixels(sdl_window, &pixel_w, &pixel_h)) {
        warning("Failed to get window size in pixels.");
        pixel_w = 0;
        pixel_h = 0;
    }
    int output_w = 0;
    int output_h = 0;
    SDL_GetRenderOutputSize(sdl_renderer, &output_w, &output_h);
    console(format_label("render output size", 39), output_w, " x ", output_h, " px");
    pixel_density = SDL_GetWindowPixelDensity(sdl_window);
    // The negated comparison catches zero, which SDL returns on failure, and would catch NaN too.
    // A density of zero would scale the whole picture away.
    if (!(pixel_density > 0.0f)) {
        warning("failed to get valid pixel density: ", pixel_density, " defaulting to 1.0");
        pixel_density = 1.0f;
    }
    report_main_surface(*g, pixel_w, pixel_h, width, height);
    console(format_label("pixel_density", 39), pixel_density);
    if (!apply_presentation(width, height, pixel_density)) {
        warning("failed to set render logical presentation: ", SDL_GetError());
    }
    // The fraction is cut off, so a density of 1.5 is passed on as 1.
    g->pixelDensity(static_cast<int>(pixel_density));
    // init() receives the output size in real pixels and stores it as the context's size, so the
    // logical size has to be put back afterwards. For an 800 x 600 window at density 2, it is set
    // to 1600 x 1200 and then returned to 800 x 600. The shape renderer maps to pixels with this
    // width and height, and left at the larger size everything would be scaled twice.
    g->init(nullptr, output_w, output_h, false);
    g->width = width;
    g->height = height;
    g->set_initialized(true);
}

void setup_post() {}

void draw_pre() {
    if (g != nullptr) g->beginDraw();
}

void draw_post() {
    if (g != nullptr) g->endDraw();
    if (sdl_renderer != nullptr) SDL_RenderPresent(sdl_renderer);
}

// The order matters: the context goes first because its destructor destroys textures belonging to
// the renderer, and SDL_DestroyRenderer frees any that remain. The renderer then goes before the
// window it draws to. Clearing each pointer makes a second call harmless.
void shutdown() {
    if (g != nullptr) {
        delete g;
        g = nullptr;
    }
    if (sdl_renderer != nullptr) {
        SDL_DestroyRenderer(sdl_renderer);
        sdl_renderer = nullptr;
    }
    if (sdl_window != nullptr) {
        // The shared main window is cleared only while it still refers to this one, so a window
        // registered since then stays in place.
        if (get_main_window() == sdl_window) set_main_window(nullptr);
        SDL_DestroyWindow(sdl_window);
        sdl_window = nullptr;
    }
}

void event(const FrameworkEvent* e) { handle_resize(e); }
void event_in_update_loop(FrameworkEvent* e) { handle_resize(e); }
const char* name() { return "SDL 2D"; }

// Main and offscreen contexts share the one SDL renderer. SDL textures belong to the renderer that
// made them, so this is what lets one context draw another's render target. The window must have
// been created before this is called.
PGraphics* create_native_graphics(bool render_to_offscreen) {
    return new PGraphicsSDL2D(sdl_renderer, render_to_offscreen);
}

void* get_renderer() { return sdl_renderer; }

int max_graphics_size() {
    // A missing renderer or an unreported limit gives 0, which selects the default. Otherwise the
    // smaller of the two wins, so a large reported limit does not raise the default.
    const Sint64 limit = sdl_renderer != nullptr ? SDL_GetNumberProperty(SDL_GetRendererProperties(sdl_renderer),
                                                                         SDL_PROP_RENDERER_MAX_TEXTURE_SIZE_NUMBER, 0)
                                                 : 0;
    return limit > 0 && limit < DEFAULT_MAX_GRAPHICS_SIZE ? static_cast<int>(limit) : DEFAULT_MAX_GRAPHICS_SIZE;
}

int renderer_id() { return 184; }

}  // namespace SUBSYSTEM_GRAPHICS_SDL2D

// Each call allocates a new record and hands it to the caller; the window state behind the
// functions is still the single set above.
SubsystemGraphics* create_subsystem_graphics_sdl2d() {
    auto* record = new SubsystemGraphics();
    record->set_flags = SUBSYSTEM_GRAPHICS_SDL2D::set_flags;
    record->init = SUBSYSTEM_GRAPHICS_SDL2D::init;
    record->setup_pre = SUBSYSTEM_GRAPHICS_SDL2D::setup_pre;
    record->setup_post = SUBSYSTEM_GRAPHICS_SDL2D::setup_post;
    record->draw_pre = SUBSYSTEM_GRAPHICS_SDL2D::draw_pre;
    record->draw_post = SUBSYSTEM_GRAPHICS_SDL2D::draw_post;
    record->shutdown = SUBSYSTEM_GRAPHICS_SDL2D::shutdown;
    record->event = SUBSYSTEM_GRAPHICS_SDL2D::event;
    record->event_in_update_loop = SUBSYSTEM_GRAPHICS_SDL2D::event_in_update_loop;
    record->name = SUBSYSTEM_GRAPHICS_SDL2D::name;
    record->create_native_graphics = SUBSYSTEM_GRAPHICS_SDL2D::create_native_graphics;
    record->get_context = SUBSYSTEM_GRAPHICS_SDL2D::get_renderer;
    record->renderer_id = SUBSYSTEM_GRAPHICS_SDL2D::renderer_id;
    record->max_graphics_size = SUBSYSTEM_GRAPHICS_SDL2D::max_graphics_size;
    return record;
}

// Only the factory is stored, so no record is made until it is called. The return value exists so
// that a variable's initialiser can run this.
bool install_sdl2d_record() {
    default_record_factories.graphics_sdl2d = create_subsystem_graphics_sdl2d;
    return true;
}

}  // namespace ostrel
