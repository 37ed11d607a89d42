#pragma once
// Start-up, closing the main window while the program goes on, and shutdown.

namespace ostrel {

int AppInit(int argc, char** argv);
void AppQuit();
void close_graphics();

}  // namespace ostrel
