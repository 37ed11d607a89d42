/*
 * Advances the sketch by one step per AppIterate call and holds the clock state, run flags and
 * optional update thread behind it. The first unpaused step runs setup instead of draw; later
 * steps run hooks and events, ask the pacing functions whether a frame is due, draw it, sleep, and
 * then carry out a requested window close. exit, stopLooping, redraw and closeWindow just set
 * flags that a step reads. With threaded updates a step merely signals the other thread, so
 * call_update can overlap drawing.
 */
#include "runtime/main_loop.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "graphics/PGraphics.h"
#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "runtime/callbacks.h"
#include "runtime/events.h"
#include "runtime/file_dialogs.h"
#include "runtime/frame_pacing.h"
#include "runtime/platform.h"
#include "runtime/startup.h"

namespace ostrel {

int32_t frameCount = 0;
float frameRate = 60.0f;
uint32_t* pixels = nullptr;
int64_t pixels_length = 0;

namespace {
std::atomic<bool> running{true};
std::atomic<bool> looping_stopped{false};
std::atomic<bool> redraw_requested{false};
bool first_frame_done = false;
bool close_window_requested = false;
double frame_duration_seconds = 1.0 / 60.0;
int64_t next_frame_time = 0;
int64_t last_frame_time = 0;
// True while pixels is an array allocated here; false when it is null or borrowed from g.
bool pixels_owned = false;

std::thread update_thread;
std::mutex update_thread_mutex;
std::condition_variable update_thread_condition;
bool update_requested = false;
bool update_thread_keep_running = true;

int64_t clock_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void sleep_ns(int64_t ns) {
    if (ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

template <typename Hook>
void walk(Hook Subsystem::*hook) {
    // The index and the fresh size() on each pass keep the walk valid if a hook appends a record.
    for (size_t i = 0; i < subsystems.size(); ++i) {
        Subsystem* s = subsystems[i];
        if (s != nullptr && s->*hook != nullptr) (s->*hook)();
    }
}

void update_thread_loop() {
    for (;;) {
        std::unique_lock<std::mutex> lock(update_thread_mutex);
        // The flag is a single bool, so several requests made during one call_update lead to one
        // further update, not one each.
        update_thread_condition.wait(lock, [] { return !update_thread_keep_running || update_requested; });
        if (!update_thread_keep_running) return;
        update_requested = false;
        // Released before the sketch's code runs, so the main loop can post the next request
        // without waiting for the update to end.
        lock.unlock();
        call_update();
    }
}

void first_frame() {
    walk(&Subsystem::draw_pre);
    deliver_queued_events();
    if (g != nullptr) g->set_default_state();
    call_setup();
    walk(&Subsystem::draw_post);
    call_postDraw();
    walk(&Subsystem::setup_post);
    // The clock starts after setup, so a slow setup does not count as lag in the next step.
    next_frame_time = last_frame_time = clock_ns();
    if (config.threaded_update().is_true()) {
        {
            std::lock_guard<std::mutex> lock(update_thread_mutex);
            // stop_update_thread leaves this false, so it must be true again before a new thread
            // tests it.
            update_thread_keep_running = true;
        }
        update_thread = std::thread(update_thread_loop);
    }
}

bool graphics_enabled() { return config.enable_graphics().is_true(); }
}  // namespace

void exit() { running.store(false); }
bool is_running() { return running.load(); }
bool stop_running() { return running.exchange(false); }
void closeWindow() { close_window_requested = true; }
void stopLooping() { looping_stopped.store(true); }
void startLooping() { looping_stopped.store(false); }
void redraw() { redraw_requested.store(true); }

void set_frame_duration(double seconds) { frame_duration_seconds = seconds; }
double frame_duration() { return frame_duration_seconds; }

void run_detached(std::function<void()> fn) { std::thread(std::move(fn)).detach(); }
uint64_t platformMillis() { return get_ticks_ms(); }

bool AppIterate() {
    if (is_paused()) {
        sleep_ns(16'000'000);
        return is_running();
    }
    // Ends the effect of a window close in an earlier step, which set this flag to true.
    set_ignore_next_quit(false);
    if (!first_frame_done) {
        first_frame_done = true;
        first_frame();
        return is_running();
    }

    const int64_t now = clock_ns();
    // Positive once the deadline has passed, negative while it is still ahead.
    const double lag = static_cast<double>(now - next_frame_time) / 1e9;
    walk(&Subsystem::update_loop);
    deliver_queued_events();
    poll_file_dialogs();

    // With looping stopped, a frame is still wanted while frameCount is 0, so a sketch that calls
    // stopLooping in setup gets its first draw. After that just redraw() makes one wanted.
    const bool want = !(looping_stopped.load() && frameCount != 0) || redraw_requested.load();
    const double cap = config.loop_sleep_max().value_or(default_loop_sleep_max);
    bool paced = false;
    if (subsystem_graphics != nullptr && subsystem_graphics->frame_pacing != nullptr) {
        paced = subsystem_graphics->frame_pacing(pacing_target(frame_duration_seconds, cap));
    }
    const double threshold = frame_threshold(frame_duration_seconds, paced);
    const FrameDecision decision = decide_frame(want, lag, frame_duration_seconds, paced);

    if (decision.draw) {
        if (config.threaded_update().is_true()) {
            {
                std::lock_guard<std::mutex> lock(update_thread_mutex);
                // Set under the mutex so that the waiting thread cannot miss it between testing
                // its condition and going to sleep.
                update_requested = true;
            }
            update_thread_condition.notify_one();
        } else {
            call_update();
        }
        walk(&Subsystem::draw_pre);
        // The movie and capture per-frame updates would run here; video is switched off.
        if (g != nullptr || !graphics_enabled()) call_draw();
        walk(&Subsystem::draw_post);
        call_postDraw();
        // Must come before last_frame_time is overwritten, or the measured interval would be zero.
        frameRate = measured_frame_rate(now, last_frame_time);
        last_frame_time = now;
        ++frameCount;
        next_frame_time =
            next_deadline(next_frame_time, now, frame_duration_seconds, decision.advance_deadline_by_one_frame);
        // Cleared just after a drawn frame, so a request made before the deadline stays pending
        // until a frame is due.
        redraw_requested.exchange(false);
    }

    // The clock is read again because hooks and drawing have used up part of the time since now.
    const double since_deadline = static_cast<double>(clock_ns() - next_frame_time) / 1e9;
    sleep_ns(static_cast<int64_t>(sleep_seconds(want, threshold, since_deadline, cap) * 1e9));

    if (close_window_requested) {
        close_window_requested = false;
        if (subsystem_graphics != nullptr) {
            // Set before the graphics close, so it already holds for a quit event that the closing
            // sets off.
            set_ignore_next_quit(true);
            call_windowClosed();
            close_graphics();
        }
    }
    return is_running();
}

// The flag wakes the thread out of its wait, and the join then lasts until a running call_update
// returns. It must not be called from the update thread, which cannot join itself. Without a
// started thread it just sets the flag.
void stop_update_thread() {
    {
        std::lock_guard<std::mutex> lock(update_thread_mutex);
        update_thread_keep_running = false;
    }
    update_thread_condition.notify_all();
    if (update_thread.joinable()) update_thread.join();
}

// With threaded updates, stop_update_thread has to run before the next first frame: assigning to a
// std::thread that is still joinable terminates the program.
void reset_loop_state() {
    set_settings_finished(false);
    first_frame_done = false;
    running.store(true);
    set_ignore_next_quit(false);
    looping_stopped.store(false);
    redraw_requested.store(false);
    close_window_requested = false;
    frameCount = 0;
    next_frame_time = 0;
    last_frame_time = 0;
}

void release_pixels_array() {
    if (pixels_owned) delete[] pixels;
    pixels = nullptr;
    pixels_length = 0;
    pixels_owned = false;
}

void sync_pixels_array() {
    if (g == nullptr) {
        release_pixels_array();
        return;
    }
    const int64_t d = g->get_pixel_density() >= 2 ? g->get_pixel_density() : 1;
    // pixels has one entry per logical pixel, while the buffer of g has d * d times as many. At
    // 400 x 300 and density 2, n is 120000 and the buffer length to match is 480000.
    const int64_t n = static_cast<int64_t>(g->width) * static_cast<int64_t>(g->height);
    if (n <= 0) {
        release_pixels_array();
        return;
    }
    if (pixels != nullptr && pixels_length == n && g->pixel_buffer_length() == n * d * d) return;
    // Dropped before the new buffer is requested, so a failure leaves pixels null with length 0
    // rather than pointing at old data.
    release_pixels_array();
    if (!g->ensure_pixel_buffer()) return;
    if (d >= 2) {
        pixels = new uint32_t[static_cast<size_t>(n)]();
        pixels_owned = true;
    } else {
        pixels = g->pixels;
    }
    pixels_length = n;
}

}  // namespace ostrel
