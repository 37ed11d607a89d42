/*
 * Checks how command-line text becomes the program's global settings, from the small value parsers
 * up to the option loop and the steps that run after it. Most tests walk a table: a row holds the
 * arguments, the warnings they must cause and the values they must leave behind. The settings are
 * process-wide globals, so a row starts from reset_globals(), parses, and then compares the
 * globals with what LogCapture recorded. Paths that end the process run as death tests in a child
 * process, and the parent looks at the exit code and at the files left on disk.
 */
#include "app/shell/command_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/shell/app_globals.h"
#include "runtime/callbacks.h"
#include "support/log_capture.h"
#include "util/colors.h"

namespace {

// Puts the globals back to the defaults that the tables compare against. parse_options() writes
// straight into them, so without this the 30 left by "--fps 30" would still be in fps_cap when the
// "--fps 0" row expects 0. An option that writes a new global needs that global added here.
void reset_globals() {
    window_width = 1920;
    window_height = 1080;
    start_fullscreen = false;
    swap_stereo = false;
    profile_frames = false;
    second_window_requested = false;
    second_window_width = 960;
    second_window_height = 540;
    second_window_display = -1;
    theme_name.clear();
    scene_background = default_scene_background;
    scene_foreground = default_scene_foreground;
    background_overridden = foreground_overridden = false;
    startup_project.clear();
    quit_after_frames = 0;
    // Here -1 stands for "not requested". Rejected values such as "--buffer 0" must leave it in
    // place, and clamp_offline_options() lets it pass without a warning.
    requested_buffer_size = requested_sample_rate = -1;
    fps_cap = scene_density = 0;
    midi_osc_options = MidiOscOptions{};
    resource_folder.clear();
    app_state = AppState{};
    benchmark.active = benchmark.offline = false;
    benchmark.project.clear();
    benchmark.report_path.clear();
    benchmark.out_path.clear();
    benchmark.seconds = 10.0f;
}

// Owns a fresh folder for the length of a scope and deletes it with its contents at the end. Hold
// it in one named local: a copy would delete the same folder when it goes out of scope.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        // mkdtemp() replaces the six X characters in place, so the pattern has to be a writable
        // string and not a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-cli-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

}  // namespace

// Either case of the x separates the sides, and a side has one to five digits and is not zero:
// 99999 passes, 123456 does not. Anything left over, such as the second "x2" or a space, refuses
// the whole text.
TEST(CommandLine, ParseSize) {
    const struct {
        const char* text;
        bool ok;
        int32_t width, height;
    } cases[] = {
        {"800x600", true, 800, 600}, {"800X600", true, 800, 600},
        {"1x1", true, 1, 1},         {"99999x99999", true, 99999, 99999},
        {"x600", false, 7, 7},       {"800x", false, 7, 7},
        {"800x600x2", false, 7, 7},  {"123456x10", false, 7, 7},
        {"0x600", false, 7, 7},      {"800x0", false, 7, 7},
        {"1280*720", false, 7, 7},   {"-1x5", false, 7, 7},
        {"", false, 7, 7},           {"8 0x60", false, 7, 7},
    };
    for (const auto& c : cases) {
        // No accepted row yields 7, so a 7 afterwards proves that a refusal left the output alone.
        // In "800x0" the width is fine and the height is not, so the width may not be stored
        // before both sides have been checked.
        int32_t w = 7, h = 7;
        EXPECT_EQ(parse_size(c.text, w, h), c.ok) << c.text;
        EXPECT_EQ(w, c.width) << c.text;
        EXPECT_EQ(h, c.height) << c.text;
    }
}

