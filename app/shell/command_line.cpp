/*
 * Turns the argument list into settings in the application's globals and picks the start that
 * follows from them. Control runs from arguments in a fixed order: a help request exits before an
 * option is stored, the option loop walks the list once, and the resource folder is settled before
 * the app state's path is built on it. An offline render then has its values clamped, a benchmark
 * takes its own project and skips the app state, and a normal start loads that state. The parsing
 * helpers report failure by return value, and the loop answers with a fallback instead of stopping
 * the program.
 */
#include "app/shell/command_line.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/shell/MidiOscOptions.h"
#include "app/shell/app_globals.h"
#include "app/shell/offline_render.h"
#include "runtime/callbacks.h"
#include "runtime/logging.h"
#include "util/colors.h"
#include "util/formatting.h"
#include "util/paths.h"

// Plain text that the parser never reads, so an option added to or changed in parse_options needs
// its line here changed by hand, along with the default it quotes.
const char* const tarnwick_usage_text = R"USAGE(usage: tarnwick [options]

options, in any order:

  --help, -h                  print this help and exit
  --fullscreen                start in fullscreen mode
  --window-size=WIDTHxHEIGHT  window size in pixels ( default: 1920x1080 )
  --resource-path <folder>    folder holding the library `samples/` and `projects/`
                              ( default: `tarnwick` in the documents folder of the system )
  --project <path>            open a project on startup ( a `.tarnwick` folder or its `project.json` )
  --profile-frames            print frame pacing stats to the console
  --swap-stereo               swap left and right output channels
  --theme <name>              colors of scene and icons from `data/themes/<name>.json`
                              ( default: built-in theme )
  --background-color=#RRGGBB  scene background color, overrides the theme
  --foreground-color=#RRGGBB  scene foreground color, overrides the theme
  --second-window             open a second window that mirrors the scene ( without OSD )
  --second-window-size=WIDTHxHEIGHT
                              open the second window with this size in pixels ( default: 960x540 )
  --second-window-fullscreen [display]
                              open the second window fullscreen on `display` ( default: 1 )
  --quit-after-frames N       render N frames and exit ( e.g. for smoke tests )
  --buffer N                  audio buffer size in frames ( default: device default )
  --sample-rate N             audio sample rate in Hz ( default: device default, 44100 offline )
  --fps N                     cap the frame rate, frees CPU and GPU for the audio ( default: display refresh rate )
  --scene-density N           pixel density of the scene, e.g `1` for 4K or big second windows ( default: native )
  --midi-clock-out [port|off] send MIDI clock to the output <port>, without <port> to a virtual output `Tarnwick`
                              ( macOS, linux ). `off` turns it off. remembered between sessions, see `design/clock.md`
  --midi-offset N             send MIDI clock N ms later ( or earlier if negative, -100 … 100, default: 0 ), remembered
  --list-midi-ports           print the MIDI ports and exit
  --osc [port|off]            receive OSC on <port> ( default: 7000 ). `off` turns it off. remembered between
                              sessions, see `design/osc.md`
  --osc-host <addr>           listen on <addr> ( default: 127.0.0.1 ). `0.0.0.0` listens on all interfaces, i.e the
                              whole network can reach it. remembered

performance, see `design/performance.md`:

  --benchmark <project>       run <project> for `--seconds` after 0.5 s of startup, print the report and quit.
                              the output is muted, the app state is neither read nor written
  --render-offline <project>  render the audio of <project> without device or window, as fast as possible
  --seconds N                 seconds to measure or render ( default: 10 )
  --report <file.json>        also write the report to <file.json>
  --out <file.wav>            output of `--render-offline` ( 32-bit float stereo )

example:

  tarnwick --fullscreen --project examples/clockwork-cathedral.tarnwick
)USAGE";

