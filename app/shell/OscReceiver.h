#pragma once
// A UDP receiver of OSC packets with its own thread, on oscpack. Every message goes to the
// handlers on the receiving thread; malformed packets are reported and dropped.

#include <oscpack/ip/UdpSocket.h>
#include <oscpack/osc/OscPacketListener.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct OscArgument {
    static constexpr int int32 = 0;
    static constexpr int float32 = 1;
    static constexpr int string = 2;
    static constexpr int boolean = 3;

    int type = int32;
    int32_t int_value = 0;
    float float_value = 0.0f;
    // Points into the received packet: valid only while the handler runs.
    const char* string_value = nullptr;
    bool bool_value = false;
};

struct OscMessage {
    std::vector<OscArgument> arguments;
    std::string address;
    std::string type_tags;
};

class OscReceiver {
  public:
    class Listener : public osc::OscPacketListener {
      public:
        explicit Listener(OscReceiver& owner) : receiver(&owner) {}
        void ProcessPacket(const char* data, int size, const IpEndpointName& remote) override;

      protected:
        void ProcessBundle(const osc::ReceivedBundle& bundle, const IpEndpointName& remote) override;
        void ProcessMessage(const osc::ReceivedMessage& message, const IpEndpointName& remote) override;

      private:
        OscReceiver* receiver;
    };

    OscReceiver() = default;
    ~OscReceiver();
    OscReceiver(const OscReceiver&) = delete;
    OscReceiver& operator=(const OscReceiver&) = delete;

    // "0.0.0.0" or an empty host listens on every interface; on failure error_text says why.
    bool listen(int port, const std::string& host);
    void stop();
    bool is_listening() const { return thread.joinable(); }

    std::function<void(const OscMessage&)> message_handler;
    std::function<void(const osc::ReceivedMessage&)> raw_message_handler;
    Listener listener{*this};
    std::unique_ptr<UdpSocket> socket;
    std::unique_ptr<SocketReceiveMultiplexer> multiplexer;
    std::thread thread;
    std::string error_text;

  private:
    std::atomic<bool> loop_ended{false};
};

// Sends OSC packets over UDP; kept beside the receiver for tools and tests.
class OscSender {
  public:
    bool open(const std::string& host, int port);
    void send_packet(const char* data, std::size_t size);

    std::unique_ptr<UdpTransmitSocket> socket;
    std::string error_text;
};

// Anyone who can reach the port can send malformed packets, so the error lines are rationed: at
// most this many in a second, then one line tells how many were left out.
constexpr int osc_error_lines_per_second = 10;

// Windows of one second from the first line of each; fed the times of the lines.
class OscErrorThrottle {
  public:
    // Whether a line at this time is written; a line refused is counted as left out.
    bool admit(uint64_t now_ns);
    // The lines left out since the last call.
    uint64_t take_left_out();

  private:
    bool started = false;
    uint64_t window_start = 0;
    int in_window = 0;
    uint64_t left_out = 0;
};

// Writes "+++ OSC error: " and the text as one line straight to the standard error stream, as
// the throttle allows; before it, the line that tells how many were left out since the last.
void print_osc_error(std::string_view text);
// Tells how many lines were left out, if any (the receiver does when it stops).
void flush_osc_errors();
// Starts the ration afresh, for tests.
void reset_osc_error_throttle();
// Where print_osc_error writes: stderr unless a tool points it elsewhere.
std::FILE*& osc_error_stream();
