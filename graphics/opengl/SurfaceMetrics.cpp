/*
 * Works out the drawing size, pixel density and mouse scale of a window, and decides whether
 * buffer swaps or a timer pace the frames. In both halves a function without SDL calls makes the
 * decision from plain numbers, and a wrapper gathers those numbers from SDL. The pacing result is
 * cached, so repeated calls with the same inputs do not set the swap interval again.
 */
#include "graphics/opengl/SurfaceMetrics.h"

#include <SDL3/SDL.h>

#include <cmath>
#include <sstream>

#include "runtime/OstrelSettings.h"
#include "runtime/logging.h"

namespace ostrel {

namespace {
// A single entry for the process: pacing another window replaces it.
FramePacingCache frame_pacing_cache;
}

SurfaceMetrics compute_surface_metrics(const SurfaceReport& report) {
    int w = report.window_width;
    int h = report.window_height;
    if (w <= 0 || h <= 0) {
        w = report.fallback_width;
        h = report.fallback_height;
    }
    int pw = report.pixel_width;
    int ph = report.pixel_height;
    if (pw <= 0 || ph <= 0) {
        pw = w;
        ph = h;
    }
    SurfaceMetrics m;
    m.reported_density = report.density;
    m.framebuffer_width = pw;
    m.framebuffer_height = ph;
    int n = static_cast<int>(std::round(report.density));
    // Densities that round below 2 count as 1, so 1.4 and 0 both give 1.
    if (n < 2) n = 1;
    // The sizes decide, not the density alone. An 800x600 window with 1600x1200 pixels at density
    // 2 fits, and graphics stay 800x600. With 1200x900 pixels at density 1.5, n rounds to 2 and
    // 1600 is not 1200, so the density becomes 1, graphics 1200x900 and the mouse scale 1.5.
    m.density_not_integer = pw != n * w || ph != n * h;
    if (m.density_not_integer) n = 1;
    m.pixel_density = n;
    m.graphics_width = pw / n;
    m.graphics_height = ph / n;
    if (m.density_not_integer && w > 0 && h > 0) {
        m.mouse_scale_x = static_cast<float>(m.graphics_width) / static_cast<float>(w);
        m.mouse_scale_y = static_cast<float>(m.graphics_height) / static_cast<float>(h);
    }
    return m;
}

SurfaceMetrics OGL_resolve_surface_metrics(SDL_Window* window) {
    SurfaceReport report;
    report.fallback_width = static_cast<int>(ostrel::width);
    report.fallback_height = static_cast<int>(ostrel::height);
    SDL_GetWindowSize(window, &report.window_width, &report.window_height);
    if (!SDL_GetWindowSizeInPixels(window, &report.pixel_width, &report.pixel_height)) {
        // Zero sizes make compute_surface_metrics take the window size as the pixel size.
        report.pixel_width = 0;
        report.pixel_height = 0;
    }
    float d = SDL_GetWindowPixelDensity(window);
    // Written as a negation so that NaN is caught as well as zero and negative values.
    if (!(d > 0.0f)) {
        warning("'", "OGL_resolve_surface_metrics", "' :: ", "invalid pixel density: ", d, " defaulting to 1.0");
        d = 1.0f;
    }
    report.density = d;
    return compute_surface_metrics(report);
}

std::string pixel_density_text(const SurfaceMetrics& metrics) {
    std::ostringstream s;
    s << format_label("pixel_density") << metrics.pixel_density;
    if (metrics.density_not_integer) {
        s << " ( reported density " << metrics.reported_density
          << " is not an integer :: running at framebuffer size with pixel density 1 )";
    }
    return s.str();
}

void print_pixel_density(const SurfaceMetrics& metrics) { console(pixel_density_text(metrics)); }

FramePacingChoice choose_frame_pacing(float refresh, float target, int vsync) {
    FramePacingChoice choice;
    choice.interval = vsync;
    if (vsync != 1 || !(refresh > 0) || !(target > 0)) return choice;
    const float ratio = refresh / target;
    // The target is above the refresh rate, say 120 on a 60 Hz display: swapping at every refresh
    // is already the limit, so the interval stays 1.
    if (ratio < 1.0f) {
        choice.paced_by_swap = true;
        return choice;
    }
    const float r = std::round(ratio);
    // The ratio may miss a whole number by under 5 percent of itself. 60 Hz for 30 fps gives 2 and
    // swaps every second refresh; 144 Hz for 60 fps gives 2.4, which is 17 percent off, so the
    // timer paces.
    if (std::fabs(ratio - r) / ratio < 0.05f) {
        choice.interval = static_cast<int>(r);
        choice.paced_by_swap = true;
    }
    return choice;
}

std::string frame_pacing_text(const FramePacingChoice& choice, float refresh, float target) {
    std::ostringstream s;
    s << format_label("frame pacing") << (choice.paced_by_swap ? "buffer swap" : "frame timer") << " ( display "
      << refresh << " Hz, target " << target << " fps, swap interval " << choice.interval << " )";
    return s.str();
}

bool set_frame_pacing(SDL_Window* window, float target) {
    if (window == nullptr) return false;
    float refresh = 0;
    const SDL_DisplayID display = SDL_GetDisplayForWindow(window);
    if (display != 0) {
        const SDL_DisplayMode* mode = SDL_GetCurrentDisplayMode(display);
        if (mode != nullptr) refresh = mode->refresh_rate;
    }
    const int32_t vsync = config.vsync().is_false() ? 0 : 1;
    FramePacingCache& cache = frame_pacing_cache;
    if (cache.holds(window, refresh, target, vsync)) return cache.result;
    cache.window = window;
    cache.refresh = refresh;
    cache.target = target;
    cache.vsync = vsync;
    FramePacingChoice choice = choose_frame_pacing(refresh, target, vsync);
    if (!SDL_GL_SetSwapInterval(choice.interval)) {
        warning("frame pacing: could not set swap interval ", choice.interval, ": ", SDL_GetError());
        // A refused interval cannot pace the frames, so the timer has to. This result is cached
        // like a success.
        choice.paced_by_swap = false;
    }
    console(frame_pacing_text(choice, refresh, target));
    cache.result = choice.paced_by_swap;
    return cache.result;
}

}  // namespace ostrel
