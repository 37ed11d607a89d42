// stopLooping() in setup still gives one frame; then each redraw() gives exactly one more. The
// update thread runs `update` once per drawn frame.
#include <atomic>

#include "ostrel.h"
#include "tests/runtime/sketches/update_loop_listener.h"

namespace {
std::atomic<int> updates{0};

struct StepCounter : UpdateLoopListener {
    int steps = 0;
    void update_loop() override {
        ++steps;
        if (steps == 10 || steps == 20) ostrel::redraw();
        if (steps == 30) {
            ostrel::console("steps: 30, frames: ", ostrel::frameCount);
            ostrel::exit();
        }
    }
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
