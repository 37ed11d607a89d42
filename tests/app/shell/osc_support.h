#pragma once
// Building OSC packets and picking free UDP ports for the OSC tests.

#include <netinet/in.h>
#include <oscpack/osc/OscOutboundPacketStream.h>

#include <string>
#include <vector>

// A UDP port that no other socket holds, kept from other tests and from the kernel's own picks
// for as long as this process runs.
int free_udp_port();

// Whether a UDP socket can bind the port on that address (in host order) at this moment.
bool udp_port_bindable(in_addr_t address, int port);

// One message with the address and arguments written by the callable on the stream.
template <typename Arguments>
std::vector<char> osc_message(const std::string& address, Arguments arguments) {
    std::vector<char> buffer(1024);
    osc::OutboundPacketStream stream(buffer.data(), buffer.size());
    stream << osc::BeginMessage(address.c_str());
    arguments(stream);
    stream << osc::EndMessage;
    buffer.resize(stream.Size());
    return buffer;
}
