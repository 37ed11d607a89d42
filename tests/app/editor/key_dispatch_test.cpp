/*
 * Drives the editor's key handling from key-down to visible effect and checks the binding table
 * that handling relies on. A test sets up globals such as the selection, sends keys through the
 * fixture's helpers, then reads the same globals, the shown room and the console log. One group of
 * checks asks whether a binding matches the current key and modifiers; the rest follow a whole
 * command. Much of it concerns which consumer gets a key first: an open create menu, a comment or
 * value being typed, or the plain commands. The order of presses matters, since modes opened by
 * one key change what the next one does.
 */
#include "app/editor/key_dispatch.h"

#include <algorithm>

#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickListenerStereo.h"
#include "key_fixture.h"

namespace editor_test {
namespace {

using KeyDispatch = EditorTest;

// Action ids double as indices into the table, so a binding inserted out of place shifts those
// after it. Ids up to ACTION_QUIT belong to group 1 and the rest to group 2, which is why both
// loop checks compare the id with that constant.
TEST_F(KeyDispatch, TableHoldsEveryBindingInIdOrder) {
    ASSERT_EQ(key_bindings.size(), 55u);
    EXPECT_EQ(key_bindings[ACTION_ABORT].key, 0);
    EXPECT_EQ(key_bindings[ACTION_ABORT].scancode, 41);
    EXPECT_EQ(key_bindings[ACTION_PLAY].key, ' ');
    EXPECT_EQ(key_bindings[ACTION_PLAY].modifier, MODIFIER_SHIFT);
    EXPECT_EQ(key_bindings[ACTION_SELECT_RECT_SUBTRACT].description, "REMOVE RECTANGLE FROM SELECTION ( HOLD + MOVE )");
    for (size_t id = 0; id < key_bindings.size(); ++id) {
        EXPECT_EQ(key_bindings[id].group, id <= ACTION_QUIT ? 1 : 2) << id;
        // Only ESCAPE among the listed commands goes by scancode; every unlisted key does.
        EXPECT_EQ(key_bindings[id].key == 0, id == ACTION_ABORT || id > ACTION_QUIT) << id;
    }
    // The expected name lacks the KEYPAD part of the id, so an action's name cannot be assumed to
    // mirror its constant.
    EXPECT_EQ(key_bindings[ACTION_COMMENT_FINISH_KEYPAD].name, "COMMENT_FINISH");
}

// Asks the matcher directly, without running a command. Each case sets the four inputs that matter
// here: typed character, scancode, SDL's modifiers and ctrl_held.
TEST_F(KeyDispatch, MatchingHonoursModifiers) {
    struct Case {
        int32_t character;
        SDL_Keymod mods;
        bool ctrl;
        int32_t action;
        bool matches;
    };
    // CTRL comes from ctrl_held alone in these cases: "s" matches SAVE_PROJECT with the flag set
    // although SDL's modifiers are empty. Several cases show two bindings true for one key press,
    // such as SHIFT+SPACE for PLAY and SELECT, so a match does not by itself decide which command
    // runs.
    const Case cases[] = {
        {'s', SDL_KMOD_NONE, true, ACTION_SAVE_PROJECT, true},
        {'s', SDL_KMOD_NONE, true, ACTION_SOLO, false},
        {'s', SDL_KMOD_NONE, false, ACTION_SOLO, true},
        {'s', SDL_KMOD_NONE, false, ACTION_SAVE_PROJECT, false},
        {'r', SDL_KMOD_NONE, true, ACTION_RELOAD_SAMPLES, true},
        {'r', SDL_KMOD_NONE, true, ACTION_SELECT_RECT, false},
        {'r', SDL_KMOD_NONE, false, ACTION_SELECT_RECT, true},
        {'r', SDL_KMOD_NONE, false, ACTION_SELECT_RECT_SUBTRACT, false},
        // ALT may change the typed character; the binding still matches by the plain key.
        {0x00AE, SDL_KMOD_LALT, false, ACTION_SELECT_RECT_SUBTRACT, true},
        {'r', SDL_KMOD_LALT, false, ACTION_SELECT_RECT, true},
        {' ', SDL_KMOD_LSHIFT, false, ACTION_PLAY, true},
        {' ', SDL_KMOD_LSHIFT, false, ACTION_SELECT, true},
        {' ', SDL_KMOD_NONE, false, ACTION_PLAY, false},
        {'R', SDL_KMOD_LSHIFT, false, ACTION_SELECT_RECT_ADD, true},
        {'R', SDL_KMOD_LSHIFT, true, ACTION_RECORD, true},
        {'a', SDL_KMOD_NONE, false, ACTION_DETACH, false},
        {'A', SDL_KMOD_LSHIFT, false, ACTION_DETACH, true},
    };
    for (const Case& c : cases) {
        SDL_SetModState(c.mods);
        ostrel::key = c.character;
        // 0x00AE has no entry in scancode_of and would give 0, so the R key's scancode is supplied
        // instead: 4 + 17 = 21. Without it the ALT case would have nothing left that identifies
        // the key.
        ostrel::keyCode = scancode_of(c.character == 0x00AE ? 'r' : c.character);
        ctrl_held = c.ctrl;
        EXPECT_EQ(key_binding_pressed(c.action), c.matches)
            << "character " << c.character << " ctrl " << c.ctrl << " action " << c.action;
    }
    ctrl_held = false;
    // ostrel::key still holds the "A" of the last case. The arrow binding must match by scancode
    // 79 regardless of that leftover character.
    ostrel::keyCode = RIGHT;
    SDL_SetModState(SDL_KMOD_NONE);
    EXPECT_TRUE(key_binding_pressed(ACTION_PARAM_INCREASE));
    EXPECT_FALSE(key_binding_pressed(ACTION_PARAM_INCREASE_COARSE));
    // SHIFT does not stop the plain binding from matching, so both answers are true at once. Code
    // acting on them has to give the coarse step precedence, or SHIFT+RIGHT would move by the
    // small step.
    SDL_SetModState(SDL_KMOD_RSHIFT);
    EXPECT_TRUE(key_binding_pressed(ACTION_PARAM_INCREASE));
    EXPECT_TRUE(key_binding_pressed(ACTION_PARAM_INCREASE_COARSE));
    // SDL's modifier state is global and EditorTest::SetUp does not reset it, so it is cleared
    // here for whatever runs next.
    SDL_SetModState(SDL_KMOD_NONE);
}

// ctrl_held is kept by key events and not read from SDL's modifiers: releasing "i" resets those
// modifiers, yet the flag must stay set until a CTRL key goes up.
TEST_F(KeyDispatch, CtrlFollowsItsOwnKeysOnly) {
    press(0, SDL_KMOD_LCTRL, LCTRL);
    EXPECT_TRUE(ctrl_held);
    // With CTRL held no plain command runs: "s" is SAVE, never SOLO.
    room_stack.clear();
    press('i', SDL_KMOD_LCTRL);
    EXPECT_FALSE(osd_info);
    release('i');
    EXPECT_TRUE(ctrl_held);
    // The scancode released is 228 while 224 was pressed. The flag clears all the same, so it does
    // not remember which key set it.
    release(0, 228);
    EXPECT_FALSE(ctrl_held);
    // Had the plain "i" toggled the display too, osd_info would be back to true.
    press('i');
    EXPECT_FALSE(osd_info);
}

// pending_create is the open menu, or null when none is open. The test walks through the ways a
// key can meet it: a valid digit, a digit out of range, a lone modifier, the menu's own key again,
// and an unrelated command.
TEST_F(KeyDispatch, CreateMenuPicksIgnoresAndCancels) {
    press('l');
    ASSERT_NE(pending_create, nullptr);
    EXPECT_EQ(pending_create->name, "LISTENER");
    press('3');  // beyond the two options: ignored, the menu stays
    EXPECT_NE(pending_create, nullptr);
    press(0, SDL_KMOD_LSHIFT, LSHIFT);  // a modifier alone leaves it open
    EXPECT_NE(pending_create, nullptr);
    press('2');
    EXPECT_EQ(pending_create, nullptr);
    ASSERT_EQ(current_room->listeners.size(), 1u);
    EXPECT_NE(dynamic_cast<TarnwickListenerStereo*>(current_room->listeners[0]), nullptr);
    // 64 is the mouse x placed by SetUp: the new entity goes where the pointer is.
    EXPECT_EQ(current_room->listeners[0]->get_position()[0], 64.0f);
    EXPECT_EQ(undo_snapshot.label, "CREATE " + entity_label(current_room->listeners[0]));

    press('l');
    press('l');
    EXPECT_EQ(pending_create, nullptr);
    EXPECT_TRUE(console_has("CREATE LISTENER cancelled"));

    // Another key closes the menu silently and then runs: "M" mutes the selection.
    selected_entity = current_room->listeners[0];
    // The check at the end compares the complete console output, so earlier lines must go first.
    // An exact match with the single MUTE line also proves that no cancel message was written.
    log.clear();
    press('l');
    press('M', SDL_KMOD_LSHIFT);
    EXPECT_EQ(pending_create, nullptr);
    EXPECT_TRUE(current_room->listeners[0]->muted);
    EXPECT_EQ(log.console(), std::vector<std::string>{"MUTE " + entity_label(current_room->listeners[0])});
}

// Pressing "?" creates a comment and starts typing in it at once, so the keys that follow must
// reach the text before the command table.
TEST_F(KeyDispatch, TypingAComment) {
    selected_entity = nullptr;
    press('?', SDL_KMOD_LSHIFT);
    ASSERT_EQ(current_room->comments.size(), 1u);
    TarnwickCommentBox* comment = current_room->comments[0];
    EXPECT_EQ(edited_entity, comment);
    // Keys go into the text: "x" is typed, not DELETE; LEFT moves the cursor, not a parameter.
    press('x');
    press('y');
    // After "xy" the cursor moves between the two letters, so "z" gives "xzy" and BACKSPACE then
    // removes that "z" again.
    press_scancode(LEFT);
    press('z');
    EXPECT_EQ(comment->text, "xzy");
    press_scancode(BACKSPACE);
    EXPECT_EQ(comment->text, "xy");
    ASSERT_EQ(current_room->comments.size(), 1u);
    press_scancode(RETURN);
    EXPECT_FALSE(comment->editing);
    EXPECT_EQ(edited_entity, nullptr);
    // The text's own finish logs the line, once.
    const std::vector<std::string> lines = log.console();
    // Counting rather than searching catches a second report, which would appear if both the
    // comment and the key handler logged the end of the edit.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "EDIT finished: 'xy'"), 1);
    EXPECT_TRUE(undo_available);
    EXPECT_EQ(undo_snapshot.label, "CREATE " + entity_label(comment));
}

// ESCAPE has two meanings. While a value is being typed it gives up the entry and nothing else, so
// the parameter page, keyboard selection and selected entity must survive.
TEST_F(KeyDispatch, EscapeWhileTypingAValueKeepsTheModes) {
    auto* oscillator = new TarnwickGeneratorOscillator(48000.0f);
    current_room->generators.push_back(oscillator);
    top_room.prepare();
    selected_entity = oscillator;
    keyboard_select = true;
    press('p');
    ASSERT_EQ(edited_entity, oscillator);
    const std::vector<TweakParameter> rows = get_tweak_parameters();
    // Takes the first row that can be typed into, so the test does not depend on the order or
    // names of the oscillator's rows.
    const auto row =
        std::find_if(rows.begin(), rows.end(), [](const TweakParameter& p) { return p.accepts_text_entry(); });
    ASSERT_NE(row, rows.end());
    parameter_index = static_cast<int32_t>(row - rows.begin());
    press_scancode(RETURN);
    ASSERT_TRUE(tweak_entry.editing);
    press('q');  // refused by the entry, and no command runs
    press('x');
    EXPECT_EQ(tweak_entry.text, tweak_entry.initial);
    // "x" is the delete command outside an entry; the oscillator is selected, so a leaked key
    // would have removed it.
    EXPECT_EQ(current_room->generators.size(), 1u);
    press('7');
    press_scancode(ESCAPE);
    EXPECT_FALSE(tweak_entry.editing);
    // The text is kept after editing ends, which lets the expected line be built from it here.
    EXPECT_TRUE(console_has("TWEAK discarded: '" + tweak_entry.text + "'"));
    EXPECT_FALSE(console_has("EDIT finished: '" + tweak_entry.text + "'"));
    EXPECT_EQ(edited_entity, oscillator);
    EXPECT_TRUE(keyboard_select);
    EXPECT_EQ(selected_entity, oscillator);
}

// Counterpart of the value case: ESCAPE in a comment ends the edit and also runs the general
// abort, clearing keyboard selection and the multiple selection.
TEST_F(KeyDispatch, EscapeWhileTypingACommentDropsEverythingPending) {
    auto* oscillator = new TarnwickGeneratorOscillator(48000.0f);
    current_room->generators.push_back(oscillator);
    keyboard_select = true;
    multi_selection = {oscillator};
    press('?', SDL_KMOD_LSHIFT);
    press('h');
    press_scancode(ESCAPE);
    EXPECT_EQ(edited_entity, nullptr);
    EXPECT_FALSE(global_parameter_mode);
    EXPECT_FALSE(keyboard_select);
    EXPECT_TRUE(multi_selection.empty());
    EXPECT_TRUE(explode_suppressed);
    const std::vector<std::string> lines = log.console();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "EDIT finished: 'h'"), 1);
    EXPECT_TRUE(console_has("KEYBOARD SELECT off"));
    // The new comment stays, and its creation is the undo step.
    ASSERT_EQ(current_room->comments.size(), 1u);
    EXPECT_EQ(undo_snapshot.label, "CREATE " + entity_label(current_room->comments[0]));
}

