/*
 * Checks how parse_midi_osc_option collects the MIDI and OSC arguments in a MidiOscOptions, and
 * how apply_midi_osc_options then lays them over the remembered state. The parser gets the
 * argument index by reference and moves it on when it takes a value, so the list of visited
 * indices shows what was consumed. An option that was not given stays recognisable as an empty
 * optional, a NaN offset or port 0. Range handling is split: the parser rejects bad ports, while
 * the offset is limited only when it is applied.
 */
#include "app/shell/MidiOscOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/logging.h"

namespace {

struct Outcome {
    MidiOscOptions options;
    std::vector<int> visited;  // indices that reached the option handler as options
    std::vector<std::string> warnings;
};

// Walks the arguments as the command line does: an argument that no option took is visited next.
Outcome walk(const std::vector<std::string>& args) {
    Outcome out;
    // Header flag and hook are global, and the hook refers to the local result, so both are reset
    // before returning.
    ostrel::log_header_enabled.warning = false;
    ostrel::set_warning_log_hook([&out](const std::string& line) { out.warnings.push_back(line); });
    for (int i = 0; i < static_cast<int>(args.size()); ++i) {
        out.visited.push_back(i);
        // The call may advance i. For "--osc 8000" only index 0 is visited, while for "--osc abc"
        // the word is left alone and index 1 is visited next.
        parse_midi_osc_option(args, i, out.options);
    }
    ostrel::set_warning_log_hook(nullptr);
    ostrel::log_header_enabled.warning = true;
    return out;
}

const std::string osc_warning = "'--osc' expects a port ( 1 \u2026 65535 ) or `off`. using the remembered port.";
const std::string offset_warning = "'--midi-offset' expects milliseconds. ignoring it.";

TEST(MidiOscOptions, Table) {
    struct Case {
        std::vector<std::string> args;
        std::vector<int> visited;
        // An optional separates an option that was not given from one given without a port name.
        std::optional<std::string> clock_out;
        float offset;  // NaN: not given
        std::optional<bool> osc;
        int port;
        std::optional<std::string> host;
        std::vector<std::string> warnings;
    };
    const float none = std::nanf("");
    // Each option decides differently whether to take the next argument. The clock output takes a
    // name but not another option such as "--fps". The offset takes whatever reads fully as a
    // number, so "-250" is a value despite its dash and "5ms" is left over. "--osc" takes any
    // number, even one out of range or too large for 32 bits, and then warns and keeps port 0; a
    // word is not taken. "--osc-host" takes the next argument even if it looks like an option.
    const Case cases[] = {
        {{"--midi-clock-out"}, {0}, "", none, {}, 0, {}, {}},
        {{"--midi-clock-out", "off"}, {0}, "off", none, {}, 0, {}, {}},
        {{"--midi-clock-out", "USB Midi"}, {0}, "USB Midi", none, {}, 0, {}, {}},
        {{"--midi-clock-out", "--fps", "30"}, {0, 1, 2}, "", none, {}, 0, {}, {}},
        {{"--midi-offset", "-250"}, {0}, {}, -250.0f, {}, 0, {}, {}},
        {{"--midi-offset", "+12.5"}, {0}, {}, 12.5f, {}, 0, {}, {}},
        {{"--midi-offset", "5ms"}, {0, 1}, {}, none, {}, 0, {}, {offset_warning}},
        {{"--midi-offset", ""}, {0, 1}, {}, none, {}, 0, {}, {offset_warning}},
        {{"--midi-offset"}, {0}, {}, none, {}, 0, {}, {offset_warning}},
        {{"--osc"}, {0}, {}, none, true, 0, {}, {}},
        {{"--osc", "off"}, {0}, {}, none, false, 0, {}, {}},
        {{"--osc", "8000"}, {0}, {}, none, true, 8000, {}, {}},
        {{"--osc", "70000"}, {0}, {}, none, true, 0, {}, {osc_warning}},
        {{"--osc", "0"}, {0}, {}, none, true, 0, {}, {osc_warning}},
        {{"--osc", "10000000000"}, {0}, {}, none, true, 0, {}, {osc_warning}},
        {{"--osc", "abc"}, {0, 1}, {}, none, true, 0, {}, {osc_warning}},
        {{"--osc", "--fullscreen"}, {0, 1}, {}, none, true, 0, {}, {}},
        {{"--osc-host", "0.0.0.0"}, {0}, {}, none, {}, 0, "0.0.0.0", {}},
        {{"--osc-host", "--osc"}, {0}, {}, none, {}, 0, "--osc", {}},
        {{"--osc-host"}, {0}, {}, none, {}, 0, {}, {"'--osc-host' expects an address. using the remembered one."}},
        {{"--osc-host", ""}, {0}, {}, none, {}, 0, {}, {"'--osc-host' expects an address. using the remembered one."}},
    };
    for (const Case& c : cases) {
        const Outcome out = walk(c.args);
        const std::string label = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(out.visited, c.visited) << label;
        EXPECT_EQ(out.options.midi_clock_out_option, c.clock_out) << label;
        // NaN is not equal even to itself, so an offset that was not given needs its own check.
        if (std::isnan(c.offset)) {
            EXPECT_TRUE(std::isnan(out.options.midi_offset_option)) << label;
        } else {
            EXPECT_FLOAT_EQ(out.options.midi_offset_option, c.offset) << label;
        }
        EXPECT_EQ(out.options.osc_option, c.osc) << label;
        EXPECT_EQ(out.options.osc_port_option, c.port) << label;
        EXPECT_EQ(out.options.osc_host_option, c.host) << label;
        EXPECT_EQ(out.warnings, c.warnings) << label;
    }
}

TEST(MidiOscOptions, OtherArgumentsAreLeftToTheCommandLine) {
    MidiOscOptions options;
    // "--oscillator" begins with "--osc" but must not match, so names are compared whole. For a
    // foreign argument the parser returns false and leaves the index where it was.
    const std::vector<std::string> args = {"--fullscreen", "--oscillator"};
    for (int i = 0; i < 2; ++i) {
        int index = i;
        EXPECT_FALSE(parse_midi_osc_option(args, index, options));
        EXPECT_EQ(index, i);
    }
}

// Stands in for the application's state. apply_midi_osc_options accepts this local type, so it has
// to be a template that finds the fields by these names; renaming one there means renaming it
// here.
struct RememberedState {
    bool midi_clock_out = true;
    std::string midi_port = "USB Midi";
    float midi_offset = 3.0f;
    bool osc = false;
    int osc_port = 7000;
    std::string osc_host = "127.0.0.1";
};

TEST(MidiOscOptions, OverrideTheRememberedState) {
    RememberedState state;
    // With no option given, the remembered clock output, port and offset must survive unchanged.
    apply_midi_osc_options(MidiOscOptions{}, state);
    EXPECT_TRUE(state.midi_clock_out);
    EXPECT_EQ(state.midi_port, "USB Midi");
    EXPECT_EQ(state.midi_offset, 3.0f);

    MidiOscOptions off;
    off.midi_clock_out_option = "off";
    // Parsing keeps -250 as it is; applying limits the offset to -100 to 100 ms.
    off.midi_offset_option = -250.0f;
    off.osc_option = true;
    off.osc_port_option = 8000;
    off.osc_host_option = "0.0.0.0";
    apply_midi_osc_options(off, state);
    EXPECT_FALSE(state.midi_clock_out);
    EXPECT_EQ(state.midi_port, "");
    EXPECT_EQ(state.midi_offset, -100.0f);
    EXPECT_TRUE(state.osc);
    EXPECT_EQ(state.osc_port, 8000);
    EXPECT_EQ(state.osc_host, "0.0.0.0");

    MidiOscOptions virtual_port;
    virtual_port.midi_clock_out_option = "";
    virtual_port.midi_offset_option = 250.0f;
    // Works on the state left by the previous call, so this also shows the clock output being
    // switched on again after "off".
    apply_midi_osc_options(virtual_port, state);
    EXPECT_TRUE(state.midi_clock_out);
    EXPECT_EQ(state.midi_port, "");
    EXPECT_EQ(state.midi_offset, 100.0f);
}

TEST(MidiOscOptionsDeathTest, ListingThePortsEndsTheProcess) {
    MidiOscOptions options;
    const std::vector<std::string> args = {"--list-midi-ports", "--osc"};
    int index = 0;
    // The exit happens in a child process, so the test program itself goes on. Exit code 0 marks
    // the listing as a normal end, and "--osc" after it is not reached.
    EXPECT_EXIT(parse_midi_osc_option(args, index, options), ::testing::ExitedWithCode(0), "");
}

}  // namespace
