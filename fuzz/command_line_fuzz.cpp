// Command-line arguments come from outside: any list of them is handled without a crash.
// Arguments are separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/shell/app_globals.h"
#include "app/shell/command_line.h"
#include "runtime/logging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        const auto ignore = [](const std::string&) {};
        ostrel::set_console_log_hook(ignore);
        ostrel::set_warning_log_hook(ignore);
        ostrel::set_error_log_hook(ignore);
        return true;
    }();
    (void)quiet;
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    // This one ends the process by design.
    for (std::string& a : args)
        if (a == "--list-midi-ports") a.clear();
    parse_options(args);
    int32_t width = 0, height = 0;
    uint32_t color = 0;
    for (const std::string& a : args) {
        (void)parse_size(a, width, height);
        (void)parse_hex_color(a, color);
    }
    return 0;
}
