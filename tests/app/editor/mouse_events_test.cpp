// The mouse editing as the performer does it: SDL events through the framework's event
// dispatch to the editor's callbacks, with frames drawn in between.
#include <SDL3/SDL_events.h>
#include <SDL3/SDL_keyboard.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/frame_draw.h"
#include "app/editor/frame_state.h"
#include "app/editor/key_dispatch.h"
#include "app/editor/mouse_editing.h"
#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickTransporterCircle.h"
#include "app/model/scene_drawing.h"
#include "key_fixture.h"
#include "runtime/FrameworkEvent.h"
#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "runtime/events.h"
#include "runtime/main_loop.h"

namespace editor_test {
namespace {

// Extends the key fixture with the route from SDL events to the editor. An event is converted to
// the framework's form, the HID subsystem updates its state and calls the registered callbacks,
// and drawing a frame lets the editor act on held keys and pointer position.
struct MouseEvents : EditorTest {
    void SetUp() override {
        // The base set-up comes first: it fills the bindings and empties the room that the
        // callbacks work on.
        EditorTest::SetUp();
        hid.reset(ostrel::create_hid_subsystem());
        ostrel::set_callback_keyPressed(keyPressed);
        ostrel::set_callback_keyReleased(keyReleased);
        ostrel::set_callback_mousePressed(editor_mouse_pressed);
        ostrel::set_callback_mouseMoved(editor_mouse_moved);
        ostrel::set_callback_mouseWheel(editor_mouse_wheel);
        // The window size fixes the mapping used by move_to: the world origin lies at the centre,
        // (400, 300).
        ostrel::width = 800;
        ostrel::height = 600;
        scene_drawing_state().view_zoom = 1.0f;
        SDL_SetModState(SDL_KMOD_NONE);
    }
    void TearDown() override {
        SDL_SetModState(SDL_KMOD_NONE);
        // Callbacks are detached before the base fixture takes the room and bindings apart, so no
        // later event reaches the editor in that state.
        ostrel::set_callback_mousePressed(nullptr);
        ostrel::set_callback_mouseMoved(nullptr);
        ostrel::set_callback_mouseWheel(nullptr);
        ostrel::set_callback_keyPressed(nullptr);
        ostrel::set_callback_keyReleased(nullptr);
        EditorTest::TearDown();
    }

    void deliver(const SDL_Event& event) {
        ostrel::FrameworkEvent e = ostrel::event_from_sdl(event);
        hid->event_in_update_loop(&e);
    }
    // The pointer over a world point (zoom 1, no pan, 800 x 600), then a frame.
    void move_to(float x, float y) {
        SDL_Event event{};
        event.type = SDL_EVENT_MOUSE_MOTION;
        // With zoom 1 and no pan, world (100, 50) is window (500, 350). The sum is wrong once a
        // test has zoomed or panned.
        event.motion.x = x + 400;
        event.motion.y = y + 300;
        deliver(event);
        // Motion followed by a frame is enough to select the entity under the pointer; the attach
        // test relies on this without clicking.
        editor_draw();
    }
    // Sends down and up with the same modifiers, then clears them. The button events leave their
    // own position at 0, so a click counts where the last move_to put the pointer.
    void click(SDL_Keymod mods = SDL_KMOD_NONE) {
        SDL_SetModState(mods);
        SDL_Event event{};
        event.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
        event.button.button = 1;
        event.button.down = true;
        deliver(event);
        event.type = SDL_EVENT_MOUSE_BUTTON_UP;
        event.button.down = false;
        deliver(event);
        SDL_SetModState(SDL_KMOD_NONE);
    }
    // Sends the key event alone and leaves SDL's modifier state untouched. A test that needs both,
    // as with CTRL, passes the modifiers to click as well.
    void key(bool down, SDL_Scancode scancode, SDL_Keycode keycode) {
        SDL_Event event{};
        event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
        event.key.scancode = scancode;
        event.key.key = keycode;
        event.key.down = down;
        deliver(event);
    }
    void wheel(float v) {
        SDL_Event event{};
        event.type = SDL_EVENT_MOUSE_WHEEL;
        event.wheel.y = v;
        deliver(event);
    }
    static TarnwickGeneratorOscillator* oscillator_at(float x, float y) {
        auto* o = new TarnwickGeneratorOscillator(48000.0f);
        const float p[3] = {x, y, 0};
        o->set_position(p);
        current_room->generators.push_back(o);
        return o;
    }

