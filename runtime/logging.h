#pragma once
// The three log levels. Each call writes exactly one line: a coloured header (local timestamp
// and level prefix) and the message made of all arguments written one after another.

#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace ostrel {

enum class LogLevel { Error = 0, Warning = 1, Console = 2 };

// While a level's switch is false its lines carry no timestamp and prefix.
struct LogHeaderSwitches {
    bool error = true;
    bool warning = true;
    bool console = true;
};
extern LogHeaderSwitches log_header_enabled;

using LogHook = std::function<void(const std::string&)>;

LogHook& error_log_hook();
LogHook& warning_log_hook();
LogHook& console_log_hook();
void set_error_log_hook(LogHook hook);
void set_warning_log_hook(LogHook hook);
void set_console_log_hook(LogHook hook);

std::string log_timestamp();
bool console_supports_color();

std::string format_label(const std::string& label, int width = 39);
std::string separator_line(bool double_ruler, int length);

namespace detail {
void write_log_line(LogLevel level, const std::string& message);

template <typename... Args>
std::string compose_message(const Args&... args) {
    std::ostringstream s;
    (s << ... << args);
    return s.str();
}
}  // namespace detail

template <typename... Args>
void error(const Args&... args) {
    detail::write_log_line(LogLevel::Error, detail::compose_message(args...));
}
template <typename... Args>
void warning(const Args&... args) {
    detail::write_log_line(LogLevel::Warning, detail::compose_message(args...));
}
template <typename... Args>
void console(const Args&... args) {
    detail::write_log_line(LogLevel::Console, detail::compose_message(args...));
}

}  // namespace ostrel