namespace {

// Refuses the empty string and signs, so "-5" is not a number to the callers and stays in the list
// as the next argument.
bool all_digits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A run of decimal digits as a 32-bit int; false when it does not fit.
bool to_int32(const std::string& text, int32_t& out) {
    // from_chars takes no leading blanks or plus sign and leaves out untouched on overflow, so
    // "3000000000" returns false with the caller's value intact.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The end test refuses text with a tail, such as "12a", which from_chars alone would accept as
    // 12.
    return error == std::errc() && end == text.data() + text.size();
}

// The sign is tested before the cast, because a negative index would turn into a huge unsigned
// one.
bool has_argument(const std::vector<std::string>& args, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < args.size();
}

// A window beyond what displays and renderers hold is cut down to it, with a warning.
void bound_window_size(const char* option, int32_t& width, int32_t& height) {
    if (width <= max_window_side && height <= max_window_side) return;
    // The text for the warning is taken before the sides are cut; afterwards the given size would
    // be lost.
    const std::string given = std::to_string(width) + "x" + std::to_string(height);
    // Each side is cut on its own, so the proportions can change: 10000x1080 becomes 8192x1080.
    width = std::min(width, max_window_side);
    height = std::min(height, max_window_side);
    ostrel::warning("'", option, "' expects at most ", max_window_side, "x", max_window_side, ", got '", given,
                    "'. using ", width, "x", height, ".");
}

}  // namespace

bool parse_size(const std::string& text, int32_t& width, int32_t& height) {
    const std::size_t x = text.find_first_of("xX");
    // Needs at least one character on each side of the separator: "x1080" and "1920x" both fail
    // here. Only the first x splits, so a second one lands in the height and fails the digit test.
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    const std::string w = text.substr(0, x);
    const std::string h = text.substr(x + 1);
    // Five digits a side keep the largest value at 99999, well inside 32 bits; cutting down to the
    // window limit is left to bound_window_size.
    if (w.size() > 5 || h.size() > 5 || !all_digits(w) || !all_digits(h)) return false;
    int32_t parsed_width = 0, parsed_height = 0;
    if (!to_int32(w, parsed_width) || !to_int32(h, parsed_height)) return false;
    if (parsed_width <= 0 || parsed_height <= 0) return false;
    // Reached only when both sides are valid, so a half-good size such as "800x0" never changes
    // just the width.
    width = parsed_width;
    height = parsed_height;
    return true;
}

bool parse_hex_color(std::string text, uint32_t& color) {
    // The text is passed by value so that the mark can be cut off here. Only one is removed:
    // "##FF8000" still has seven characters and is refused.
    if (!text.empty() && text[0] == '#') text.erase(0, 1);
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    uint32_t rgb = 0;
    // The result needs no check, since six hex digits always parse and fit in 24 bits.
    std::from_chars(text.data(), text.data() + text.size(), rgb, 16);
    // Each byte is spread over 0 to 1 and packed with full opacity: "#FF8000" gives red 1.0, green
    // 128/255 or about 0.502, and blue 0.
    const float red = static_cast<float>((rgb >> 16) & 0xFF) / 255.0f;
    const float green = static_cast<float>((rgb >> 8) & 0xFF) / 255.0f;
    const float blue = static_cast<float>(rgb & 0xFF) / 255.0f;
    color = ostrel::color_pack_f(red, green, blue, 1.0f);
    return true;
}

CountArgument parse_count_argument(const std::vector<std::string>& args, int& index, int32_t& out) {
    if (!has_argument(args, index + 1)) return CountArgument::not_a_count;
    const std::string& text = args[static_cast<std::size_t>(index) + 1];
    // Returns without moving index, so in "--buffer --fullscreen" the second word is still read as
    // an option of its own.
    if (!all_digits(text)) return CountArgument::not_a_count;
    index += 1;
    // Leading zeros add no size.
    const std::size_t first = std::min(text.find_first_not_of('0'), text.size() - 1);
    // "0048" becomes "48" and counts as two digits. For "000" the search finds nothing and the
    // minimum keeps the last zero, so the text is never empty.
    const std::string digits = text.substr(first);
    // Nine digits reach 999999999, which fits an int32_t, so the conversion below cannot overflow
    // and its result is not tested.
    if (digits.size() > 9) return CountArgument::out_of_range;
    int32_t value = 0;
    to_int32(digits, value);
    out = value;
    // Zero is refused only after out has been written, so a caller that passes a global directly
    // must put its fallback back when the result is not ok.
    return value > 0 ? CountArgument::ok : CountArgument::not_a_count;
}

