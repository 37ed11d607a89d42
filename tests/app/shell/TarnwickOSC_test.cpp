/*
 * Drives TarnwickOSC from outside: datagrams go in through real sockets, commands come out of its
 * queue, and problems come out as log lines. Commands arrive on a receiving thread and wait until
 * take_commands empties the queue, so tests that send over UDP poll for them with a time limit.
 * Errors in a message travel through the same queue as commands and become warnings only when
 * report_error is called. Captured replaces the process-wide log hooks for the length of a test,
 * and ports are picked at run time so that tests do not depend on a fixed number being free.
 */
#include "app/shell/TarnwickOSC.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "osc_support.h"
#include "runtime/logging.h"
#include "support/wait_until.h"

namespace {

// Log lines of one level without their headers, for the life of the object.
struct Captured {
    std::vector<std::string> warnings;
    std::vector<std::string> console;
    // The hooks keep a pointer to this object, so it must not be copied or moved while it lives.
    // Headers are switched off so that tests can compare whole lines.
    Captured() {
        ostrel::log_header_enabled.warning = false;
        ostrel::log_header_enabled.console = false;
        ostrel::set_warning_log_hook([this](const std::string& line) { warnings.push_back(line); });
        ostrel::set_console_log_hook([this](const std::string& line) { console.push_back(line); });
    }
    // The hooks are removed before the vectors they write to are destroyed. The header flags go
    // back to true, not to a remembered value.
    ~Captured() {
        ostrel::set_warning_log_hook(nullptr);
        ostrel::set_console_log_hook(nullptr);
        ostrel::log_header_enabled.warning = true;
        ostrel::log_header_enabled.console = true;
    }
};

// Sends one datagram to 127.0.0.1:port from a child process and waits for it to end.
void send_from_another_process(int port, const std::vector<char>& packet) {
    // The child makes plain socket calls and leaves through _exit, so it runs none of the exit
    // handlers and flushes none of the buffered output it inherited from the test process.
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(port));
        const ssize_t sent = sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        // The exit code is how the result gets back, since a failed expectation in the child would
        // not be seen by the parent. A datagram sent only in part counts as a failure.
        _exit(sent == static_cast<ssize_t>(packet.size()) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // ASSERT_TRUE leaves only this helper when it fails; the calling test goes on.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Takes the queue as the draw does until count commands have arrived or the wait's bound passed.
std::vector<OscCommand> wait_for_commands(TarnwickOSC& osc, std::size_t count) {
    // The queue is taken whole each time, so the result can be longer than count, and it is
    // shorter if the time runs out. The size is for the caller to check.
    std::vector<OscCommand> all;
    wait_until([&] {
        for (OscCommand& c : osc.take_commands()) all.push_back(std::move(c));
        return all.size() >= count;
    });
    return all;
}

// A UDP socket that holds a port, as another program would.
struct HeldPort {
    int fd = -1;
    int port = 0;
    // Takes the address in host byte order, as INADDR_LOOPBACK and INADDR_ANY are defined.
    explicit HeldPort(in_addr_t address) {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(address);
        // The port field is still zero, so the system picks a free port, and getsockname then
        // reads back which one it was.
        bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
        socklen_t size = sizeof at;
        getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size);
        port = ntohs(at.sin_port);
    }
    ~HeldPort() { close(fd); }
};

TEST(TarnwickOSC, CommandsFromAnotherProcessAreQueued) {
    // Declared before osc so that it is destroyed after it: the receiver is gone before the hooks
    // are.
    Captured log;
    TarnwickOSC osc;
    const int port = free_udp_port();
    ASSERT_TRUE(osc.open(port, "127.0.0.1"));
    EXPECT_EQ(osc.listening_text, "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(log.console, std::vector<std::string>{"OSC listening on 127.0.0.1:" + std::to_string(port)});

    // Each call waits for its child to end, so the first datagram has been sent before the second
    // child starts. The order checked below rests on this.
    send_from_another_process(port, osc_message("/tarnwick/play", [](osc::OutboundPacketStream& s) { s << false; }));
    send_from_another_process(port,
                              osc_message("/tarnwick/entity/42/mute", [](osc::OutboundPacketStream& s) { s << 1.0f; }));
    const std::vector<OscCommand> commands = wait_for_commands(osc, 2);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].kind, OscCommand::play);
    EXPECT_FALSE(commands[0].value);
    EXPECT_EQ(commands[1].kind, OscCommand::mute);
    EXPECT_EQ(commands[1].entity_id, 42u);
    EXPECT_TRUE(commands[1].value);
    EXPECT_TRUE(log.warnings.empty());
}

