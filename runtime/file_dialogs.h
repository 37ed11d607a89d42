#pragma once
// Native file and folder dialogs. The asynchronous calls return at once and deliver their result
// to the sketch on the main thread in a later main-loop step; the blocking calls keep the event
// loop alive while they wait. At most one dialog is open at a time.

#include <cstddef>
#include <string>
#include <vector>

namespace ostrel {

struct FileDialogFilter {
    std::string name;
    // SDL's pattern syntax, passed unchanged (for example "png;jpg").
    std::string pattern;
};

using FileDialogPathCallback = void (*)(const std::string& path);
using FileDialogPathListCallback = void (*)(const std::vector<std::string>& paths);

void openFolderDialog(const std::string& title, FileDialogPathCallback callback, const std::string& location = "");
void openFileDialog(const std::string& title, FileDialogPathCallback callback,
                    const std::vector<FileDialogFilter>& filters = {}, const std::string& location = "");
void openFilesDialog(const std::string& title, FileDialogPathListCallback callback,
                     const std::vector<FileDialogFilter>& filters = {}, const std::string& location = "");
void saveFileDialog(const std::string& title, FileDialogPathCallback callback,
                    const std::vector<FileDialogFilter>& filters = {}, const std::string& location = "");

// A chosen folder comes back with "/" appended; empty when cancelled, failed or refused.
std::string openFolderDialogBlocking(const std::string& title, const std::string& location = "");
std::string openFileDialogBlocking(const std::string& title, const std::string& location = "");

// Main loop: hands every finished request to its callback.
void poll_file_dialogs();
size_t pending_file_dialogs();

// Where a dialog starts: the sketch folder for an empty location, a folder with "/" appended.
std::string normalise_dialog_location(const std::string& location);

}  // namespace ostrel
