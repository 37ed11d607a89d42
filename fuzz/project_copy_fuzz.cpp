// A project folder generated from the bytes, with folders, files and links of every kind (into
// the project, to its parents, to itself, outside, dangling, in loops), copied as SAVE AS NEW
// copies it. Whatever the tree, the copy stays inside its target, follows no link out of the
// project, leaves the outside untouched, and a failed copy leaves nothing behind.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/shell/project_folders.h"
#include "app/shell/sample_library.h"
#include "fuzz_support.h"

namespace fs = std::filesystem;

namespace {

const fs::path& scratch() {
    static const fs::path path = [] {
        std::string pattern = (fs::temp_directory_path() / "project-copy-fuzz-XXXXXX").string();
        const char* folder = mkdtemp(pattern.data());
        if (folder == nullptr) std::abort();
        return fs::canonical(folder);
    }();
    return path;
}

size_t count_entries(const fs::path& root) {
    size_t n = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    silence_logs_once();
    const fs::path& root = scratch();
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path(), error);
    const fs::path project = root / "a.tarnwick";
    const fs::path outside = root / "outside";
    fs::create_directories(project / "samples");
    fs::create_directories(outside);
    std::ofstream(outside / "secret.wav") << "secret";
    std::ofstream(project / "project.json") << "{}";

    // Each pair of bytes adds one entry in one of the folders made so far.
    std::vector<fs::path> folders = {project, project / "samples"};
    const char* link_targets[] = {"..",           ".",       "../..", "../../outside", "../outside/secret.wav",
                                  "project.json", "missing", "loop",  "samples",       "../a.tarnwick/samples"};
    for (size_t i = 0; i + 1 < size && i < 64; i += 2) {
        const fs::path& folder = folders[data[i] % folders.size()];
        const fs::path entry = folder / ("e" + std::to_string(i) + (data[i + 1] & 0x40 ? ".wav" : ""));
        switch (data[i + 1] % 4) {
            case 0:
                fs::create_directory(entry, error);
                if (!error) folders.push_back(entry);
                break;
            case 1:
                std::ofstream(entry) << std::string(data[i + 1], 'x');
                break;
            case 2:
                fs::create_symlink(link_targets[(data[i + 1] >> 2) % 10], entry, error);
                break;
            case 3:
                fs::create_symlink(data[i + 1] & 0x80 ? fs::path(outside) : fs::path(project), entry, error);
                break;
        }
    }
    const size_t outside_before = count_entries(outside);
    const fs::path target = root / "b.tarnwick";
    const bool copied = copy_project(project.string(), target.string());
    if (count_entries(outside) != outside_before) std::abort();
    if (!copied) {
        if (fs::exists(fs::symlink_status(target))) std::abort();
        return 0;
    }
    if (count_entries(target) > count_entries(project)) std::abort();
    for (fs::recursive_directory_iterator it(target, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_symlink()) continue;
        const fs::path link_target = fs::read_symlink(it->path());
        if (link_target.is_absolute()) std::abort();
        const fs::path resolved = fs::weakly_canonical(it->path().parent_path() / link_target, error);
        if (!error && !path_lies_within(resolved, target)) std::abort();
        error.clear();
    }
    // The sample scan of the copy finds nothing outside it either.
    for (const auto& [name, path] : scan_samples((target / "samples").string(), target.string()))
        if (!path_lies_within(fs::canonical(path), target)) std::abort();
    return 0;
}
