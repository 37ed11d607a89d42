/*
 * Checks how OSC messages become commands, and how the receiver in front of the parser copes with
 * bundles, broken packets and floods. The table test encodes a message, wraps its bytes as a
 * received packet and passes that to parse_osc_command. The fixture tests hand raw bytes to the
 * receiver's listener without a socket, while the flood test goes through real UDP. Error lines go
 * through one throttle and one stream shared by the whole process, so tests that count lines reset
 * the throttle first, and a test that redirects the stream puts it back.
 */
#include "app/shell/OscCommand.h"

#include <gtest/gtest.h>
#include <oscpack/osc/OscReceivedElements.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/OscReceiver.h"
#include "osc_support.h"
#include "util/formatting.h"

namespace {

using Arguments = std::function<void(osc::OutboundPacketStream&)>;

// oscpack's packet and message objects point into the bytes of packet instead of copying them, so
// the vector must live until the parse is done. The command is read after the vector is gone, so
// it has to own its strings.
OscCommand parse(const std::string& address, const Arguments& arguments) {
    const std::vector<char> packet = osc_message(address, arguments);
    const osc::ReceivedPacket received(packet.data(), static_cast<osc::osc_bundle_element_size_t>(packet.size()));
    return parse_osc_command(osc::ReceivedMessage(received));
}

// The rows fix the edges of the grammar. A float counts as true from 0.5 up (0.49 is false), an
// int32 when it is not zero, and arguments after the first are ignored. An id is plain decimal
// digits, nine at most: 007 gives 7 and 123456789 passes, but 1234567890 is refused although it
// would fit in 32 bits. Case and a trailing slash matter in addresses.
TEST(OscCommand, ParseTable) {
    const Arguments none = [](osc::OutboundPacketStream&) {};
    const Arguments t = [](osc::OutboundPacketStream& s) { s << true; };
    const Arguments f = [](osc::OutboundPacketStream& s) { s << false; };
    struct Case {
        std::string address;
        Arguments arguments;
        int kind;
        // Stays 0 when the address gives no usable id. An error found after the id was read keeps
        // it: /tarnwick/entity/3/mute without an argument still reports 3.
        uint32_t id;
        // Error rows expect false even where the argument sent was true, so a refused message
        // never carries a value.
        bool value;
        std::string error;
    } cases[] = {
        {"/tarnwick/play", t, OscCommand::play, 0, true, ""},
        {"/tarnwick/play", [](osc::OutboundPacketStream& s) { s << 0.5f; }, OscCommand::play, 0, true, ""},
        {"/tarnwick/play", [](osc::OutboundPacketStream& s) { s << osc::int32(7); }, OscCommand::play, 0, true, ""},
        {"/tarnwick/play", f, OscCommand::play, 0, false, ""},
        {"/tarnwick/play", [](osc::OutboundPacketStream& s) { s << 0.49f; }, OscCommand::play, 0, false, ""},
        {"/tarnwick/play", [](osc::OutboundPacketStream& s) { s << osc::int32(0); }, OscCommand::play, 0, false, ""},
        {"/tarnwick/play", [](osc::OutboundPacketStream& s) { s << true << 0.0f << "x"; }, OscCommand::play, 0, true,
         ""},
        {"/tarnwick/entity/007/mute", t, OscCommand::mute, 7, true, ""},
        {"/tarnwick/entity/123456789/mute", f, OscCommand::mute, 123456789, false, ""},
        {"/tarnwick/entity//mute", t, OscCommand::error_kind, 0, false, "unknown address"},
        {"/tarnwick/entity/mute", t, OscCommand::error_kind, 0, false, "unknown address"},
        {"/tarnwick/entity/12a/mute", t, OscCommand::error_kind, 0, false, "bad entity id"},
        {"/tarnwick/entity/1234567890/mute", t, OscCommand::error_kind, 0, false, "bad entity id"},
        {"/tarnwick/entity/-1/mute", t, OscCommand::error_kind, 0, false, "bad entity id"},
        {"/tarnwick/play", none, OscCommand::error_kind, 0, false, "no argument"},
        {"/tarnwick/entity/3/mute", none, OscCommand::error_kind, 3, false, "no argument"},
        {"/tarnwick/play", [](osc::OutboundPacketStream& s) { s << "on"; }, OscCommand::error_kind, 0, false,
         "bad argument type 's'"},
        {"/tarnwick/play", [](osc::OutboundPacketStream& s) { s << 1.0; }, OscCommand::error_kind, 0, false,
         "bad argument type 'd'"},
        {"/Tarnwick/play", t, OscCommand::error_kind, 0, false, "unknown address"},
        {"/tarnwick/play/", t, OscCommand::error_kind, 0, false, "unknown address"},
        {"/tarnwick/entity/7/mute/", t, OscCommand::error_kind, 0, false, "unknown address"},
    };
    for (const Case& c : cases) {
        const OscCommand command = parse(c.address, c.arguments);
        EXPECT_EQ(command.kind, c.kind) << c.address << " " << c.error;
        EXPECT_EQ(command.entity_id, c.id) << c.address;
        EXPECT_EQ(command.value, c.value) << c.address;
        EXPECT_EQ(command.error, c.error) << c.address;
        // The address comes back unchanged for accepted and refused messages alike, so that a
        // later report can name what was sent.
        EXPECT_EQ(command.address, c.address);
    }
}

// Hands every packet to a receiver's listener, as the receiving thread does.
struct ListenerFixture : ::testing::Test {
    OscReceiver receiver;
    std::vector<OscCommand> commands;
    // Lines written by an earlier test within the same second would otherwise use up part of the
    // ration that the next test counts on.
    void SetUp() override {
        reset_osc_error_throttle();
        // The message is parsed inside the callback, because it refers to packet bytes that belong
        // to the caller of the listener.
        receiver.raw_message_handler = [this](const osc::ReceivedMessage& m) {
            commands.push_back(parse_osc_command(m));
        };
    }
    // Runs the listener on the test's own thread, so commands and captured output are complete
    // when it returns and the tests need neither a lock nor a wait.
    void process(const char* data, std::size_t size) {
        receiver.listener.ProcessPacket(data, static_cast<int>(size), IpEndpointName());
    }
};

// The inner bundle has a time tag of its own, 12345, but its messages are neither delayed nor
// moved. They come out where the bundle stands: entity 4, then play, then entity 5 from the outer
// bundle.
TEST_F(ListenerFixture, BundlesAreUnpackedInOrder) {
    char buffer[1024];
    osc::OutboundPacketStream stream(buffer, sizeof buffer);
    stream << osc::BeginBundleImmediate << osc::BeginBundle(12345) << osc::BeginMessage("/tarnwick/entity/4/mute")
           << true << osc::EndMessage << osc::BeginMessage("/tarnwick/play") << false << osc::EndMessage
           << osc::EndBundle << osc::BeginMessage("/tarnwick/entity/5/mute") << osc::int32(0) << osc::EndMessage
           << osc::EndBundle;
    process(stream.Data(), stream.Size());
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].kind, OscCommand::mute);
    EXPECT_EQ(commands[0].entity_id, 4u);
    EXPECT_TRUE(commands[0].value);
    EXPECT_EQ(commands[1].kind, OscCommand::play);
    EXPECT_FALSE(commands[1].value);
    EXPECT_EQ(commands[2].entity_id, 5u);
    EXPECT_FALSE(commands[2].value);
}

