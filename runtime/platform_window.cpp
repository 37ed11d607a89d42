// Fullscreen switching, window shapes, cursors and image/surface conversion on the main window.

#include <SDL3/SDL.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/PImage.h"
#include "runtime/OstrelSettings.h"
#include "runtime/logging.h"
#include "runtime/platform.h"

namespace ostrel {

namespace {

// The sketch size saved when fullscreen is entered; 0 means none has been saved yet.
int32_t windowed_width = 0;
int32_t windowed_height = 0;
// The cursor last made by set_cursor_image, owned here and destroyed when the next one replaces
// it.
SDL_Cursor* custom_cursor = nullptr;
// Created on first use and kept; slot 0 belongs to kind 112 and slot 5 to kind 117.
std::array<SDL_Cursor*, 6> system_cursors{};

constexpr int first_cursor_kind = 112;
// Must stay in the order of the kinds, since set_cursor_kind uses kind - first_cursor_kind as the
// index here and in system_cursors.
constexpr std::array<SDL_SystemCursor, 6> system_cursor_of_kind = {
    SDL_SYSTEM_CURSOR_DEFAULT, SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_POINTER,
    SDL_SYSTEM_CURSOR_MOVE,    SDL_SYSTEM_CURSOR_TEXT,      SDL_SYSTEM_CURSOR_WAIT,
};

bool image_has_pixels(const PImage& image) {
    return image.pixels != nullptr && static_cast<int>(image.width) > 0 && static_cast<int>(image.height) > 0;
}

// Wraps the pixels without copying them, with rows packed at 4 bytes per pixel. The memory must
// outlive the surface, and destroying the surface does not free it. The const_cast merely
// satisfies SDL's signature, so callers should treat the result as read-only.
SDL_Surface* surface_over(const uint32_t* pixels, int width, int height) {
    return SDL_CreateSurfaceFrom(width, height, SDL_PIXELFORMAT_ABGR8888, const_cast<uint32_t*>(pixels), width * 4);
}

}  // namespace

int closest_display_mode(const std::vector<DisplayModeSize>& modes, int width, int height) {
    int chosen = -1;
    long best = 0;
    for (size_t i = 0; i < modes.size(); ++i) {
        // For a 1000 x 700 window, 1280 x 720 scores 280 + 20 = 300 and 1024 x 768 scores 24 + 68
        // = 92, so the second is chosen.
        const long distance = std::labs(static_cast<long>(modes[i].width) - width) +
                              std::labs(static_cast<long>(modes[i].height) - height);
        // The test for -1 lets the first mode in whatever its distance; the strict comparison then
        // keeps the earlier of two equal ones.
        if (chosen == -1 || distance < best) {
            chosen = static_cast<int>(i);
            best = distance;
        }
    }
    return chosen;
}

// Besides the window, this changes the global width and height, so the sketch's size follows the
// chosen mode and returns to the saved size afterwards.
void set_fullscreen(bool on, int display_index) {
    SDL_Window* window = get_main_window();
    if (window == nullptr) {
        warning("set_fullscreen: no window registered");
        return;
    }
    if (!on) {
        // If fullscreen was never entered through here, no size is saved and the current sketch
        // size is used.
        const int w = windowed_width > 0 ? windowed_width : static_cast<int>(width);
        const int h = windowed_height > 0 ? windowed_height : static_cast<int>(height);
        console("switching to windowed: ", w, "×", h);
        SDL_SetWindowFullscreen(window, false);
        SDL_SetWindowSize(window, w, h);
        width = static_cast<float>(w);
        height = static_cast<float>(h);
        return;
    }

    // Saved before width and height take on the mode's size below; otherwise there would be
    // nothing to go back to.
    windowed_width = static_cast<int32_t>(width);
    windowed_height = static_cast<int32_t>(height);
    int count = 0;
    SDL_DisplayID* displays = SDL_GetDisplays(&count);
    console("available displays: ");
    for (int i = 0; displays != nullptr && i < count; ++i) {
        const char* name = SDL_GetDisplayName(displays[i]);
        console("   [", i, "] (", displays[i], ") ", name != nullptr ? name : "");
    }
    SDL_DisplayID display = SDL_GetPrimaryDisplay();
    // The index refers to the list just logged. One that does not fit, or a failed display query,
    // keeps the primary display and logs a warning.
    if (display_index != -1) {
        if (displays != nullptr && display_index >= 0 && display_index < count) {
            display = displays[display_index];
        } else {
            warning("requested display index ", display_index, " out of range; using primary display.");
        }
    }

    int mode_count = 0;
    SDL_DisplayMode** modes = SDL_GetFullscreenDisplayModes(display, &mode_count);
    std::vector<DisplayModeSize> sizes;
    // sizes has the same order as modes, so the index that closest_display_mode returns is valid
    // for both. If the query fails, sizes stays empty and the result is -1.
    for (int i = 0; modes != nullptr && i < mode_count; ++i) sizes.push_back({modes[i]->w, modes[i]->h});
    const int closest = closest_display_mode(sizes, static_cast<int>(width), static_cast<int>(height));
    const SDL_DisplayMode* chosen = closest >= 0 ? modes[closest] : nullptr;
    if (chosen != nullptr) {
        console("switching to fullscreen: (", display, ") ", chosen->w, "×", chosen->h);
        width = static_cast<float>(chosen->w);
        height = static_cast<float>(chosen->h);
    } else {
        console("switching to fullscreen: (", display, ") desktop mode");
    }
    // The mode is set before fullscreen is turned on, so the switch uses it. A null mode asks SDL
    // for borderless fullscreen at the desktop's resolution, and width and height then keep their
    // values.
    SDL_SetWindowFullscreenMode(window, chosen);
    SDL_SetWindowFullscreen(window, true);
    // chosen points into this allocation, so it can be freed only after its last use above.
    SDL_free(modes);
    SDL_free(displays);
}

// Builds one surface of the window's pixel size by one of three routes: an opaque one for a null
// mask, the mask scaled to fit, or the mask as it is. All three meet at SDL_SetWindowShape, and an
// early return leaves the current shape in place.
void set_window_shape(const uint32_t* mask, uint32_t mask_width, uint32_t mask_height, bool auto_scale) {
    SDL_Window* window = get_main_window();
    if (window == nullptr) {
        warning("set_window_shape: no window registered");
        return;
    }
    // SDL shapes just windows that were created transparent, and the flag cannot be added later.
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_TRANSPARENT) == 0) {
        warning("set_window_shape: window not created transparent. Call config.shaped_window(true) in settings().");
        return;
    }
    int pixel_width = 0;
    int pixel_height = 0;
    // The mask is compared in pixels, not window units: on a display with density 2, a 400 x 300
    // window needs an 800 x 600 mask.
    SDL_GetWindowSizeInPixels(window, &pixel_width, &pixel_height);
    const int mw = static_cast<int>(mask_width);
    const int mh = static_cast<int>(mask_height);
    const bool same_size = mw == pixel_width && mh == pixel_height;

    SDL_Surface* shape = nullptr;
    if (mask == nullptr) {
        shape = SDL_CreateSurface(pixel_width, pixel_height, SDL_PIXELFORMAT_ABGR8888);
        if (shape == nullptr) {
            warning("set_window_shape: failed to create reset surface: ", SDL_GetError());
            return;
        }
        // Alpha 255 everywhere makes the whole rectangle part of the shape again.
        SDL_FillSurfaceRect(shape, nullptr, SDL_MapSurfaceRGBA(shape, 0, 0, 0, 255));
    } else if (auto_scale) {
        SDL_Surface* source = surface_over(mask, mw, mh);
        if (source == nullptr) {
            warning("set_window_shape: failed to create source surface: ", SDL_GetError());
            return;
        }
        if (same_size) {
            // No scaling is needed, so shape takes over the wrapper and the common cleanup at the
            // end destroys it.
            shape = source;
        } else {
            shape = SDL_CreateSurface(pixel_width, pixel_height, SDL_PIXELFORMAT_ABGR8888);
            if (shape == nullptr) {
                SDL_DestroySurface(source);
                warning("set_window_shape: failed to create scaled surface: ", SDL_GetError());
                return;
            }
            if (!SDL_BlitSurfaceScaled(source, nullptr, shape, nullptr, SDL_SCALEMODE_LINEAR)) {
                warning("set_window_shape: scale failed: ", SDL_GetError());
            }
            SDL_DestroySurface(source);
        }
    } else {
        // Without auto_scale a mask of another size is refused rather than cropped or stretched.
        if (!same_size) {
            warning("set_window_shape: mask size (", mask_width, "x", mask_height, ") != window pixel size (",
                    pixel_width, "x", pixel_height, "). Use auto_scale=true or resize mask.");
            return;
        }
        shape = surface_over(mask, mw, mh);
        if (shape == nullptr) {
            warning("set_window_shape: failed to create source surface: ", SDL_GetError());
            return;
        }
    }
    if (!SDL_SetWindowShape(window, shape)) warning("set_window_shape: SDL_SetWindowShape failed: ", SDL_GetError());
    // SDL copies the shape, so the surface can go at once. Where it wraps the mask, the caller's
    // pixels stay untouched.
    SDL_DestroySurface(shape);
}

