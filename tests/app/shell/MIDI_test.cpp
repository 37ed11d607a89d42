/*
 * Checks how MIDI finds, lists and opens ports, and what state MidiClock is left in when its
 * output opens or fails to open. Log hooks collect the console and error lines, which the tests
 * then search for the expected text. What the virtual output does depends on the machine, so those
 * tests first ask sequencer_present() and skip themselves where their case cannot occur. Where a
 * sequencer exists, a second sequencer client looks for the new port from outside.
 */
#include "app/shell/MIDI.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/shell/MidiClock.h"
#include "runtime/logging.h"

namespace {

// The hook keeps a pointer to this object, so it must stay in place until the destructor removes
// the hook. Tests declare it before the MIDI or MidiClock object; locals are destroyed in reverse
// order, so errors logged during their teardown are still caught.
struct CapturedErrors {
    std::vector<std::string> lines;
    CapturedErrors() {
        ostrel::set_error_log_hook([this](const std::string& line) { lines.push_back(line); });
    }
    ~CapturedErrors() { ostrel::set_error_log_hook(nullptr); }
    bool contains(const std::string& text) const {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

void quiet_alsa_errors(const char*, int, const char*, int, const char*, ...) {}

// Whether this machine has an ALSA sequencer at all (not in most containers and CI runners).
bool sequencer_present() {
    snd_seq_t* seq = nullptr;
    // ALSA prints its own message when the open fails, which is an expected result here. Passing
    // nullptr afterwards brings back the library's default handler.
    snd_lib_error_set_handler(quiet_alsa_errors);
    const int result = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0);
    snd_lib_error_set_handler(nullptr);
    if (result < 0) return false;
    snd_seq_close(seq);
    return true;
}

// The names of the sequencer ports that others can subscribe to for reading.
std::vector<std::string> readable_sequencer_ports() {
    std::vector<std::string> names;
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) return names;
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // A query looks for the next higher number, so -1 makes the search start before client 0. The
    // port is set back to -1 for each client for the same reason. The info blocks come from alloca
    // and vanish on return, so only the sequencer handle needs closing.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        snd_seq_port_info_set_client(port, snd_seq_client_info_get_client(client));
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0)
            if (snd_seq_port_info_get_capability(port) & SND_SEQ_PORT_CAP_SUBS_READ)
                names.emplace_back(snd_seq_port_info_get_name(port));
    }
    snd_seq_close(seq);
    return names;
}

TEST(MIDI, PortNameMatching) {
    // The null entry stands for a device that does not count. It keeps its place so that the
    // returned index is still the position in the full list. Exact names have to be tried over the
    // whole list before partial ones: "USB" is part of entries 2 and 3, yet entry 4 must win.
    const std::vector<const char*> names = {"Midi Through Port-0", nullptr, "USB Midi", "USB Midi 2", "USB"};
    struct Case {
        const char* text;
        int index;
    } cases[] = {
        {"USB", 4},       // an exact name wins over earlier partial matches
        {"USB Midi", 2},  // exact
        {"Midi", 0},      // among partial matches the lowest index
        {"Midi 2", 3},    // part of a name
        {"usb", -1},      // case-sensitive
        {"", 0},          // the first device that counts
        {"nowhere", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(MIDI::match_port(names, c.text), c.index) << c.text;
    // The skipped null still counts as index 0, so the match is 1.
    EXPECT_EQ(MIDI::match_port({nullptr, "Synth"}, "Synth"), 1);
}

TEST(MIDI, PortListsGoToTheConsole) {
    std::vector<std::string> lines;
    // The hook and the header flag are global, and the hook refers to a local vector. Both are put
    // back before the assertions, because a failing ASSERT leaves the test at once.
    ostrel::log_header_enabled.console = false;
    ostrel::set_console_log_hook([&lines](const std::string& line) { lines.push_back(line); });
    {
        MIDI midi;
        midi.list_ports();
    }
    ostrel::set_console_log_hook(nullptr);
    ostrel::log_header_enabled.console = true;
    const int n = Pm_CountDevices();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "+++ MIDI input ports");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "+++ "), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "+++ MIDI output ports"), lines.end());
    // Two headings and one separator make three fixed lines, and a device can add one line to each
    // list. With 2 devices that is at most 7 lines.
    EXPECT_LE(lines.size(), 3u + 2u * static_cast<std::size_t>(n));
    for (const std::string& line : lines) {
        if (line != "+++ " && !line.ends_with("ports")) {
            EXPECT_TRUE(line.starts_with("+++\t")) << line;
        }
    }
}

