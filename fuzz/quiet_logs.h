#pragma once
// The log lines of every run would drown the fuzzer's own output: the targets turn them off
// once, on their first input.

#include <string>

#include "runtime/logging.h"

inline void silence_warnings_once() {
    static const bool quiet = [] {
        ostrel::set_warning_log_hook([](const std::string&) {});
        return true;
    }();
    (void)quiet;
}

// Warnings and console lines.
inline void silence_logs_once() {
    static const bool quiet = [] {
        ostrel::set_warning_log_hook([](const std::string&) {});
        ostrel::set_console_log_hook([](const std::string&) {});
        return true;
    }();
    (void)quiet;
}
