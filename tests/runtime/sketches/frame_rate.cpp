// At 30 frames per second the paced loop never draws faster than asked, and most of its frames
// come one frame apart. How many frames one second holds is no test of the pacing: a loaded
// machine that wakes the loop too late drops frames, as it should, so the typical gap between
// frames is what is checked, and the count only from above.
#include <algorithm>
#include <chrono>
#include <vector>

#include "ostrel.h"

namespace {
std::chrono::steady_clock::time_point start;
std::chrono::steady_clock::time_point last_draw;
std::vector<double> gaps_ms;
}  // namespace

void settings() { ostrel::verbose_startup = false; }

void setup() {
    ostrel::setFrameRate(30);
    start = last_draw = std::chrono::steady_clock::now();
    gaps_ms.reserve(64);
}

void draw() {
    const auto now = std::chrono::steady_clock::now();
    gaps_ms.push_back(std::chrono::duration<double, std::milli>(now - last_draw).count());
    last_draw = now;
    if (now - start < std::chrono::seconds(1)) return;
    const int drawn = ostrel::frameCount + 1;
    if (drawn <= 31) {
        ostrel::console("frames in one second: at most 31");
    } else {
        ostrel::console("frames in one second: ", drawn);
    }
    std::nth_element(gaps_ms.begin(), gaps_ms.begin() + gaps_ms.size() / 2, gaps_ms.end());
    const double median = gaps_ms[gaps_ms.size() / 2];
    if (median >= 25.0 && median <= 50.0) {
        ostrel::console("typical gap between frames: 25 to 50 ms");
    } else {
        ostrel::console("typical gap between frames: ", median, " ms");
    }
    ostrel::exit();
}
