/*
 * Holds the table of keyboard commands and answers whether the current key event means a given
 * one. fill_key_bindings copies the constant table into the shared key_bindings vector, keeping
 * the row number as the action's id. key_binding_pressed looks up that row and compares it with
 * the runtime's last key, then with the modifiers; until the table has been filled it answers
 * false for every action.
 */
#include "app/shell/key_bindings.h"

#include <SDL3/SDL_keyboard.h>

#include "runtime/hid_events.h"

std::vector<KeyBinding> key_bindings;
// Only read in this file. Shift and alt are asked from SDL at the moment of the test, whereas ctrl
// depends on this flag being kept current.
bool ctrl_held = false;

namespace {

// SDL scancodes of the keys bound by scancode.
constexpr int32_t SCANCODE_RETURN = 40;
constexpr int32_t SCANCODE_ESCAPE = 41;
constexpr int32_t SCANCODE_BACKSPACE = 42;
constexpr int32_t SCANCODE_RIGHT = 79;
constexpr int32_t SCANCODE_LEFT = 80;
constexpr int32_t SCANCODE_DOWN = 81;
constexpr int32_t SCANCODE_UP = 82;
// A key of its own to SDL, so finishing a comment has two rows with the same name and therefore
// two ids; both must be asked for.
constexpr int32_t SCANCODE_KP_ENTER = 88;

// A row matches by character when key is not 0 and otherwise by scancode, which suits keys that
// type no character, such as the arrows. The group number is only passed on and plays no part in
// matching.
struct Entry {
    char key;
    int32_t scancode;
    const char* name;
    const char* description;
    int32_t group;
    int32_t modifier;
};

// The position of a row is its action id, so inserting or moving one shifts the ids after it, and
// the callers' numbers have to move along. Too many rows do not compile; too few leave zeroed rows
// at the end. Capital letters stand for shift by themselves, so 'R' needs no modifier, while space
// and the arrows look the same with shift and have to name it. Several rows share a key, such as
// the two for the up arrow, and the caller picks by its own mode.
constexpr Entry entries[key_binding_count] = {
    {'l', 0, "CREATE(LISTENER)", "CREATE LISTENER ( + NUMBER )", 1, MODIFIER_NONE},
    {'g', 0, "CREATE(GENERATOR)", "CREATE GENERATOR ( + NUMBER )", 1, MODIFIER_NONE},
    {'m', 0, "CREATE(MANIPULATOR)", "CREATE MANIPULATOR ( + NUMBER )", 1, MODIFIER_NONE},
    {'t', 0, "CREATE(TRANSPORTER)", "CREATE TRANSPORTER ( + NUMBER )", 1, MODIFIER_NONE},
    {'n', 0, "CREATE(PATH)", "CREATE PATH ( HOLD + CLICK POINTS )", 1, MODIFIER_NONE},
    {'?', 0, "CREATE(COMMENT)", "CREATE COMMENT ( RETURN TO FINISH )", 1, MODIFIER_NONE},
    {' ', 0, "SELECT", "TOGGLE SELECTION MODE", 1, MODIFIER_NONE},
    {'r', 0, "SELECT_RECT", "SELECT IN RECTANGLE ( HOLD + MOVE )", 1, MODIFIER_NONE},
    {'R', 0, "SELECT_RECT_ADD", "ADD RECTANGLE TO SELECTION ( HOLD + MOVE )", 1, MODIFIER_NONE},
    {'r', 0, "SELECT_RECT_SUBTRACT", "REMOVE RECTANGLE FROM SELECTION ( HOLD + MOVE )", 1, MODIFIER_ALT},
    {'d', 0, "DRAG", "DRAG ( HOLD + MOVE )", 1, MODIFIER_NONE},
    {'c', 0, "COPY", "COPY ( HOLD + MOVE )", 1, MODIFIER_NONE},
    {'a', 0, "ATTACH", "ATTACH TO TRANSPORTER ( HOLD + MOVE )", 1, MODIFIER_NONE},
    {'A', 0, "DETACH", "DETACH FROM TRANSPORTER", 1, MODIFIER_NONE},
    {'x', 0, "DELETE", "DELETE", 1, MODIFIER_NONE},
    {'X', 0, "DELETE_ALL", "DELETE ALL", 1, MODIFIER_NONE},
    {'p', 0, "PARAM", "ENTER/LEAVE PARAMETER MODE", 1, MODIFIER_NONE},
    {'G', 0, "PARAM_GLOBAL", "ENTER/LEAVE GLOBAL PARAMETER MODE", 1, MODIFIER_NONE},
    {' ', 0, "PLAY", "PLAY / PAUSE TRANSPORTERS", 1, MODIFIER_SHIFT},
    {'M', 0, "MUTE", "MUTE / BYPASS", 1, MODIFIER_NONE},
    {'T', 0, "AUDITION", "AUDITION TRIGGERED GENERATOR ( HOLD )", 1, MODIFIER_NONE},
    {'L', 0, "ALIGN", "ALIGN TRANSPORTERS ( REWIND TO START )", 1, MODIFIER_NONE},
    {'v', 0, "VIEW", "VIEW ( HOLD + MOVE, WHEEL )", 1, MODIFIER_NONE},
    {'V', 0, "VIEW_RESET", "RESET VIEW", 1, MODIFIER_NONE},
    {'u', 0, "UNSTACK", "EXPLODE STACKED ENTITIES ( HOLD )", 1, MODIFIER_NONE},
    {'e', 0, "ENTER_ROOM", "ENTER ROOM", 1, MODIFIER_NONE},
    {'E', 0, "LEAVE_ROOM", "LEAVE ROOM", 1, MODIFIER_NONE},
    {'s', 0, "SOLO", "SOLO CURRENT ROOM", 1, MODIFIER_NONE},
    {'g', 0, "GROUP", "GROUP SELECTION INTO ROOM", 1, MODIFIER_CTRL},
    {'G', 0, "UNGROUP", "UNGROUP ROOM", 1, MODIFIER_CTRL},
    {0, SCANCODE_ESCAPE, "ABORT", "ABORT PENDING OPERATIONS", 1, MODIFIER_NONE},
    {'i', 0, "OSD_INFO", "SHOW/HIDE INFO", 1, MODIFIER_CTRL},
    {'I', 0, "OSD_OPS", "SHOW/HIDE OPS", 1, MODIFIER_CTRL},
    {'f', 0, "FULLSCREEN", "TOGGLE FULLSCREEN", 1, MODIFIER_CTRL},
    {'n', 0, "NEW(PROJECT)", "NEW PROJECT", 1, MODIFIER_CTRL},
    {'s', 0, "SAVE(PROJECT)", "SAVE PROJECT", 1, MODIFIER_CTRL},
    {'S', 0, "SAVE_AS_NEW(PROJECT)", "SAVE PROJECT AS NEW", 1, MODIFIER_CTRL},
    {'o', 0, "OPEN(PROJECT)", "OPEN PROJECT", 1, MODIFIER_CTRL},
    {'r', 0, "RELOAD(SAMPLES)", "RELOAD SAMPLES", 1, MODIFIER_CTRL},
    {'R', 0, "RECORD", "START/STOP RECORDING", 1, MODIFIER_CTRL},
    {'z', 0, "UNDO", "UNDO / REDO LAST EDIT", 1, MODIFIER_CTRL},
    {'q', 0, "QUIT", "QUIT APPLICATION", 1, MODIFIER_CTRL},
    {0, SCANCODE_UP, "SELECT_PREVIOUS", "SELECT PREVIOUS ENTITY", 2, MODIFIER_NONE},
    {0, SCANCODE_DOWN, "SELECT_NEXT", "SELECT NEXT ENTITY", 2, MODIFIER_NONE},
    {0, SCANCODE_UP, "PARAM_PREVIOUS", "SELECT PREVIOUS PARAMETER", 2, MODIFIER_NONE},
    {0, SCANCODE_DOWN, "PARAM_NEXT", "SELECT NEXT PARAMETER", 2, MODIFIER_NONE},
    {0, SCANCODE_LEFT, "PARAM_DECREASE", "DECREASE PARAMETER", 2, MODIFIER_NONE},
    {0, SCANCODE_RIGHT, "PARAM_INCREASE", "INCREASE PARAMETER", 2, MODIFIER_NONE},
    {0, SCANCODE_LEFT, "PARAM_DECREASE_COARSE", "DECREASE PARAMETER ( COARSE )", 2, MODIFIER_SHIFT},
    {0, SCANCODE_RIGHT, "PARAM_INCREASE_COARSE", "INCREASE PARAMETER ( COARSE )", 2, MODIFIER_SHIFT},
    {0, SCANCODE_RETURN, "COMMENT_FINISH", "FINISH EDITING COMMENT", 2, MODIFIER_NONE},
    {0, SCANCODE_KP_ENTER, "COMMENT_FINISH", "FINISH EDITING COMMENT", 2, MODIFIER_NONE},
    {0, SCANCODE_BACKSPACE, "COMMENT_DELETE_CHARACTER", "DELETE CHARACTER BEFORE CURSOR", 2, MODIFIER_NONE},
    {0, SCANCODE_LEFT, "COMMENT_CURSOR_LEFT", "MOVE CURSOR LEFT", 2, MODIFIER_NONE},
    {0, SCANCODE_RIGHT, "COMMENT_CURSOR_RIGHT", "MOVE CURSOR RIGHT", 2, MODIFIER_NONE},
};

}  // namespace

