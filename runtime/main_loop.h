#pragma once
// The main loop: one step per iterate call of SDL's callback driver. It runs the records' hooks,
// delivers queued events, draws a frame when one is due and sleeps part of the time left.

#include <cstdint>
#include <functional>

namespace ostrel {

bool AppIterate();

void exit();
bool is_running();
// Clears the running flag; true when it was set.
bool stop_running();
void closeWindow();
void stopLooping();
void startLooping();
void redraw();

extern int32_t frameCount;
extern float frameRate;

void set_frame_duration(double seconds);
double frame_duration();

void run_detached(std::function<void()> fn);
uint64_t platformMillis();

void stop_update_thread();
void reset_loop_state();

// The `pixels` mirror of the main drawing context.
extern uint32_t* pixels;
extern int64_t pixels_length;
void sync_pixels_array();
void release_pixels_array();

}  // namespace ostrel