void show_cursor(bool show) {
    if (show) {
        SDL_ShowCursor();
    } else {
        SDL_HideCursor();
    }
}

// Wraps the image, scales it down when it has more than one pixel per logical pixel, and makes a
// colour cursor from the result. Each failure returns before custom_cursor changes, so the
// previous cursor stays in use.
void set_cursor_image(PImage* image, int hot_x, int hot_y, float scale) {
    if (image == nullptr || image->pixels == nullptr) {
        warning("set_cursor_image: image is null or has no pixel data");
        return;
    }
    const int w = static_cast<int>(image->width);
    const int h = static_cast<int>(image->height);
    SDL_Surface* surface = surface_over(image->pixels, w, h);
    if (surface == nullptr) {
        warning("set_cursor_image: failed to create SDL_Surface: ", SDL_GetError());
        return;
    }
    if (scale != 1.0f) {
        // A 64-pixel image at scale 2 becomes 32 wide. The lower bound of 1 matters for tiny
        // images: 1 pixel at scale 4 would round to 0.
        const int scaled_w = std::max(1L, std::lround(static_cast<float>(w) / scale));
        const int scaled_h = std::max(1L, std::lround(static_cast<float>(h) / scale));
        SDL_Surface* scaled = SDL_ScaleSurface(surface, scaled_w, scaled_h, SDL_SCALEMODE_LINEAR);
        // The small surface gives the cursor its logical size, and the full-size one is attached
        // for SDL to use on dense displays.
        if (scaled == nullptr || !SDL_AddSurfaceAlternateImage(scaled, surface)) {
            warning("set_cursor_image: failed to create high-density cursor image: ", SDL_GetError());
            // scaled may be null here, which SDL_DestroySurface accepts.
            SDL_DestroySurface(scaled);
            SDL_DestroySurface(surface);
            return;
        }
        // The alternate image holds its own reference.
        SDL_DestroySurface(surface);
        surface = scaled;
        // The hot spot arrives in image pixels and must match the scaled surface: 10 at scale 2
        // becomes 5.
        hot_x = static_cast<int>(std::lround(static_cast<float>(hot_x) / scale));
        hot_y = static_cast<int>(std::lround(static_cast<float>(hot_y) / scale));
        SDL_SetHint("SDL_MOUSE_DPI_SCALE_CURSORS", "1");
    }
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hot_x, hot_y);
    SDL_DestroySurface(surface);
    if (cursor == nullptr) {
        warning("set_cursor_image: failed to create cursor: ", SDL_GetError());
        return;
    }
    // The new cursor becomes active before the old one is destroyed, so the cursor in use is not
    // the one being freed.
    SDL_SetCursor(cursor);
    if (custom_cursor != nullptr) SDL_DestroyCursor(custom_cursor);
    custom_cursor = cursor;
}