// Looks at every argument without regard to its place, so a help flag counts even where it stands
// as another option's value.
bool help_requested(const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (a == "--help") return true;
    for (const std::string& a : args)
        if (a == "-h") return true;
    return false;
}

void print_help_and_exit() {
    // The usage text goes in as an argument, not as the format, so a percent sign in it would be
    // printed as it is.
    std::printf("Tarnwick %s\n\n%s", TARNWICK_VERSION, tarnwick_usage_text);
    std::exit(0);
}

// Branches are tried from top to bottom and each one that takes a value moves i past it, so the
// loop's own step lands on the next option. Settings are stored as they are met: with "--fps 30
// --fps 60" the cap ends at 60. Values are checked only one by one here; what depends on the
// chosen start is settled later by arguments.
void parse_options(const std::vector<std::string>& args) {
    const int count = static_cast<int>(args.size());
    for (int i = 0; i < count; ++i) {
        // Bound to the option before a branch moves i, so warnings further down still name the
        // option and not its value.
        const std::string& a = args[static_cast<std::size_t>(i)];
        const bool has_next = i + 1 < count;
        // Does no bounds check of its own; has_next has to be tested first. It follows i, so once
        // i has moved it yields a later argument.
        const auto next = [&]() -> const std::string& { return args[static_cast<std::size_t>(i) + 1]; };
        // A count option's value, or its warning: what it expects, and the fallback taken.
        const auto count = [&](const char* what, const char* fallback, int32_t& out) {
            // Copied before parse_count_argument, which may advance i and would make next() point
            // past the value that the warning has to quote.
            const std::string given = has_next ? next() : std::string();
            const CountArgument read = parse_count_argument(args, i, out);
            if (read == CountArgument::out_of_range)
                ostrel::warning("'", a, "' expects ", what, " from 1 to ", max_count_argument, ", got '", given, "'. ",
                                fallback, ".");
            else if (read == CountArgument::not_a_count)
                ostrel::warning("'", a, "' expects ", what, ". ", fallback, ".");
            return read == CountArgument::ok;
        };

        if (a == "--profile-frames") {
            profile_frames = true;
        } else if (a == "--swap-stereo") {
            ostrel::console("swapping left and right output channels");
            swap_stereo = true;
        } else if (a == "--fullscreen") {
            ostrel::console("starting in fullscreen mode");
            start_fullscreen = true;
        } else if (a.starts_with("--window-size=")) {
            // 14 is the length of "--window-size=" and leaves only the value; the other options
            // with an equals sign cut by their own prefix length in the same way.
            const std::string value = a.substr(14);
            if (!parse_size(value, window_width, window_height))
                ostrel::warning("'--window-size' expects 'WIDTHxHEIGHT', got '", ostrel::escape_control_bytes(value),
                                "'. using default.");
            // Runs after a failed parse too. The size is then the one held before, and it passes
            // without a second warning when it is within the limit.
            bound_window_size("--window-size", window_width, window_height);
        } else if (a.starts_with("--background-color=")) {
            const std::string value = a.substr(19);
            if (parse_hex_color(value, scene_background))
                background_overridden = true;
            else
                ostrel::warning("'--background-color' expects '#RRGGBB', got '", ostrel::escape_control_bytes(value),
                                "'. using theme.");
        } else if (a.starts_with("--foreground-color=")) {
            const std::string value = a.substr(19);
            if (parse_hex_color(value, scene_foreground))
                foreground_overridden = true;
            else
                ostrel::warning("'--foreground-color' expects '#RRGGBB', got '", ostrel::escape_control_bytes(value),
                                "'. using theme.");
        } else if (a.starts_with("--second-window-size=")) {
            const std::string value = a.substr(21);
            // Set before the size is parsed, so an unreadable size still opens the second window,
            // with the size it already had.
            second_window_requested = true;
            if (!parse_size(value, second_window_width, second_window_height))
                ostrel::warning("'--second-window-size' expects 'WIDTHxHEIGHT', got '",
                                ostrel::escape_control_bytes(value), "'. using default.");
            bound_window_size("--second-window-size", second_window_width, second_window_height);
        } else if (a == "--second-window") {
            second_window_requested = true;
        } else if (a == "--second-window-fullscreen") {
            second_window_requested = true;
            // The display number is optional, so 1 is set first and replaced only by digits that
            // follow. "--second-window-fullscreen --fps 30" keeps display 1 and leaves "--fps" to
            // the next round.
            second_window_display = 1;
            if (has_next && all_digits(next())) {
                int32_t display = 1;
                // Digits too large for 32 bits leave display 1 in place, but they are still
                // consumed below so that they are not reported as an unknown argument.
                if (to_int32(next(), display)) second_window_display = display;
                i += 1;
            }
        } else if (a == "--project") {
            // Takes the next argument whatever it looks like, even one that starts with dashes.
            if (has_next)
                startup_project = args[static_cast<std::size_t>(++i)];
            else
                ostrel::warning("'--project' expects a project folder. starting untitled.");
        } else if (a == "--theme") {
            if (has_next)
                theme_name = args[static_cast<std::size_t>(++i)];
            else
                ostrel::warning("'--theme' expects a name. using default theme.");
        } else if (a == "--quit-after-frames") {
            int32_t frames = 0;
            // Unlike the count options, this accepts 0. The length test comes first and keeps the
            // number within 32 bits; a refused value is not consumed, so the next round reads it
            // as an option.
            if (has_next && next().size() <= 9 && all_digits(next()) && to_int32(next(), frames)) {
                quit_after_frames = frames;
                i += 1;
            } else {
                ostrel::warning("'--quit-after-frames' expects a number of frames. ignoring it.");
            }
        } else if (a == "--benchmark" || a == "--render-offline") {
            // Both modes share one set of fields, so if both options are given the later one
            // decides the project and whether the run is offline.
            if (has_next) {
                benchmark.active = true;
                benchmark.offline = a == "--render-offline";
                benchmark.project = args[static_cast<std::size_t>(++i)];
            } else {
                ostrel::warning("'", a, "' expects a project folder. ignoring it.");
            }
        } else if (a == "--seconds") {
            // A local takes the value because a refused "0" is written too; this way
            // benchmark.seconds keeps what it had.
            int32_t seconds = 0;
            if (count("a number of seconds", "ignoring it", seconds)) benchmark.seconds = static_cast<float>(seconds);
        } else if (a == "--report" || a == "--out") {
            if (has_next)
                (a == "--report" ? benchmark.report_path : benchmark.out_path) = args[static_cast<std::size_t>(++i)];
            else
                ostrel::warning("'", a, "' expects a file. ignoring it.");
        } else if (a == "--buffer") {
            // A refused value may already have been written as 0, so the mark for "no request" is
            // restored; clamp_offline_options relies on values not above 0 meaning unset.
            if (!count("a number of frames", "using default", requested_buffer_size)) requested_buffer_size = -1;
        } else if (a == "--sample-rate") {
            if (!count("a rate in Hz", "using default", requested_sample_rate)) requested_sample_rate = -1;
        } else if (a == "--fps") {
            if (!count("frames per second", "using the display refresh rate", fps_cap)) fps_cap = 0;
        } else if (a == "--scene-density") {
            // Two fallbacks: a value that is no count gives 0 for native, while a count above the
            // limit is lowered to it, so 12 becomes 8.
            if (!count("a pixel density", "using native", scene_density)) {
                scene_density = 0;
            } else if (scene_density > max_scene_density) {
                ostrel::warning("'--scene-density' expects a pixel density of at most ", max_scene_density, ". using ",
                                max_scene_density, ".");
                scene_density = max_scene_density;
            }
        } else if (parse_midi_osc_option(args, i, midi_osc_options)) {
            // --midi-clock-out, --midi-offset, --osc, --osc-host, --list-midi-ports
        } else if (a == "--resource-path") {
            if (has_next)
                resource_folder = args[static_cast<std::size_t>(++i)];
            else
                ostrel::warning("'--resource-path' expects a folder. using default.");
        } else {
            ostrel::warning("ignoring unknown argument '", ostrel::escape_control_bytes(a), "'");
        }
    }
}

