/*
 * Finds the sample files of the library and of a project, loads them under one memory budget and
 * hands out samplers that reuse the loaded data. Scanning turns a folder into a map from file stem
 * to path; loading merges the two maps, the project's file winning, and appends what loads to the
 * caller's list. Later lookups by name go through loaded_samples, which the scene host reaches by
 * two hooks set here during static initialisation. The lists hold raw pointers, which
 * clear_samplers frees.
 */
#include "app/shell/sample_library.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/model/SceneHost.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "app/shell/app_globals.h"
#include "app/shell/command_line.h"
#include "runtime/logging.h"
#include "util/formatting.h"
#include "util/sample_loading.h"

namespace fs = std::filesystem;

namespace {

// Sampler generators choose among the loaded samples and share their buffers.
[[maybe_unused]] const bool samples_hosted = [] {
    scene_host.list_samples = sample_names;
    scene_host.share_sample = make_sampler_for_sample;
    return true;
}();

// 0 means no override, so setting 0 brings back the limit derived from the machine's memory.
size_t library_limit_override = 0;

bool is_sample_file(const fs::directory_entry& entry) {
    std::error_code error;
    // This follows links, so a link to a sample counts as one; scan_samples decides afterwards
    // whether its target is allowed.
    if (!entry.is_regular_file(error)) return false;
    std::string extension = entry.path().extension().string();
    // Lowers ASCII letters only and ignores the locale, so "KICK.WAV" is accepted as well.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return extension == ".wav" || extension == ".mp3";
}

// Where the file really is, links followed, lies inside the boundary (canonical).
bool resolves_within(const fs::path& path, const fs::path& boundary) {
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    // A path that cannot be resolved counts as outside.
    return !error && path_lies_within(real, boundary);
}

}  // namespace

size_t sample_library_memory_limit() {
    if (library_limit_override > 0) return library_limit_override;
    const uint64_t memory = ostrel::machine_memory_bytes();
    // The machine's memory is unknown: settle for 512 MiB.
    if (memory == 0) return size_t{512} << 20;
    // A quarter of the memory, held between 256 MiB and 2 GiB: a machine with 4 GiB gets 1 GiB,
    // one with 16 GiB gets 2 GiB instead of 4.
    return static_cast<size_t>(std::clamp<uint64_t>(memory / 4, uint64_t{256} << 20, uint64_t{2} << 30));
}

void set_sample_library_memory_limit(size_t bytes) { library_limit_override = bytes; }

bool path_lies_within(const fs::path& path, const fs::path& root) {
    // Compares whole path components, so "/a/bc" does not lie within "/a/b", while "/a/b" itself
    // does. Only the text is compared: callers must resolve links and ".." first, and an empty
    // root would contain every path.
    return std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first == root.end();
}

std::map<std::string, std::string> scan_samples(const std::string& folder, const std::string& within) {
    std::map<std::string, std::string> names;
    std::error_code error;
    if (!fs::is_directory(folder, error)) return names;
    fs::path boundary;
    if (!within.empty()) {
        boundary = fs::canonical(within, error);
        // Without a resolvable boundary no file can be judged, so none is offered.
        if (error) return names;
    }

    std::vector<fs::path> paths;
    fs::directory_iterator it(folder, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        if (!is_sample_file(*it)) continue;
        // Checked for each file by its real path, which catches a linked file as well as a samples
        // folder that is itself a link.
        if (!boundary.empty() && !resolves_within(it->path(), boundary)) {
            ostrel::warning("skipping sample '", ostrel::escape_control_bytes(it->path().string()),
                            "': it links outside the project");
            continue;
        }
        std::error_code absolute_error;
        const fs::path absolute = fs::absolute(it->path(), absolute_error);
        paths.push_back(absolute_error ? it->path() : absolute);
    }
    // Directory order is unspecified; sorting makes the choice between equal stems repeatable.
    // emplace keeps the first, so "kick.mp3" wins over "kick.wav".
    std::sort(paths.begin(), paths.end());

    for (const fs::path& path : paths) {
        const std::string name = path.stem().string();
        const auto [kept, added] = names.emplace(name, path.string());
        if (!added) {
            ostrel::warning("sample '", ostrel::escape_control_bytes(name), "' exists twice in '",
                            ostrel::escape_control_bytes(folder), "'. using '",
                            ostrel::escape_control_bytes(fs::path(kept->second).filename().string()), "', ignoring '",
                            ostrel::escape_control_bytes(path.filename().string()), "'");
        }
    }
    return names;
}

