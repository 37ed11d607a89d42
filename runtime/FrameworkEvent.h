/*
 * Carries window, input and device notifications as a tagged record. kind says which member of the
 * payload union holds data, so a reader has to test it before touching the union, as the switch in
 * secondary_windows_event does. The pointers inside are borrowed, so an event kept for later is
 * paired with a string of its own.
 */
#pragma once
// The framework's translation of an SDL event: a 56-byte value with a 16-bit kind.

#include <cstdint>
#include <string>

// Only declared, as a pointer needs no more; whoever includes this header is spared SDL's own.
union SDL_Event;

namespace ostrel {

enum class EventKind : uint16_t {
    NONE = 0,
    QUIT = 1,
    WINDOW_RESIZED = 2,
    WINDOW_PIXEL_SIZE_CHANGED = 3,
    WINDOW_SHOWN = 4,
    WINDOW_HIDDEN = 5,
    WINDOW_MINIMIZED = 6,
    WINDOW_MAXIMIZED = 7,
    WINDOW_CLOSE_REQUESTED = 8,
    KEY_DOWN = 9,
    KEY_UP = 10,
    MOUSE_BUTTON_DOWN = 11,
    MOUSE_BUTTON_UP = 12,
    MOUSE_MOTION = 13,
    MOUSE_WHEEL = 14,
    FINGER_DOWN = 15,
    FINGER_UP = 16,
    FINGER_MOTION = 17,
    DROP_FILE = 18,
    GAMEPAD_AXIS_MOTION = 19,
    GAMEPAD_BUTTON_DOWN = 20,
    GAMEPAD_BUTTON_UP = 21,
    GAMEPAD_ADDED = 22,
    GAMEPAD_REMOVED = 23,
    GAMEPAD_REMAPPED = 24,
    GAMEPAD_TOUCHPAD_DOWN = 25,
    GAMEPAD_TOUCHPAD_MOTION = 26,
    GAMEPAD_TOUCHPAD_UP = 27,
    GAMEPAD_SENSOR_UPDATE = 28,
    CAMERA_DEVICE_ADDED = 29,
    CAMERA_DEVICE_REMOVED = 30,
    CAMERA_DEVICE_APPROVED = 31,
    CAMERA_DEVICE_DENIED = 32,
    WILL_ENTER_BACKGROUND = 33,
    DID_ENTER_FOREGROUND = 34,
};

struct WindowSizePayload {
    int32_t width;
    int32_t height;
};
struct KeyPayload {
    uint32_t scancode;
    int32_t keycode;
    bool repeat;
};
struct MouseButtonPayload {
    int32_t button;
    float x;
    float y;
};
struct MouseMotionPayload {
    float x;
    float y;
    float dx;
    float dy;
};
struct MouseWheelPayload {
    float x;
    float y;
};
// The largest payload: two 8-byte ids and five floats make 36 bytes, padded to 40 for the ids'
// alignment, so it sets the union's size.
struct FingerPayload {
    uint64_t touch_id;
    uint64_t finger_id;
    float x;
    float y;
    float dx;
    float dy;
    float pressure;
};
struct DropPayload {
    const char* path;
};
struct GamepadAxisPayload {
    uint32_t gamepad_id;
    int32_t axis;
    float value;
};
struct GamepadButtonPayload {
    uint32_t gamepad_id;
    int32_t button;
    bool down;
};
struct DevicePayload {
    uint32_t id;
};

struct FrameworkEvent {
    EventKind kind;
    uint32_t window_id;
    union {
        WindowSizePayload window;
        KeyPayload key;
        MouseButtonPayload button;
        MouseMotionPayload motion;
        MouseWheelPayload wheel;
        FingerPayload finger;
        DropPayload drop;
        GamepadAxisPayload gamepad_axis;
        GamepadButtonPayload gamepad_button;
        DevicePayload gamepad;
        DevicePayload camera;
    };
    // The SDL event this was made from; valid only during immediate delivery, null when queued.
    const SDL_Event* source;
};
// With 8-byte pointers: kind at 0, window_id at 4, the union from 8 to 47, source from 48 to 55. A
// payload of more than 40 bytes stops the build here.
static_assert(sizeof(FrameworkEvent) == 56, "FrameworkEvent is a 56-byte record");

// Copying or moving this struct does not repoint event.drop.path at path; the two are tied only by
// whoever fills them.
struct QueuedEvent {
    FrameworkEvent event;
    std::string path;
};

}  // namespace ostrel
