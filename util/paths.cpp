/*
 * Builds file paths and answers questions about what lies at them. Relative sketch and data paths
 * go through base_folder, which prefers the value given to set_sketch_path and otherwise asks the
 * system for the executable's folder. The tests, searches and listings pass an error code to
 * std::filesystem, so a missing or unreadable path gives false or an empty result instead of an
 * exception.
 */
#include "util/paths.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "runtime/logging.h"
#include "util/formatting.h"

namespace fs = std::filesystem;

namespace ostrel {

std::vector<std::string> supported_url_protocols;

namespace {

std::string sketch_path;

bool is_absolute_path(const std::string& path) { return !path.empty() && path.front() == '/'; }

// Read afresh on every call, so a moved executable is never answered from a stale cache.
std::string executable_folder(bool report_failure) {
    std::string buffer(4096, '\0');
    // readlink adds no terminating zero and does not report truncation, so a result that fills the
    // whole buffer counts as a failure: it may have been cut.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) {
        if (report_failure) {
            std::fputs("Could not retrieve library location (GetModuleFileName)\n", stderr);
            std::fflush(stderr);
        }
        return "";
    }
    buffer.resize(static_cast<size_t>(length));
    // Keeps the slash, so "/opt/app/run" gives "/opt/app/" and a name can be appended directly.
    return buffer.substr(0, buffer.rfind('/') + 1);
}

std::string base_folder() { return sketch_path.empty() ? executable_folder(false) : sketch_path; }

// The dot is part of the result: "a.tar.gz" gives ".gz". A name without a dot, or with its only
// dot in front such as ".profile", gives an empty string.
std::string extension_of(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return "";
    return name.substr(dot);
}

}  // namespace

std::string sketchPath() { return base_folder(); }

std::string sketchPath(const std::string& path) {
    if (path.empty()) return base_folder();
    if (is_absolute_path(path)) return path;
    return base_folder() + path;
}

void set_sketch_path(const std::string& path) { sketch_path = path; }

// An empty path gives the data folder itself, with its trailing slash.
std::string dataPath(const std::string& path) {
    if (is_absolute_path(path)) return path;
    return base_folder() + "data/" + path;
}

std::string resolve_output_path(const std::string& path) {
    const std::string out = sketchPath(path);
    const fs::path parent = fs::path(out).parent_path();
    std::error_code ec;
    // symlink_status does not follow a link, so a parent that is a link counts as present even
    // when its target is missing, and no folder is created.
    if (!parent.empty() && !fs::exists(fs::symlink_status(parent, ec))) {
        // A failure shows up when the saver opens the file, and is reported there.
        fs::create_directories(parent, ec);
    }
    return out;
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool data_file_exists(const std::string& path) { return file_exists(dataPath(path)); }

bool directory_exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// Folders are tried in order and the first hit wins. The hit may itself be a folder, as exists
// does not ask for a regular file.
std::string find_file_in_folders(const std::vector<std::string>& folders, const std::string& name) {
    for (const std::string& folder : folders) {
        const fs::path candidate = fs::path(folder) / name;
        std::error_code ec;
        if (fs::exists(candidate, ec)) return candidate.string();
    }
    return "";
}

std::string find_file_in_PATH(const std::string& name) {
    const char* value = std::getenv("PATH");
    if (value == nullptr) return "";
    std::vector<std::string> entries;
    const std::string text = value;
    size_t start = 0;
    for (;;) {
        const size_t colon = text.find(':', start);
        // For the last entry colon is npos; the subtraction then gives a huge count, which substr
        // cuts to the rest of the text.
        entries.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return find_file_in_folders(entries, name);
}

std::string get_library_location() { return executable_folder(true); }

std::vector<std::string> listFiles(const std::string& folder, const std::string& extension, bool sorted) {
    std::vector<std::string> names;
    if (!directory_exists(folder)) return names;
    // Extensions are compared with their dot and by case: ".png" matches "a.png", but "png" and
    // ".PNG" do not.
    const bool any = extension.empty() || extension == "*" || extension == "*.*";
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A read error part-way keeps the names gathered so far.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (any || extension_of(name) == extension) names.push_back(std::move(name));
    }
    // The order of a directory iterator is unspecified, so callers that need a stable order must
    // ask for sorting.
    if (sorted) std::sort(names.begin(), names.end());
    return names;
}

bool is_url(const std::string& path) {
    const size_t mark = path.find("://");
    if (mark == std::string::npos) return false;
    const std::string protocol = path.substr(0, mark);
    if (protocol == "file" && path.rfind("file:///", 0) == 0) return true;
    if (std::find(supported_url_protocols.begin(), supported_url_protocols.end(), protocol) !=
        supported_url_protocols.end())
        return true;
    warning("Unsupported protocol: '", escape_control_bytes(protocol), "' assuing local file path.");
    return false;
}

}  // namespace ostrel