void settle_resource_folder() {
    // An empty folder counts as not given, and so does an empty string passed with
    // "--resource-path".
    if (!resource_folder.empty()) return;
    if (const char* documents = SDL_GetUserFolder(SDL_FOLDER_DOCUMENTS); documents && *documents) {
        resource_folder = (std::filesystem::path(documents) / "tarnwick").string();
        return;
    }
    // Tried when SDL names no documents folder. Variables that are set but empty are treated as
    // missing; a HOME of "/home/x" gives "/home/x/Documents/tarnwick".
    const char* home = std::getenv("HOME");
    if (!home || !*home) home = std::getenv("USERPROFILE");
    if (home && *home) {
        resource_folder = (std::filesystem::path(home) / "Documents" / "tarnwick").string();
        return;
    }
    ostrel::warning("neither HOME nor USERPROFILE is set. using the sketch folder as resource path.");
    resource_folder = ostrel::sketchPath();
}

void clamp_offline_options() {
    // Values of 0 or below mean that none was asked for and pass untouched; without that test -1
    // would be raised to 11025. A request of 8000 becomes 11025, and the warning shows the new
    // value because it follows the clamp.
    if (requested_sample_rate > 0 && (requested_sample_rate < 11025 || requested_sample_rate > 192000)) {
        requested_sample_rate = std::clamp(requested_sample_rate, 11025, 192000);
        ostrel::warning("'--sample-rate' expects a rate from 11025 to 192000 Hz. using ", requested_sample_rate, ".");
    }
    if (requested_buffer_size > 0 && (requested_buffer_size < 32 || requested_buffer_size > 8192)) {
        requested_buffer_size = std::clamp(requested_buffer_size, 32, 8192);
        ostrel::warning("'--buffer' expects 32 to 8192 frames. using ", requested_buffer_size, ".");
    }
    if (benchmark.seconds > 86400.0f) {
        benchmark.seconds = 86400.0f;
        ostrel::warning("'--seconds' expects at most 86400 seconds. using 86400.");
    }
}

