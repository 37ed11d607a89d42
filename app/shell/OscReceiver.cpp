/*
 * Receives OSC over UDP on a thread of its own, passes the messages to handlers, and sends packets
 * through a separate sender. Each packet is measured by the bounds checks before oscpack parses
 * it, then unpacked, bundles recursively, into messages for the handlers. Faulty packets and
 * failed sends end up as error lines, which one shared throttle limits per second. The handlers
 * run on the receiving thread. A receiver's socket and multiplexer must outlive that thread, so
 * stop joins it before releasing them.
 */
#include "app/shell/OscReceiver.h"

#include <oscpack/ip/NetworkingUtils.h>
#include <oscpack/osc/OscReceivedElements.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <mutex>

#include "util/formatting.h"

namespace {

std::string trim_trailing_space(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\t'))
        text.pop_back();
    return text;
}

// How oscpack finds the end of a padded string: the first NUL among every fourth byte, from the
// string's fourth on (an empty string is one word). Null when it does not end before end.
const char* find_string_end(const char* p, const char* end) {
    if (p >= end) return nullptr;
    if (p[0] == '\0') return p + 4;
    // "abc" and its NUL fill one word, so the result is p + 4; "abcd" needs a second word of
    // padding, so it is p + 8.
    p += 3;
    while (p < end && *p != '\0') p += 4;
    return p < end ? p + 1 : nullptr;
}

uint32_t read_be32(const char* p) {
    // Read as unsigned bytes so that values above 127 are not sign-extended; the result does not
    // depend on the host's byte order.
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

// oscpack's own check of a message reads past the packet for some blob sizes, so each message
// is first walked here the way oscpack walks it: every argument must lie inside the bytes.
void check_message_bounds(const char* data, std::size_t size) {
    const char* end = data + size;
    const char* tags = find_string_end(data, end);
    if (tags == nullptr) throw osc::MalformedMessageException("unterminated address pattern");
    // An address without a type tag string is accepted; there are no arguments to walk.
    if (tags == end) return;
    if (*tags != ',') throw osc::MalformedMessageException("type tags not present");
    if (tags[1] == '\0') return;
    const char* p = find_string_end(tags, end);
    if (p == nullptr) throw osc::MalformedMessageException("type tags were not terminated before end of message");
    // Steps back over the padding to the last tag; the comma stops it at the latest.
    const char* tags_end = p - 1;
    while (*tags_end == '\0') --tags_end;
    // p moves through the argument data in step with the tags; tags without data leave it where it
    // is.
    for (const char* tag = tags + 1; tag <= tags_end; ++tag) {
        std::size_t need = 0;
        switch (*tag) {
            case 'T':
            case 'F':
            case 'N':
            case 'I':
            case '[':
            case ']':
                continue;
            case 'i':
            case 'f':
            case 'c':
            case 'r':
            case 'm':
                need = 4;
                break;
            case 'h':
            case 't':
            case 'd':
                need = 8;
                break;
            case 's':
            case 'S':
                p = find_string_end(p, end);
                if (p == nullptr) throw osc::MalformedMessageException("arguments exceed message size");
                continue;
            case 'b': {
                if (end - p < 4) throw osc::MalformedMessageException("arguments exceed message size");
                // Blob data is padded to a multiple of four: a size of 5 occupies 8 bytes, and p
                // moves 12 with the size field.
                const std::size_t padded = (std::size_t{read_be32(p)} + 3) & ~std::size_t{3};
                // The test above guarantees four bytes, so the subtraction cannot wrap.
                if (padded > static_cast<std::size_t>(end - p) - 4)
                    throw osc::MalformedMessageException("arguments exceed message size");
                p += 4 + padded;
                continue;
            }
            default:
                throw osc::MalformedMessageException("unknown type tag");
        }
        if (static_cast<std::size_t>(end - p) < need)
            throw osc::MalformedMessageException("arguments exceed message size");
        p += need;
    }
}

// oscpack loops for ever on a bundle element of negative size: the sizes are checked here first.
void check_bundle_bounds(const char* data, std::size_t size) {
    const char* end = data + size;
    if (size < 16) throw osc::MalformedBundleException("packet too short for bundle");
    // The first 16 bytes are the bundle's identifier and time tag. Each step moves p by at least
    // the four bytes of the size field, so the loop ends.
    for (const char* p = data + 16; p < end;) {
        if (end - p < 4) throw osc::MalformedBundleException("packet too short for elementSize");
        const auto element = static_cast<int32_t>(read_be32(p));
        if (element < 0 || element % 4 != 0 || element > end - p - 4)
            throw osc::MalformedBundleException("invalid bundle element size");
        p += 4 + element;
    }
}

bool is_multicast(unsigned long address) { return address >= 0xE0000000UL && address <= 0xEFFFFFFFUL; }

}  // namespace

// Counts in windows of one second that open with an error, not on a fixed grid: if one opens at
// 5.0 s, an error at 5.9 s counts in it and one at 6.0 s opens the next.
bool OscErrorThrottle::admit(uint64_t now_ns) {
    if (!started || now_ns - window_start >= 1'000'000'000u || now_ns < window_start) {
        started = true;
        window_start = now_ns;
        in_window = 0;
    }
    if (in_window >= osc_error_lines_per_second) {
        // Not cleared by a new window; the count grows until take_left_out collects it.
        ++left_out;
        return false;
    }
    ++in_window;
    return true;
}

// Reading also clears the count, so an error left out is reported once.
uint64_t OscErrorThrottle::take_left_out() {
    const uint64_t count = left_out;
    left_out = 0;
    return count;
}

namespace {

// Guards the throttle and keeps the lines of one report together when several threads report
// errors.
std::mutex osc_error_mutex;
OscErrorThrottle osc_error_throttle;

void write_osc_error_lines(std::string lines) {
    std::fwrite(lines.data(), 1, lines.size(), osc_error_stream());
    std::fflush(osc_error_stream());
}

std::string left_out_line(uint64_t count) {
    // An empty result adds nothing in print_osc_error and makes flush_osc_errors write nothing.
    if (count == 0) return "";
    if (count == 1) return "+++ OSC error: 1 more error was left out\n";
    return "+++ OSC error: " + std::to_string(count) + " more errors were left out\n";
}

}  // namespace

// An admitted error is preceded by the number of those left out since the last report. A refused
// one is just counted.
void print_osc_error(std::string_view text) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::lock_guard<std::mutex> lock(osc_error_mutex);
    if (!osc_error_throttle.admit(static_cast<uint64_t>(std::chrono::nanoseconds(now).count()))) return;
    write_osc_error_lines(left_out_line(osc_error_throttle.take_left_out()) +
                          "+++ OSC error: " + ostrel::escape_control_bytes(text) + "\n");
}