TEST(MIDI, PortIndexErrors) {
    CapturedErrors errors;
    MIDI midi;
    // Device numbers run from 0 to n - 1, so n is the first one past the end. This also works with
    // no devices, where n is 0.
    const int n = Pm_CountDevices();
    EXPECT_FALSE(midi.open_output(n, 1));
    EXPECT_TRUE(errors.contains("+++ MIDI error: port " + std::to_string(n) + " not available"));
    EXPECT_FALSE(midi.open_output(-1, 1));
    EXPECT_TRUE(errors.contains("+++ MIDI error: port -1 not available"));
    EXPECT_FALSE(midi.has_output());
}

TEST(MIDI, UnknownPortLeavesTheClockClosed) {
    CapturedErrors errors;
    MidiClock clock;
    EXPECT_FALSE(clock.open("no such port anywhere", 0.0f));
    EXPECT_TRUE(errors.contains("+++ MIDI error: output port 'no such port anywhere' not found"));
    EXPECT_FALSE(clock.enabled);
    EXPECT_EQ(clock.midi, nullptr);
    // A failed open leaves midi null, so tick must return without queueing anything.
    clock.tick(0, 0.0, true, 120.0f, 48000.0f);
    EXPECT_EQ(clock.write_count, 0u);
}

TEST(MIDI, WithoutASequencerTheVirtualOutputFailsAlone) {
    if (sequencer_present()) GTEST_SKIP() << "this machine has an ALSA sequencer";
    CapturedErrors errors;
    MidiClock clock;
    EXPECT_FALSE(clock.open("", 0.0f));
    // The failure must be reported once, not again by each layer it passes through.
    ASSERT_EQ(errors.lines.size(), 1u);
    // The match stops at the colon, so the reason that follows may differ between machines.
    EXPECT_TRUE(errors.contains("+++ MIDI error creating virtual output 'Tarnwick': "));
    EXPECT_FALSE(clock.enabled);
    EXPECT_EQ(clock.midi, nullptr);
    clock.tick(0, 0.0, true, 120.0f, 48000.0f);
    EXPECT_EQ(clock.write_count, 0u);
}

TEST(MIDI, VirtualOutputTarnwickCanBeSubscribed) {
    if (!sequencer_present()) GTEST_SKIP() << "no ALSA sequencer here (snd-seq not loaded)";
    CapturedErrors errors;
    MidiClock clock;
    ASSERT_TRUE(clock.open("", 0.0f));
    EXPECT_EQ(clock.midi->output_name, "Tarnwick");
    // The list is read through a separate client while the clock is still open, which shows that
    // other programs can see the port.
    const std::vector<std::string> ports = readable_sequencer_ports();
    EXPECT_NE(std::find(ports.begin(), ports.end(), "Tarnwick"), ports.end());
    clock.update_time_filter(512, 48000.0f);
    clock.tick(0, 0.0, true, 120.0f, 48000.0f);
    clock.close();
    // Checked after close, so an error from opening, ticking or closing would fail the test.
    EXPECT_TRUE(errors.lines.empty());
}

TEST(MIDI, SecondVirtualOutputOnOneInstanceIsRefused) {
    if (!sequencer_present()) GTEST_SKIP() << "no ALSA sequencer here";
    CapturedErrors errors;
    MIDI midi;
    ASSERT_TRUE(midi.open_virtual_output("Tarnwick", 1));
    // An instance holds one output at a time. The refusal applies even to the same name and must
    // leave the first port open.
    EXPECT_FALSE(midi.open_virtual_output("Tarnwick", 1));
    EXPECT_TRUE(errors.contains(
        "+++ MIDI error: an output port is already open ( 'Tarnwick' ) \u2014 use one MIDI instance per port"));
    EXPECT_TRUE(midi.has_output());
}

}  // namespace
