#pragma once
// createGraphics asked for sizes a renderer cannot make, in a real window of the renderer the
// including file picks: each is refused with null and a warning naming the call and the size,
// before the renderer is asked (so no framebuffer or texture error follows); the limit itself and
// a 1-pixel-high canvas of that width are made. The renderer's limit is printed as <limit>.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include "ostrel.h"
#include "tests/graphics/opengl/opengl_sketch_support.h"

namespace canvas_sizes {

inline int renderer = ostrel::RENDERER_DEFAULT;
inline int limit = 0;

inline std::string without_limit(std::string line) {
    if (limit <= 0) return line;
    for (const auto& [value, name] : {std::pair{limit + 1, "<limit + 1>"}, std::pair{limit, "<limit>"}}) {
        const std::string number = std::to_string(value);
        for (size_t at = line.find(number); at != std::string::npos; at = line.find(number, at)) {
            line.replace(at, number.size(), name);
        }
    }
    return line;
}

inline void settings() {
    setenv("SDL_VIDEO_DRIVER", "x11", 0);
    ostrel::verbose_startup = false;
    ostrel::size(64, 48, renderer);
    ostrel::set_console_log_hook([](const std::string& line) {
        if (line.find("createGraphics(") != std::string::npos) std::cout << without_limit(line) << '\n';
    });
    const auto to_stderr = [](const std::string& line) {
        if (line.find("RENDERER_SDL_2D") == std::string::npos && !opengl_sketch::machine_dependent(line))
            std::cerr << without_limit(line) << '\n';
    };
    ostrel::set_warning_log_hook(to_stderr);
    ostrel::set_error_log_hook(to_stderr);
}

inline void setup() {
    using namespace ostrel;
    opengl_sketch::keep_driver_loaded();
    limit = subsystem_graphics->max_graphics_size();
    console("createGraphics( limit ): ", limit >= 1024 ? "at least 1024" : std::to_string(limit));
    struct Size {
        int w, h;
    };
    for (const Size s : {Size{0, 0}, Size{-50, 20}, Size{20, 0}, Size{limit + 1, 10}, Size{20000, 20000},
                         Size{100000, 100000}, Size{limit, 1}, Size{50, 40}}) {
        std::unique_ptr<PGraphics> canvas(createGraphics(s.w, s.h));
        console("createGraphics(", s.w, ", ", s.h, "): ", canvas != nullptr ? "a canvas" : "null");
    }
}

inline void draw() { ostrel::exit(); }

}  // namespace canvas_sizes
