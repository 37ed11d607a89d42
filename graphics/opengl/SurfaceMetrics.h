#pragma once
// Sizes the drawing context works with, derived from what SDL reports about the main window, and
// the choice of swap interval that lets buffer swaps pace the frames. The decisions are pure
// functions; the SDL wrappers only gather their inputs.

#include <cstdint>
#include <string>

struct SDL_Window;

namespace ostrel {

struct SurfaceMetrics {
    int32_t graphics_width = 0;
    int32_t graphics_height = 0;
    int32_t framebuffer_width = 0;
    int32_t framebuffer_height = 0;
    int32_t pixel_density = 1;
    float reported_density = 1.0f;
    bool density_not_integer = false;
    float mouse_scale_x = 1.0f;
    float mouse_scale_y = 1.0f;
};

// What SDL reported: the window in window units, the drawable in pixels (0 when the query failed)
// and a density already checked to be above 0. fallback_* stand in for a window size of 0 or less.
struct SurfaceReport {
    int window_width = 0;
    int window_height = 0;
    int pixel_width = 0;
    int pixel_height = 0;
    float density = 1.0f;
    int fallback_width = 0;
    int fallback_height = 0;
};

// Only an exact integer density is used; anything else runs at pixel size with density 1 and
// scales the mouse instead.
SurfaceMetrics compute_surface_metrics(const SurfaceReport& report);
SurfaceMetrics OGL_resolve_surface_metrics(SDL_Window* window);

std::string pixel_density_text(const SurfaceMetrics& metrics);
void print_pixel_density(const SurfaceMetrics& metrics);

struct FramePacingChoice {
    int interval = 1;
    bool paced_by_swap = false;
};

// refresh: the display's rate in Hz (0 unknown); target: frames per second (0 none); vsync 0 or 1.
FramePacingChoice choose_frame_pacing(float refresh, float target, int vsync);
std::string frame_pacing_text(const FramePacingChoice& choice, float refresh, float target);

// The inputs of the last decision; -1 marks a cache that was never filled.
struct FramePacingCache {
    SDL_Window* window = nullptr;
    float refresh = -1.0f;
    float target = -1.0f;
    int32_t vsync = -1;
    bool result = false;

    bool holds(SDL_Window* w, float r, float t, int32_t v) const {
        return window == w && refresh == r && target == t && vsync == v;
    }
};

bool set_frame_pacing(SDL_Window* window, float target);

}  // namespace ostrel