void load_samples(std::vector<ostrel::SamplerT<float>*>& result, const std::string& project_folder) {
    const std::string library = resource_path("samples");
    std::map<std::string, std::string> names = scan_samples(library);
    if (!project_folder.empty()) {
        // Assignment replaces a library entry of the same name, so the project's own file is the
        // one loaded.
        for (auto& [name, path] : scan_samples((fs::path(project_folder) / "samples").string(), project_folder))
            names[name] = path;
    }
    if (names.empty()) {
        ostrel::warning("no .wav or .mp3 files found in '", ostrel::escape_control_bytes(library), "'",
                        project_folder.empty() ? "" : " or in the project");
    }
    // An offline render converts to its own rate, not to the (absent) device's.
    const unsigned int render_rate =
        benchmark.offline && requested_sample_rate > 0 ? static_cast<unsigned int>(requested_sample_rate) : 0;
    const size_t library_limit = sample_library_memory_limit();
    size_t used = 0;
    // The map runs in name order, and so does the memory budget: when it gets short, the later
    // names go without, whether they come from the library or the project.
    for (const auto& [name, path] : names) {
        ostrel::console("loading sample: ", ostrel::escape_control_bytes(path));
        // Each sample may take what one sample may, as long as the library has that much left.
        ostrel::SampleMemoryLimit limit = ostrel::one_sample_memory_limit();
        // With a library limit of 512 MiB and 500 MiB used, the next sample may take at most 12
        // MiB, and the limit carries a text naming the library as the cause.
        if (library_limit - used < limit.bytes) {
            limit = {library_limit - used, "that the sample library has left of its " +
                                               ostrel::memory_sizes_text(library_limit, library_limit).first};
        }
        ostrel::SamplerT<float>* sample =
            ostrel::loadSample(path, !benchmark.offline || render_rate > 0, render_rate, limit);
        if (!sample) {
            ostrel::warning("failed to load sample: ", ostrel::escape_control_bytes(path));
            continue;
        }
        sample->name = name;
        // Capping the addition keeps used at or below library_limit; otherwise the unsigned
        // subtraction above would wrap to a huge allowance.
        used += std::min(library_limit - used, static_cast<size_t>(sample->length) * sizeof(float));
        result.push_back(sample);
    }
}

std::vector<std::string> sample_names() {
    std::vector<std::string> names;
    for (const ostrel::SamplerT<float>* sample : loaded_samples)
        if (sample) names.push_back(sample->name);
    return names;
}

ostrel::SamplerT<float>* make_sampler_for_sample(const std::string& name) {
    return make_sampler_for_sample_in(loaded_samples, name);
}

ostrel::SamplerT<float>* make_sampler_for_sample_in(const std::vector<ostrel::SamplerT<float>*>& samples,
                                                    const std::string& name) {
    for (const ostrel::SamplerT<float>* sample : samples) {
        if (!sample || sample->name != name) continue;
        // The new sampler is built on the loaded sample's buffer and belongs to the caller. The
        // first sample with the name is taken; without a match the result is null.
        auto* sampler = new ostrel::SamplerT<float>(sample->buffer, sample->length, sample->sample_rate);
        sampler->name = sample->name;
        return sampler;
    }
    return nullptr;
}

void clear_samplers(std::vector<ostrel::SamplerT<float>*>& samplers) {
    // Deleting a null entry does nothing. The list is emptied afterwards so that no freed pointer
    // stays in it; pointers copied elsewhere must no longer be used.
    for (ostrel::SamplerT<float>* sampler : samplers) delete sampler;
    samplers.clear();
}
