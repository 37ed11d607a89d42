// SDL initialised for all records at once: a failure gives the error row alone and ends start-up.
#include <cstdlib>

#include "ostrel.h"

namespace {
ostrel::SubsystemGraphics window_record;
}

void settings() {
    setenv("SDL_VIDEO_DRIVER", "nonexistent", 1);
    ostrel::verbose_startup = false;
    ostrel::deferred_subsystem_init = false;
    window_record.set_flags = [](ostrel::SubsystemFlags& flags) { flags = {true, false, false, false, false}; };
    window_record.name = [] { return "Test Window"; };
    window_record.shutdown = [] { ostrel::console("graphics shutdown"); };
    ostrel::config.enable_graphics(true);
    ostrel::subsystem_graphics = &window_record;
}

void setup() { ostrel::console("setup"); }

void shutdown() { ostrel::console("shutdown"); }
