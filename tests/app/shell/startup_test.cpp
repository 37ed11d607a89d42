/*
 * Runs the instrument's setup and shutdown on a temporary resource folder and checks the folders,
 * log lines, saved view and services they leave behind. Setup takes its input from globals, so
 * each test fills in app_state, benchmark and any sample files first, then calls
 * setup_instrument_state and later tarnwick_shutdown. The reverb exists between those two calls,
 * and the OSC port is held for the same span.
 */
#include "app/shell/startup.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/editor/editor_state.h"
#include "app/shell/AppState.h"
#include "app/shell/Benchmark.h"
#include "app/shell/MidiClock.h"
#include "app/shell/Reverb.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "app/shell/TarnwickOSC.h"
#include "app/shell/app_globals.h"
#include "app/shell/audio_engine.h"
#include "app/shell/sample_library.h"
#include "osc_support.h"
#include "shell_test_support.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

namespace {

// Matches whole lines; the checks for absent messages compare just the beginning of a line.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct Startup : ::testing::Test {
    void SetUp() override {
        // Neither of these two folders exists yet, so setup has to create the parents as well.
        resource_folder = (folder.path / "Documents" / "tarnwick").string();
        app_state = AppState{};
        // ShellGlobals resets the benchmark's offline flag but not this one.
        benchmark.active = false;
    }
    void TearDown() override {
        benchmark.active = false;
        app_state = AppState{};
    }
    // Constructed before SetUp, so its reset does not wipe the resource folder set there, and
    // destroyed last, after the log and the temporary folder.
    ShellGlobals globals;
    TempFolder folder;
    LogCapture log;
};

TEST_F(Startup, AFirstStartMakesTheFoldersAndShutdownRemembersTheView) {
    setup_instrument_state();
    const std::vector<std::string> console = log.console();
    EXPECT_TRUE(contains(console, "created folder '" + resource_folder + "/samples'"));
    EXPECT_TRUE(contains(console, "created folder '" + resource_folder + "/projects'"));
    EXPECT_TRUE(contains(console, "resource folder: " + resource_folder));
    EXPECT_NE(reverb, nullptr);
    EXPECT_TRUE(osd_info);

    // Changed between setup and shutdown, to show that shutdown saves the live values and not
    // those it started with.
    global_settings().grid = 16.0f;
    global_settings().snap = false;
    osd_ops = false;
    tarnwick_shutdown();
    EXPECT_EQ(reverb, nullptr);
    AppState saved;
    // Read into a fresh object, so the values below come from the file and not from app_state.
    ASSERT_TRUE(saved.load(resource_folder + "/app-state.json"));
    EXPECT_EQ(saved.grid, 16.0f);
    EXPECT_FALSE(saved.snap);
    EXPECT_TRUE(saved.show_info);
    EXPECT_FALSE(saved.show_ops);

    // A second start finds the folders and creates nothing.
    log.clear();
    setup_instrument_state();
    for (const std::string& line : log.console()) EXPECT_EQ(line.rfind("created folder", 0), std::string::npos);
    tarnwick_shutdown();
    // The fixture does not restore these settings, so later tests would inherit the changed view.
    global_settings() = TarnwickGlobalSettings{};
    osd_ops = true;
}

// The device plays from before setup: while a block holds the scene, setup touches nothing that
// the block reads, and it finishes once the block is done.
TEST_F(Startup, SetupWaitsForABlockInProgress) {
    // With a sample on disk, an empty loaded_samples below means that setup is still waiting.
    write_wav(std::filesystem::path(resource_folder) / "samples" / "bell.wav", 64, 48000);
    // Declared outside the locked block because the join must come after the unlock: setup needs
    // the mutex to finish, and joining while holding it would hang.
    std::thread setup;
    {
        std::lock_guard<std::mutex> block(scene_mutex);
        setup = std::thread(setup_instrument_state);
        // Time for setup to reach the lock. A slow thread cannot make the checks fail, as nothing
        // is loaded by then either.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(reverb, nullptr);
        EXPECT_TRUE(loaded_samples.empty());
    }
    setup.join();
    EXPECT_NE(reverb, nullptr);
    EXPECT_EQ(sample_names(), std::vector<std::string>{"bell"});
    tarnwick_shutdown();
}

TEST_F(Startup, TheBenchmarkStartsNeitherClockNorOscAndWritesNoAppState) {
    benchmark.active = true;
    // Clock and OSC are both asked for, on a free port, so that their absence comes from the
    // benchmark and not from a setting or a port in use.
    app_state.osc = true;
    app_state.osc_port = free_udp_port();
    app_state.midi_clock_out = true;
    setup_instrument_state();
    EXPECT_FALSE(midi_clock.enabled.load());
    for (const std::string& line : log.console()) EXPECT_EQ(line.rfind("OSC listening", 0), std::string::npos);
    tarnwick_shutdown();
    EXPECT_FALSE(std::filesystem::exists(resource_folder + "/app-state.json"));
}

TEST_F(Startup, OscListensFromSetupUntilShutdown) {
    const int port = free_udp_port();
    app_state.osc = true;
    app_state.osc_port = port;
    setup_instrument_state();
    EXPECT_TRUE(contains(log.console(), "OSC listening on 127.0.0.1:" + std::to_string(port)));

    const std::vector<char> packet = osc_message("/tarnwick/play", [](osc::OutboundPacketStream& s) { s << true; });
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(packet.size()));
    close(fd);
    std::vector<OscCommand> commands;
    // Delivery takes time, so the queue is polled. Polling ends with the first batch that holds
    // anything, so no received command is overwritten by a later call.
    wait_until([&] {
        commands = tarnwick_osc.take_commands();
        return !commands.empty();
    });
    // Fatal, since after a timeout there is no element 0 to read.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].kind, OscCommand::play);

    tarnwick_shutdown();
    // The port is given back: another program can take it.
    const int again = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at = to;
    // No address reuse is requested, so this bind would fail if shutdown had left the socket open.
    EXPECT_EQ(bind(again, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    close(again);
}

TEST_F(Startup, TheClockRunsFromSetupUntilShutdownWhereASequencerExists) {
    app_state.midi_clock_out = true;
    setup_instrument_state();
    // Without a sequencer the error is logged and everything else starts as usual.
    const bool running = midi_clock.enabled.load();
    // Both outcomes are accepted, but a clock that is off must have logged an error.
    if (!running) {
        EXPECT_FALSE(log.errors().empty());
    }
    EXPECT_NE(reverb, nullptr);
    tarnwick_shutdown();
    EXPECT_FALSE(midi_clock.enabled.load());
}

}  // namespace