void set_cursor_kind(int kind) {
    if (kind < first_cursor_kind || kind >= first_cursor_kind + static_cast<int>(system_cursors.size())) {
        warning("set_cursor_kind: unsupported cursor kind (", kind, ")");
        return;
    }
    // A reference into the cache, so a cursor created below is stored for later calls. After a
    // failure the slot stays null and the next call tries again.
    SDL_Cursor*& slot = system_cursors[static_cast<size_t>(kind - first_cursor_kind)];
    if (slot == nullptr) {
        slot = SDL_CreateSystemCursor(system_cursor_of_kind[static_cast<size_t>(kind - first_cursor_kind)]);
        if (slot == nullptr) {
            warning("set_cursor_kind: failed to create system cursor: ", SDL_GetError());
            return;
        }
    }
    SDL_SetCursor(slot);
}

// Returns a copy and leaves the surface passed in to the caller. A null surface or a failed
// conversion gives a default-constructed PImage.
PImage image_from_surface(SDL_Surface* surface) {
    if (surface == nullptr) return PImage();
    SDL_Surface* converted = SDL_ConvertSurface(surface, SDL_PIXELFORMAT_ABGR8888);
    if (converted == nullptr) return PImage();
    PImage image(converted->w, converted->h);
    const auto* source = static_cast<const uint8_t*>(converted->pixels);
    for (int row = 0; row < converted->h; ++row) {
        // Copied row by row because a surface row may be padded: pitch counts bytes and can exceed
        // width * 4, while the image's rows are written with no gap.
        std::memcpy(image.pixels + static_cast<size_t>(row) * static_cast<size_t>(converted->w),
                    source + static_cast<size_t>(row) * static_cast<size_t>(converted->pitch),
                    static_cast<size_t>(converted->w) * 4);
    }
    SDL_DestroySurface(converted);
    return image;
}

SDL_Surface* surface_from_image(const PImage& image) {
    if (!image_has_pixels(image)) return nullptr;
    const int w = static_cast<int>(image.width);
    const int h = static_cast<int>(image.height);
    SDL_Surface* surface = SDL_CreateSurface(w, h, SDL_PIXELFORMAT_ABGR8888);
    if (surface == nullptr) return nullptr;
    auto* target = static_cast<uint8_t*>(surface->pixels);
    for (int row = 0; row < h; ++row) {
        // The reverse case: source rows are packed at w pixels, and target rows start every pitch
        // bytes.
        std::memcpy(target + static_cast<size_t>(row) * static_cast<size_t>(surface->pitch),
                    image.pixels + static_cast<size_t>(row) * static_cast<size_t>(w), static_cast<size_t>(w) * 4);
    }
    return surface;
}

SDL_Surface* surface_view_of_image(const PImage& image) {
    if (!image_has_pixels(image)) return nullptr;
    return surface_over(image.pixels, static_cast<int>(image.width), static_cast<int>(image.height));
}

}  // namespace ostrel