// Reports errors still uncounted on the stream when no later error may come to carry the number;
// stop calls it once the loop has ended.
void flush_osc_errors() {
    std::lock_guard<std::mutex> lock(osc_error_mutex);
    const std::string line = left_out_line(osc_error_throttle.take_left_out());
    if (!line.empty()) write_osc_error_lines(line);
}

void reset_osc_error_throttle() {
    std::lock_guard<std::mutex> lock(osc_error_mutex);
    osc_error_throttle = OscErrorThrottle();
}

// Returns a reference, so assigning to the result redirects the error lines.
std::FILE*& osc_error_stream() {
    static std::FILE* stream = stderr;
    return stream;
}

// Exceptions derived from std::exception, whether from the checks, oscpack or a handler, end here:
// the rest of the packet is given up and the loop goes on. Messages of a bundle that were already
// handed over stay delivered.
void OscReceiver::Listener::ProcessPacket(const char* data, int size, const IpEndpointName& remote) {
    try {
        const osc::ReceivedPacket packet(data, size);
        if (packet.IsBundle()) {
            // Must come before the ReceivedBundle is constructed, since oscpack walks the elements
            // itself.
            check_bundle_bounds(packet.Contents(), static_cast<std::size_t>(packet.Size()));
            ProcessBundle(osc::ReceivedBundle(packet), remote);
        } else {
            check_message_bounds(packet.Contents(), static_cast<std::size_t>(packet.Size()));
            ProcessMessage(osc::ReceivedMessage(packet), remote);
        }
    } catch (const std::exception& e) {
        print_osc_error(e.what());
    }
}

void OscReceiver::Listener::ProcessBundle(const osc::ReceivedBundle& bundle, const IpEndpointName& remote) {
    for (auto i = bundle.ElementsBegin(); i != bundle.ElementsEnd(); ++i) {
        if (i->IsBundle()) {
            // The enclosing check covered only this element's size, not what is inside it.
            check_bundle_bounds(i->Contents(), static_cast<std::size_t>(i->Size()));
            ProcessBundle(osc::ReceivedBundle(*i), remote);
        } else {
            check_message_bounds(i->Contents(), static_cast<std::size_t>(i->Size()));
            ProcessMessage(osc::ReceivedMessage(*i), remote);
        }
    }
}

void OscReceiver::Listener::ProcessMessage(const osc::ReceivedMessage& message, const IpEndpointName&) {
    if (receiver->message_handler) {
        OscMessage converted;
        converted.address = message.AddressPattern();
        // A message without a type tag string (older senders) has no tags at all, not an empty text.
        if (message.TypeTags() != nullptr) converted.type_tags.assign(message.TypeTags(), message.ArgumentCount());
        for (auto i = message.ArgumentsBegin(); i != message.ArgumentsEnd(); ++i) {
            OscArgument argument;
            switch (const char tag = i->TypeTag()) {
                case osc::INT32_TYPE_TAG:
                    argument.type = OscArgument::int32;
                    argument.int_value = i->AsInt32Unchecked();
                    break;
                case osc::FLOAT_TYPE_TAG:
                    argument.type = OscArgument::float32;
                    argument.float_value = i->AsFloatUnchecked();
                    break;
                case osc::STRING_TYPE_TAG:
                    argument.type = OscArgument::string;
                    argument.string_value = i->AsStringUnchecked();
                    break;
                case osc::TRUE_TYPE_TAG:
                case osc::FALSE_TYPE_TAG:
                    argument.type = OscArgument::boolean;
                    argument.bool_value = tag == osc::TRUE_TYPE_TAG;
                    break;
                default:
                    print_osc_error(std::string("unsupported type '") + tag + "'");
                    // Continues the argument loop, so the unsupported argument is skipped while
                    // its tag stays in type_tags: the tags "iTb" give two arguments.
                    continue;
            }
            converted.arguments.push_back(argument);
        }
        receiver->message_handler(converted);
    }
    // Called after the converted form and also when arguments were skipped there. The message
    // refers to the packet's bytes, so a handler must not keep it beyond the call.
    if (receiver->raw_message_handler) receiver->raw_message_handler(message);
}