// A receiver on all interfaces is also reached through loopback. The unknown address is not
// dropped on arrival but comes out of the queue as a command of kind error_kind.
TEST(TarnwickOSC, AllInterfacesAndTheSender) {
    Captured log;
    TarnwickOSC osc;
    const int port = free_udp_port();
    ASSERT_TRUE(osc.open(port, "0.0.0.0"));
    EXPECT_EQ(osc.listening_text, "0.0.0.0:" + std::to_string(port));
    OscSender sender;
    ASSERT_TRUE(sender.open("127.0.0.1", port));
    const std::vector<char> packet = osc_message("/nowhere", [](osc::OutboundPacketStream& s) { s << true; });
    sender.send_packet(packet.data(), packet.size());
    const std::vector<OscCommand> commands = wait_for_commands(osc, 1);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].kind, OscCommand::error_kind);
    EXPECT_EQ(commands[0].error, "unknown address");

    OscSender unresolved;
    EXPECT_FALSE(unresolved.open("255.255.255.255", port));
    EXPECT_EQ(unresolved.error_text,
              "cannot send to 255.255.255.255:" + std::to_string(port) + ": address does not resolve");
    // A sender that failed to open can still be called: it has no socket, so it writes one error
    // line instead of sending.
    testing::internal::CaptureStderr();
    unresolved.send_packet(packet.data(), packet.size());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "+++ OSC error: no transmit socket created\n");
}

// Every way of failing must return false and leave a warning with the address, the port and a
// reason, and the receiver must not be left listening.
TEST(TarnwickOSC, ListenFailuresWarnAndLeaveOscOff) {
    Captured log;
    TarnwickOSC osc;
    {
        HeldPort held(INADDR_LOOPBACK);
        EXPECT_FALSE(osc.open(held.port, "127.0.0.1"));
        ASSERT_EQ(log.warnings.size(), 1u);
        const std::string prefix = "OSC: cannot listen on 127.0.0.1:" + std::to_string(held.port) + ": ";
        EXPECT_TRUE(log.warnings[0].starts_with(prefix)) << log.warnings[0];
        EXPECT_TRUE(log.warnings[0].ends_with(". running without OSC.")) << log.warnings[0];
        // The reason comes from the system and its wording can differ, so the test only requires
        // some text between the prefix and the ending.
        EXPECT_GT(log.warnings[0].size(), prefix.size() + std::string(". running without OSC.").size());
        EXPECT_FALSE(osc.receiver.is_listening());
        EXPECT_TRUE(osc.listening_text.empty());
    }
    {
        HeldPort held(INADDR_ANY);
        // An empty host is shown as * in the warning, so the line does not start with a bare
        // colon.
        EXPECT_FALSE(osc.open(held.port, ""));
        EXPECT_TRUE(log.warnings.back().starts_with("OSC: cannot listen on *:" + std::to_string(held.port) + ": "));
    }
    const int port = free_udp_port();
    EXPECT_FALSE(osc.open(port, "255.255.255.255"));
    EXPECT_EQ(log.warnings.back(), "OSC: cannot listen on 255.255.255.255:" + std::to_string(port) +
                                       ": address does not resolve. running without OSC.");
    // Cut down to 16 bits, 70000 would become 4464, a different port that might well open, so the
    // range has to be checked before any such conversion.
    EXPECT_FALSE(osc.open(70000, "127.0.0.1"));
    EXPECT_EQ(log.warnings.back(), "OSC: cannot listen on 127.0.0.1:70000: port out of range. running without OSC.");
    // A host from the app state reaches the terminal quoted.
    EXPECT_FALSE(osc.open(port, "\x1b]0;x\x07\xc2\x9b"));
    EXPECT_TRUE(log.warnings.back().starts_with(
        "OSC: cannot listen on \\x1B]0;x\\x07\\xC2\\x9B:" + std::to_string(port) + ": "))
        << log.warnings.back();
    EXPECT_TRUE(log.console.empty());
}

TEST(TarnwickOSC, OpeningAgainReleasesTheFirstSocketAndEmptiesTheQueue) {
    Captured log;
    TarnwickOSC osc;
    const int first = free_udp_port();
    ASSERT_TRUE(osc.open(first, "127.0.0.1"));
    // Stands for a command that came in on the first port and was not taken. It must be gone after
    // the second open.
    osc.queue_command(OscCommand{});
    // The two ports must differ, or the checks that the first is free and the second is taken
    // would contradict each other.
    int second = free_udp_port();
    while (second == first) second = free_udp_port();
    ASSERT_TRUE(osc.open(second, "127.0.0.1"));
    EXPECT_TRUE(udp_port_bindable(INADDR_LOOPBACK, first));
    EXPECT_FALSE(udp_port_bindable(INADDR_LOOPBACK, second));
    EXPECT_TRUE(osc.take_commands().empty());
    // Stopping right after starting must not lose the stop request.
    for (int i = 0; i < 50; ++i) {
        // In the first round the receiver is still listening from the open above, so listen must
        // also cope with one that is already running.
        ASSERT_TRUE(osc.receiver.listen(second, "127.0.0.1"));
        osc.receiver.stop();
    }
    EXPECT_TRUE(udp_port_bindable(INADDR_LOOPBACK, second));
}

