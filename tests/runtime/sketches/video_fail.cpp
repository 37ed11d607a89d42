// A record that needs video, on a platform without a usable video driver: start-up ends with the
// error row, nothing touches the graphics record afterwards, and the program fails.
#include <cstdlib>

#include "ostrel.h"

namespace {
ostrel::SubsystemGraphics window_record;
}

void settings() {
    setenv("SDL_VIDEO_DRIVER", "nonexistent", 1);
    window_record.set_flags = [](ostrel::SubsystemFlags& flags) { flags = {true, false, false, false, false}; };
    window_record.name = [] { return "Test Window"; };
    window_record.init = [] {
        ostrel::console("graphics init");
        return true;
    };
    window_record.shutdown = [] { ostrel::console("graphics shutdown"); };
    ostrel::config.enable_graphics(true);
    ostrel::subsystem_graphics = &window_record;
}

void setup() { ostrel::console("setup"); }

void shutdown() { ostrel::console("shutdown"); }
