/*
 * Lets editor tests send keys and inspect the result without an event loop. The helpers write the
 * key globals and SDL's modifiers, then call the editor's key callbacks directly, so effects can
 * be checked as soon as a helper returns. The fixture puts the shared global state into a known
 * condition before each test and clears it afterwards. Its SetUp must run before the first key,
 * because bindings and create menus are filled there.
 */
#pragma once
// A scene editor without a window: the key table and menus filled as start-up fills them, an
// empty top room shown, and keys delivered the way the framework delivers them.

#include <SDL3/SDL_keyboard.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/editor/editor_state.h"
#include "app/editor/entity_creation.h"
#include "app/editor/parameter_mode.h"
#include "app/editor/scene_commands.h"
#include "app/model/TarnwickEntity.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "app/shell/app_globals.h"
#include "app/shell/audio_engine.h"
#include "app/shell/command_line.h"
#include "app/shell/key_bindings.h"
#include "app/shell/project.h"
#include "app/shell/snapshots.h"
#include "runtime/callbacks.h"
#include "runtime/hid_events.h"
#include "support/log_capture.h"

namespace editor_test {

// Values for ostrel::keyCode, used for keys that arrive without a character. They follow SDL's
// scancode numbering.
constexpr int32_t LCTRL = 224;
constexpr int32_t RETURN = 40;
constexpr int32_t ESCAPE = 41;
constexpr int32_t BACKSPACE = 42;
constexpr int32_t RIGHT = 79;
constexpr int32_t LEFT = 80;
constexpr int32_t DOWN = 81;
constexpr int32_t UP = 82;
constexpr int32_t LSHIFT = 225;

// The scancode of a character's key on a US layout; 0 for characters without their own key.
inline int32_t scancode_of(int32_t character) {
    // SDL numbers the letter keys consecutively from A = 4, so "c" gives 4 + 2 = 6. Upper and
    // lower case share a key and must give the same result.
    if (character >= 'a' && character <= 'z') return SDL_SCANCODE_A + (character - 'a');
    if (character >= 'A' && character <= 'Z') return SDL_SCANCODE_A + (character - 'A');
    if (character >= '1' && character <= '9') return SDL_SCANCODE_1 + (character - '1');
    // Zero needs its own case because SDL places it after 9: the digits 1 to 9 are 30 to 38 and 0
    // is 39. The formula above would yield 29, the Z key.
    if (character == '0') return SDL_SCANCODE_0;
    if (character == ' ') return SDL_SCANCODE_SPACE;
    if (character == '?' || character == '/') return SDL_SCANCODE_SLASH;
    return 0;
}

// One key-down: `character` as SDL gives it with the modifiers applied.
inline void press(int32_t character, SDL_Keymod mods = SDL_KMOD_NONE, int32_t scancode = -1) {
    // Set before the callback, which consults the modifiers while it runs. They stay set after
    // this returns, until a release or another press replaces them.
    SDL_SetModState(mods);
    ostrel::key = character;
    // A negative scancode means "derive it from the character". Characters scancode_of does not
    // know, such as "!" or ".", arrive with keyCode 0.
    ostrel::keyCode = scancode >= 0 ? scancode : scancode_of(character);
    ostrel::isKeyPressed = true;
    keyPressed();
}

inline void press_scancode(int32_t scancode, SDL_Keymod mods = SDL_KMOD_NONE) {
    SDL_SetModState(mods);
    // Zero stands for "no character", so a character left from an earlier press cannot be typed or
    // matched.
    ostrel::key = 0;
    ostrel::keyCode = scancode;
    ostrel::isKeyPressed = true;
    keyPressed();
}

inline void release(int32_t character, int32_t scancode = -1) {
    ostrel::key = character;
    ostrel::keyCode = scancode >= 0 ? scancode : scancode_of(character);
    ostrel::isKeyPressed = false;
    keyReleased();
    // Cleared after the callback, so the handler still sees the modifiers that were down.
    // ctrl_held is separate and changes through the CTRL key's own events.
    SDL_SetModState(SDL_KMOD_NONE);
}

// CTRL down, the key, CTRL up: the framework's events for CTRL+key.
inline void press_ctrl(int32_t character) {
    press(0, SDL_KMOD_LCTRL, LCTRL);
    press(character, SDL_KMOD_LCTRL);
    release(character);
    release(0, LCTRL);
}

inline std::vector<TarnwickEntity*> shown_entities() {
    std::vector<TarnwickEntity*> entities;
    // Collects from current_room, so after entering another room the result follows what is shown,
    // not top_room.
    current_room->collect_entities(entities);
    return entities;
}

class EditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The entity counter is saved and put back but not reset, so ids depend on what ran
        // before. Tests should compare with entity_label() or a stored id, not with literal
        // numbers.
        saved_counter = next_entity_id;
        saved_resource_folder = resource_folder;
        fill_key_bindings();
        fill_create_menus();
        top_room.clear();
        current_room = &top_room;
        room_stack.clear();
        reset_editor_state();
        keyboard_select = false;
        ctrl_held = false;
        parameter_index = 0;
        parameter_name.clear();
        tweak_entry = TweakEntry();
        project_name_edit.editing = false;
        solo = false;
        play_transport = true;
        global_settings() = TarnwickGlobalSettings();
        // Must follow the assignment of default settings, which would overwrite it.
        global_settings().snap = false;
        set_mouse(64.0f, 96.0f);
        reset_session_history();
        osd_info = osd_ops = true;
        view_pan[0] = view_pan[1] = view_pan[2] = 0.0f;
        view_zoom = 1.0f;
        std::error_code error;
        folder = std::filesystem::temp_directory_path() /
                 ("tarnwick-editor-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes what an earlier run with the same seed and test name may have left. The
        // error_code overloads keep a failure from throwing, and the error is not looked at.
        std::filesystem::remove_all(folder, error);
        std::filesystem::create_directories(folder, error);
        resource_folder = folder.string();
        set_current_project("");
        // Last step, so lines logged during the set-up do not count in a test's console checks.
        log.clear();
    }
    void TearDown() override {
        reset_editor_state();
        room_stack.clear();
        current_room = &top_room;
        top_room.clear();
        reset_session_history();
        key_bindings.clear();
        create_menus.clear();
        // Reset together with the menus, so a test that ends with a menu open does not hand it to
        // the next one.
        pending_create = nullptr;
        ctrl_held = false;
        next_entity_id = saved_counter;
        resource_folder = saved_resource_folder;
        set_current_project("");
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    static void set_mouse(float x, float y) {
        // Raw and snapped positions are set alike, so a command gives the same result whichever it
        // reads.
        mouse_world[0] = mouse_world_snapped[0] = x;
        mouse_world[1] = mouse_world_snapped[1] = y;
        mouse_world[2] = mouse_world_snapped[2] = 0.0f;
    }
    // A create key then an option digit, as the performer types them.
    static void create(int32_t menu_key, int32_t digit) {
        press(menu_key);
        press(digit);
    }
    bool console_has(const std::string& line) {
        const std::vector<std::string> lines = log.console();
        // Matches a complete line, not a part of one, among those logged since the last clear.
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    LogCapture log;
    uint32_t saved_counter = 1;
    std::string saved_resource_folder;
    std::filesystem::path folder;
};

}  // namespace editor_test
