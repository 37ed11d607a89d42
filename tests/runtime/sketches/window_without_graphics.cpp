// A program without graphics asks for a secondary window in setup: the refusal says that there
// is no main window to go with it, not that setup is too early.
#include <iostream>
#include <string>

#include "ostrel.h"

void settings() {
    ostrel::verbose_startup = false;
    ostrel::set_warning_log_hook([](const std::string& line) { std::cerr << line << '\n'; });
}

void setup() {
    ostrel::createWindow(160, 120, "beside nothing");
    ostrel::exit();
}