void fill_key_bindings() {
    // Replaces the whole contents, so a second call gives the same table instead of appending to
    // it.
    key_bindings.assign(key_binding_count, KeyBinding{});
    for (size_t id = 0; id < key_binding_count; ++id) {
        const Entry& entry = entries[id];
        KeyBinding& binding = key_bindings[id];
        binding.key = static_cast<int8_t>(entry.key);
        binding.scancode = entry.scancode;
        binding.name = entry.name;
        binding.description = entry.description;
        binding.group = entry.group;
        binding.modifier = entry.modifier;
    }
}

bool key_binding_pressed(int32_t action) {
    // The sign is tested before the cast, and the size test also covers the still empty vector.
    if (action < 0 || static_cast<size_t>(action) >= key_bindings.size()) return false;
    const KeyBinding& binding = key_bindings[static_cast<size_t>(action)];
    int32_t character = ostrel::key;
    // Alt can change the character a key types, for example to a symbol on macOS. For these rows
    // the character is therefore derived again from the scancode with no modifiers, which yields
    // the plain 'r' of the current layout.
    if (binding.modifier == MODIFIER_ALT)
        character = static_cast<int32_t>(
            SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(ostrel::keyCode), SDL_KMOD_NONE, false));
    const bool matches =
        binding.key != 0 ? character == static_cast<int32_t>(binding.key) : ostrel::keyCode == binding.scancode;
    if (!matches) return false;
    // Each case but ctrl demands that ctrl is up, so Ctrl+G with a capital ungroups and does not
    // also switch the global parameter mode.
    switch (binding.modifier) {
        case MODIFIER_CTRL:
            return ctrl_held;
        case MODIFIER_SHIFT:
            return !ctrl_held && (SDL_GetModState() & SDL_KMOD_SHIFT) != 0;
        case MODIFIER_ALT:
            return !ctrl_held && (SDL_GetModState() & SDL_KMOD_ALT) != 0;
        // Shift and alt are not looked at here, so Shift+Space satisfies both the plain and the
        // shifted row for space. A caller that tells them apart has to ask for the row with the
        // modifier first; the same holds for the left and right arrows.
        default:
            return !ctrl_held;
    }
}
