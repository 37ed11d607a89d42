// OSC packets come from the network: decoding, converting and parsing any bytes must never crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/shell/OscCommand.h"
#include "app/shell/OscReceiver.h"
#include "app/shell/TarnwickOSC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TarnwickOSC* tarnwick_osc = [] {
        // One report line per malformed packet would drown the fuzzer's own output.
        if (std::FILE* nowhere = std::fopen("/dev/null", "w")) osc_error_stream() = nowhere;
        return new TarnwickOSC;
    }();
    OscReceiver receiver;
    std::size_t read = 0;
    receiver.message_handler = [&read](const OscMessage& message) {
        read += message.address.size() + message.type_tags.size();
        for (const OscArgument& argument : message.arguments)
            if (argument.type == OscArgument::string) read += std::string(argument.string_value).size();
    };
    receiver.raw_message_handler = [](const osc::ReceivedMessage& message) {
        queue_osc_message(*tarnwick_osc, message);
    };
    // oscpack expects the packet in memory of its own, aligned like a received datagram.
    std::vector<char> packet(data, data + size);
    receiver.listener.ProcessPacket(packet.data(), static_cast<int>(packet.size()), IpEndpointName());
    for (const OscCommand& command : tarnwick_osc->take_commands())
        if (command.kind == OscCommand::error_kind) tarnwick_osc->report_error(command.error, command.address);
    if (tarnwick_osc->reported.size() >= TarnwickOSC::max_reported) tarnwick_osc->clear_reported();
    return 0;
}
