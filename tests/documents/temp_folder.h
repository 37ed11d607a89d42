/*
 * Gives each user a folder with a unique name and two helpers that write and read files byte for
 * byte. The folder lives exactly as long as its TempFolder object.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        // mkdtemp replaces the six X in place, so it needs a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "documents-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // With an error code remove_all does not throw on file errors, which in a destructor would
        // end the program.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    // A copy would delete the folder while the original still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string file(const std::string& name) const { return (path / name).string(); }
};

inline void write_file(const std::string& path, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes can be read as soon
    // as this returns. Binary mode keeps line ends unchanged.
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
