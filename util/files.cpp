/*
 * Moves whole files between disk and memory. loadString and loadStrings convert what loadBytes
 * returns and so share its search order, while load_resource_bytes looks in fewer places. The save
 * functions hand write_file a callback that produces the content, and write_file alone opens,
 * closes and checks the stream. The one thing remembered between calls is whether the URL warning
 * was given.
 */
#include "util/files.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <system_error>

#include "runtime/logging.h"
#include "runtime/platform.h"
#include "util/data_uri.h"
#include "util/formatting.h"
#include "util/paths.h"

namespace ostrel {

namespace {

std::atomic<bool> url_warning_given{false};

// The target is opened before body runs, so without append an existing file is already emptied if
// body then fails.
bool write_file(const std::string& path, bool append, bool binary, const std::function<void(std::ostream&)>& body) {
    const std::string target = resolve_output_path(path);
    std::ios::openmode mode = std::ios::out | (append ? std::ios::app : std::ios::trunc);
    if (binary) mode |= std::ios::binary;
    std::ofstream out(target, mode);
    if (out.is_open()) {
        body(out);
        // Buffered bytes reach the disk only on close, so a full disk shows up here.
        out.close();
    }
    // A failed open, write or close each leaves the fail state set, so one test covers all three.
    if (out.fail()) {
        warning("Failed to write to file: ", escape_control_bytes(target));
        return false;
    }
    return true;
}

}  // namespace

std::vector<uint8_t> loadBytes(const std::string& path) {
    // Tested before the search for "://", which the text of a data URI could contain.
    if (path.rfind("data:", 0) == 0) {
        std::vector<uint8_t> bytes;
        decode_data_uri(path, bytes);
        return bytes;
    }
    const size_t mark = path.find("://");
    if (mark != std::string::npos) {
        const std::string protocol = path.substr(0, mark);
        // The file URL keeps its leading "/": the path starts at the third slash.
        if (protocol == "file" && path.rfind("file:///", 0) == 0) return load_file(path.substr(7));
        if (std::find(supported_url_protocols.begin(), supported_url_protocols.end(), protocol) !=
            supported_url_protocols.end())
            return loadBytesFromURL(path);
        // Only a warning: the whole name, protocol included, goes on to the folder search below.
        warning("Unsupported protocol: '", escape_control_bytes(protocol), "' assuing local file path.");
    }
    const std::string in_data = dataPath(path);
    const std::string in_sketch = sketchPath(path);
    // The first name that exists ends the search, even if its file turns out to be empty.
    for (const std::string* candidate : {&in_data, &in_sketch, &path}) {
        if (file_exists(*candidate)) return load_file(*candidate);
    }
    warning("could not find '", escape_control_bytes(path), "'. looked in '", escape_control_bytes(in_data), "', '",
            escape_control_bytes(in_sketch), "' and '", escape_control_bytes(path), "'.");
    return {};
}

std::vector<uint8_t> load_resource_bytes(const std::string& path) {
    const bool file_url = path.rfind("file:///", 0) == 0;
    // File URLs stay out of this branch because loadBytes would call load_file without asking
    // file_exists first.
    if (path.rfind("data:", 0) == 0 || (is_url(path) && !file_url)) return loadBytes(path);
    // The file URL keeps its leading "/": the path starts at the third slash.
    const std::string file = file_url ? path.substr(7) : dataPath(path);
    return file_exists(file) ? load_file(file) : std::vector<uint8_t>{};
}

std::vector<uint8_t> loadBytesFromURL(const std::string&) {
    // exchange sets the flag and returns its old value in one step, so two threads cannot both
    // warn.
    if (!url_warning_given.exchange(true)) warning("'", "loadBytesFromURL", "' :: ", "libcurl support is disabled.");
    return {};
}

std::string loadString(const std::string& path) {
    const std::vector<uint8_t> bytes = loadBytes(path);
    // A failed load and an empty file look alike here, and both warn.
    if (bytes.empty()) {
        warning("Failed to read string from: ", escape_control_bytes(path));
        return "";
    }
    return std::string(bytes.begin(), bytes.end());
}

std::string system_reason(int error) { return std::error_code(error, std::generic_category()).message(); }

// "a\n\nb\n" gives "a", "" and "b": blank lines are kept, but a feed at the very end adds no empty
// line. A '\r' before the feed stays in the line.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t feed = text.find('\n', start);
        if (feed == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
    return lines;
}

std::vector<std::string> loadStrings(const std::string& path) {
    const std::vector<uint8_t> bytes = loadBytes(path);
    if (bytes.empty()) {
        warning("Failed to read lines from: ", escape_control_bytes(path));
        return {};
    }
    return split_lines(std::string(bytes.begin(), bytes.end()));
}

bool saveString(const std::string& path, const std::string& content, bool append) {
    return write_file(path, append, false, [&](std::ostream& out) {
        detail::write_in_chunks(out, reinterpret_cast<const uint8_t*>(content.data()), content.size());
    });
}

bool saveStrings(const std::string& path, const std::vector<std::string>& lines, bool append) {
    return write_file(path, append, false, [&](std::ostream& out) {
        // The last line gets its feed too, so a later append starts on a new line.
        for (const std::string& line : lines) out << line << '\n';
    });
}

bool saveBytes(const std::string& path, const std::vector<uint8_t>& bytes, bool append) {
    return write_file(path, append, true,
                      [&](std::ostream& out) { detail::write_in_chunks(out, bytes.data(), bytes.size()); });
}

void detail::write_in_chunks(std::ostream& out, const uint8_t* data, size_t size, size_t chunk) {
    // A chunk of 0 would make n 0 and the loop endless.
    chunk = std::max<size_t>(chunk, 1);
    // Size 10 with chunk 4 is written as 4, 4 and 2 bytes. A stream gone bad ends the loop, and
    // write_file then reports it.
    for (size_t done = 0; done < size && out.good();) {
        const size_t n = std::min(chunk, size - done);
        out.write(reinterpret_cast<const char*>(data + done), static_cast<std::streamsize>(n));
        done += n;
    }
}

}  // namespace ostrel
