/*
 * Turns SDL events into the framework's own events and handles each one in two stages.
 * handle_sdl_event shows the raw event to the sketch, tells Capture about camera changes, then
 * converts the event and calls AppEvent. AppEvent queues a copy, calls the subsystems' immediate
 * hooks and applies the framework's own reaction, such as stopping or pausing the loop.
 * deliver_queued_events later hands the copies to the update-loop hooks. One mutex guards the
 * queue and both flags, and it is released before a hook or sketch callback runs.
 */
#include "runtime/events.h"

#include <SDL3/SDL.h>

#include <cstring>
#include <mutex>

#include "graphics/Capture.h"
#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "runtime/callbacks.h"
#include "runtime/hid_events.h"
#include "runtime/main_loop.h"
#include "runtime/platform.h"
#include "runtime/startup.h"

namespace ostrel {

namespace {
// Not recursive: code that holds it must not call is_paused, set_ignore_next_quit or the other
// locking functions here, or the thread blocks on itself.
std::mutex event_mutex;
std::vector<QueuedEvent> event_queue;
// Swapped with the queue at delivery, so both keep their storage from step to step.
std::vector<QueuedEvent> delivery_batch;
bool paused_flag = false;
// Lets one QUIT pass without stopping the loop; handling a QUIT clears it.
bool ignore_next_quit_flag = false;

// SDL_Event is a union, and the types listed here keep their window id at the place where
// e.window.windowID reads it. Finger events store theirs elsewhere, so event_from_sdl sets it in
// their own case.
bool has_window_id(uint32_t type) {
    return (type >= SDL_EVENT_WINDOW_FIRST && type <= SDL_EVENT_WINDOW_LAST) || type == SDL_EVENT_KEY_DOWN ||
           type == SDL_EVENT_KEY_UP || type == SDL_EVENT_MOUSE_MOTION || type == SDL_EVENT_MOUSE_BUTTON_DOWN ||
           type == SDL_EVENT_MOUSE_BUTTON_UP || type == SDL_EVENT_MOUSE_WHEEL ||
           (type >= SDL_EVENT_DROP_FILE && type <= SDL_EVENT_DROP_POSITION);
}

void fill_key(FrameworkEvent& out, EventKind kind, const SDL_KeyboardEvent& key) {
    out.kind = kind;
    out.key.scancode = static_cast<uint32_t>(key.scancode);
    // Looked up from the scancode and the modifiers instead of taken from the event; with false,
    // SDL simply applies the modifiers, so Shift with the A key on a US layout gives 'A', not 'a'.
    out.key.keycode = static_cast<int32_t>(SDL_GetKeyFromScancode(key.scancode, key.mod, false));
    out.key.repeat = key.repeat;
}

// SDL reports finger positions as fractions of the window, so they are scaled by the main window's
// size: x = 0.25 in a window 800 wide becomes 200.
void fill_finger(FrameworkEvent& out, EventKind kind, const SDL_TouchFingerEvent& finger) {
    int w = 0;
    int h = 0;
    SDL_Window* window = get_main_window();
    // Without a window or a size both factors are 0, so position and movement come out as 0 while
    // ids and pressure are still filled in.
    if (window == nullptr || !SDL_GetWindowSize(window, &w, &h)) w = h = 0;
    out.kind = kind;
    out.finger.touch_id = finger.touchID;
    out.finger.finger_id = finger.fingerID;
    out.finger.x = finger.x * static_cast<float>(w);
    out.finger.y = finger.y * static_cast<float>(h);
    out.finger.dx = finger.dx * static_cast<float>(w);
    out.finger.dy = finger.dy * static_cast<float>(h);
    out.finger.pressure = finger.pressure;
}

// The hooks get the caller's event with its source pointer and drop path intact, unlike the queued
// copy.
void call_immediate_hooks(const FrameworkEvent& event) {
    for (size_t i = 0; i < subsystems.size(); ++i) {
        Subsystem* s = subsystems[i];
        if (s != nullptr && s->event != nullptr) s->event(&event);
    }
}
}  // namespace

// The result borrows from e: source points at it and a drop path at SDL's string, so it must not
// be kept longer than e as it stands. A type without a case comes back with kind at its zero value
// and source set.
FrameworkEvent event_from_sdl(const SDL_Event& e) {
    FrameworkEvent out;
    // Many cases set only kind, so the rest is zeroed here to keep leftover memory out of the
    // payload. It has to come before the first assignment.
    std::memset(&out, 0, sizeof(out));
    out.source = &e;
    const uint32_t type = e.type;
    if (has_window_id(type)) out.window_id = e.window.windowID;
    switch (type) {
        case SDL_EVENT_QUIT:
            out.kind = EventKind::QUIT;
            break;
        case SDL_EVENT_WINDOW_RESIZED:
            out.kind = EventKind::WINDOW_RESIZED;
            out.window = {e.window.data1, e.window.data2};
            break;
        case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
            out.kind = EventKind::WINDOW_PIXEL_SIZE_CHANGED;
            out.window = {e.window.data1, e.window.data2};
            break;
        case SDL_EVENT_WINDOW_SHOWN:
            out.kind = EventKind::WINDOW_SHOWN;
            break;
        case SDL_EVENT_WINDOW_HIDDEN:
            out.kind = EventKind::WINDOW_HIDDEN;
            break;
        case SDL_EVENT_WINDOW_MINIMIZED:
            out.kind = EventKind::WINDOW_MINIMIZED;
            break;
        case SDL_EVENT_WINDOW_MAXIMIZED:
            out.kind = EventKind::WINDOW_MAXIMIZED;
            break;
        case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
            out.kind = EventKind::WINDOW_CLOSE_REQUESTED;
            break;
        case SDL_EVENT_KEY_DOWN:
            fill_key(out, EventKind::KEY_DOWN, e.key);
            break;
        case SDL_EVENT_KEY_UP:
            fill_key(out, EventKind::KEY_UP, e.key);
            break;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
        case SDL_EVENT_MOUSE_BUTTON_UP:
            out.kind = type == SDL_EVENT_MOUSE_BUTTON_DOWN ? EventKind::MOUSE_BUTTON_DOWN : EventKind::MOUSE_BUTTON_UP;
            out.button = {static_cast<int32_t>(e.button.button), e.button.x, e.button.y};
            break;
        case SDL_EVENT_MOUSE_MOTION:
            out.kind = EventKind::MOUSE_MOTION;
            out.motion = {e.motion.x, e.motion.y, e.motion.xrel, e.motion.yrel};
            break;
        case SDL_EVENT_MOUSE_WHEEL:
            out.kind = EventKind::MOUSE_WHEEL;
            out.wheel = {e.wheel.x, e.wheel.y};
            break;
        case SDL_EVENT_FINGER_DOWN:
        case SDL_EVENT_FINGER_UP:
        case SDL_EVENT_FINGER_MOTION:
            out.window_id = e.tfinger.windowID;
            fill_finger(out,
                        type == SDL_EVENT_FINGER_DOWN ? EventKind::FINGER_DOWN
                        : type == SDL_EVENT_FINGER_UP ? EventKind::FINGER_UP
                                                      : EventKind::FINGER_MOTION,
                        e.tfinger);
            break;
        case SDL_EVENT_DROP_FILE:
            out.kind = EventKind::DROP_FILE;
            out.drop.path = e.drop.data;
            break;
        case SDL_EVENT_GAMEPAD_AXIS_MOTION:
            out.kind = EventKind::GAMEPAD_AXIS_MOTION;
            // SDL's axis values run from -32768 to 32767, so the result reaches 1.0 at one end and
            // about -1.00003 at the other.
            out.gamepad_axis = {static_cast<uint32_t>(e.gaxis.which), static_cast<int32_t>(e.gaxis.axis),
                                static_cast<float>(e.gaxis.value) / 32767.0f};
            break;
        case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
        case SDL_EVENT_GAMEPAD_BUTTON_UP:
            out.kind =
                type == SDL_EVENT_GAMEPAD_BUTTON_DOWN ? EventKind::GAMEPAD_BUTTON_DOWN : EventKind::GAMEPAD_BUTTON_UP;
            out.gamepad_button = {static_cast<uint32_t>(e.gbutton.which), static_cast<int32_t>(e.gbutton.button),
                                  type == SDL_EVENT_GAMEPAD_BUTTON_DOWN};
            break;
        case SDL_EVENT_GAMEPAD_ADDED:
        case SDL_EVENT_GAMEPAD_REMOVED:
        case SDL_EVENT_GAMEPAD_REMAPPED:
            out.kind = type == SDL_EVENT_GAMEPAD_ADDED     ? EventKind::GAMEPAD_ADDED
                       : type == SDL_EVENT_GAMEPAD_REMOVED ? EventKind::GAMEPAD_REMOVED
                                                           : EventKind::GAMEPAD_REMAPPED;
            out.gamepad.id = static_cast<uint32_t>(e.gdevice.which);
            break;
        case SDL_EVENT_GAMEPAD_TOUCHPAD_DOWN:
            out.kind = EventKind::GAMEPAD_TOUCHPAD_DOWN;
            break;
        case SDL_EVENT_GAMEPAD_TOUCHPAD_MOTION:
            out.kind = EventKind::GAMEPAD_TOUCHPAD_MOTION;
            break;
        case SDL_EVENT_GAMEPAD_TOUCHPAD_UP:
            out.kind = EventKind::GAMEPAD_TOUCHPAD_UP;
            break;
        case SDL_EVENT_GAMEPAD_SENSOR_UPDATE:
            out.kind = EventKind::GAMEPAD_SENSOR_UPDATE;
            break;
        case SDL_EVENT_CAMERA_DEVICE_ADDED:
        case SDL_EVENT_CAMERA_DEVICE_REMOVED:
        case SDL_EVENT_CAMERA_DEVICE_APPROVED:
        case SDL_EVENT_CAMERA_DEVICE_DENIED:
            // Maps by offset from the first camera type, so EventKind must list its four camera
            // kinds in SDL's order; denied, for example, is offset 3.
            out.kind = static_cast<EventKind>(static_cast<uint16_t>(EventKind::CAMERA_DEVICE_ADDED) +
                                              (type - SDL_EVENT_CAMERA_DEVICE_ADDED));
            out.camera.id = static_cast<uint32_t>(e.cdevice.which);
            break;
        case SDL_EVENT_WILL_ENTER_BACKGROUND:
            out.kind = EventKind::WILL_ENTER_BACKGROUND;
            break;
        case SDL_EVENT_DID_ENTER_FOREGROUND:
            out.kind = EventKind::DID_ENTER_FOREGROUND;
            break;
        default:
            break;
    }
    return out;
}

// The order is fixed: queue a copy for the next main-loop step, call the immediate hooks, then
// apply the framework's own reaction. The hooks therefore run before a quit stops the loop or a
// new size reaches the sketch.
void AppEvent(const FrameworkEvent& event) {
    {
        QueuedEvent entry{event, {}};
        // The SDL event and its path string may be gone by the time of delivery, so the copy drops
        // the source pointer and keeps the path as a string of its own.
        entry.event.source = nullptr;
        if (event.kind == EventKind::DROP_FILE) {
            if (event.drop.path != nullptr) entry.path = event.drop.path;
            // Left null until delivery, because moving the entry can move the characters of a
            // short string and would leave a pointer taken now dangling.
            entry.event.drop.path = nullptr;
        }
        // Held for the push alone; the hooks called next may themselves queue events or read the
        // flags, which would deadlock under this lock.
        std::lock_guard<std::mutex> lock(event_mutex);
        event_queue.push_back(std::move(entry));
    }
    call_immediate_hooks(event);

    switch (event.kind) {
        case EventKind::QUIT: {
            bool swallow = false;
            {
                // Read and cleared under one lock, so a single request to ignore a quit swallows
                // one QUIT and the next one stops the loop.
                std::lock_guard<std::mutex> lock(event_mutex);
                swallow = ignore_next_quit_flag;
                ignore_next_quit_flag = false;
            }
            if (!swallow) stop_running();
            break;
        }
        case EventKind::WINDOW_RESIZED:
            if (g != nullptr && config.enable_graphics().is_true()) {
                // The size is asked of the window, not taken from the event. Starting at -1 makes
                // the check below fail if the query leaves the values alone, so the sketch is not
                // called with a side below 1.
                int w = -1;
                int h = -1;
                get_window_size(&w, &h);
                if (w >= 1 && h >= 1) call_windowResized(w, h);
            }
            break;
        case EventKind::WINDOW_CLOSE_REQUESTED: {
            const uint32_t main_id = get_main_window_id();
            // A close request for another window is not handled here: with main window 1, an event
            // for window 2 ends at this line. An id of 0 on either side counts as the main window.
            if (main_id != 0 && event.window_id != 0 && main_id != event.window_id) break;
            if (config.quit_on_close().is_false()) {
                // Set before the window goes, because SDL sends a QUIT after the last window
                // closes and that would stop the loop. The sketch is told before close_graphics,
                // while its graphics are still there.
                set_ignore_next_quit(true);
                call_windowClosed();
                close_graphics();
            } else {
                stop_running();
            }
            break;
        }
        case EventKind::KEY_DOWN:
            if (quit_on_escape) {
                key = event.key.keycode;
                // Compared by scancode, so the physical Escape key counts whatever the keyboard
                // layout.
                if (event.key.scancode == SDL_SCANCODE_ESCAPE) stop_running();
            }
            break;
        case EventKind::WILL_ENTER_BACKGROUND:
            set_paused(true);
            break;
        case EventKind::DID_ENTER_FOREGROUND:
            set_paused(false);
            break;
        default:
            break;
    }
}

// No result of the sketch's hook is looked at here, so conversion and AppEvent follow for every
// event.
void handle_sdl_event(const SDL_Event& event) {
    call_sdlEvent(event);
    if (event.type >= SDL_EVENT_CAMERA_DEVICE_ADDED && event.type <= SDL_EVENT_CAMERA_DEVICE_DENIED) {
        // Capture gets the change as a number, from 0 for added to 3 for denied, before the
        // subsystem hooks hear of it.
        Capture::on_event(static_cast<int>(event.type - SDL_EVENT_CAMERA_DEVICE_ADDED), event.cdevice.which);
    }
    AppEvent(event_from_sdl(event));
}

void deliver_queued_events() {
    {
        std::lock_guard<std::mutex> lock(event_mutex);
        // The batch was emptied at the end of the previous delivery, so the swap leaves an empty
        // queue. Events that the hooks queue meanwhile wait for the next call.
        delivery_batch.swap(event_queue);
    }
    for (size_t i = 0; i < subsystems.size(); ++i) {
        Subsystem* s = subsystems[i];
        if (s == nullptr || s->event_in_update_loop == nullptr) continue;
        for (QueuedEvent& entry : delivery_batch) {
            // Set anew for each subsystem, now that the entry no longer moves. A drop that came
            // without a path arrives as an empty string, not null. Hooks get the entry itself, so
            // other changes one of them makes are seen by the next subsystem.
            if (entry.event.kind == EventKind::DROP_FILE) entry.event.drop.path = entry.path.c_str();
            s->event_in_update_loop(&entry.event);
        }
    }
    delivery_batch.clear();
}

size_t queued_event_count() {
    std::lock_guard<std::mutex> lock(event_mutex);
    return event_queue.size();
}

bool is_paused() {
    std::lock_guard<std::mutex> lock(event_mutex);
    return paused_flag;
}
void set_paused(bool paused) {
    std::lock_guard<std::mutex> lock(event_mutex);
    paused_flag = paused;
}
// Reads the flag without using it up; only the QUIT case of AppEvent and the setter change it.
bool ignore_next_quit() {
    std::lock_guard<std::mutex> lock(event_mutex);
    return ignore_next_quit_flag;
}
void set_ignore_next_quit(bool ignore) {
    std::lock_guard<std::mutex> lock(event_mutex);
    ignore_next_quit_flag = ignore;
}

}  // namespace ostrel