// Two receivers may hold the same port when the address is a multicast group, unlike the loopback
// port in the failure test, which only one socket can hold.
TEST(TarnwickOSC, MulticastAddressesCanBeShared) {
    Captured log;
    const int port = free_udp_port();
    TarnwickOSC first;
    TarnwickOSC second;
    EXPECT_TRUE(first.open(port, "239.255.7.7"));
    EXPECT_TRUE(second.open(port, "239.255.7.7"));
    // The streamed warnings[0] is evaluated only when the expectation fails, which is when there
    // is at least one warning.
    EXPECT_TRUE(log.warnings.empty()) << log.warnings[0];
}

// A full queue drops the newest commands, not the oldest: of ids 0 to 1099 it keeps 0 to 1023 and
// loses the last 76. Taking the commands makes room again.
TEST(TarnwickOSC, QueueHoldsAtMost1024Commands) {
    TarnwickOSC osc;
    for (int i = 0; i < 1100; ++i) {
        OscCommand command;
        command.entity_id = static_cast<uint32_t>(i);
        osc.queue_command(command);
    }
    const std::vector<OscCommand> taken = osc.take_commands();
    ASSERT_EQ(taken.size(), 1024u);
    EXPECT_EQ(taken.back().entity_id, 1023u);
    osc.queue_command(OscCommand{});
    EXPECT_EQ(osc.take_commands().size(), 1u);
}

// A problem counts as known only if both its text and its address were seen before: the same text
// with another address gives a new line, and so does another text with the same address. Control
// bytes are escaped in both parts.
TEST(TarnwickOSC, EachProblemIsReportedOnceAndSafely) {
    Captured log;
    TarnwickOSC osc;
    osc.report_error("unknown address", "/tarnwick/plya");
    osc.report_error("unknown address", "/tarnwick/plya");
    osc.report_error("unknown address", "/tarnwick/stop");
    osc.report_error("unknown address", "/\x1b[2J\x07");
    osc.report_error("bad argument type '\x1b'", "/tarnwick/play");
    EXPECT_EQ(log.warnings, (std::vector<std::string>{
                                "OSC: unknown address ( /tarnwick/plya )",
                                "OSC: unknown address ( /tarnwick/stop )",
                                "OSC: unknown address ( /\\x1B[2J\\x07 )",
                                "OSC: bad argument type '\\x1B' ( /tarnwick/play )",
                            }));
    osc.clear_reported();
    osc.report_error("unknown address", "/tarnwick/plya");
    EXPECT_EQ(log.warnings.size(), 5u);

    log.warnings.clear();
    osc.clear_reported();
    for (int i = 0; i < 1100; ++i) osc.report_error("no entity " + std::to_string(i), "/tarnwick/entity/x/mute");
    // 1100 different problems give 1024 warnings and one closing line. After that, nothing is
    // logged until clear_reported, which lifts the limit as well as forgetting the known problems.
    ASSERT_EQ(log.warnings.size(), 1025u);
    EXPECT_EQ(log.warnings[1023], "OSC: no entity 1023 ( /tarnwick/entity/x/mute )");
    EXPECT_EQ(log.warnings[1024], "OSC: further errors are not reported");
    osc.report_error("no entity 5", "/tarnwick/entity/x/mute");
    EXPECT_EQ(log.warnings.size(), 1025u);
    osc.clear_reported();
    osc.report_error("no entity 2000", "/tarnwick/entity/x/mute");
    EXPECT_EQ(log.warnings.size(), 1026u);
}

TEST(TarnwickOSC, SameBadAddressOverUdpIsOneWarningInTheDraw) {
    Captured log;
    TarnwickOSC osc;
    const int port = free_udp_port();
    ASSERT_TRUE(osc.open(port, "127.0.0.1"));
    const std::vector<char> packet = osc_message("/tarnwick/jump", [](osc::OutboundPacketStream& s) { s << true; });
    // Both datagrams become commands in the queue. The repeat is held back later, in report_error,
    // so the wait below can count on two commands.
    send_from_another_process(port, packet);
    send_from_another_process(port, packet);
    // What the draw does with error commands.
    for (const OscCommand& command : wait_for_commands(osc, 2)) {
        ASSERT_EQ(command.kind, OscCommand::error_kind);
        osc.report_error(command.error, command.address);
    }
    EXPECT_EQ(log.warnings, std::vector<std::string>{"OSC: unknown address ( /tarnwick/jump )"});
}

}  // namespace
