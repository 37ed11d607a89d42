#pragma once
// Temporary folders, small WAV files and a reset of the shell's globals for the shell tests.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/app_globals.h"
#include "audio/WavWriter.h"

struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-shell-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

inline void touch(const std::filesystem::path& path, const std::string& content = "") {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// A mono ramp of the given length.
inline void write_wav(const std::filesystem::path& path, int frames, uint32_t rate) {
    std::filesystem::create_directories(path.parent_path());
    std::vector<float> data(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        data[static_cast<std::size_t>(i)] = static_cast<float>(i) / static_cast<float>(frames);
    ostrel::WavWriter writer;
    writer.open(path.string(), 1, rate);
    writer.write(data.data(), data.size());
    writer.close();
}

// Restores the globals the shell code reads when the test ends.
struct ShellGlobals {
    ShellGlobals() { reset(); }
    ~ShellGlobals() { reset(); }
    static void reset() {
        resource_folder.clear();
        requested_sample_rate = -1;
        benchmark.offline = false;
    }
};
