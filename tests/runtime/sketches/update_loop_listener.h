#pragma once
// A library listener for sketches that act from the update loop, between frames (there they see
// what a frame leaves behind and can end the run): every other moment is left alone.
#include "runtime/LibraryListener.h"

struct UpdateLoopListener : ostrel::LibraryListener {
    void setup_pre() override {}
    void setup_post() override {}
    void draw_pre() override {}
    void draw_post() override {}
    void event(const ostrel::FrameworkEvent*) override {}
    void event_in_update_loop(ostrel::FrameworkEvent*) override {}
    void shutdown() override {}
};