TEST(CommandLine, ParseHexColor) {
    // Six digits carry no alpha, so the parsed colour must come out opaque, with 255 as its last
    // component.
    const uint32_t expected = ostrel::color_pack(0x00, 0xff, 0x80, 255);
    for (const char* text : {"#00ff80", "00FF80", "00ff80"}) {
        uint32_t color = 0;
        EXPECT_TRUE(parse_hex_color(text, color)) << text;
        EXPECT_EQ(color, expected) << text;
    }
    // The leading # is optional but may appear once, and exactly six hex digits must follow. Eight
    // digits are refused instead of being read as a colour with alpha.
    for (const char* text : {"#00ff8080", "#0f8", "", "#", "##00ff80", "#00ff8g", " 00ff80"}) {
        uint32_t color = 42;
        EXPECT_FALSE(parse_hex_color(text, color)) << text;
        EXPECT_EQ(color, 42u) << text;
    }
}

// The index starts on the option and moves to 1 when the value is used up. Digits are consumed
// even if they are refused, as "0" and "1234567890" show, while "abc" stays in place for the
// option loop to report as an unknown argument. The largest accepted value, 999999999, fits an
// int32_t.
TEST(CommandLine, CountArgumentConsumesWellFormedValues) {
    using enum CountArgument;
    const struct {
        std::vector<std::string> args;
        CountArgument read;
        int index_after;
        int32_t out;
    } cases[] = {
        {{"--fps", "30"}, ok, 1, 30},
        {{"--fps", "0"}, not_a_count, 1, 0},
        {{"--fps", "abc"}, not_a_count, 0, -5},
        {{"--fps", "1234567890"}, out_of_range, 1, -5},
        {{"--fps", "99999999999999999999999"}, out_of_range, 1, -5},
        {{"--fps", "999999999"}, ok, 1, 999999999},
        {{"--fps"}, not_a_count, 0, -5},
        {{"--fps", ""}, not_a_count, 0, -5},
        {{"--fps", "+5"}, not_a_count, 0, -5},
        {{"--fps", "-5"}, not_a_count, 0, -5},
    };
    for (const auto& c : cases) {
        int index = 0;
        // A start value that no accepted row produces, which shows whether out was written. "0"
        // does write its 0 although the result is not_a_count; an out-of-range number writes
        // nothing.
        int32_t out = -5;
        EXPECT_EQ(parse_count_argument(c.args, index, out), c.read) << c.args.back();
        EXPECT_EQ(index, c.index_after) << c.args.back();
        EXPECT_EQ(out, c.out) << c.args.back();
    }
}

TEST(CommandLine, HelpAnywhere) {
    EXPECT_TRUE(help_requested({"--render-offline", "x", "-h"}));
    // Help wins even where the word stands in the place of another option's value. The match is
    // exact and case-sensitive, so "-H" and "--helpme" do not count.
    EXPECT_TRUE(help_requested({"--project", "--help"}));
    EXPECT_FALSE(help_requested({"--helpme", "-H", "h"}));
    EXPECT_TRUE(std::string(tarnwick_usage_text).starts_with("usage: tarnwick [options]\n"));
    EXPECT_TRUE(std::string(tarnwick_usage_text).ends_with("clockwork-cathedral.tarnwick\n"));
}

TEST(CommandLineDeathTest, HelpPrintsTheVersionAndUsageAndExits) {
    TempFolder folder;
    const std::string printed = (folder.path / "stdout.txt").string();
    // EXPECT_EXIT matches its pattern against stderr, so the child sends stdout to a file for the
    // parent to read. If the redirection fails the child leaves with 3, which cannot pass for the
    // expected 0.
    EXPECT_EXIT(
        {
            if (!std::freopen(printed.c_str(), "w", stdout)) std::_Exit(3);
            print_help_and_exit();
        },
        ::testing::ExitedWithCode(0), "");
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // The comparison is byte for byte, so a change to the printed help needs the same change in
    // help.txt.
    EXPECT_EQ(read(printed), read(std::string(OSTREL_TEST_DATA_DIR) + "/app/shell/fixtures/help.txt"));
}

