#pragma once
// The editor's keyboard commands as data: the position of an entry is its action id, which the
// dispatcher and the key hints use to name it. The table holds no handlers; whether the current
// key event presses a binding is answered here, where the bindings are.

#include <cstdint>
#include <string>
#include <vector>

struct KeyBinding {
    // 0: the binding is matched by scancode.
    int8_t key = 0;
    int32_t scancode = 0;
    std::string name;
    std::string description;
    // 1: a scene command listed in the key hints; 2: navigation, parameter and text keys.
    int32_t group = 0;
    // 0 none, 1 CTRL, 2 SHIFT, 3 ALT.
    int32_t modifier = 0;
};

enum KeyModifier : int32_t { MODIFIER_NONE = 0, MODIFIER_CTRL = 1, MODIFIER_SHIFT = 2, MODIFIER_ALT = 3 };

// Action ids: the index of each binding in key_bindings.
enum KeyAction : int32_t {
    ACTION_CREATE_LISTENER = 0,
    ACTION_CREATE_GENERATOR = 1,
    ACTION_CREATE_MANIPULATOR = 2,
    ACTION_CREATE_TRANSPORTER = 3,
    ACTION_CREATE_PATH = 4,
    ACTION_CREATE_COMMENT = 5,
    ACTION_SELECT = 6,
    ACTION_SELECT_RECT = 7,
    ACTION_SELECT_RECT_ADD = 8,
    ACTION_SELECT_RECT_SUBTRACT = 9,
    ACTION_DRAG = 10,
    ACTION_COPY = 11,
    ACTION_ATTACH = 12,
    ACTION_DETACH = 13,
    ACTION_DELETE = 14,
    ACTION_DELETE_ALL = 15,
    ACTION_PARAM = 16,
    ACTION_PARAM_GLOBAL = 17,
    ACTION_PLAY = 18,
    ACTION_MUTE = 19,
    ACTION_AUDITION = 20,
    ACTION_ALIGN = 21,
    ACTION_VIEW = 22,
    ACTION_VIEW_RESET = 23,
    ACTION_UNSTACK = 24,
    ACTION_ENTER_ROOM = 25,
    ACTION_LEAVE_ROOM = 26,
    ACTION_SOLO = 27,
    ACTION_GROUP = 28,
    ACTION_UNGROUP = 29,
    ACTION_ABORT = 30,
    ACTION_OSD_INFO = 31,
    ACTION_OSD_OPS = 32,
    ACTION_FULLSCREEN = 33,
    ACTION_NEW_PROJECT = 34,
    ACTION_SAVE_PROJECT = 35,
    ACTION_SAVE_AS_NEW_PROJECT = 36,
    ACTION_OPEN_PROJECT = 37,
    ACTION_RELOAD_SAMPLES = 38,
    ACTION_RECORD = 39,
    ACTION_UNDO = 40,
    ACTION_QUIT = 41,
    ACTION_SELECT_PREVIOUS = 42,
    ACTION_SELECT_NEXT = 43,
    ACTION_PARAM_PREVIOUS = 44,
    ACTION_PARAM_NEXT = 45,
    ACTION_PARAM_DECREASE = 46,
    ACTION_PARAM_INCREASE = 47,
    ACTION_PARAM_DECREASE_COARSE = 48,
    ACTION_PARAM_INCREASE_COARSE = 49,
    ACTION_COMMENT_FINISH = 50,
    ACTION_COMMENT_FINISH_KEYPAD = 51,
    ACTION_COMMENT_DELETE_CHARACTER = 52,
    ACTION_COMMENT_CURSOR_LEFT = 53,
    ACTION_COMMENT_CURSOR_RIGHT = 54,
};

inline constexpr size_t key_binding_count = 55;

extern std::vector<KeyBinding> key_bindings;

// Start-up fills the table once; it always has key_binding_count entries afterwards.
void fill_key_bindings();

// Set by key dispatch from the CTRL keys' own events, never from SDL's modifier state.
extern bool ctrl_held;

// Whether the current key event matches the binding of the action id.
bool key_binding_pressed(int32_t action);
