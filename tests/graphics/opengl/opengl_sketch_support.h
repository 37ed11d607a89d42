#pragma once
// Shared pieces of the OpenGL sketches: their output leaves out what names the machine (driver
// strings, limits, the display's refresh), and the GL driver stays loaded until the process ends,
// so leak reports from inside it name their library (the suppressions match library names).

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "runtime/OstrelSettings.h"
#include "runtime/logging.h"

namespace opengl_sketch {

// For settings(): a main window of w x h pixels with graphics, on the test display, without the
// start-up report. Xvfb is an X server; probing Wayland first only prints complaints about a
// missing session.
inline void window_settings(int w, int h) {
    setenv("SDL_VIDEO_DRIVER", "x11", 0);
    ostrel::verbose_startup = false;
    ostrel::width = static_cast<float>(w);
    ostrel::height = static_cast<float>(h);
    ostrel::config.enable_graphics(true);
}

inline bool machine_dependent(const std::string& line) {
    for (const char* key :
         {"frame pacing", "OpenGL Version", "Renderer ", "Vendor ", "GLSL Version", "Profile", "Deprecated functions",
          "line size", "point size", "=====", "-----", "OPENGL CAPABILITIES", "Max supported MSAA"}) {
        if (line.find(key) != std::string::npos) return true;
    }
    return false;
}

// Call once the GL context exists: every library loaded by then stays mapped.
inline void keep_driver_loaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

// Frame pacing lines seen so far (they are not printed).
inline int pacing_lines = 0;

// Console lines and warnings that name the machine are dropped; the rest is printed as usual.
inline void filter_machine_lines() {
    ostrel::set_console_log_hook([](const std::string& line) {
        if (line.find("frame pacing") != std::string::npos) ++pacing_lines;
        if (!machine_dependent(line)) std::cout << line << '\n';
    });
    ostrel::set_warning_log_hook([](const std::string& line) {
        if (!machine_dependent(line)) std::cerr << line << '\n';
    });
}

}  // namespace opengl_sketch
