#pragma once
// Renders the benchmark project to a WAV file without device or window, then ends the process
// (status 0 when done, 1 on failure).
[[noreturn]] void run_offline_render();
// The render itself; the exit status it ends with.
int render_offline();
