#pragma once
// Starting and stopping the recorder from the RECORD command and at shutdown.

#include <cstdint>
#include <string>

// A free file name in folder for a recording that starts now.
std::string recording_path(const std::string& folder);

// Creates folder, picks a name and opens the recorder at the device's rate. True when recording.
bool start_recording(const std::string& folder, uint32_t sample_rate);
// Stops a running recording and reports its length. True when there was one to stop.
bool stop_recording();
