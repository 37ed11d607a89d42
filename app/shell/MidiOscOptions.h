#pragma once
// The command-line options of the MIDI clock and the OSC input. The command line fills
// MidiOscOptions; after the app state is loaded the options override what it remembered.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

struct MidiOscOptions {
    std::optional<std::string> midi_clock_out_option;
    float midi_offset_option = std::numeric_limits<float>::quiet_NaN();
    std::optional<bool> osc_option;
    int osc_port_option = 0;
    std::optional<std::string> osc_host_option;
};

// When args[index] is "--midi-clock-out", "--midi-offset", "--osc", "--osc-host" or
// "--list-midi-ports", handles it, leaves index on the last argument it consumed and returns true.
bool parse_midi_osc_option(const std::vector<std::string>& args, int& index, MidiOscOptions& options);

// Prints the MIDI port lists and ends the process with status 0.
[[noreturn]] void list_midi_ports_and_exit();

// State is the app state record: its midi_clock_out, midi_port, midi_offset, osc, osc_port
// and osc_host fields take the options that were given.
template <typename State>
void apply_midi_osc_options(const MidiOscOptions& options, State& state) {
    if (options.midi_clock_out_option) {
        if (*options.midi_clock_out_option == "off") {
            state.midi_clock_out = false;
            state.midi_port.clear();
        } else {
            state.midi_clock_out = true;
            state.midi_port = *options.midi_clock_out_option;
        }
    }
    if (!std::isnan(options.midi_offset_option))
        state.midi_offset = std::clamp(options.midi_offset_option, -100.0f, 100.0f);
    if (options.osc_option) state.osc = *options.osc_option;
    if (options.osc_port_option > 0) state.osc_port = options.osc_port_option;
    if (options.osc_host_option) state.osc_host = *options.osc_host_option;
}
