// At 30 frames per second, one second of the paced loop draws about 30 frames.
#include <chrono>

#include "ostrel.h"

namespace {
std::chrono::steady_clock::time_point start;
}

void settings() { ostrel::verbose_startup = false; }

void setup() {
    ostrel::setFrameRate(30);
    start = std::chrono::steady_clock::now();
}

void draw() {
    if (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) return;
    const int drawn = ostrel::frameCount + 1;
    if (drawn >= 28 && drawn <= 31) {
        ostrel::console("frames in one second: 28 to 31");
    } else {
        ostrel::console("frames in one second: ", drawn);
    }
    ostrel::exit();
}
