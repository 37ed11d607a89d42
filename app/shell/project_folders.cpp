#include "app/shell/project_folders.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "app/shell/sample_library.h"
#include "runtime/logging.h"

namespace fs = std::filesystem;

std::string sanitize_file_name(const std::string& name) {
    std::string cleaned = name;
    for (char& c : cleaned)
        if (c == '/' || c == '\\' || c == ':') c = '-';
    const std::size_t first = cleaned.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    cleaned = cleaned.substr(first, cleaned.find_last_not_of(' ') - first + 1);
    if (cleaned == "." || cleaned == "..") return "";
    return cleaned;
}

std::string project_folder_path(const std::string& folder, const std::string& name) {
    std::error_code error;
    fs::path path = fs::path(folder) / (name + ".tarnwick");
    const fs::path absolute = fs::absolute(path, error);
    if (!error) path = absolute;
    return path.lexically_normal().string();
}

std::string new_project_path(const std::string& folder) {
    char stamp[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr || std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local) == 0)
        stamp[0] = '\0';
    const std::string base = std::string("untitled-") + stamp;
    const auto taken = [](const std::string& path) {
        std::error_code error;
        return fs::exists(fs::symlink_status(path, error));
    };
    std::string candidate = project_folder_path(folder, base);
    for (int n = 2; taken(candidate); ++n) candidate = project_folder_path(folder, base + "-" + std::to_string(n));
    return candidate;
}

bool copy_project(const std::string& from, const std::string& to) {
    std::error_code error, source_error, target_error;
    const fs::path source = fs::weakly_canonical(from, source_error).lexically_normal();
    const fs::path target = fs::weakly_canonical(to, target_error).lexically_normal();
    const bool into_itself =
        !source_error && !target_error && !source.empty() &&
        std::mismatch(source.begin(), source.end(), target.begin(), target.end()).first == source.end();
    if (!fs::is_directory(from, error)) {
        if (!error) error = std::make_error_code(std::errc::not_a_directory);
    } else if (into_itself) {
        // A copy into the folder itself would copy its own copy without end.
        error = std::make_error_code(std::errc::invalid_argument);
    } else {
        fs::copy(from, to, fs::copy_options::recursive, error);
    }
    if (error) {
        ostrel::warning("could not copy project '", from, "' to '", to, "': ", error.message());
        return false;
    }
    ostrel::console("copied project '", from, "' to '", to, "'");
    return true;
}

void copy_used_samples(const std::string& project_folder, const std::string& library_samples_folder,
                       const std::set<std::string>& names) {
    const fs::path destination = fs::path(project_folder) / "samples";
    const auto library = scan_samples(library_samples_folder);
    const auto present = scan_samples(destination.string());
    for (const std::string& name : names) {
        const auto source = library.find(name);
        if (source == library.end() || present.count(name) > 0) continue;
        const fs::path target = destination / fs::path(source->second).filename();
        std::error_code error;
        fs::create_directories(destination, error);
        if (!error) fs::copy_file(source->second, target, fs::copy_options::none, error);
        if (error) {
            ostrel::warning("could not copy sample '", source->second, "' into the project: ", error.message());
            continue;
        }
        ostrel::console("copied sample '", source->second, "' to '", target.string(), "'");
    }
}