TEST_F(ListenerFixture, MalformedPacketsAreReportedOnStandardErrorAndDropped) {
    // 24 bytes: 16 for the padded address, 4 for the type tags and 4 for the float. The second
    // case below cuts off the last 4, so the tags promise a float that is not there.
    const std::vector<char> good = osc_message("/tarnwick/play", [](osc::OutboundPacketStream& s) { s << 0.5f; });
    // Each row breaks a different length rule. Three bytes are not a multiple of four; the first
    // bundle announces an element of 0x7f = 127 bytes with nothing behind it; the tag i has no
    // integer after it; the blob claims 0x40000000 bytes where 4 follow. Rows that give only the
    // prefix leave the rest of the wording open.
    struct Case {
        std::vector<char> bytes;
        std::string error;
    } cases[] = {
        {{'/', 'a', 'b'}, "+++ OSC error: element size must be multiple of four\n"},
        {std::vector<char>(good.begin(), good.end() - 4), "+++ OSC error: "},
        {{'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7f}, "+++ OSC error: "},
        {{'/', 'x', 0, 0, ',', 'i', 0, 0}, "+++ OSC error: "},
        // A blob longer than the packet; a bundle element of size -4 (oscpack loops for ever on it).
        {{'/', 'x', 0, 0, ',', 'b', 'i', 0, 0x40, 0, 0, 0, 1, 2, 3, 4},
         "+++ OSC error: arguments exceed message size\n"},
        {{'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1, -1, -1, -1, -4, 0, 0, 0, 0},
         "+++ OSC error: invalid bundle element size\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        process(c.bytes.data(), c.bytes.size());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(err.starts_with(c.error)) << err;
        // Exactly one newline: a bad packet gives one line, not a second report from a later
        // stage.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    // The fixture's list is shared by all the cases, so this one check after the loop covers each
    // of them.
    EXPECT_TRUE(commands.empty());
}

// An argument of an unsupported type is reported and skipped, while the rest of the message is
// still delivered. type_tags keeps the skipped tag, so it has five letters for four arguments, and
// an index into one does not always fit the other.
TEST_F(ListenerFixture, ConvertedMessagesCarryTheirArguments) {
    std::vector<OscMessage> messages;
    std::string text;
    // The string is picked out by its type, so the check on text also shows that the argument was
    // marked as a string.
    receiver.message_handler = [&](const OscMessage& m) {
        messages.push_back(m);
        for (const OscArgument& a : m.arguments)
            if (a.type == OscArgument::string) text = a.string_value;
    };
    const std::vector<char> packet = osc_message("/x", [](osc::OutboundPacketStream& s) {
        // The symbol holds a terminal escape sequence. The error line names only the tag S, so
        // those bytes do not reach standard error.
        s << osc::int32(3) << 2.5f << "hi" << true << osc::Symbol("\x1b[2J");
    });
    testing::internal::CaptureStderr();
    process(packet.data(), packet.size());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "+++ OSC error: unsupported type 'S'\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type_tags, "ifsTS");
    ASSERT_EQ(messages[0].arguments.size(), 4u);
    EXPECT_EQ(messages[0].arguments[0].int_value, 3);
    EXPECT_EQ(messages[0].arguments[1].float_value, 2.5f);
    EXPECT_EQ(text, "hi");
    EXPECT_TRUE(messages[0].arguments[3].bool_value);
    EXPECT_EQ(commands.size(), 1u);  // the raw handler runs after the converted one
}

// Sixteen bytes hold the address and its padding and nothing else. Such a message still reaches
// both handlers, with empty type tags, and it is the command parser that then answers "no
// argument".
TEST_F(ListenerFixture, MessagesWithoutTypeTagsHaveNoArguments) {
    std::vector<OscMessage> messages;
    receiver.message_handler = [&](const OscMessage& m) { messages.push_back(m); };
    const char packet[] = {'/', 't', 'a', 'r', 'n', 'w', 'i', 'c', 'k', '/', 'p', 'l', 'a', 'y', 0, 0};
    process(packet, sizeof packet);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type_tags, "");
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].error, "no argument");
}

// Uneven arrival: bursts, a pause, time that steps back (another clock), a long silence.
TEST(OscErrorThrottle, AtMostAFewLinesASecondThenTheCountLeftOut) {
    // The throttle counts in nanoseconds: with this factor, 1000 ms is 1,000,000,000 units, one
    // full window. The loop below adds one nanosecond for each line.
    const uint64_t ms = 1'000'000;
    OscErrorThrottle throttle;
    // One throttle runs through all the rows, so their order matters. The window opened at 1000 ms
    // admits 4 lines, which leaves 6 of its ten for the 12 lines at 1001 ms, and the other 6 are
    // counted as left out.
    const struct {
        uint64_t at_ms;
        int lines;
        int admitted;
        uint64_t left_out;  // told with the next admitted line
    } steps[] = {
        {0, 25, 10, 15},      // a burst: the first ten of the second pass
        {400, 3, 0, 3},       // the same second: nothing more
        {1000, 4, 4, 0},      // a new second from the first line of the last
        {1001, 12, 6, 6},     // its ration is shared
        {500, 1, 1, 0},       // a clock that stepped back starts a window
        {90'000, 11, 10, 1},  // after a long silence
    };
    for (const auto& step : steps) {
        int admitted = 0;
        uint64_t told = 0;
        for (int i = 0; i < step.lines; ++i)
            if (throttle.admit(step.at_ms * ms + static_cast<uint64_t>(i))) ++admitted;
        // Taking the count also clears it: the second row expects its own 3, not 18 with the 15 of
        // the first.
        told = throttle.take_left_out();
        EXPECT_EQ(admitted, step.admitted) << step.at_ms;
        EXPECT_EQ(told, step.left_out) << step.at_ms;
    }
}

// 100,000 malformed packets over real UDP leave a bounded number of lines; when the receiver
// stops, its last line counts what the last second left out.
TEST(OscErrorThrottle, AFloodOfMalformedPacketsWritesFewLines) {
    reset_osc_error_throttle();
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    // osc_error_stream returns a reference, so assigning to it sends the error lines to the
    // temporary file. The old stream goes back only after the receiver has stopped, when no thread
    // can still write to the log.
    std::FILE* const saved = osc_error_stream();
    osc_error_stream() = log;
    const int port = free_udp_port();
    OscReceiver receiver;
    std::atomic<int> markers{0};
    receiver.message_handler = [&](const OscMessage&) { markers.fetch_add(1); };
    ASSERT_TRUE(receiver.listen(port, "127.0.0.1")) << receiver.error_text;
    OscSender sender;
    ASSERT_TRUE(sender.open("127.0.0.1", port));
    // One socket keeps the order of what it queues, so once a valid message sent last has been
    // handled, so has every packet the socket kept before it. A flood may drop the message too:
    // it goes again every 10 ms, for up to 30 s.
    const std::vector<char> marker = osc_message("/marker", [](osc::OutboundPacketStream& s) { s << 1.0f; });
    const auto handled_all_sent = [&] {
        const int seen = markers.load();
        for (int attempt = 0; attempt < 3000; ++attempt) {
            sender.send_packet(marker.data(), marker.size());
            for (int ms = 0; ms < 10; ++ms) {
                if (markers.load() > seen) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return false;
    };
    const char bad[] = {'/', 'a', 'b'};
    // The clock runs from before the first packet until after the receiver has stopped, so the
    // elapsed time covers every window in which a line could have been written.
    const auto start = std::chrono::steady_clock::now();
    // A handled marker shows that the receiving thread is running before the flood starts.
    ASSERT_TRUE(handled_all_sent());
    for (int i = 0; i < 100000; ++i) sender.send_packet(bad, sizeof bad);
    ASSERT_TRUE(handled_all_sent());
    // More than a second later a short burst opens a window of its own, so the lines it leaves
    // out are known.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // Sized to overrun one ration: with ten lines a second this is 22 packets, of which ten are
    // written and twelve are counted.
    const int burst = 2 * (osc_error_lines_per_second + 1);
    for (int i = 0; i < burst; ++i) sender.send_packet(bad, sizeof bad);
    ASSERT_TRUE(handled_all_sent());
    // Stopping makes the receiver write the count still pending, so it has to come before the log
    // is read.
    receiver.stop();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    osc_error_stream() = saved;
    reset_osc_error_throttle();

    std::rewind(log);
    std::vector<std::string> lines;
    char line[256];
    while (std::fgets(line, sizeof line, log) != nullptr) lines.emplace_back(line);
    std::fclose(log);
    // Also guards the loop below: its start index is unsigned and would wrap round if there were
    // fewer lines than this.
    ASSERT_GT(lines.size(), static_cast<size_t>(osc_error_lines_per_second));
    // Each second: its ration and one count line.
    EXPECT_LE(lines.size(), static_cast<size_t>((seconds + 1) * (osc_error_lines_per_second + 1))) << seconds;
    EXPECT_EQ(lines.front(), "+++ OSC error: element size must be multiple of four\n");
    for (size_t i = lines.size() - 1 - osc_error_lines_per_second; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i], "+++ OSC error: element size must be multiple of four\n") << i;
    EXPECT_EQ(lines.back(),
              "+++ OSC error: " + std::to_string(burst - osc_error_lines_per_second) + " more errors were left out\n");
}

// Control bytes become a backslash, an x and two upper-case hex digits, so a tab turns into \x09.
// The two bytes C3 A9, a letter in UTF-8, stay as they are.
TEST(OscText, ControlBytesAreEscaped) {
    EXPECT_EQ(ostrel::escape_control_bytes("/a\x1b[31m\x7f\tb\xc3\xa9"), "/a\\x1B[31m\\x7F\\x09b\xc3\xa9");
    // The length is given because a string built from the bare literal would end at the zero byte.
    EXPECT_EQ(ostrel::escape_control_bytes(std::string("a\0b", 3)), "a\\x00b");
}

}  // namespace
