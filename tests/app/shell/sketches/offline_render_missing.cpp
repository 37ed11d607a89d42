// The offline render of a folder that is no project: the instrument's command-line handling
// ends the process with status 1 before any window or device exists.
#include "app/shell/command_line.h"
#include "ostrel.h"

// Draws in the instrument's command-line handling, whose `arguments` replaces the default one.
const char* const* usage = &tarnwick_usage_text;

void settings() { ostrel::verbose_startup = false; }

void setup() {
    ostrel::console("setup reached");
    ostrel::exit();
}
