#pragma once
// Renders the benchmark project to a WAV file without device or window, then ends the process
// (status 0 when done, 1 on failure).

#include <string>

[[noreturn]] void run_offline_render();
// The render itself; the exit status it ends with.
int render_offline();
// False, with an error, when writing output (the rendered file, the report) would touch the
// benchmark's project: the render must never overwrite what it reads.
bool benchmark_output_allowed(const std::string& output);
