#pragma once
// The confirmations the instrument gives after a command: printed on the console and kept,
// the five newest, in `status_history` (declared with the shell's editor state) for the
// head-up display.

#include <string>

void show_status(const std::string& text);
