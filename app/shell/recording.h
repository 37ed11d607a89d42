#pragma once
// Starting and stopping the recorder from the RECORD command and at shutdown, and the repair of
// recordings that a killed process left with a header behind their length.

#include <cstdint>
#include <string>

// Whether folder is a link whose target lies outside `within` (or cannot be followed); false
// when `within` is empty.
bool links_out_of(const std::string& folder, const std::string& within);

// A free file name in folder for a recording that starts now.
std::string recording_path(const std::string& folder);

// Creates folder, picks a name and opens the recorder at the device's rate. True when recording;
// else false with the reason in `reason` when it is given. With a folder to stay within (the
// project's), a folder that is a link leading out of it is refused.
bool start_recording(const std::string& folder, uint32_t sample_rate, const std::string& within = "",
                     std::string* reason = nullptr);
// Stops a running recording and reports its length. True when there was one to stop.
bool stop_recording();
// After folder `from` was renamed to `to`: a take being recorded inside it is named where it now is.
void follow_renamed_folder(const std::string& from, const std::string& to);

// "%02d:%02d:%02d" of the whole seconds in the frames.
std::string recorded_time(uint64_t frames, uint32_t rate);

// Rewrites the sizes in the header of a 32-bit float WAV file to the whole frames that follow it
// (and cuts off a part frame), with a message. False when the file is no such recording or its
// header already agrees with its length.
bool repair_recording(const std::string& path);
// Repairs every ".wav" file directly in folder, except the one being recorded. With a folder to
// stay within (the project's), a folder that is a link leading out of it is left alone.
void repair_recordings(const std::string& folder, const std::string& within = "");
