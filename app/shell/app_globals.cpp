/*
 * Defines the process-wide settings with the values they hold until something sets them.
 */
#include "app/shell/app_globals.h"

// A namespace-scope const is local to its file unless declared extern first, which the header
// does.
const char* const TARNWICK_VERSION = "0.5.1";

int32_t window_width = 1920;
int32_t window_height = 1080;
bool start_fullscreen = false;
bool swap_stereo = false;
bool profile_frames = false;
bool second_window_requested = false;
int32_t second_window_width = 960;
int32_t second_window_height = 540;
int32_t second_window_display = -1;
std::string theme_name;
uint32_t scene_background = default_scene_background;
uint32_t scene_foreground = default_scene_foreground;
// The colour alone cannot tell an override equal to the default from none.
bool background_overridden = false;
bool foreground_overridden = false;
std::string startup_project;
int32_t quit_after_frames = 0;
int32_t requested_buffer_size = -1;
int32_t requested_sample_rate = -1;
int32_t fps_cap = 0;
int32_t scene_density = 0;
MidiOscOptions midi_osc_options;
std::string resource_folder;

std::vector<ostrel::SamplerT<float>*> loaded_samples;
AppState app_state;
Benchmark benchmark;