// SHIFT+SPACE satisfies both the PLAY and the SELECT binding. Keyboard selection staying on after
// the second press shows that just PLAY ran; running both would have switched it off.
TEST_F(KeyDispatch, SpaceSelectsAndShiftSpacePlays) {
    press(' ');
    EXPECT_TRUE(keyboard_select);
    EXPECT_TRUE(play_transport);
    press(' ', SDL_KMOD_LSHIFT);
    EXPECT_FALSE(play_transport);
    EXPECT_TRUE(keyboard_select);
    EXPECT_TRUE(console_has("PLAY off ( transporters hold )"));
}

TEST_F(KeyDispatch, RectangleKeysChooseTheMode) {
    struct Case {
        int32_t character;
        SDL_Keymod mods;
        bool subtract;
        bool add;
    };
    const Case cases[] = {
        {'r', SDL_KMOD_NONE, false, false}, {'R', SDL_KMOD_LSHIFT, false, true}, {'r', SDL_KMOD_LALT, true, false}};
    for (const Case& c : cases) {
        // Cleared on each pass, otherwise the activation left by the previous case would satisfy
        // the first check.
        rect_select_active = false;
        set_mouse(5.0f, 6.0f);
        press(c.character, c.mods);
        EXPECT_TRUE(rect_select_active) << c.character;
        EXPECT_EQ(rect_select_subtract, c.subtract) << c.character;
        EXPECT_EQ(rect_select_add, c.add) << c.character;
        EXPECT_EQ(rect_select_start[0], 5.0f);
    }
}

