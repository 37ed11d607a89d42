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

// Writes "+++ OSC error: " and the text as one line straight to the standard error stream.
void print_osc_error(std::string_view text);
// Where print_osc_error writes: stderr unless a tool points it elsewhere.
std::FILE*& osc_error_stream();
