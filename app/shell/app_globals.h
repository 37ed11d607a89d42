#pragma once
// The instrument's process-wide state that the command line, start-up and the project code
// share. Built by static initialisation before the framework starts.

#include <cstdint>
#include <string>
#include <vector>

#include "app/shell/AppState.h"
#include "app/shell/Benchmark.h"
#include "app/shell/MidiOscOptions.h"
#include "audio/SamplerT.h"

extern const char* const TARNWICK_VERSION;

// Packed RGBA, red in the low byte: (51, 51, 51, 255) and (255, 255, 255, 255).
inline constexpr uint32_t default_scene_background = 0xFF333333u;
inline constexpr uint32_t default_scene_foreground = 0xFFFFFFFFu;

extern int32_t window_width;
extern int32_t window_height;
extern bool start_fullscreen;
extern bool swap_stereo;
extern bool profile_frames;
extern bool second_window_requested;
extern int32_t second_window_width;
extern int32_t second_window_height;
extern int32_t second_window_display;  // -1: windowed
extern std::string theme_name;
extern uint32_t scene_background;
extern uint32_t scene_foreground;
extern bool background_overridden;
extern bool foreground_overridden;
extern std::string startup_project;
extern int32_t quit_after_frames;
extern int32_t requested_buffer_size;  // -1: the device's default
extern int32_t requested_sample_rate;  // -1: the device's default
extern int32_t fps_cap;
extern int32_t scene_density;
extern MidiOscOptions midi_osc_options;
extern std::string resource_folder;

extern std::vector<ostrel::SamplerT<float>*> loaded_samples;
extern AppState app_state;
extern Benchmark benchmark;