// Runs single options and combinations through parse_options(). The warnings are compared as a
// whole list, so an empty list demands silence and the order counts. A refused value that was not
// consumed gives two warnings: one from the option, one for the stray word. Control bytes in an
// unknown argument must appear in the warning as text such as \x1B.
TEST(CommandLine, OptionLoop) {
    using Check = std::function<void()>;
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> warnings;
        Check check;
    } cases[] = {
        {{"--fps", "30"}, {}, [] { EXPECT_EQ(fps_cap, 30); }},
        {{"--fps", "0"},
         {"'--fps' expects frames per second. using the display refresh rate."},
         [] { EXPECT_EQ(fps_cap, 0); }},
        {{"--fps", "abc"},
         {"'--fps' expects frames per second. using the display refresh rate.", "ignoring unknown argument 'abc'"},
         [] { EXPECT_EQ(fps_cap, 0); }},
        {{"--fps", "1000000000"},
         {"'--fps' expects frames per second from 1 to 999999999, got '1000000000'. using the display refresh rate."},
         [] { EXPECT_EQ(fps_cap, 0); }},
        {{"--buffer", "00000000000512"}, {}, [] { EXPECT_EQ(requested_buffer_size, 512); }},
        {{"--seconds", "4294967296"},
         {"'--seconds' expects a number of seconds from 1 to 999999999, got '4294967296'. ignoring it."},
         [] { EXPECT_EQ(benchmark.seconds, 10.0f); }},
        {{"\x1b[2J\xc2\x9b"}, {"ignoring unknown argument '\\x1B[2J\\xC2\\x9B'"}, [] {}},
        {{"--window-size=1280x720"},
         {},
         [] {
             EXPECT_EQ(window_width, 1280);
             EXPECT_EQ(window_height, 720);
         }},
        {{"--window-size=1280*720"},
         {"'--window-size' expects 'WIDTHxHEIGHT', got '1280*720'. using default."},
         [] {
             EXPECT_EQ(window_width, 1920);
             EXPECT_EQ(window_height, 1080);
         }},
        {{"--window-size", "1280x720"},
         {"ignoring unknown argument '--window-size'", "ignoring unknown argument '1280x720'"},
         [] { EXPECT_EQ(window_width, 1920); }},
        // Sizes beyond what displays and renderers hold are cut down to it.
        {{"--window-size=99999x99999", "--second-window-size=99999x720"},
         {"'--window-size' expects at most 8192x8192, got '99999x99999'. using 8192x8192.",
          "'--second-window-size' expects at most 8192x8192, got '99999x720'. using 8192x720."},
         [] {
             // The limit applies to each side by itself: 99999x720 becomes 8192x720, keeping the
             // height that was in range.
             EXPECT_EQ(window_width, 8192);
             EXPECT_EQ(window_height, 8192);
             EXPECT_EQ(second_window_width, 8192);
             EXPECT_EQ(second_window_height, 720);
         }},
        {{"--window-size=8192x4320"}, {}, [] { EXPECT_EQ(window_width, 8192); }},
        {{"--scene-density", "999999999"},
         {"'--scene-density' expects a pixel density of at most 8. using 8."},
         [] { EXPECT_EQ(scene_density, 8); }},
        {{"--scene-density", "8"}, {}, [] { EXPECT_EQ(scene_density, 8); }},
        {{"--second-window-size=big"},
         {"'--second-window-size' expects 'WIDTHxHEIGHT', got 'big'. using default."},
         [] {
             // A size that cannot be read still asks for the second window; it then opens with the
             // 960x540 defaults.
             EXPECT_TRUE(second_window_requested);
             EXPECT_EQ(second_window_width, 960);
             EXPECT_EQ(second_window_height, 540);
         }},
        {{"--second-window-fullscreen"},
         {},
         [] {
             // Without a number the display becomes 1, which differs from the -1 set by the reset.
             EXPECT_TRUE(second_window_requested);
             EXPECT_EQ(second_window_display, 1);
         }},
        {{"--second-window-fullscreen", "2"}, {}, [] { EXPECT_EQ(second_window_display, 2); }},
        {{"--second-window-fullscreen", "--fullscreen"},
         {},
         [] {
             // The optional display number must not swallow a following option, so "--fullscreen"
             // still takes effect.
             EXPECT_EQ(second_window_display, 1);
             EXPECT_TRUE(start_fullscreen);
         }},
        {{"--osc", "off"}, {}, [] { EXPECT_EQ(midi_osc_options.osc_option, false); }},
        {{"--osc", "8000"},
         {},
         [] {
             EXPECT_EQ(midi_osc_options.osc_option, true);
             EXPECT_EQ(midi_osc_options.osc_port_option, 8000);
         }},
        {{"--osc", "70000"},
         {"'--osc' expects a port ( 1 \u2026 65535 ) or `off`. using the remembered port."},
         [] {
             // A port out of range still switches OSC on. The port option stays 0, which later
             // lets the remembered port stand.
             EXPECT_EQ(midi_osc_options.osc_option, true);
             EXPECT_EQ(midi_osc_options.osc_port_option, 0);
         }},
        {{"--osc", "--fullscreen"},
         {},
         [] {
             EXPECT_EQ(midi_osc_options.osc_option, true);
             EXPECT_TRUE(start_fullscreen);
         }},
        {{"--midi-clock-out", "--fps", "30"},
         {},
         [] {
             // With no port name given, the option holds an empty string, and "--fps" is read as
             // the next option rather than as a name.
             EXPECT_EQ(midi_osc_options.midi_clock_out_option, std::string());
             EXPECT_EQ(fps_cap, 30);
         }},
        {{"--midi-offset", "5ms"},
         {"'--midi-offset' expects milliseconds. ignoring it.", "ignoring unknown argument '5ms'"},
         [] { EXPECT_TRUE(std::isnan(midi_osc_options.midi_offset_option)); }},
        {{"--project", "--fullscreen"},
         {},
         [] {
             // Unlike the options with an optional value, "--project" takes whatever follows it,
             // even a word that looks like an option.
             EXPECT_EQ(startup_project, "--fullscreen");
             EXPECT_FALSE(start_fullscreen);
         }},
        {{"--project"}, {"'--project' expects a project folder. starting untitled."}, [] {}},
        {{"--theme"}, {"'--theme' expects a name. using default theme."}, [] {}},
        {{"--quit-after-frames", "0"}, {}, [] { EXPECT_EQ(quit_after_frames, 0); }},
        {{"--quit-after-frames", "120"}, {}, [] { EXPECT_EQ(quit_after_frames, 120); }},
        {{"--quit-after-frames", "x"},
         {"'--quit-after-frames' expects a number of frames. ignoring it.", "ignoring unknown argument 'x'"},
         [] {}},
        {{"--benchmark", "a.tarnwick", "--render-offline", "b.tarnwick"},
         {},
         [] {
             EXPECT_TRUE(benchmark.active);
             EXPECT_TRUE(benchmark.offline);
             // Both options write the same project field, so the later one wins.
             EXPECT_EQ(benchmark.project, "b.tarnwick");
         }},
        {{"--render-offline"},
         {"'--render-offline' expects a project folder. ignoring it."},
         [] { EXPECT_FALSE(benchmark.active); }},
        {{"--seconds", "3", "--report", "r.json", "--out", "o.wav"},
         {},
         [] {
             EXPECT_EQ(benchmark.seconds, 3.0f);
             EXPECT_EQ(benchmark.report_path, "r.json");
             EXPECT_EQ(benchmark.out_path, "o.wav");
         }},
        {{"--seconds", "0"},
         {"'--seconds' expects a number of seconds. ignoring it."},
         [] { EXPECT_EQ(benchmark.seconds, 10.0f); }},
        {{"--out"}, {"'--out' expects a file. ignoring it."}, [] {}},
        {{"--buffer", "512", "--sample-rate", "48000"},
         {},
         [] {
             EXPECT_EQ(requested_buffer_size, 512);
             EXPECT_EQ(requested_sample_rate, 48000);
         }},
        {{"--buffer", "0"},
         {"'--buffer' expects a number of frames. using default."},
         [] { EXPECT_EQ(requested_buffer_size, -1); }},
        {{"--sample-rate"},
         {"'--sample-rate' expects a rate in Hz. using default."},
         [] { EXPECT_EQ(requested_sample_rate, -1); }},
        {{"--scene-density", "0"},
         {"'--scene-density' expects a pixel density. using native."},
         [] { EXPECT_EQ(scene_density, 0); }},
        {{"--background-color=#00ff80", "--foreground-color=#00ff8080"},
         {"'--foreground-color' expects '#RRGGBB', got '#00ff8080'. using theme."},
         [] {
             EXPECT_TRUE(background_overridden);
             EXPECT_EQ(scene_background, ostrel::color_pack(0, 255, 128, 255));
             // One refused colour leaves its own flag and default untouched and does not disturb
             // the one accepted before it.
             EXPECT_FALSE(foreground_overridden);
             EXPECT_EQ(scene_foreground, default_scene_foreground);
         }},
        {{"--resource-path"}, {"'--resource-path' expects a folder. using default."}, [] {}},
        {{"--resource-path", "lib"}, {}, [] { EXPECT_EQ(resource_folder, "lib"); }},
        {{"--profile-frames", "--swap-stereo", "--second-window"},
         {},
         [] {
             EXPECT_TRUE(profile_frames);
             EXPECT_TRUE(swap_stereo);
             EXPECT_TRUE(second_window_requested);
         }},
    };
    for (const auto& c : cases) {
        reset_globals();
        // Created anew for each row, before parsing, so that it holds the warnings of this row
        // alone.
        LogCapture log;
        parse_options(c.args);
        EXPECT_EQ(log.warnings(), c.warnings) << c.args[0];
        c.check();
    }
    // Keeps the last row's values from reaching tests that run later in the same process.
    reset_globals();
}

