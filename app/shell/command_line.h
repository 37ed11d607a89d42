#pragma once
// The instrument's command line: the help text, the options into the application globals, the
// resource folder, and the choice between offline render, benchmark and normal start.

#include <cstdint>
#include <string>
#include <vector>

extern const char* const tarnwick_usage_text;

// The largest window side: 8K displays are 7680 wide, and 8192 is what OpenGL 3.3 renderers
// commonly hold as one texture, which the scene buffer is.
constexpr int32_t max_window_side = 8192;
// The scene buffer is the window times the density; it, too, stays within max_window_side.
constexpr int32_t max_scene_density = 8;

// Reads "WIDTHxHEIGHT"; writes both outputs only on success.
bool parse_size(const std::string& text, int32_t& width, int32_t& height);
// Reads "#RRGGBB" (the "#" may be left out); writes the output only on success.
bool parse_hex_color(std::string text, uint32_t& color);
inline constexpr int32_t max_count_argument = 999999999;
enum class CountArgument { ok, not_a_count, out_of_range };
// The argument after index as a count from 1 to max_count_argument (at most 9 digits); consumed
// (index advanced) once it is all digits, also when its value, 0 or too many digits, is then
// refused. out is written for counts of up to 9 digits.
CountArgument parse_count_argument(const std::vector<std::string>& args, int& index, int32_t& out);

bool help_requested(const std::vector<std::string>& args);
[[noreturn]] void print_help_and_exit();
// The option loop: stores what the options ask for in the globals.
void parse_options(const std::vector<std::string>& args);
// Leaves resource_folder as given, else the documents folder's "tarnwick".
void settle_resource_folder();
// The offline render keeps to what a live device accepts and to at most a day of sound, so that
// no value makes it run out of memory.
void clamp_offline_options();
// The normal start: the remembered app state, then the MIDI, OSC and fullscreen options over it.
void load_app_state_with_options();

std::string resource_path(const std::string& name);
