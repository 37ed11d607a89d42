/*
 * Reads and writes text files, resolving relative paths against the folder of the running program.
 * Loading tries that folder's data subfolder, then the folder itself, then the path as given,
 * while saving goes straight to the folder. Failures produce a warning and an empty string or
 * false.
 */
#include "documents/document_files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "runtime/logging.h"

namespace ostrel::detail {

namespace {

bool is_absolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

bool read_file(const std::string& path, std::string& out) {
    std::error_code ec;
    // Opening a directory as a stream can succeed on Linux, so anything but a regular file is
    // turned away first.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

std::string document_sketch_path() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without the link, relative paths fall back to the working directory.
    if (ec) return "./";
    std::string folder = exe.parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string document_data_path(const std::string& path) {
    return is_absolute(path) ? path : document_sketch_path() + "data/" + path;
}

std::string document_load_string(const std::string& path) {
    std::string text;
    bool found = false;
    if (is_absolute(path)) {
        found = read_file(path, text);
    } else {
        // The first readable file wins, even an empty one, which ends the search and is then
        // reported as a failure.
        found = read_file(document_data_path(path), text) || read_file(document_sketch_path() + path, text) ||
                read_file(path, text);
    }
    if (!found || text.empty()) {
        warning("Failed to read string from: ", path);
        return "";
    }
    return text;
}

bool document_save_string(const std::string& path, const std::string& text) {
    const std::string target = is_absolute(path) ? path : document_sketch_path() + path;
    std::error_code ec;
    const auto parent = std::filesystem::path(target).parent_path();
    // The error code is not examined, because a folder that could not be made shows up in fopen.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::FILE* file = std::fopen(target.c_str(), "wb");
    if (!file) {
        warning("Failed to write to file: ", target);
        return false;
    }
    // Buffered writes fail late (a full disk shows only at flush or close), so check all three.
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // `ok` stands last so that the flush and the close run even after a failed write; the close
    // must happen to release the file.
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) warning("Failed to write to file: ", target);
    return ok;
}

}  // namespace ostrel::detail