OscReceiver::~OscReceiver() { stop(); }

// Stops any running loop first. On failure the receiver stays stopped and error_text holds the
// reason.
bool OscReceiver::listen(int port, const std::string& host) {
    stop();
    error_text.clear();
    const std::string name =
        ostrel::escape_control_bytes(host.empty() ? std::string("*") : host) + ":" + std::to_string(port);

    // A port outside the UDP range would be bound truncated, somewhere else than asked for.
    if (port < 1 || port > 65535) {
        error_text = "cannot listen on " + name + ": port out of range";
        return false;
    }
    unsigned long address = IpEndpointName::ANY_ADDRESS;
    if (!host.empty() && host != "0.0.0.0") {
        address = GetHostByName(host.c_str());
        if (address == 0 || address == 0xFFFFFFFFUL) {
            error_text = "cannot listen on " + name + ": address does not resolve";
            return false;
        }
    }

    // Built in locals, so a failure leaves the members null; the multiplexer is declared last and
    // thus destroyed before the socket it refers to.
    std::unique_ptr<UdpSocket> new_socket;
    std::unique_ptr<SocketReceiveMultiplexer> new_multiplexer;
    try {
        new_socket = std::make_unique<UdpSocket>();
        // Has to be set before Bind to take effect; it lets several programs on one machine listen
        // to the same multicast port.
        if (is_multicast(address)) new_socket->SetAllowReuse(true);
        new_socket->Bind(IpEndpointName(address, port));
        new_multiplexer = std::make_unique<SocketReceiveMultiplexer>();
        new_multiplexer->AttachSocketListener(new_socket.get(), &listener);
    } catch (const std::exception& e) {
        error_text = "cannot listen on " + name + ": " + trim_trailing_space(e.what());
        return false;
    }

    socket = std::move(new_socket);
    multiplexer = std::move(new_multiplexer);
    // Cleared before the thread exists. If the thread did it, stop could still see true from the
    // last run and join without sending a break.
    loop_ended.store(false);
    SocketReceiveMultiplexer* loop = multiplexer.get();
    thread = std::thread([this, loop] {
        try {
            loop->Run();
        } catch (const std::exception& e) {
            // An exception leaving the thread function would terminate the process.
            print_osc_error(e.what());
        }
        // Reached after a normal end and after a caught exception, so stop does not wait for a
        // loop that is gone.
        loop_ended.store(true);
    });
    return true;
}

void OscReceiver::stop() {
    if (thread.joinable()) {
        // The loop clears its break flag when it starts, so a break sent before that is lost:
        // ask again until the loop has ended.
        while (!loop_ended.load()) {
            multiplexer->AsynchronousBreak();
            // Waits for about ten milliseconds, in steps that notice the end early, before asking
            // again.
            for (int i = 0; i < 10 && !loop_ended.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // From here on the thread no longer uses the socket, the multiplexer or the handlers.
        thread.join();
        flush_osc_errors();
    }
    // The multiplexer goes first because it holds a pointer to the socket.
    multiplexer.reset();
    socket.reset();
}

// The old socket is dropped before anything else, so after a failed open send_packet reports an
// error and does not send to the former target.
bool OscSender::open(const std::string& host, int port) {
    socket.reset();
    error_text.clear();
    const std::string name = ostrel::escape_control_bytes(host) + ":" + std::to_string(port);
    unsigned long address = IpEndpointName::ANY_ADDRESS;
    if (host != "0.0.0.0") {
        address = GetHostByName(host.c_str());
        if (address == 0 || address == 0xFFFFFFFFUL) {
            error_text = "cannot send to " + name + ": address does not resolve";
            return false;
        }
    }
    try {
        socket = std::make_unique<UdpTransmitSocket>(IpEndpointName(address, port));
    } catch (const std::exception& e) {
        error_text = "cannot send to " + name + ": " + trim_trailing_space(e.what());
        return false;
    }
    return true;
}

// Failures are not returned to the caller; they go through the same throttled error output as the
// receiver's.
void OscSender::send_packet(const char* data, std::size_t size) {
    if (socket == nullptr) {
        print_osc_error("no transmit socket created");
        return;
    }
    try {
        socket->Send(data, size);
    } catch (const std::exception& e) {
        print_osc_error(e.what());
    }
}
