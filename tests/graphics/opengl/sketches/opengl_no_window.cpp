// A video driver without OpenGL: the record reports the failed window and start-up goes on
// without a drawing context (no frame is drawn then; the loop still steps).
#include <cstdlib>

#include "graphics/opengl/opengl.h"
#include "ostrel.h"

namespace {
int frames = 0;
}

void settings() {
    setenv("SDL_VIDEO_DRIVER", "dummy", 1);
    ostrel::verbose_startup = false;
    ostrel::width = 64;
    ostrel::height = 48;
    ostrel::config.enable_graphics(true);
}

void setup() {
    ostrel::console("setup: g ", ostrel::g == nullptr ? "null" : "set", ", context ",
                    ostrel::subsystem_graphics->get_context() == nullptr ? "none" : "set", ", pacing ",
                    ostrel::subsystem_graphics->frame_pacing(60) ? "swap" : "timer");
}

void update() {
    if (++frames == 3) ostrel::exit();
}

void draw() { ostrel::console("draw without a drawing context"); }

void shutdown() { ostrel::console("shutdown after ", frames, " steps"); }