// Parsing accepts any count up to 999999999; clamp_offline_options() then narrows it to the range
// of the offline render. A sample rate of 8000 rises to 11025 and a buffer of 65536 drops to 8192,
// with a warning for each, while 86400 seconds lies on the limit and passes silently.
TEST(CommandLine, OfflineOptionsKeepToWhatCanBeRendered) {
    const struct {
        std::vector<std::string> args;
        int32_t rate, buffer;
        float seconds;
        std::vector<std::string> warnings;
    } cases[] = {
        {{"--sample-rate", "48000", "--buffer", "512", "--seconds", "86400"}, 48000, 512, 86400.0f, {}},
        {{}, -1, -1, 10.0f, {}},
        {{"--sample-rate", "8000", "--buffer", "16"},
         11025,
         32,
         10.0f,
         {"'--sample-rate' expects a rate from 11025 to 192000 Hz. using 11025.",
          "'--buffer' expects 32 to 8192 frames. using 32."}},
        {{"--sample-rate", "999999999", "--buffer", "65536", "--seconds", "999999999"},
         192000,
         8192,
         86400.0f,
         {"'--sample-rate' expects a rate from 11025 to 192000 Hz. using 192000.",
          "'--buffer' expects 32 to 8192 frames. using 8192.",
          "'--seconds' expects at most 86400 seconds. using 86400."}},
    };
    for (const auto& c : cases) {
        reset_globals();
        parse_options(c.args);
        // Starts after parse_options(), so the list below holds what the clamping step reports and
        // nothing from parsing.
        LogCapture log;
        clamp_offline_options();
        EXPECT_EQ(requested_sample_rate, c.rate);
        EXPECT_EQ(requested_buffer_size, c.buffer);
        EXPECT_EQ(benchmark.seconds, c.seconds);
        EXPECT_EQ(log.warnings(), c.warnings);
    }
    reset_globals();
}

