#include "app/shell/project_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/shell/project_document.h"
#include "app/shell/sample_library.h"
#include "runtime/logging.h"
#include "util/formatting.h"

namespace fs = std::filesystem;

namespace {

std::error_code last_system_error() { return {errno, std::system_category()}; }

// Copies one regular file to a new path that must not exist, not even as a link, so that a link
// planted at the target cannot redirect the write. A failed copy removes the part it wrote; the
// system's reason (a full disk among them) is what the caller reports.
std::error_code copy_file_contents(const fs::path& from, const fs::path& to, bool follow_source = false) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | (follow_source ? 0 : O_NOFOLLOW));
    if (in < 0) return last_system_error();
    struct stat info {};
    const bool read_status = ::fstat(in, &info) == 0;
    if (!read_status || !S_ISREG(info.st_mode)) {
        const std::error_code error =
            read_status ? std::make_error_code(std::errc::not_supported) : last_system_error();
        ::close(in);
        return error;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
    if (out < 0) {
        const std::error_code error = last_system_error();
        ::close(in);
        return error;
    }
    std::error_code error;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            error = last_system_error();
            break;
        }
        for (ssize_t done = 0; done < got && !error;) {
            const ssize_t wrote = ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
            if (wrote < 0 && errno != EINTR) error = last_system_error();
            if (wrote > 0) done += wrote;
        }
        if (error) break;
    }
    if (::close(out) != 0 && !error) error = last_system_error();
    ::close(in);
    if (error) ::unlink(to.c_str());
    return error;
}

// A folder copied entry by entry without following links: a link that stays inside the project is
// copied as a link to the same place in the copy, one that leads out of it is left out with a
// warning. Everything made is remembered so that a failed copy can take it back.
struct TreeCopy {
    fs::path root;  // the source, canonical
    std::string project;
    fs::path left_out;
    std::vector<fs::path> made;
    std::error_code error;

    void folder(const fs::path& from, const fs::path& to) {
        std::error_code status_error;
        if (fs::is_symlink(fs::symlink_status(to, status_error))) {
            error = std::make_error_code(std::errc::file_exists);
            return;
        }
        if (fs::create_directory(to, error)) made.push_back(to);
        if (error) return;
        fs::directory_iterator it(from, error);
        for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
            // What a killed save left behind is no part of the project.
            if (from == root && is_save_leftover(it->path().filename().string())) continue;
            entry(it->path(), to / it->path().filename());
            if (error) return;
        }
    }

    void entry(const fs::path& from, const fs::path& to) {
        const fs::file_status status = fs::symlink_status(from, error);
        if (error) return;
        if (fs::is_symlink(status)) {
            link(from, to);
        } else if (fs::is_directory(status)) {
            folder(from, to);
        } else if (fs::is_regular_file(status)) {
            std::error_code same_error;
            if (!left_out.empty() && fs::equivalent(from, left_out, same_error)) {
                // Its header lags behind what it holds: the copy would be a cut-off take that
                // passes for a whole one.
                skip(from, "it is still being written");
                return;
            }
            error = copy_file_contents(from, to);
            if (!error) made.push_back(to);
        } else {
            skip(from, "it is not a file, folder or link");
        }
    }

    void link(const fs::path& from, const fs::path& to) {
        std::error_code link_error;
        fs::path target = fs::read_symlink(from, link_error);
        if (!link_error && target.is_relative()) target = from.parent_path() / target;
        if (!link_error) target = fs::weakly_canonical(target, link_error);
        if (link_error == std::errc::too_many_symbolic_link_levels) {
            skip(from, "it is a link that loops");
            return;
        }
        if (link_error || !path_lies_within(target, root)) {
            skip(from, "it points outside the project");
            return;
        }
        // The walk never passes through a link, so from's folder is canonical already.
        fs::create_symlink(target.lexically_relative(from.parent_path()), to, error);
        if (!error) made.push_back(to);
    }

    void skip(const fs::path& from, const char* why) {
        ostrel::warning("not copying '", ostrel::escape_control_bytes(from.string()), "' of project '",
                        ostrel::escape_control_bytes(project), "': ", why);
    }

    void take_back() {
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            std::error_code ignored;
            fs::remove(*it, ignored);
        }
        made.clear();
    }
};

}  // namespace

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

