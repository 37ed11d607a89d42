// An SVG file as a shape: loaded once, drawn at its own size and stretched into a wider box.
#include "ostrel.h"

using namespace ostrel;

namespace {
PShape* badge = nullptr;
}  // namespace

void settings() { size(400, 300); }

void setup() { badge = loadShape("badge.svg"); }

void draw() {
    background(255);
    if (badge == nullptr) return;
    shape(badge, 20, 20);             // 100 x 100, as the file says
    shape(badge, 160, 20, 220, 110);  // x, y, width, height
}

void shutdown() { delete badge; }
