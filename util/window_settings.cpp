/*
 * Checks sketch requests against the start-up stage and their arguments, then writes shared
 * globals or calls the platform layer. During start-up, size() and profile(HEADLESS) both set the
 * graphics flag in config, so the later call decides it. Render profiles instead need a context
 * that already exists, by default the main one, g. Native offscreen contexts come from a callback
 * in subsystem_graphics and are made in two steps, creation and then init.
 */
#include "util/window_settings.h"

#include <cmath>

#include "graphics/PGraphics.h"
#include "graphics/drawing_constants.h"
#include "graphics/obj/PGraphicsOBJ.h"
#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "runtime/logging.h"
#include "runtime/main_loop.h"
#include "runtime/platform.h"
#include "util/formatting.h"
#include "util/image_loading.h"
#include "util/paths.h"

namespace ostrel {

namespace {

// Each flag is set when its warning is first logged and is not cleared here, so a call repeated in
// every frame fills one log line, not thousands.
bool warned_headless_late = false;
bool warned_profile_early = false;
bool warned_other_renderer = false;

struct RenderProfile {
    int32_t shape_mode;
    int32_t stroke_mode;
    int32_t point_mode;
    int hint_code;
};

// The mode is the row index: RENDER_PROFILE_0 is 0 and picks submission order, RENDER_PROFILE_1 is
// 1 and picks sorted. A new row also needs the mode check in profile() widened.
constexpr RenderProfile render_profiles[2] = {
    {SHAPE_RENDER_MODE_SUBMISSION_ORDER, STROKE_RENDER_MODE_TRIANGULATE_2D, POINT_RENDER_MODE_TRIANGULATE, 160},
    // Stroke mode 83 draws with the line shader, point mode 98 with the point shader.
    {SHAPE_RENDER_MODE_SORTED, 83, 98, 162},
};

// A canvas that cannot be made: a side of zero or less, or longer than `max_side` (0: no known
// limit). The warning names the call and the size asked for.
bool canvas_size_refused(int w, int h, int max_side) {
    // With max_side 4096, 4096 x 1 passes and 4097 x 1 is refused. With max_side 0, 4097 x 1
    // passes, but 0 x 5 is still refused.
    if (w > 0 && h > 0 && (max_side <= 0 || (w <= max_side && h <= max_side))) return false;
    if (max_side > 0) {
        warning("'", "createGraphics", "' :: ", "cannot make a canvas of ", w, " x ", h,
                " pixels ( each side must be 1 to ", max_side, " ) :: returning null.");
    } else {
        warning("'", "createGraphics", "' :: ", "cannot make a canvas of ", w, " x ", h,
                " pixels ( each side must be at least 1 ) :: returning null.");
    }
    return true;
}

// The record must not be null; callers test it first. A record without the callback yields 0,
// which canvas_size_refused() takes as no known limit.
int max_side_of(const SubsystemGraphics* record) {
    return record->max_graphics_size != nullptr ? record->max_graphics_size() : 0;
}

}  // namespace

void size(int w, int h, int renderer_code) {
    if (settings_finished()) {
        warning("`size()` must be called before or within `settings()`.");
        return;
    }
    // After initialisation the setter only warns; the size and renderer are still stored.
    config.enable_graphics(true);
    width = static_cast<float>(w);
    height = static_cast<float>(h);
    renderer = renderer_code;
}

void profile(int mode) {
    if (mode == HEADLESS) {
        if (initialized) {
            if (!warned_headless_late) {
                warned_headless_late = true;
                warning("'", "profile", "' :: ", "'profile(HEADLESS)' must be called in 'settings()' :: call ignored.");
            }
            return;
        }
        // Must be read before the flag is cleared below, or an earlier size() could no longer be
        // noticed.
        if (config.enable_graphics().is_true()) {
            warning("'", "profile",
                    "' :: ", "'profile(HEADLESS)' overrides 'size()' :: graphics disabled ( last-wins ).");
        }
        config.enable_graphics(false);
        config.enable_events(false);
        setFrameRate(1.0f);
        return;
    }
    if (g == nullptr) {
        if (!warned_profile_early) {
            warned_profile_early = true;
            warning("'", "profile", "' :: ", "use 'profile' only in 'setup()' or 'draw()' ( not in 'settings()' ).");
        }
        return;
    }
    profile(mode, g);
}

void profile(int mode, PGraphics* graphics) {
    // Keeps the index inside the two rows: HEADLESS is 2 and would read past the end. Other modes
    // are dropped without a message.
    if (graphics == nullptr || (mode != RENDER_PROFILE_0 && mode != RENDER_PROFILE_1)) return;
    const RenderProfile& p = render_profiles[mode];
    graphics->shape_render_mode = p.shape_mode;
    graphics->stroke_render_mode = p.stroke_mode;
    graphics->point_render_mode = p.point_mode;
    hint(p.hint_code);
}

PGraphics* createGraphics(int w, int h, int renderer_code) {
    if (subsystem_graphics == nullptr) return nullptr;
    if (renderer_code == PDF) {
        error("PDF renderer requires a filename. Use createGraphics(width, height, PDF, filename)");
        return nullptr;
    }
    // Such a code is not refused: after a single warning per run, RENDERER_SDL_2D, for instance,
    // gets the same native context as the default.
    if (renderer_code != RENDERER_DEFAULT && !warned_other_renderer) {
        warned_other_renderer = true;
        warning("'", "createGraphics", "' :: ", "other renderers are not supported yet");
    }
    if (renderer_code == OBJ) {
        error("OBJ renderer requires a filename. Use createGraphics(width, height, OBJ, filename)");
        return nullptr;
    }
    if (subsystem_graphics->create_native_graphics == nullptr) return nullptr;
    // Checked before creation, so a refused size leaves no context to free.
    if (canvas_size_refused(w, h, max_side_of(subsystem_graphics))) return nullptr;
    PGraphics* graphics = subsystem_graphics->create_native_graphics(true);
    if (graphics != nullptr) graphics->init(nullptr, w, h, false);
    return graphics;
}

PGraphics* createGraphics(int w, int h, int renderer_code, const std::string& filename) {
    // This branch does not touch subsystem_graphics, so it works without a graphics record and
    // takes its size limit from a constant.
    if (renderer_code == OBJ) {
        if (canvas_size_refused(w, h, DEFAULT_MAX_GRAPHICS_SIZE)) return nullptr;
        auto* graphics = new PGraphicsOBJ(filename);
        graphics->width = static_cast<float>(w);
        graphics->height = static_cast<float>(h);
        return graphics;
    }
    warning("createGraphics with filename only supports PDF and OBJ renderers");
    return createGraphics(w, h, renderer_code);
}

PGraphics* createGraphics(int w, int h, GraphicsTag tag) {
    if (subsystem_graphics == nullptr || subsystem_graphics->create_native_graphics == nullptr) return nullptr;
    if (canvas_size_refused(w, h, max_side_of(subsystem_graphics))) return nullptr;
    PGraphics* graphics = subsystem_graphics->create_native_graphics(true);
    if (graphics == nullptr) return nullptr;
    // Set before init(), so the tag is already in place while the context is being initialised.
    graphics->tag = tag.value;
    graphics->init(nullptr, w, h, false);
    return graphics;
}

// Broadcasts to every registered subsystem that has a hint callback, skipping empty slots, and
// then to the main context if there is one.
void hint(int code) {
    for (Subsystem* record : subsystems) {
        if (record != nullptr && record->hint != nullptr) record->hint(code);
    }
    if (g != nullptr) g->hint(code);
}

void cursor() { show_cursor(true); }

void cursor(int kind) {
    // The cast folds two tests into one: -1 becomes a huge unsigned value, so negatives fail along
    // with 118 and above, leaving 0 to 117.
    if (static_cast<unsigned>(kind) >= 118u) {
        warning("cursor: unknown cursor kind (", kind, "); ignoring");
        return;
    }
    // Choosing a kind also undoes noCursor(); a refused kind has returned by now and leaves
    // visibility alone.
    show_cursor(true);
    set_cursor_kind(kind);
}

void cursor(PImage* image, int hot_x, int hot_y, float density) {
    // Written as a negated test so that NaN is refused too; density <= 0 would be false for NaN
    // and let it through.
    if (!(density > 0.0f)) {
        warning("cursor: density must be greater than 0 (", density, "); ignoring");
        return;
    }
    set_cursor_image(image, hot_x, hot_y, density);
}

void noCursor() { show_cursor(false); }

void fullScreen(int w, int h, int display) {
    width = static_cast<float>(w);
    height = static_cast<float>(h);
    set_fullscreen(true, display);
}

void exitFullScreen() { set_fullscreen(false, -1); }

void window_shape(PImage* mask, bool auto_scale) {
    if (!config.shaped_window().is_true()) {
        warning("window_shape: config.shaped_window(true) was not set in settings(). Call ignored.");
        return;
    }
    // A null mask is a valid request, passed on as null pixels with zero size, unlike a mask whose
    // pixels are null, which is refused.
    if (mask == nullptr) {
        set_window_shape(nullptr, 0, 0, auto_scale);
        return;
    }
    if (mask->pixels == nullptr) {
        warning("window_shape: mask has no pixel data (null pixels). Use loadImage() or ensure pixels are allocated.");
        return;
    }
    set_window_shape(mask->pixels, static_cast<uint32_t>(mask->width), static_cast<uint32_t>(mask->height), auto_scale);
}

// Before a main context exists the caller gets value-initialised statistics, so no null test is
// needed.
FrameStatistics frame_statistics() { return g != nullptr ? g->frame_statistics() : FrameStatistics{}; }

bool saveFrame(const std::string& path) { return saveFrame(path, false); }
// Without this overload a string literal would select saveFrame(bool), because C++ prefers the
// built-in pointer-to-bool conversion to building a std::string.
bool saveFrame(const char* path) { return saveFrame(std::string(path), false); }
bool saveFrame(const char* path, bool logical_size) { return saveFrame(std::string(path), logical_size); }
bool saveFrame(bool logical_size) {
    // Frame 37 gives screenshot-0037.png. The name is appended directly to sketchPath(), with no
    // separator added here.
    return saveFrame(sketchPath() + "screenshot-" + formatNumber(frameCount, 4) + ".png", logical_size);
}
bool saveFrame() { return saveFrame(false); }

}  // namespace ostrel
