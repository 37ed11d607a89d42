// Empty defaults of the sketch callbacks. They are weak definitions in an object file that every
// sketch program links, so a sketch's own definition replaces each of them whatever the link
// order; the entry takes their addresses when it installs the callbacks.
#include "runtime/callbacks.h"

#define OSTREL_DEFAULT __attribute__((weak))

OSTREL_DEFAULT void settings() {}
OSTREL_DEFAULT void arguments(const std::vector<std::string>&) {}
OSTREL_DEFAULT void setup() {}
OSTREL_DEFAULT void draw() {}
OSTREL_DEFAULT void update() {}
OSTREL_DEFAULT void windowResized(int, int) {}
OSTREL_DEFAULT void postDraw() {}
OSTREL_DEFAULT void shutdown() {}
OSTREL_DEFAULT void audioEvent(ostrel::AudioUnitInfo&) {}
OSTREL_DEFAULT void audioOutputSample(float&, float&) {}
OSTREL_DEFAULT void audioInputOutputSample(float&, float&, float&, float&) {}
OSTREL_DEFAULT void keyPressed() {}
OSTREL_DEFAULT void keyReleased() {}
OSTREL_DEFAULT void mousePressed() {}
OSTREL_DEFAULT void mouseReleased() {}
OSTREL_DEFAULT void mouseDragged() {}
OSTREL_DEFAULT void mouseMoved() {}
OSTREL_DEFAULT void mouseWheel(float, float) {}
OSTREL_DEFAULT void windowClosed() {}
OSTREL_DEFAULT void fileDropped(const char*) {}
OSTREL_DEFAULT bool sdlEvent(const SDL_Event&) { return false; }
OSTREL_DEFAULT void touchEvent(const std::vector<ostrel::Touch>&) {}
