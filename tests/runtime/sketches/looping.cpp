// stopLooping() in setup still gives one frame; then each redraw() gives exactly one more. The
// update thread runs `update` once per drawn frame.
#include <atomic>

#include "ostrel.h"

namespace {
std::atomic<int> updates{0};

struct StepCounter : ostrel::LibraryListener {
    int steps = 0;
    void setup_pre() override {}
    void setup_post() override {}
    void update_loop() override {
        ++steps;
        if (steps == 10 || steps == 20) ostrel::redraw();
        if (steps == 30) {
            ostrel::console("steps: 30, frames: ", ostrel::frameCount);
            ostrel::exit();
        }
    }
    void draw_pre() override {}
    void draw_post() override {}
    void event(const ostrel::FrameworkEvent*) override {}
    void event_in_update_loop(ostrel::FrameworkEvent*) override {}
    void shutdown() override {}
} counter;
}  // namespace

void settings() {
    ostrel::verbose_startup = false;
    ostrel::config.threaded_update(true);
}

void setup() {
    ostrel::stopLooping();
    ostrel::register_library_listener(&counter);
}

void update() { ++updates; }

void draw() { ostrel::console("draw ", ostrel::frameCount); }

void shutdown() { ostrel::console("update ran ", updates.load(), " times"); }
