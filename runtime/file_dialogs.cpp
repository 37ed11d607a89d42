/*
 * Shows SDL's native file dialogs and carries their results back to the main loop. An asynchronous
 * call builds a request on the heap, claims the single dialog slot and shows the dialog; SDL's
 * callback stores the outcome and adds the request to the completed list. poll_file_dialogs
 * empties that list, calls the sketch and deletes the requests. A blocking call uses the same SDL
 * callback but waits for the request's done flag instead. dialog_open holds the slot, and
 * dialog_mutex guards the list.
 */
#include "runtime/file_dialogs.h"

#include <SDL3/SDL.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "runtime/logging.h"
#include "runtime/platform.h"
#include "util/paths.h"

namespace ostrel {

namespace {

enum DialogKind : int32_t { CHOOSE_FOLDER = 0, OPEN_FILE = 1, OPEN_FILES = 2, SAVE_FILE = 3 };

// Must stay at one address, with filters unchanged, while a dialog is open: SDL holds a pointer to
// it and sdl_filters points into the strings of filters. poll_file_dialogs frees asynchronous
// requests, wait_for its own.
struct FileDialogRequest {
    int32_t kind = OPEN_FILE;
    std::string title;
    std::string default_location;
    FileDialogPathCallback path_callback = nullptr;
    FileDialogPathListCallback path_list_callback = nullptr;
    std::vector<FileDialogFilter> filters;
    std::vector<SDL_DialogFileFilter> sdl_filters;
    // True only for a request that holds the slot, so finishing a refused one does not free the
    // slot of the dialog still open.
    bool claimed = false;
    bool blocking = false;
    std::atomic<bool> done{false};
    std::vector<std::string> results;
    std::string error;
};

std::atomic<bool> dialog_open{false};
std::mutex dialog_mutex;
std::vector<FileDialogRequest*> completed;

// Test and set are one atomic step, so of two threads asking at once only one gets the slot; the
// other gets false until release_slot.
bool claim_slot() {
    bool expected = false;
    return dialog_open.compare_exchange_strong(expected, true);
}
void release_slot() { dialog_open.exchange(false); }

std::string sdl_error_string() {
    const char* text = SDL_GetError();
    return text != nullptr && *text != '\0' ? text : "unknown error";
}

void complete_file_dialog(FileDialogRequest* request, std::vector<std::string> results, const std::string& error) {
    request->results = std::move(results);
    request->error = error;
    if (request->blocking) {
        // Pairs with the acquire load in wait_for, which makes results and error visible there. It
        // must be the last access to the request, as wait_for may destroy it right after.
        request->done.store(true, std::memory_order_release);
        return;
    }
    std::lock_guard<std::mutex> lock(dialog_mutex);
    completed.push_back(request);
}

// Called by SDL on whatever thread it chooses.
void SDLCALL file_dialog_done(void* userdata, const char* const* files, int) {
    auto* request = static_cast<FileDialogRequest*>(userdata);
    // SDL passes null for a failure and an empty list for a cancelled dialog, so cancelling leaves
    // neither results nor an error. SDL keeps its error text per thread, so it is read here, on
    // the thread of the callback.
    if (files == nullptr) {
        complete_file_dialog(request, {}, sdl_error_string());
        return;
    }
    std::vector<std::string> paths;
    for (const char* const* file = files; *file != nullptr; ++file) paths.emplace_back(*file);
    complete_file_dialog(request, std::move(paths), "");
}

// OPEN_FILES shares the open-file type with OPEN_FILE; the MANY property set in show_file_dialog
// tells them apart.
SDL_FileDialogType dialog_type(int32_t kind) {
    if (kind == CHOOSE_FOLDER) return SDL_FILEDIALOG_OPENFOLDER;
    if (kind == SAVE_FILE) return SDL_FILEDIALOG_SAVEFILE;
    return SDL_FILEDIALOG_OPENFILE;
}

void show_file_dialog(FileDialogRequest* request) {
    const SDL_PropertiesID props = SDL_CreateProperties();
    if (props == 0) {
        // Finishes the request as the callback would, so a blocking caller stops waiting and an
        // asynchronous one still gets its answer.
        complete_file_dialog(request, {}, sdl_error_string());
        return;
    }
    SDL_SetStringProperty(props, SDL_PROP_FILE_DIALOG_TITLE_STRING, request->title.c_str());
    SDL_SetStringProperty(props, SDL_PROP_FILE_DIALOG_LOCATION_STRING, request->default_location.c_str());
    SDL_SetPointerProperty(props, SDL_PROP_FILE_DIALOG_WINDOW_POINTER, get_main_window());
    SDL_SetBooleanProperty(props, SDL_PROP_FILE_DIALOG_MANY_BOOLEAN, request->kind == OPEN_FILES);
    if (!request->sdl_filters.empty()) {
        SDL_SetPointerProperty(props, SDL_PROP_FILE_DIALOG_FILTERS_POINTER, request->sdl_filters.data());
        SDL_SetNumberProperty(props, SDL_PROP_FILE_DIALOG_NFILTERS_NUMBER,
                              static_cast<Sint64>(request->sdl_filters.size()));
    }
    SDL_ShowFileDialogWithProperties(dialog_type(request->kind), file_dialog_done, request, props);
    SDL_DestroyProperties(props);
}

void submit_file_dialog(FileDialogRequest* request) {
    if (claim_slot()) {
        request->claimed = true;
        show_file_dialog(request);
    } else {
        // A refused request also goes through the completed list, so its callback runs from
        // poll_file_dialogs with an empty result and the request is freed there.
        complete_file_dialog(request, {}, "dialog already open");
    }
}

FileDialogRequest* make_request(int32_t kind, const std::string& title, const std::vector<FileDialogFilter>& filters,
                                const std::string& location) {
    auto* request = new FileDialogRequest;
    request->kind = kind;
    request->title = title;
    request->default_location = normalise_dialog_location(location);
    request->filters = filters;
    // The SDL array points into the request's own copies, which live as long as the request.
    for (const FileDialogFilter& filter : request->filters) {
        request->sdl_filters.push_back({filter.name.c_str(), filter.pattern.c_str()});
    }
    return request;
}

std::string wait_for(int32_t kind, const std::string& title, const std::string& location) {
    if (!claim_slot()) {
        warning("file dialog :: dialog already open");
        return {};
    }
    std::unique_ptr<FileDialogRequest> request(make_request(kind, title, {}, location));
    // Must be set before the dialog is shown, or an early completion would put a request owned by
    // this function on the list, where poll_file_dialogs would delete it too.
    request->blocking = true;
    request->claimed = true;
    show_file_dialog(request.get());
    while (!request->done.load(std::memory_order_acquire)) {
        // On some platforms SDL's callback arrives only while events are pumped, so without this
        // the wait might not end.
        SDL_PumpEvents();
        SDL_Delay(10);
    }
    release_slot();
    if (!request->error.empty()) warning("file dialog :: ", request->error);
    std::string result = request->results.empty() ? std::string() : request->results.front();
    if (kind == CHOOSE_FOLDER && !result.empty()) result += "/";
    return result;
}

}  // namespace

// A location that already ends in either kind of slash is kept, and so is one that is no existing
// folder, such as a suggested file name.
std::string normalise_dialog_location(const std::string& location) {
    if (location.empty()) return sketchPath();
    const char last = location.back();
    if (last == '/' || last == '\\') return location;
    if (directory_exists(location)) return location + "/";
    return location;
}

void openFolderDialog(const std::string& title, FileDialogPathCallback callback, const std::string& location) {
    FileDialogRequest* request = make_request(CHOOSE_FOLDER, title, {}, location);
    request->path_callback = callback;
    submit_file_dialog(request);
}

void openFileDialog(const std::string& title, FileDialogPathCallback callback,
                    const std::vector<FileDialogFilter>& filters, const std::string& location) {
    FileDialogRequest* request = make_request(OPEN_FILE, title, filters, location);
    request->path_callback = callback;
    submit_file_dialog(request);
}

void openFilesDialog(const std::string& title, FileDialogPathListCallback callback,
                     const std::vector<FileDialogFilter>& filters, const std::string& location) {
    FileDialogRequest* request = make_request(OPEN_FILES, title, filters, location);
    request->path_list_callback = callback;
    submit_file_dialog(request);
}

void saveFileDialog(const std::string& title, FileDialogPathCallback callback,
                    const std::vector<FileDialogFilter>& filters, const std::string& location) {
    FileDialogRequest* request = make_request(SAVE_FILE, title, filters, location);
    request->path_callback = callback;
    submit_file_dialog(request);
}

std::string openFolderDialogBlocking(const std::string& title, const std::string& location) {
    return wait_for(CHOOSE_FOLDER, title, location);
}

std::string openFileDialogBlocking(const std::string& title, const std::string& location) {
    return wait_for(OPEN_FILE, title, location);
}

void poll_file_dialogs() {
    std::vector<FileDialogRequest*> finished;
    {
        std::lock_guard<std::mutex> lock(dialog_mutex);
        // Takes the whole list and lets go of the lock, so a callback may open another dialog
        // without deadlock; a request finished meanwhile waits for the next poll.
        finished.swap(completed);
    }
    for (FileDialogRequest* request : finished) {
        // Released before the callback, so the callback can open the next dialog at once.
        if (request->claimed) release_slot();
        if (!request->error.empty()) warning("file dialog :: ", request->error);
        if (request->path_list_callback != nullptr) {
            request->path_list_callback(request->results);
        } else if (request->path_callback != nullptr) {
            // Also called after a cancel, an error or a refusal, with an empty path.
            request->path_callback(request->results.empty() ? std::string() : request->results.front());
        }
        delete request;
    }
}

// Counts finished requests not yet handed to their callbacks; a dialog still on screen is not
// included.
size_t pending_file_dialogs() {
    std::lock_guard<std::mutex> lock(dialog_mutex);
    return completed.size();
}

}  // namespace ostrel
