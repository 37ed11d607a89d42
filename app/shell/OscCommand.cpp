/*
 * Translates a received OSC message into a play or mute command with a boolean value. The address
 * picks the kind and, for mute, the entity; the type of the first argument then decides how the
 * value is read. Problems come back as an error command with a text, not as an exception thrown
 * here.
 */
#include "app/shell/OscCommand.h"

#include <oscpack/osc/OscReceivedElements.h>

#include <string_view>

namespace {

constexpr std::string_view play_address = "/tarnwick/play";
constexpr std::string_view entity_prefix = "/tarnwick/entity/";
constexpr std::string_view mute_suffix = "/mute";

}  // namespace

OscCommand parse_osc_command(const osc::ReceivedMessage& message) {
    // Starts as error_kind, so the early returns below have to set only the error text.
    OscCommand command;
    command.address = message.AddressPattern();
    const std::string_view address = command.address;

    if (address == play_address) {
        command.kind = OscCommand::play;
    } else if (address.size() > entity_prefix.size() + mute_suffix.size() && address.starts_with(entity_prefix) &&
               address.ends_with(mute_suffix)) {
        // The strict size test above ensures at least one character between prefix and suffix.
        // "/tarnwick/entity/42/mute" has 24 characters, of which 17 and 5 are cut, leaving "42".
        const std::string_view id =
            address.substr(entity_prefix.size(), address.size() - entity_prefix.size() - mute_suffix.size());
        if (id.size() > 9 || id.find_first_not_of("0123456789") != std::string_view::npos) {
            command.error = "bad entity id";
            return command;
        }
        // At most nine digits, so the value fits without overflow.
        uint32_t value = 0;
        for (const char c : id) value = value * 10 + static_cast<uint32_t>(c - '0');
        command.kind = OscCommand::mute;
        command.entity_id = value;
    } else {
        command.error = "unknown address";
        return command;
    }

    if (message.ArgumentCount() == 0) {
        // The address has already set a valid kind, so it must be put back to error_kind.
        command.kind = OscCommand::error_kind;
        command.error = "no argument";
        return command;
    }
    // Further arguments are ignored.
    const osc::ReceivedMessageArgument argument = *message.ArgumentsBegin();
    switch (const char tag = argument.TypeTag()) {
        case osc::TRUE_TYPE_TAG:
            command.value = true;
            break;
        case osc::FALSE_TYPE_TAG:
            command.value = false;
            break;
        case osc::FLOAT_TYPE_TAG:
            // 0.5 is true and 0.49 is false; NaN compares false.
            command.value = argument.AsFloatUnchecked() >= 0.5f;
            break;
        case osc::INT32_TYPE_TAG:
            // The unchecked getters do not test the type themselves, so each may be called only
            // under its own tag.
            command.value = argument.AsInt32Unchecked() != 0;
            break;
        default:
            command.kind = OscCommand::error_kind;
            command.error = std::string("bad argument type '") + tag + "'";
            break;
    }
    return command;
}
