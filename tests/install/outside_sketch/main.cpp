// Draws a black square on white and a green circle, saves the third frame to the file that
// OUTSIDE_FRAME names, reads it back and prints the colours at a few points.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "ostrel.h"

using namespace ostrel;

void settings() { size(120, 80); }

void draw() {
    background(255);
    noStroke();
    fill(0);
    rect(10, 10, 40, 40);
    fill(0, 255, 0);
    circle(90, 40, 40);
    if (frameCount < 3) return;
    const char* path = std::getenv("OUTSIDE_FRAME");
    std::unique_ptr<PImage> frame;
    if (path != nullptr && saveFrame(path)) frame.reset(loadImage(path));
    if (frame != nullptr) {
        const int w = static_cast<int>(frame->width);
        for (const auto& [x, y] : {std::pair{5, 5}, std::pair{30, 30}, std::pair{90, 40}}) {
            const uint32_t p = frame->pixels[y * w + x];
            char text[8];
            std::snprintf(text, sizeof text, "%02x%02x%02x", p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF);
            console("pixel ", x, " ", y, ": ", text);
        }
    }
    exit();
}