// Action ids index the table, so key handling must cope with an empty one. CTRL is ignored as
// well, which keeps ctrl_held false.
TEST_F(KeyDispatch, EmptyTableIgnoresEveryKey) {
    key_bindings.clear();
    press('l');
    press(0, SDL_KMOD_LCTRL, LCTRL);
    EXPECT_EQ(pending_create, nullptr);
    EXPECT_FALSE(ctrl_held);
}

// An audition lasts from key-down to key-up, so auditioned_generator has to remember its target
// independently of the selection. The label returns to "-" when nothing is held.
TEST_F(KeyDispatch, AuditionSoundsUntilTheKeyIsReleased) {
    auto* oscillator = new TarnwickGeneratorOscillator(48000.0f);
    oscillator->playback = TarnwickGenerator::TRIGGERED;
    current_room->generators.push_back(oscillator);
    selected_entity = oscillator;
    press('T', SDL_KMOD_LSHIFT);
    EXPECT_EQ(auditioned_generator, oscillator);
    EXPECT_EQ(held_action_label, "AUDITION");
    selected_entity = nullptr;  // the release does not depend on the selection
    release('T');
    EXPECT_EQ(auditioned_generator, nullptr);
    EXPECT_EQ(held_action_label, "-");

    // A generator playing continuously is not auditioned: the same key must leave the pointer
    // null.
    oscillator->playback = TarnwickGenerator::CONTINUOUS;
    selected_entity = oscillator;
    press('T', SDL_KMOD_LSHIFT);
    EXPECT_EQ(auditioned_generator, nullptr);
}

}  // namespace
}  // namespace editor_test
