/*
 * Reads one command-line option per call into MidiOscOptions, moving the caller's index over any
 * value it takes. A false return means the option belongs to someone else. Values that cannot be
 * used lead to a warning and a setting that counts as not given, so parsing goes on. The port
 * listing is the exception, as it ends the process.
 */
#include "app/shell/MidiOscOptions.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "app/shell/MIDI.h"
#include "runtime/logging.h"

namespace {

bool starts_with_dashes(const std::string& text) { return text.starts_with("--"); }

// The argument after index as a count: consumed once it is all digits, also when its value (0)
// is then refused; one too large for an int reads as the largest int, for the caller's range check.
bool read_count_after(const std::vector<std::string>& args, int& index, int& out) {
    const auto next = static_cast<std::size_t>(index) + 1;
    if (next >= args.size()) return false;
    const std::string& text = args[next];
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    // Moved before the value is judged, so a refused number is not read again as an option of its
    // own.
    index += 1;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    out = error == std::errc::result_out_of_range ? std::numeric_limits<int>::max() : value;
    return out > 0;
}

// The whole text as a float, independent of the C locale.
bool read_milliseconds(const std::string& text, float& out) {
    // std::from_chars takes no leading plus, so one is removed here; "+-5" keeps its plus and is
    // refused.
    std::string_view digits = text;
    if (digits.starts_with('+') && !digits.starts_with("+-")) digits.remove_prefix(1);
    if (digits.empty()) return false;
    float value = 0.0f;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Trailing text such as the "ms" in "5ms" makes the whole argument invalid.
    if (end != digits.data() + digits.size()) return false;
    if (error == std::errc::result_out_of_range) {
        // "1e99" becomes infinity, which apply_midi_osc_options later clamps to 100.
        value =
            digits.starts_with('-') ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    } else if (error != std::errc()) {
        return false;
    }
    out = value;
    return true;
}

}  // namespace

bool parse_midi_osc_option(const std::vector<std::string>& args, int& index, MidiOscOptions& options) {
    const std::string& option = args[static_cast<std::size_t>(index)];
    const auto next = static_cast<std::size_t>(index) + 1;
    const bool has_next = next < args.size();

    if (option == "--midi-clock-out") {
        // An empty string differs from an unset option: it turns the clock on with an empty port
        // name.
        options.midi_clock_out_option = std::string();
        // A word starting with two dashes is left for the next call as an option.
        if (has_next && !starts_with_dashes(args[next])) {
            options.midi_clock_out_option = args[next];
            index += 1;
        }
    } else if (option == "--midi-offset") {
        float value = 0.0f;
        // No dash test here, so "-20" is read as a number. Text that is not a number is not
        // consumed.
        if (has_next && read_milliseconds(args[next], value)) {
            options.midi_offset_option = value;
            index += 1;
        } else {
            ostrel::warning("'--midi-offset' expects milliseconds. ignoring it.");
            // NaN marks the offset as not given, which also discards a value from an earlier
            // --midi-offset.
            options.midi_offset_option = std::numeric_limits<float>::quiet_NaN();
        }
    } else if (option == "--osc") {
        // Given without a value, the option switches OSC on and leaves the port setting alone.
        options.osc_option = true;
        if (has_next && args[next] == "off") {
            options.osc_option = false;
            index += 1;
        } else if (has_next && !starts_with_dashes(args[next])) {
            int port = 0;
            // "70000" is consumed and then refused by the range check, while "abc" is refused
            // without being consumed.
            if (!read_count_after(args, index, port) || port > 65535) {
                ostrel::warning("'--osc' expects a port ( 1 \u2026 65535 ) or `off`. using the remembered port.");
                // 0 stands for no port given, so the state keeps its own.
                options.osc_port_option = 0;
            } else {
                options.osc_port_option = port;
            }
        }
    } else if (option == "--osc-host") {
        // An empty address would mean every interface; the network is reached only by naming it.
        if (has_next && !args[next].empty()) {
            options.osc_host_option = args[next];
            index += 1;
        } else {
            // An empty argument is consumed along with the option although it is refused.
            if (has_next) index += 1;
            ostrel::warning("'--osc-host' expects an address. using the remembered one.");
        }
    } else if (option == "--list-midi-ports") {
        list_midi_ports_and_exit();
    } else {
        return false;
    }
    return true;
}

void list_midi_ports_and_exit() {
    {
        // The inner scope destroys the MIDI object before std::exit, which does not run the
        // destructors of locals; PortMidi would otherwise not be terminated.
        MIDI midi;
        midi.list_ports();
    }
    std::exit(0);
}
