/*
 * Feeds hand-built FrameworkEvents to the input subsystem and checks the global input state and
 * the order of the sketch callbacks. The fixture registers callbacks that append a text line to a
 * shared list, small helpers build the events, and queued() passes them to the record's
 * event_in_update_loop hook; most tests end by comparing the list with an expected sequence. The
 * key repeat setting, mouse scale, delivery mode and touches are globals that outlive a record, so
 * they are put back after use, in the test or in TearDown.
 */
#include "runtime/hid_events.h"

#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/FrameworkEvent.h"
#include "runtime/OstrelSettings.h"
#include "runtime/callbacks.h"

using namespace ostrel;

namespace {

// The callbacks are plain functions that capture nothing, so they need a global to write to. SetUp
// empties it, and a test then finds only its own calls.
std::vector<std::string> calls;

// key and keyCode are read inside the callback, so the text proves that the state was updated
// before the call.
void on_key_pressed() { calls.push_back("keyPressed " + std::to_string(key) + " " + std::to_string(keyCode)); }
void on_key_released() { calls.push_back("keyReleased"); }
void on_mouse_pressed() { calls.push_back("mousePressed " + std::to_string(mouseButton)); }
void on_mouse_released() { calls.push_back("mouseReleased " + std::to_string(mouseButton)); }
void on_mouse_dragged() { calls.push_back("mouseDragged"); }
void on_mouse_moved() { calls.push_back("mouseMoved"); }
void on_wheel(float x, float y) { calls.push_back("mouseWheel " + std::to_string(x) + " " + std::to_string(y)); }
// Writes id@x in list order with x cut to an integer: touches 7 at 10 and 8 at 20 give "touchEvent
// 7@10 8@20".
void on_touch(const std::vector<Touch>& list) {
    std::string line = "touchEvent";
    for (const Touch& t : list) line += " " + std::to_string(t.id) + "@" + std::to_string(static_cast<int>(t.x));
    calls.push_back(line);
}
void on_drop(const char* path) { calls.push_back(std::string("fileDropped ") + path); }

class HidEvents : public ::testing::Test {
  protected:
    void SetUp() override {
        calls.clear();
        // The test owns the record it gets here; TearDown deletes it.
        record = create_hid_subsystem();
        set_callback_keyPressed(on_key_pressed);
        set_callback_keyReleased(on_key_released);
        set_callback_mousePressed(on_mouse_pressed);
        set_callback_mouseReleased(on_mouse_released);
        set_callback_mouseDragged(on_mouse_dragged);
        set_callback_mouseMoved(on_mouse_moved);
        set_callback_mouseWheel(on_wheel);
        set_callback_touchEvent(on_touch);
        set_callback_fileDropped(on_drop);
    }
    void TearDown() override {
        delete record;
        // A scale of 2 by 0.5 or a finger still down would otherwise carry over into the next
        // test.
        set_mouse_scale(1, 1);
        touches.clear();
    }
    // The hook takes a pointer. The by-value parameter lives until the call returns, so callers
    // can pass a temporary straight from the helpers.
    void queued(FrameworkEvent e) { record->event_in_update_loop(&e); }
    static FrameworkEvent key_event(EventKind kind, uint32_t scancode, int32_t keycode, bool repeat) {
        FrameworkEvent e{};
        e.kind = kind;
        e.key = {scancode, keycode, repeat};
        return e;
    }
    static FrameworkEvent button(EventKind kind, int32_t b) {
        FrameworkEvent e{};
        e.kind = kind;
        // The two fives differ from the pointer position in the mouse test, even after scaling, so
        // a button event that moved the pointer would fail the mouseX check there.
        e.button = {b, 5, 5};
        return e;
    }
    static FrameworkEvent motion(float x, float y) {
        FrameworkEvent e{};
        e.kind = EventKind::MOUSE_MOTION;
        // The trailing 99s are decoys: mouseX must come from x times the scale, and pmouseX from
        // the previous mouseX.
        e.motion = {x, y, 99, 99};
        return e;
    }
    static FrameworkEvent finger(EventKind kind, uint64_t id, float x) {
        FrameworkEvent e{};
        e.kind = kind;
        e.finger = {1, id, x, 0, 0, 0, 0.5f};
        return e;
    }
    Subsystem* record = nullptr;
};

TEST_F(HidEvents, TheRecord) {
    EXPECT_STREQ(record->name(), "HID Events ( mouse, keyboard, drag-n-dr... )");
    EXPECT_EQ(record->init, nullptr);
    EXPECT_EQ(record->draw_pre, nullptr);
    ASSERT_NE(record->shutdown, nullptr);
    // Each flag starts as the opposite of what is expected, so set_flags passes only if it writes
    // all five, not if it merely switches events on.
    SubsystemFlags flags{true, true, false, true, true};
    record->set_flags(flags);
    EXPECT_TRUE(flags.events);
    EXPECT_FALSE(flags.video || flags.audio || flags.gamepad || flags.camera);
}

TEST_F(HidEvents, KeysUpdateTheStateBeforeTheCallbackAndRepeatsCanBeIgnored) {
    queued(key_event(EventKind::KEY_DOWN, SDL_SCANCODE_A, 'a', false));
    EXPECT_TRUE(isKeyPressed);
    config.ignore_key_repeat(true);
    queued(key_event(EventKind::KEY_DOWN, SDL_SCANCODE_B, 'b', true));  // no callback, state refreshed
    EXPECT_EQ(key, 'b');
    EXPECT_EQ(keyCode, SDL_SCANCODE_B);
    queued(key_event(EventKind::KEY_UP, SDL_SCANCODE_B, 'b', false));
    EXPECT_FALSE(isKeyPressed);
    config.ignore_key_repeat(false);
    queued(key_event(EventKind::KEY_DOWN, SDL_SCANCODE_B, 'b', true));
    // The numbers are key and keyCode: 97 is 'a' and 4 its scancode. The first repeat of 'b'
    // leaves no entry because repeats are ignored at that point; the same event after the setting
    // is off adds the last one.
    const std::vector<std::string> expected = {"keyPressed 97 4", "keyReleased", "keyPressed 98 5"};
    EXPECT_EQ(calls, expected);
}

TEST_F(HidEvents, MouseButtonsMotionAndWheel) {
    set_mouse_scale(2, 0.5f);
    // The scale is applied per axis: 10 * 2 = 20 and 10 * 0.5 = 5.
    queued(motion(10, 10));
    EXPECT_FLOAT_EQ(mouseX, 20);
    EXPECT_FLOAT_EQ(mouseY, 5);
    queued(button(EventKind::MOUSE_BUTTON_DOWN, 1));
    queued(button(EventKind::MOUSE_BUTTON_DOWN, 3));
    EXPECT_FLOAT_EQ(mouseX, 20);  // buttons do not move the pointer
    // pmouseX takes the old mouseX of 20 before mouseX becomes 20 * 2 = 40. Buttons are down, so
    // this motion counts as a drag.
    queued(motion(20, 20));
    EXPECT_FLOAT_EQ(pmouseX, 20);
    EXPECT_FLOAT_EQ(mouseX, 40);
    queued(button(EventKind::MOUSE_BUTTON_UP, 3));  // one of two buttons up: not pressed any more
    EXPECT_FALSE(isMousePressed);
    isMousePressed = true;  // a sketch writing the flag does not make motion a drag
    queued(motion(21, 21));
    FrameworkEvent wheel{};
    wheel.kind = EventKind::MOUSE_WHEEL;
    wheel.wheel = {0.5f, -1};
    queued(wheel);
    // mouseButton is already -1 when the release callback runs, so a sketch cannot read there
    // which button went up. The motion after the release is a move although the flag was set by
    // hand, so the drag decision does not rest on isMousePressed.
    const std::vector<std::string> expected = {
        "mouseMoved",
        "mousePressed 1",
        "mousePressed 3",
        "mouseDragged",
        "mouseReleased -1",
        "mouseMoved",
        "mouseWheel 0.500000 -1.000000",
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(HidEvents, TouchesAreKeptByFingerId) {
    // 0x100000007 is 2^32 + 7, so cutting it to 32 bits leaves 7, the same id that the later
    // events use.
    queued(finger(EventKind::FINGER_DOWN, 0x100000007ull, 10));  // id: the low 32 bits
    queued(finger(EventKind::FINGER_DOWN, 8, 20));
    queued(finger(EventKind::FINGER_DOWN, 7, 30));    // same id again: replaced, not added
    queued(finger(EventKind::FINGER_MOTION, 9, 40));  // unknown id: not added
    queued(finger(EventKind::FINGER_MOTION, 8, 50));
    queued(finger(EventKind::FINGER_UP, 7, 0));
    queued(finger(EventKind::FINGER_UP, 7, 0));
    // Seven events give seven calls, even where the list stays the same: motion of the unknown
    // finger 9 and the second release of 7 repeat the previous line. A replaced touch keeps its
    // place, so 7@30 still comes before 8@20.
    const std::vector<std::string> expected = {
        "touchEvent 7@10",      "touchEvent 7@10 8@20", "touchEvent 7@30 8@20", "touchEvent 7@30 8@20",
        "touchEvent 7@30 8@50", "touchEvent 8@50",      "touchEvent 8@50",
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(HidEvents, DeliveryModeChoosesOneOfTheTwoHooks) {
    FrameworkEvent drop{};
    drop.kind = EventKind::DROP_FILE;
    drop.drop.path = "a.wav";
    record->event(&drop);  // queued mode: the immediate hook does nothing
    queued(drop);
    // With the mode off the roles swap: event() delivers at once and the update-loop hook stays
    // silent. Four calls over both modes therefore leave two entries, one from each hook.
    set_hid_event_mode(false);
    record->event(&drop);
    queued(drop);
    // TearDown does not reset the mode, and the other tests rely on queued delivery.
    set_hid_event_mode(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"fileDropped a.wav", "fileDropped a.wav"}));
}

TEST_F(HidEvents, OtherKindsAreIgnored) {
    FrameworkEvent resize{};
    resize.kind = EventKind::WINDOW_RESIZED;
    queued(resize);
    FrameworkEvent pad{};
    pad.kind = EventKind::GAMEPAD_BUTTON_DOWN;
    queued(pad);
    EXPECT_TRUE(calls.empty());
}

// This test stands outside the fixture, so it makes and frees its own record and restores the
// scale itself.
TEST(MouseScale, NonPositiveOrNanFactorsBecomeOne) {
    Subsystem* record = create_hid_subsystem();
    // Pairs of a factor and the position expected from it. The motion goes to (1, 1), so the
    // position equals the factor in effect: 0, -2 and NaN act as 1, while 3 stays 3.
    const float cases[][3] = {{0, 1}, {-2, 1}, {NAN, 1}, {3, 3}};
    for (const auto& c : cases) {
        set_mouse_scale(c[0], c[0]);
        FrameworkEvent e{};
        e.kind = EventKind::MOUSE_MOTION;
        e.motion = {1, 1, 0, 0};
        record->event_in_update_loop(&e);
        EXPECT_FLOAT_EQ(mouseX, c[1]) << c[0];
        EXPECT_FLOAT_EQ(mouseY, c[1]) << c[0];
    }
    set_mouse_scale(1, 1);
    delete record;
}

}  // namespace