// Needs the resource folder settled, since the state's path is built on it. Afterwards
// start_fullscreen and app_state.fullscreen agree: the option switches the state on, and without
// it the remembered state decides. There is no option that turns a remembered fullscreen off.
void load_app_state_with_options() {
    app_state.load(resource_path("app-state.json"));
    apply_midi_osc_options(midi_osc_options, app_state);
    if (start_fullscreen)
        app_state.fullscreen = true;
    else
        start_fullscreen = app_state.fullscreen;
}

// Joined by the rules of std::filesystem: an absolute name replaces the folder altogether, and an
// empty folder leaves the name relative to the working directory.
std::string resource_path(const std::string& name) { return (std::filesystem::path(resource_folder) / name).string(); }

void arguments(const std::vector<std::string>& args) {
    if (help_requested(args)) print_help_and_exit();
    parse_options(args);
    settle_resource_folder();
    // Checked before rendering or measuring starts, so a refused report path costs no run; the
    // process ends with status 1.
    if (benchmark.active && !benchmark_output_allowed(benchmark.report_path)) std::exit(1);
    if (benchmark.active && benchmark.offline) {
        // Has to come before the render, which takes its rate, block size and length from these
        // globals. The live starts do not pass through this clamp.
        clamp_offline_options();
        run_offline_render();
    }
    if (benchmark.active) {
        // Replaces a project given with "--project", and the return keeps the remembered state and
        // the MIDI and OSC options from being applied to the measured run.
        startup_project = benchmark.project;
        return;
    }
    load_app_state_with_options();
}
