/*
 * Turns input events into the sketch's global input state and calls the matching callback. The
 * record from create_hid_subsystem has two event hooks, and both lead through accepts to dispatch;
 * queued_mode lets just one of them act, so an event offered to both is handled once. dispatch
 * updates the globals before it calls the sketch, so a callback reads the state its own event
 * produced. Pointer and finger coordinates pass through the mouse scale on the way.
 */
#include "runtime/hid_events.h"

#include <algorithm>

#include "runtime/FrameworkEvent.h"
#include "runtime/OstrelSettings.h"
#include "runtime/PWindow.h"
#include "runtime/callbacks.h"
#include "runtime/platform.h"

namespace ostrel {

int32_t key = 0;
int32_t keyCode = 0;
bool isKeyPressed = false;
float mouseX = 0;
float mouseY = 0;
float pmouseX = 0;
float pmouseY = 0;
// -1 means no button: the value at the start and again after a release.
int32_t mouseButton = -1;
bool isMousePressed = false;
std::vector<Touch> touches;

namespace {
bool queued_mode = true;
float mouse_scale_x = 1.0f;
float mouse_scale_y = 1.0f;
// Chooses dragged or moved, so a sketch that writes `isMousePressed` does not change the choice.
bool mouse_pressed = false;

// The range test relies on the order of EventKind: the kinds handled here must stay between
// KEY_DOWN and DROP_FILE. An id of 0 on either side means there is no window to compare, so the
// event passes.
bool accepts(const FrameworkEvent& event) {
    const auto kind = static_cast<uint16_t>(event.kind);
    if (kind < static_cast<uint16_t>(EventKind::KEY_DOWN) || kind > static_cast<uint16_t>(EventKind::DROP_FILE)) {
        return false;
    }
    const uint32_t main_id = get_main_window_id();
    if (main_id == 0 || event.window_id == 0 || event.window_id == main_id) return true;
    // Keys typed into a secondary window that does not take keys itself still reach the sketch;
    // that window's mouse, touch and drop events do not.
    const bool key = event.kind == EventKind::KEY_DOWN || event.kind == EventKind::KEY_UP;
    return key && is_keyless_secondary_window(event.window_id);
}

Touch touch_from(const FingerPayload& finger) {
    // Just the low 32 bits of the finger id are kept. FINGER_UP has to cut its id the same way, or
    // find_touch would miss the entry.
    return Touch{static_cast<int32_t>(finger.finger_id & 0xFFFFFFFFu),
                 finger.x * mouse_scale_x,
                 finger.y * mouse_scale_y,
                 finger.dx * mouse_scale_x,
                 finger.dy * mouse_scale_y,
                 finger.pressure};
}

std::vector<Touch>::iterator find_touch(int32_t id) {
    return std::find_if(touches.begin(), touches.end(), [id](const Touch& t) { return t.id == id; });
}

void dispatch(const FrameworkEvent& event) {
    switch (event.kind) {
        case EventKind::KEY_DOWN:
            keyCode = static_cast<int32_t>(event.key.scancode);
            key = event.key.keycode;
            isKeyPressed = true;
            // A suppressed repeat still updates key and keyCode; the setting skips just the
            // callback.
            if (!(event.key.repeat && config.ignore_key_repeat().is_true())) call_keyPressed();
            break;
        case EventKind::KEY_UP:
            keyCode = static_cast<int32_t>(event.key.scancode);
            key = event.key.keycode;
            isKeyPressed = false;
            call_keyReleased();
            break;
        case EventKind::MOUSE_BUTTON_DOWN:
            mouseButton = event.button.button;
            mouse_pressed = true;
            isMousePressed = true;
            call_mousePressed();
            break;
        case EventKind::MOUSE_BUTTON_UP:
            mouseButton = -1;
            mouse_pressed = false;
            isMousePressed = false;
            call_mouseReleased();
            break;
        case EventKind::MOUSE_MOTION:
            // The old position has to be saved before the new one overwrites it. With a scale of
            // 0.5, a motion event at x = 200 gives mouseX = 100.
            pmouseX = mouseX;
            pmouseY = mouseY;
            mouseX = event.motion.x * mouse_scale_x;
            mouseY = event.motion.y * mouse_scale_y;
            if (mouse_pressed) {
                call_mouseDragged();
            } else {
                call_mouseMoved();
            }
            break;
        case EventKind::MOUSE_WHEEL:
            call_mouseWheel(event.wheel.x, event.wheel.y);
            break;
        case EventKind::FINGER_DOWN: {
            const Touch touch = touch_from(event.finger);
            auto found = find_touch(touch.id);
            // A second down event with a known id replaces its entry, so an id appears at most
            // once in the list.
            if (found != touches.end()) {
                *found = touch;
            } else {
                touches.push_back(touch);
            }
            call_touchEvent(touches);
            break;
        }
        case EventKind::FINGER_UP: {
            auto found = find_touch(static_cast<int32_t>(event.finger.finger_id & 0xFFFFFFFFu));
            // The finger leaves the list before the callback, which therefore sees the touches
            // that remain, possibly none.
            if (found != touches.end()) touches.erase(found);
            call_touchEvent(touches);
            break;
        }
        case EventKind::FINGER_MOTION: {
            const Touch touch = touch_from(event.finger);
            auto found = find_touch(touch.id);
            // Motion of an unknown finger adds no entry, but the callback still runs.
            if (found != touches.end()) *found = touch;
            call_touchEvent(touches);
            break;
        }
        case EventKind::DROP_FILE:
            call_fileDropped(event.drop.path);
            break;
        default:
            break;
    }
}

// The values are positional, so reordering the fields of SubsystemFlags would change what this
// record asks for.
void set_flags(SubsystemFlags& flags) { flags = SubsystemFlags{false, false, true, false, false}; }
void event_now(const FrameworkEvent* event) {
    if (!queued_mode && accepts(*event)) dispatch(*event);
}
void event_queued(FrameworkEvent* event) {
    if (queued_mode && accepts(*event)) dispatch(*event);
}
void shutdown_hid() {}
const char* name() { return "HID Events ( mouse, keyboard, drag-n-dr... )"; }
}  // namespace

Subsystem* create_hid_subsystem() {
    auto* s = new Subsystem();
    s->set_flags = set_flags;
    s->event = event_now;
    s->event_in_update_loop = event_queued;
    s->shutdown = shutdown_hid;
    s->name = name;
    return s;
}

void set_hid_event_mode(bool queued) { queued_mode = queued; }

void set_mouse_scale(float x, float y) {
    // Zero, negative and NaN factors all fail the comparison and become 1, which leaves
    // coordinates unscaled.
    mouse_scale_x = x > 0 ? x : 1.0f;
    mouse_scale_y = y > 0 ? y : 1.0f;
}

}  // namespace ostrel
