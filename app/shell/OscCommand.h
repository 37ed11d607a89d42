#pragma once
// One OSC command of the instrument, parsed on the receiving thread and applied by the draw.

#include <cstdint>
#include <string>

namespace osc {
class ReceivedMessage;
}

struct OscCommand {
    static constexpr int play = 0;
    static constexpr int mute = 1;
    static constexpr int error_kind = 2;

    int kind = error_kind;
    uint32_t entity_id = 0;
    bool value = false;
    std::string address;
    std::string error;
};

// "/tarnwick/play" and "/tarnwick/entity/<id>/mute" with a first argument T, F, f or i;
// anything else gives an error command that names the problem.
OscCommand parse_osc_command(const osc::ReceivedMessage& message);
