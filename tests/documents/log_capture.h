/*
 * The constructor installs one hook per level, each appending the shortened line to its own list.
 * The destructor sets both hooks to null and does not restore earlier ones.
 */
#pragma once
// Keeps the messages (without timestamp and level prefix) of warnings and errors while alive.

#include <string>
#include <vector>

#include "runtime/logging.h"

struct LogCapture {
    std::vector<std::string> warnings;
    std::vector<std::string> errors;

    LogCapture() {
        ostrel::set_warning_log_hook([this](const std::string& line) { warnings.push_back(message_of(line)); });
        ostrel::set_error_log_hook([this](const std::string& line) { errors.push_back(message_of(line)); });
    }
    ~LogCapture() {
        ostrel::set_warning_log_hook(nullptr);
        ostrel::set_error_log_hook(nullptr);
    }
    // The hooks hold a pointer to this object. A copy would receive no messages, yet its
    // destructor would remove the hooks.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static std::string message_of(const std::string& line) {
        // Cuts behind the first " : ", so "prefix : text" becomes "text". A line without the
        // separator is kept whole.
        const auto at = line.find(" : ");
        return at == std::string::npos ? line : line.substr(at + 3);
    }
};
