#pragma once
// Keeps the messages (without timestamp and level prefix) of all three levels while alive.
// Lines may come from a writer thread, so they are kept under a lock.

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/logging.h"

struct LogCapture {
    LogCapture() {
        ostrel::set_console_log_hook([this](const std::string& line) { keep(consoles, line); });
        ostrel::set_warning_log_hook([this](const std::string& line) { keep(warnings_, line); });
        ostrel::set_error_log_hook([this](const std::string& line) { keep(errors_, line); });
    }
    ~LogCapture() {
        ostrel::set_console_log_hook(nullptr);
        ostrel::set_warning_log_hook(nullptr);
        ostrel::set_error_log_hook(nullptr);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> console() { return copy(consoles); }
    std::vector<std::string> warnings() { return copy(warnings_); }
    std::vector<std::string> errors() { return copy(errors_); }
    // Forgets what was kept so far, so a test can look at the lines of its next step alone.
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        consoles.clear();
        warnings_.clear();
        errors_.clear();
    }

    // A line's message without its timestamp and level prefix.
    static std::string message_of(const std::string& line) {
        const auto at = line.find(" : ");
        return at == std::string::npos ? line : line.substr(at + 3);
    }

  private:
    void keep(std::vector<std::string>& lines, const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(message_of(line));
    }
    std::vector<std::string> copy(const std::vector<std::string>& lines) {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    std::mutex mutex;
    std::vector<std::string> consoles, warnings_, errors_;
};
