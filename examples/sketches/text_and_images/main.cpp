// Text and images: an image from the data folder, drawn as it is and scaled up with a tint, and a
// line of text in a font from the data folder (without one, the built-in font draws it).
#include "ostrel.h"

using namespace ostrel;

namespace {
PImage* checker = nullptr;
PFont* font = nullptr;
}  // namespace

void settings() { size(400, 300); }

void setup() {
    checker = loadImage("checker.png");
    font = loadFont("JetBrainsMono-Bold.ttf", 32);
    if (font != nullptr) textFont(font);
}

void draw() {
    background(240);
    if (checker != nullptr) {
        image(checker, 20, 20);  // at its own size, 32 x 32
        tint(255, 0, 0);         // only the red channel passes
        image(checker, 80, 20, 128, 128);
        noTint();
    }
    fill(0);
    textSize(32);
    text("Hello, ostrel", 20, 240);
}

void shutdown() {
    delete checker;
    delete font;
}
