// A sketch without settings: no window, no audio; the loop still paces `draw`.
#include "ostrel.h"

void setup() { ostrel::console("setup"); }

void draw() {
    ostrel::console("draw ", ostrel::frameCount);
    if (ostrel::frameCount == 1) ostrel::exit();
}

void shutdown() { ostrel::console("shutdown"); }
