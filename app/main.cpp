// The instrument's framework callbacks. The command line (arguments), the keys (keyPressed,
// keyReleased) and the audio (audioEvent) are answered where they are handled; these forward
// the rest.
#include "app/editor/frame_draw.h"
#include "app/editor/mouse_editing.h"
#include "app/shell/startup.h"
#include "ostrel.h"

void settings() { tarnwick_settings(); }
void setup() { tarnwick_setup(); }
void draw() { editor_draw(); }
void shutdown() { tarnwick_shutdown(); }
void mousePressed() { editor_mouse_pressed(); }
void mouseMoved() { editor_mouse_moved(); }
void mouseWheel(float x, float y) { editor_mouse_wheel(x, y); }
