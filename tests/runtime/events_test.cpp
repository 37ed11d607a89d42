/*
 * Follows an event through two stages: event_from_sdl translates an SDL event into a
 * FrameworkEvent, and AppEvent acts on it, calls the subsystems' immediate hooks and queues a copy
 * that deliver_queued_events hands out later. The conversion tests fill SDL events by hand and
 * need neither a window nor a running loop. The AppEvent tests change global state for running,
 * pausing and quitting, which their fixture puts back after each one.
 */
#include "runtime/events.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "runtime/hid_events.h"
#include "runtime/main_loop.h"

using namespace ostrel;

namespace {

// The whole union is zeroed, so a field that a test does not set reads as 0 instead of stack
// garbage.
SDL_Event sdl_event(uint32_t type) {
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    e.type = type;
    return e;
}

// Looks at the payload bytes from the given offset up to the size of a FingerPayload. With the
// size of a smaller payload as offset, it shows that nothing is left over behind that payload;
// with 0, that the area is blank.
bool payload_is_zero(const FrameworkEvent& ev, size_t from) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&ev.finger);
    for (size_t i = from; i < sizeof(FingerPayload); ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

TEST(EventFromSdl, KeysComputeTheKeycodeFromTheScancode) {
    SDL_Event e = sdl_event(SDL_EVENT_KEY_DOWN);
    e.key.windowID = 7;
    e.key.scancode = SDL_SCANCODE_A;
    e.key.key = SDLK_Z;  // ignored: the keycode comes from the scancode
    e.key.repeat = true;
    const FrameworkEvent ev = event_from_sdl(e);
    EXPECT_EQ(ev.kind, EventKind::KEY_DOWN);
    EXPECT_EQ(ev.window_id, 7u);
    EXPECT_EQ(ev.key.scancode, static_cast<uint32_t>(SDL_SCANCODE_A));
    EXPECT_EQ(ev.key.keycode, static_cast<int32_t>(SDLK_A));
    EXPECT_TRUE(ev.key.repeat);
    // The source is the address of the caller's event, not a copy, so it is usable only while that
    // event lives.
    EXPECT_EQ(ev.source, &e);
}

TEST(EventFromSdl, PayloadsByKind) {
    SDL_Event b = sdl_event(SDL_EVENT_MOUSE_BUTTON_UP);
    b.button.windowID = 3;
    b.button.button = 2;
    b.button.x = 10.5f;
    b.button.y = -4;
    FrameworkEvent ev = event_from_sdl(b);
    EXPECT_EQ(ev.kind, EventKind::MOUSE_BUTTON_UP);
    EXPECT_EQ(ev.window_id, 3u);
    EXPECT_EQ(ev.button.button, 2);
    EXPECT_FLOAT_EQ(ev.button.x, 10.5f);
    EXPECT_FLOAT_EQ(ev.button.y, -4.0f);
    EXPECT_TRUE(payload_is_zero(ev, sizeof(MouseButtonPayload)));

    SDL_Event m = sdl_event(SDL_EVENT_MOUSE_MOTION);
    m.motion.x = 1;
    m.motion.y = 2;
    m.motion.xrel = 3;
    m.motion.yrel = 4;
    ev = event_from_sdl(m);
    EXPECT_EQ(ev.kind, EventKind::MOUSE_MOTION);
    EXPECT_FLOAT_EQ(ev.motion.dy, 4.0f);

    SDL_Event r = sdl_event(SDL_EVENT_WINDOW_RESIZED);
    r.window.windowID = 9;
    // SDL passes the new width and height of a resized window in data1 and data2.
    r.window.data1 = 640;
    r.window.data2 = 480;
    ev = event_from_sdl(r);
    EXPECT_EQ(ev.kind, EventKind::WINDOW_RESIZED);
    EXPECT_EQ(ev.window_id, 9u);
    EXPECT_EQ(ev.window.width, 640);
    EXPECT_EQ(ev.window.height, 480);

    SDL_Event a = sdl_event(SDL_EVENT_GAMEPAD_AXIS_MOTION);
    a.gaxis.which = 5;
    a.gaxis.axis = 1;
    // The axis is scaled by 32767, so this value gives exactly -1.
    a.gaxis.value = -32767;
    ev = event_from_sdl(a);
    EXPECT_EQ(ev.kind, EventKind::GAMEPAD_AXIS_MOTION);
    // Gamepad events belong to no window, which is reported as id 0.
    EXPECT_EQ(ev.window_id, 0u);
    EXPECT_EQ(ev.gamepad_axis.gamepad_id, 5u);
    EXPECT_FLOAT_EQ(ev.gamepad_axis.value, -1.0f);

    SDL_Event c = sdl_event(SDL_EVENT_CAMERA_DEVICE_DENIED);
    c.cdevice.which = 11;
    ev = event_from_sdl(c);
    EXPECT_EQ(ev.kind, EventKind::CAMERA_DEVICE_DENIED);
    EXPECT_EQ(ev.camera.id, 11u);
}

TEST(EventFromSdl, FingersWithoutMainWindowHaveZeroPositions) {
    SDL_Event f = sdl_event(SDL_EVENT_FINGER_MOTION);
    f.tfinger.windowID = 4;
    // An id above 32 bits: cut to 32 bits it would arrive as 2.
    f.tfinger.fingerID = 0x100000002ull;
    // SDL gives touch positions as fractions of the window. Without a main window there is no size
    // to multiply them by, so they come out as 0, while the pressure passes through unscaled.
    f.tfinger.x = 0.5f;
    f.tfinger.y = 0.5f;
    f.tfinger.pressure = 0.75f;
    const FrameworkEvent ev = event_from_sdl(f);
    EXPECT_EQ(ev.kind, EventKind::FINGER_MOTION);
    EXPECT_EQ(ev.window_id, 4u);
    EXPECT_EQ(ev.finger.finger_id, 0x100000002ull);
    EXPECT_EQ(ev.finger.x, 0.0f);
    EXPECT_EQ(ev.finger.y, 0.0f);
    EXPECT_FLOAT_EQ(ev.finger.pressure, 0.75f);
}

TEST(EventFromSdl, UnknownTypesAreNoneButKeepTheirWindowId) {
    SDL_Event e = sdl_event(SDL_EVENT_WINDOW_FOCUS_GAINED);
    e.window.windowID = 12;
    FrameworkEvent ev = event_from_sdl(e);
    EXPECT_EQ(ev.kind, EventKind::NONE);
    EXPECT_EQ(ev.window_id, 12u);
    EXPECT_TRUE(payload_is_zero(ev, 0));

    SDL_Event audio = sdl_event(SDL_EVENT_AUDIO_DEVICE_ADDED);
    // Audio device events carry no window id, so it stays 0, yet the source pointer is still set.
    ev = event_from_sdl(audio);
    EXPECT_EQ(ev.kind, EventKind::NONE);
    EXPECT_EQ(ev.window_id, 0u);
    EXPECT_EQ(ev.source, &audio);
}

// Records what a subsystem's two event hooks receive.
struct HookLog {
    // One list for both records, so the order of delivery across subsystems can be checked.
    static inline std::vector<std::string> lines;
    static void immediate(const FrameworkEvent* e) {
        // The suffix tells whether the event still points at its SDL source. Immediate hooks get
        // the pointer; queued events arrive without it, since the SDL event may be gone by then.
        lines.push_back("now " + std::to_string(static_cast<int>(e->kind)) + (e->source ? " source" : ""));
    }
    static void queued(FrameworkEvent* e) {
        std::string line = "queued " + std::to_string(static_cast<int>(e->kind));
        if (e->source != nullptr) line += " source";
        if (e->kind == EventKind::DROP_FILE) line += std::string(" '") + e->drop.path + "'";
        lines.push_back(line);
    }
};

class AppEventTest : public ::testing::Test {
  protected:
    // The first record has both hooks and the second only the queued one, so each event gives one
    // "now" line but two "queued" lines. The list holds raw pointers to fixture members, which is
    // why TearDown clears it.
    void SetUp() override {
        HookLog::lines.clear();
        record.event = HookLog::immediate;
        record.event_in_update_loop = HookLog::queued;
        subsystems.push_back(&record);
        subsystems.push_back(nullptr);  // empty entries are skipped
        second.event_in_update_loop = HookLog::queued;
        subsystems.push_back(&second);
    }
    void TearDown() override {
        // Drains the queue while the hooks are still registered, so no event is left for the next
        // test to receive.
        deliver_queued_events();
        subsystems.clear();
        quit_on_escape = true;
        set_ignore_next_quit(false);
        set_paused(false);
        stop_running();
        // Has to follow stop_running: the tests expect the program to count as running when they
        // begin, even after one that quit.
        reset_loop_state();
    }
    Subsystem record;
    Subsystem second;
};

TEST_F(AppEventTest, ImmediateHooksSeeTheSourceQueuedHooksSeeACopyRecordByRecord) {
    SDL_Event drop = sdl_event(SDL_EVENT_DROP_FILE);
    char path[] = "/tmp/dropped.wav";
    drop.drop.data = path;
    AppEvent(event_from_sdl(drop));
    SDL_Event nopath = sdl_event(SDL_EVENT_DROP_FILE);
    AppEvent(event_from_sdl(nopath));
    path[1] = 'X';  // the queue holds its own copy
    EXPECT_EQ(queued_event_count(), 2u);
    deliver_queued_events();
    EXPECT_EQ(queued_event_count(), 0u);
    // Kind 18 is DROP_FILE. Delivery goes record by record: the first record gets both queued
    // events before the second gets either. A drop without a path arrives as an empty string.
    const std::vector<std::string> expected = {
        "now 18 source",
        "now 18 source",
        "queued 18 '/tmp/dropped.wav'",
        "queued 18 ''",
        "queued 18 '/tmp/dropped.wav'",
        "queued 18 ''",
    };
    EXPECT_EQ(HookLog::lines, expected);
}

TEST_F(AppEventTest, QuitStopsUnlessOneQuitIsToBeIgnored) {
    const SDL_Event quit = sdl_event(SDL_EVENT_QUIT);
    // The request covers one quit only: the first quit event uses it up and the second one stops
    // the program.
    set_ignore_next_quit(true);
    AppEvent(event_from_sdl(quit));
    EXPECT_TRUE(is_running());
    EXPECT_FALSE(ignore_next_quit());
    AppEvent(event_from_sdl(quit));
    EXPECT_FALSE(is_running());
}

TEST_F(AppEventTest, EscapeQuitsOnlyWhileEscapeQuitsIsOn) {
    SDL_Event esc = sdl_event(SDL_EVENT_KEY_DOWN);
    esc.key.scancode = SDL_SCANCODE_ESCAPE;
    esc.key.repeat = true;
    esc.key.windowID = 99;  // neither the window nor the repeat flag matter
    quit_on_escape = false;
    // Cleared so that the check below can tell that escape leaves this global alone while
    // quit_on_escape is off. With the switch on, the same event sets it to the escape keycode and
    // stops the program.
    key = 0;
    AppEvent(event_from_sdl(esc));
    EXPECT_TRUE(is_running());
    EXPECT_EQ(key, 0);
    quit_on_escape = true;
    AppEvent(event_from_sdl(esc));
    EXPECT_FALSE(is_running());
    EXPECT_EQ(key, static_cast<int32_t>(SDLK_ESCAPE));
}

TEST_F(AppEventTest, CloseRequestOfTheMainWindowStopsTheProgram) {
    SDL_Event close = sdl_event(SDL_EVENT_WINDOW_CLOSE_REQUESTED);
    close.window.windowID = 0;  // no main window: every close request is the main window's
    AppEvent(event_from_sdl(close));
    EXPECT_FALSE(is_running());
}

TEST_F(AppEventTest, BackgroundPausesUntilForeground) {
    AppEvent(event_from_sdl(sdl_event(SDL_EVENT_WILL_ENTER_BACKGROUND)));
    EXPECT_TRUE(is_paused());
    AppEvent(event_from_sdl(sdl_event(SDL_EVENT_DID_ENTER_FOREGROUND)));
    EXPECT_FALSE(is_paused());
    // Pausing is separate from stopping: the program counts as running throughout.
    EXPECT_TRUE(is_running());
}

}  // namespace
