#pragma once
// The "HID Events" record: keyboard, mouse, touch and file-drop input of the main window becomes
// the sketch's input state and calls of its input callbacks.

#include <cstdint>
#include <vector>

#include "runtime/Subsystem.h"
#include "runtime/Touch.h"

namespace ostrel {

extern int32_t key;
extern int32_t keyCode;
extern bool isKeyPressed;
extern float mouseX;
extern float mouseY;
extern float pmouseX;
extern float pmouseY;
extern int32_t mouseButton;
extern bool isMousePressed;
extern std::vector<Touch> touches;

Subsystem* create_hid_subsystem();
void set_hid_event_mode(bool queued);
void set_mouse_scale(float x, float y);

}  // namespace ostrel
