/*
 * Builds one log line and sends it to the level's hook or, without a hook, to a standard stream.
 * The templates in the header join their arguments and pass the text to write_log_line, which adds
 * colour, timestamp and prefix as the terminal and the header switches allow. Hooks replace the
 * stream output instead of adding to it.
 */
#include "runtime/logging.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>

namespace ostrel {

LogHeaderSwitches log_header_enabled;

namespace {

struct LevelInfo {
    const char* prefix;
    const char* colour;
};

// Indexed by the numeric value of LogLevel, so the rows must stay in the enum's order.
constexpr LevelInfo level_info[] = {
    {"OSTREL.ERROR   : ", "\033[31m"},
    {"OSTREL.WARNING : ", "\033[33m"},
    {"OSTREL.CONSOLE : ", "\033[32m"},
};

bool colour_decision() {
    // Evaluated at the first logged line and then kept, so later changes to the environment have
    // no effect.
    static const bool decided = console_supports_color();
    return decided;
}

bool header_enabled(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return log_header_enabled.error;
        case LogLevel::Warning:
            return log_header_enabled.warning;
        case LogLevel::Console:
            return log_header_enabled.console;
    }
    return true;
}

LogHook& hook_for(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return error_log_hook();
        case LogLevel::Warning:
            return warning_log_hook();
        case LogLevel::Console:
            break;
    }
    return console_log_hook();
}

}  // namespace

LogHook& error_log_hook() {
    // A function-local static is built on first use, so a hook can be set or read even while other
    // globals are still being initialised.
    static LogHook hook;
    return hook;
}
LogHook& warning_log_hook() {
    static LogHook hook;
    return hook;
}
LogHook& console_log_hook() {
    static LogHook hook;
    return hook;
}
void set_error_log_hook(LogHook hook) { error_log_hook() = std::move(hook); }
void set_warning_log_hook(LogHook hook) { warning_log_hook() = std::move(hook); }
void set_console_log_hook(LogHook hook) { console_log_hook() = std::move(hook); }

std::string log_timestamp() {
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    // The fraction comes from the same clock reading as the seconds: 1234567 microseconds give 1
    // second and 1234 % 1000, printed as ".234".
    std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>((micros / 1000) % 1000));
    return text;
}

bool console_supports_color() {
    // Presence alone counts, whatever the variable's value.
    if (std::getenv("NO_COLOR") != nullptr) return false;
    if (!isatty(STDOUT_FILENO)) return false;
    const char* term = std::getenv("TERM");
    if (term == nullptr) return false;
    if (std::strcmp(term, "dumb") == 0 || std::strcmp(term, "unknown") == 0) return false;
    return true;
}

std::string format_label(const std::string& label, int width) {
    std::string row = label;
    // "video driver" has 12 bytes, so width 39 adds 27 spaces and the row ends up 42 bytes long
    // with the separator. A longer label is kept whole.
    if (static_cast<int>(row.size()) < width) row.append(width - row.size(), ' ');
    row += " : ";
    return row;
}

std::string separator_line(bool double_ruler, int length) {
    return std::string(length > 0 ? length : 0, double_ruler ? '=' : '-');
}

namespace detail {

void write_log_line(LogLevel level, const std::string& message) {
    const LevelInfo& info = level_info[static_cast<int>(level)];
    const bool colour = colour_decision();
    std::string line;
    if (colour) line += info.colour;
    if (header_enabled(level)) {
        line += log_timestamp();
        line += ' ';
        line += info.prefix;
    }
    // The reset comes before the message, so the colour covers just the header.
    if (colour) line += "\033[0m";
    line += message;

    LogHook& hook = hook_for(level);
    if (hook) {
        // The hook gets the line without a newline, but with the colour codes if colour is on.
        hook(line);
        return;
    }
    // One insertion per line, newline included, so lines from several threads never interleave.
    line += '\n';
    std::ostream& out = level == LogLevel::Console ? std::cout : std::cerr;
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.flush();
}

}  // namespace detail
}  // namespace ostrel