TEST(CommandLine, ConsoleLinesOfSwitches) {
    reset_globals();
    LogCapture log;
    parse_options({"--swap-stereo", "--fullscreen"});
    EXPECT_EQ(log.console(),
              (std::vector<std::string>{"swapping left and right output channels", "starting in fullscreen mode"}));
    reset_globals();
}

TEST(CommandLine, ResourceFolder) {
    reset_globals();
    resource_folder = "given";
    // A folder that was already given must survive this step unchanged.
    settle_resource_folder();
    EXPECT_EQ(resource_folder, "given");
    EXPECT_EQ(resource_path("app-state.json"), "given/app-state.json");

    resource_folder.clear();
    settle_resource_folder();
    // The part before the last name depends on the machine, so the test looks at the ending alone.
    EXPECT_TRUE(resource_folder.ends_with("/tarnwick")) << resource_folder;
    reset_globals();
}

// Three sources meet here: defaults, the remembered app-state.json and the options. A value from
// the file holds until an option replaces it.
TEST(CommandLine, OptionsOverrideTheRememberedState) {
    TempFolder folder;
    {
        // The inner block closes the stream, so the JSON is on disk before the first row loads it.
        std::ofstream out(folder.path / "app-state.json");
        out << R"({"midi_clock_out": true, "midi_port": "Synth", "osc": false, "osc_port": 9000,
                  "osc_host": "0.0.0.0", "fullscreen": true})";
    }
    const struct {
        std::vector<std::string> args;
        std::function<void()> check;
    } cases[] = {
        {{},
         [] {
             EXPECT_TRUE(app_state.midi_clock_out);
             EXPECT_EQ(app_state.midi_port, "Synth");
             EXPECT_EQ(app_state.osc_port, 9000);
             EXPECT_TRUE(start_fullscreen);
         }},
        {{"--midi-clock-out", "off", "--midi-offset", "-250", "--osc", "8000", "--osc-host", "127.0.0.2"},
         [] {
             EXPECT_FALSE(app_state.midi_clock_out);
             // Switching the clock off also clears the remembered "Synth" port. The offset of -250
             // is cut to -100.
             EXPECT_EQ(app_state.midi_port, "");
             EXPECT_EQ(app_state.midi_offset, -100.0f);
             EXPECT_TRUE(app_state.osc);
             EXPECT_EQ(app_state.osc_port, 8000);
             EXPECT_EQ(app_state.osc_host, "127.0.0.2");
         }},
        {{"--midi-clock-out"},
         [] {
             EXPECT_TRUE(app_state.midi_clock_out);
             EXPECT_EQ(app_state.midi_port, "");
         }},
        {{"--osc", "70000"},
         [] {
             EXPECT_TRUE(app_state.osc);
             // The refused 70000 turns OSC on over the file's false, but the file's 9000 remains
             // as the port.
             EXPECT_EQ(app_state.osc_port, 9000);
         }},
    };
    for (const auto& c : cases) {
        reset_globals();
        LogCapture log;
        std::vector<std::string> args = c.args;
        // Points the row at the temporary folder; without it settle_resource_folder() would pick
        // the default one and the prepared file would not be read.
        args.insert(args.begin(), {"--resource-path", folder.path.string()});
        parse_options(args);
        settle_resource_folder();
        // Has to come last: it needs the folder settled and the options parsed to lay them over
        // the file's values.
        load_app_state_with_options();
        c.check();
    }
    reset_globals();
}

// The live benchmark writes its report at the end: a report that would land in the project is
// refused before anything starts.
TEST(CommandLineDeathTest, BenchmarkReportIntoTheProjectEndsAtOnce) {
    TempFolder folder;
    const std::filesystem::path project = folder.path / "song.tarnwick";
    std::filesystem::create_directories(project);
    std::ofstream(project / "project.json") << "{}";
    // A hard link gives the same file a second name outside the project, so comparing paths would
    // not reveal that the report lands in the project. Both names must be refused.
    std::filesystem::create_hard_link(project / "project.json", folder.path / "report.json");
    for (const std::filesystem::path& report : {project / "project.json", folder.path / "report.json"}) {
        // The pattern stops after "it ", which leaves the wording of the reason free.
        EXPECT_EXIT(arguments({"--benchmark", project.string(), "--report", report.string(), "--resource-path",
                               folder.path.string()}),
                    ::testing::ExitedWithCode(1), "cannot write '" + report.string() + "': it ");
    }
    // Reads the document after both refusals, to show that neither attempt truncated or rewrote
    // it.
    std::ifstream document(project / "project.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(document), {}), "{}");
    reset_globals();
}