bool copy_project(const std::string& from, const std::string& to, const std::string& left_out) {
    std::error_code error, source_error, target_error;
    const fs::path source = fs::canonical(from, source_error);
    const fs::path target = fs::weakly_canonical(to, target_error).lexically_normal();
    TreeCopy copy{source, from, left_out, {}, {}};
    if (source_error || !fs::is_directory(source, error)) {
        error = source_error ? source_error : error ? error : std::make_error_code(std::errc::not_a_directory);
    } else if (!target_error && path_lies_within(target, source)) {
        // A copy into the folder itself would copy its own copy without end.
        error = std::make_error_code(std::errc::invalid_argument);
    } else {
        // The folder the copy goes into may have gone since start-up made it; the save that
        // follows would make it anyway.
        const fs::path parent = fs::path(to).parent_path();
        if (!parent.empty()) fs::create_directories(parent, error);
        if (!error) {
            copy.folder(source, to);
            error = copy.error;
            if (error) copy.take_back();
        }
    }
    if (error) {
        ostrel::warning("could not copy project '", ostrel::escape_control_bytes(from), "' to '",
                        ostrel::escape_control_bytes(to), "': ", error.message());
        return false;
    }
    ostrel::console("copied project '", ostrel::escape_control_bytes(from), "' to '", ostrel::escape_control_bytes(to),
                    "'");
    return true;
}

void copy_used_samples(const std::string& project_folder, const std::string& library_samples_folder,
                       const std::set<std::string>& names) {
    const fs::path destination = fs::path(project_folder) / "samples";
    const auto library = scan_samples(library_samples_folder);
    const auto present = scan_samples(destination.string(), project_folder);
    for (const std::string& name : names) {
        const auto source = library.find(name);
        if (source == library.end() || present.count(name) > 0) continue;
        const fs::path target = destination / fs::path(source->second).filename();
        std::error_code error, status_error;
        // A "samples" link would carry the copy out of the project.
        if (fs::is_symlink(fs::symlink_status(destination, status_error)))
            error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
        else
            fs::create_directories(destination, error);
        // The library may link to its files; the project receives their contents.
        if (!error) error = copy_file_contents(source->second, target, true);
        if (error) {
            ostrel::warning("could not copy sample '", ostrel::escape_control_bytes(source->second),
                            "' into the project: ", error.message());
            continue;
        }
        ostrel::console("copied sample '", ostrel::escape_control_bytes(source->second), "' to '",
                        ostrel::escape_control_bytes(target.string()), "'");
    }
}

namespace {

// The path that writing `path` would create or open: the parent's real path and the name,
// following a link at the name (dangling or not) to its target. Empty when it cannot be told
// (a missing parent, a loop): then the write fails on its own.
fs::path resolve_output(const fs::path& path) {
    std::error_code error;
    fs::path current = fs::absolute(path, error).lexically_normal();
    if (error) return {};
    for (int hops = 0; hops < 40; ++hops) {
        if (current.filename().empty()) return fs::canonical(current, error);
        const fs::path parent = fs::canonical(current.parent_path(), error);
        if (error) return {};
        current = parent / current.filename();
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        const fs::path target = fs::read_symlink(current, error);
        if (error) return {};
        current = (target.is_relative() ? parent / target : target).lexically_normal();
    }
    return {};
}

bool same_file_in_tree(const fs::path& root, dev_t device, ino_t inode) {
    std::error_code error;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == device &&
            info.st_ino == inode)
            return true;
    }
    return false;
}

}  // namespace

OutputConflict output_conflict(const std::string& output, const std::string& project_folder) {
    if (output.empty() || project_folder.empty()) return OutputConflict::none;
    std::error_code error;
    const fs::path project = fs::canonical(project_folder, error);
    if (error) return OutputConflict::none;
    const fs::path target = resolve_output(output);
    if (!target.empty() && path_lies_within(target, project)) return OutputConflict::inside_project;
    struct stat info {};
    if (::stat(output.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        same_file_in_tree(project, info.st_dev, info.st_ino))
        return OutputConflict::project_file;
    return OutputConflict::none;
}

bool same_output_file(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    const fs::path resolved = resolve_output(a);
    if (!resolved.empty() && resolved == resolve_output(b)) return true;
    // Else two names of one file, such as hard links.
    std::error_code error;
    return fs::is_regular_file(a, error) && fs::equivalent(a, b, error);
}