    std::unique_ptr<ostrel::Subsystem> hid;
};

// The steps build on each other: every expected selection is the state the next click starts from,
// so they cannot be reordered or run singly.
TEST_F(MouseEvents, ShiftAndAltClicksAddAndRemoveTheEntityUnderTheMouse) {
    TarnwickEntity* a = oscillator_at(0, 0);
    TarnwickEntity* b = oscillator_at(200, 0);
    struct Step {
        float x;
        SDL_Keymod mods;
        std::vector<TarnwickEntity*> selection;
        const char* line;  // the console line, or null for none
    };
    // In the fifth step b is the sole member and also under the mouse. If ALT won, the selection
    // would become empty; it stays {b}, which shows SHIFT taking precedence. A click on empty
    // space changes nothing and logs nothing.
    const std::vector<Step> steps = {
        {0, SDL_KMOD_LSHIFT, {a}, "SELECT 1 entities"},
        {200, SDL_KMOD_RSHIFT, {a, b}, "SELECT 2 entities"},
        {200, SDL_KMOD_LSHIFT, {a, b}, "SELECT 2 entities"},  // already in
        {0, SDL_KMOD_LALT, {b}, "SELECT 1 entities"},
        {200, static_cast<SDL_Keymod>(SDL_KMOD_LSHIFT | SDL_KMOD_LALT), {b}, "SELECT 1 entities"},  // SHIFT wins
        {100, SDL_KMOD_LSHIFT, {b}, nullptr},  // beside every entity
    };
    for (const Step& step : steps) {
        move_to(step.x, 0);
        // Cleared after the move, so lines from the motion and its frame do not mix with those of
        // the click.
        log.clear();
        click(step.mods);
        EXPECT_EQ(multi_selection, step.selection) << step.x;
        EXPECT_EQ(log.console(),
                  step.line != nullptr ? std::vector<std::string>{step.line} : std::vector<std::string>{})
            << step.x;
    }
}

// CTRL+click opens the parameter page of the entity under the mouse, switches to another entity's
// page, and closes the page when its own entity is clicked again.
TEST_F(MouseEvents, ControlClicksFollowTheSelectionInParameterMode) {
    TarnwickEntity* a = oscillator_at(0, 0);
    TarnwickEntity* b = oscillator_at(200, 0);
    // The key event is needed besides the click's modifiers, because the editor tracks CTRL
    // through key events. It stays held across the clicks although click clears SDL's modifiers
    // each time.
    key(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
    move_to(0, 0);
    click(SDL_KMOD_LCTRL);
    EXPECT_EQ(edited_entity, a);
    move_to(200, 0);
    click(SDL_KMOD_LCTRL);
    EXPECT_EQ(edited_entity, b);
    click(SDL_KMOD_LCTRL);  // the edited entity again: leaves
    EXPECT_EQ(edited_entity, nullptr);
    move_to(100, 0);
    click(SDL_KMOD_LCTRL);  // nothing under the mouse, mode off: nothing
    EXPECT_EQ(edited_entity, nullptr);
    key(false, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
}

// Covers the wheel with and without the VIEW key, then the lower limit of the zoom.
TEST_F(MouseEvents, TheWheelZoomsWhileViewIsHeldDownToItsFloor) {
    // The pointer is off centre on purpose: zooming about it involves the pan, so an unwanted
    // shift at the limit becomes visible.
    move_to(100, 50);
    wheel(-100);  // VIEW not held: nothing
    EXPECT_EQ(view_zoom, 1.0f);
    key(true, SDL_SCANCODE_V, 'v');
    // VIEW is checked after a frame has been drawn with the key down, and its finish message
    // likewise after a frame following the release.
    editor_draw();
    ASSERT_TRUE(view_active);
    wheel(-100);
    EXPECT_FLOAT_EQ(view_zoom, 0.1f);
    // Copied once the zoom has reached 0.1. A further turn leaves the zoom there, and the pan must
    // not drift either, or the view would slide while the wheel has no other effect.
    const float pan[2] = {view_pan[0], view_pan[1]};
    wheel(-5);
    EXPECT_FLOAT_EQ(view_zoom, 0.1f);
    EXPECT_EQ(view_pan[0], pan[0]);
    EXPECT_EQ(view_pan[1], pan[1]);
    key(false, SDL_SCANCODE_V, 'v');
    editor_draw();
    EXPECT_TRUE(console_has("VIEW operation finished"));
}

// Holding the ATTACH key carries the selected entity with the mouse; letting go near a transporter
// makes it a passenger.
TEST_F(MouseEvents, ReleasingAttachNearATransporterPutsTheEntityOnIt) {
    auto* circle = new TarnwickTransporterCircle(48000.0f);
    const float centre[3] = {300, 0, 0};
    circle->set_position(centre);
    circle->radius = 100;
    current_room->transporters.push_back(circle);
    TarnwickEntity* tone = oscillator_at(0, 0);
    move_to(0, 0);
    ASSERT_EQ(selected_entity, tone);
    key(true, SDL_SCANCODE_A, 'a');
    editor_draw();
    // The circle has its centre at x = 300 and radius 100, so its near edge is at 200. At 150 the
    // tone is still 50 outside the ring, and the preview must already show.
    move_to(150, 0);  // carried along, within reach of the circle
    EXPECT_EQ(held_action_label, "ATTACH");
    EXPECT_TRUE(attach_preview);
    key(false, SDL_SCANCODE_A, 'a');
    // The messages and the new passenger are checked after this frame, which gives the editor the
    // chance to finish the held operation.
    editor_draw();
    EXPECT_TRUE(console_has("ATTACH operation finished"));
    EXPECT_TRUE(console_has("Added entity to transporter"));
    EXPECT_TRUE(circle->has_passenger(tone));
}

}  // namespace
}  // namespace editor_test
