/*
 * Converts between the scene and "project.json" and replaces that file on disk in one step.
 * serialize_state and load_state are the two directions of one format, so a key changed in one has
 * to change in the other. load_state works on a state private to its caller, which discards it on
 * failure. write_project_document creates the temporary names that is_save_leftover recognises and
 * remove_save_leftovers deletes, so those three have to agree on the naming.
 */
#include "app/shell/project_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "app/model/TarnwickEntity.h"
#include "documents/JSONObject.h"
#include "documents/JSONValue.h"
#include "runtime/logging.h"
#include "util/files.h"
#include "util/formatting.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t id_counter_limit = std::numeric_limits<int32_t>::max();

// An integer key as a 64-bit number; a missing key gives fallback, a mistyped one the getter's
// warning and 0.
int64_t integer_or(const ostrel::JSONObject& doc, const std::string& key, int64_t fallback) {
    const ostrel::JSONValue* value = doc.find(key);
    if (value == nullptr) return fallback;
    if (value->type == ostrel::JSON_INT) return value->int_value;
    return doc.getInt(key);
}

// The pointer belongs to doc and is valid only as long as doc is. Missing and mistyped keys both
// give null, upon which load_state keeps the defaults.
const ostrel::JSONObject* object_at(const ostrel::JSONObject& doc, const std::string& key) {
    const ostrel::JSONValue* value = doc.find(key);
    if (value == nullptr) return nullptr;
    if (!value->is_object()) {
        doc.getJSONObject(key);  // the getter's warning about the type
        return nullptr;
    }
    return value->object.get();
}

// A single write may take only part of the text, so the loop goes on from where it stopped: of
// 10000 bytes with 4096 taken, the next call offers the remaining 5904. On false, errno holds the
// reason for the caller.
bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno, and the caller would otherwise report a stale one.
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void serialize_state(ostrel::JSONObject& out, const TarnwickGlobalSettings& settings, const TarnwickRoomView& view,
                     TarnwickRoom& room) {
    out.setInt("version", project_document_version);
    // A live counter of 2147483648 is stored as 2147483647, which makes the cast to int lossless.
    const int64_t counter = std::min<int64_t>(next_entity_id, id_counter_limit);
    out.setInt("id_counter", static_cast<int>(counter));
    ostrel::JSONObject global;
    settings.to_json(global);
    out.setJSONObject("global", global);
    ostrel::JSONObject view_json;
    view.to_json(view_json, true);
    out.setJSONObject("view", view_json);
    // The room writes its arrays straight into the top level of the document, which is why
    // load_state hands the whole document to from_json.
    room.to_json(out);
}

bool load_state(const ostrel::JSONObject& doc, const EntityLoadContext& context, ProjectState& state) {
    // A document without a version counts as version 0: it gets the warning and is still tried.
    const int64_t version = integer_or(doc, "version", 0);
    if (version != project_document_version) {
        ostrel::warning("state file version is ", version, ", expected ", project_document_version,
                        ". attempting to load anyway.");
    }
    // The rooms are the only part that can fail the load; settings and view are optional and
    // follow once the rooms are in.
    if (!state.room.from_json(doc, context)) return false;
    if (const ostrel::JSONObject* global = object_at(doc, "global")) state.settings.from_json(*global);
    if (const ostrel::JSONObject* view = object_at(doc, "view")) state.view.from_json(*view);
    // replace_project takes pan and zoom from the room's view but the play flag from state.view,
    // so both need to be filled.
    state.room.view = state.view;

    // 64-bit so that neither a huge stored counter nor id + 1 can wrap; ids are handed out as
    // positive 32-bit numbers, so the counter stays within 1 .. INT32_MAX.
    int64_t counter = integer_or(doc, "id_counter", 1);
    // A stored -5 becomes 1 and a stored 5000000000 becomes 2147483647.
    counter = std::clamp<int64_t>(counter, 1, id_counter_limit);
    std::vector<TarnwickEntity*> entities;
    state.room.collect_entities_recursive(entities);
    size_t ignored = 0;
    bool at_limit = false;
    for (TarnwickEntity* entity : entities) {
        const int64_t id = entity->id;
        if (id < 1) {
            ++ignored;
            continue;
        }
        // With the counter at 10, id 4 changes nothing, id 12 raises it to 13, and a second 12
        // leaves it at 13.
        if (id >= counter) counter = std::min(id + 1, id_counter_limit);
        if (id >= id_counter_limit) at_limit = true;
    }
    if (ignored > 0) ostrel::warning("ignoring ", ignored, " entity id(s) below 1 for the id counter");
    if (at_limit) ostrel::warning("entity ids reach the id limit; the id counter stays at ", id_counter_limit);
    state.id_counter = static_cast<int32_t>(counter);
    return true;
}

std::string find_project_file(const std::string& path) {
    if (path.empty()) return "";
    std::error_code error;
    fs::path folder = fs::absolute(fs::path(path), error);
    if (error) return "";
    folder = folder.lexically_normal();
    // "/music/song/" keeps an empty last component after normalising; taking the parent gives
    // "/music/song". The root has no name either and stays as it is.
    if (folder.filename().empty() && folder.has_parent_path() && folder != folder.root_path())
        folder = folder.parent_path();
    if (fs::is_directory(folder, error) && fs::is_regular_file(folder / "project.json", error)) return folder.string();
    if (folder.filename() == "project.json" && fs::is_regular_file(folder, error)) return folder.parent_path().string();
    return "";
}

std::string project_json_path(const std::string& folder) { return (fs::path(folder) / "project.json").string(); }

// Accepts "project.json.tmp" and "project.json.tmp-2", but neither "project.json.tmp-", which
// lacks a number, nor "project.json.tmp-2a".
bool is_save_leftover(const std::string& name) {
    static const std::string base = "project.json.tmp";
    if (name == base) return true;
    if (!name.starts_with(base + "-") || name.size() == base.size() + 1) return false;
    return name.find_first_not_of("0123456789", base.size() + 1) == std::string::npos;
}

void remove_save_leftovers(const std::string& folder) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // `error` belongs to the iteration alone: an unreadable folder ends the scan quietly, while a
    // file that cannot be removed is skipped and the scan goes on.
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!is_save_leftover(name)) continue;
        // A file or a link (never followed); a folder of that name is no save's leftover.
        std::error_code status_error, remove_error;
        const fs::file_status status = it->symlink_status(status_error);
        if (status_error || !(fs::is_regular_file(status) || fs::is_symlink(status))) continue;
        if (fs::remove(it->path(), remove_error))
            ostrel::console("removed '", ostrel::escape_control_bytes(it->path().string()),
                            "', left behind by a save that did not finish");
    }
}

bool write_project_document(const ostrel::JSONObject& doc, const std::string& path, std::string* reason) {
    const auto fail = [&](const std::string& why) {
        if (reason != nullptr) *reason = why;
        return false;
    };
    // The rename replaces only a file: a link there would leave the project pointing elsewhere.
    struct stat existing {};
    // lstat looks at the link itself, where stat would report its target. A missing file is the
    // normal case of a first save.
    if (::lstat(path.c_str(), &existing) == 0) {
        if (S_ISLNK(existing.st_mode)) return fail("it is a link, not a file");
        if (S_ISDIR(existing.st_mode)) return fail(ostrel::system_reason(EISDIR));
        if (!S_ISREG(existing.st_mode)) return fail("it is not a regular file");
    } else if (errno != ENOENT) {
        return fail(ostrel::system_reason(errno));
    }
    const std::string text = doc.format(2);
    // Created fresh under a name nothing holds yet: whatever the folder brought along (a link
    // planted where the temporary file goes, say) is neither followed nor replaced.
    std::string temporary;
    int fd = -1;
    // Tries ".tmp", then ".tmp-2" up to ".tmp-100". Only a taken name leads to the next try; other
    // errors end the save at once.
    for (int n = 1; fd < 0 && n <= 100; ++n) {
        temporary = path + ".tmp" + (n == 1 ? std::string() : "-" + std::to_string(n));
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) return fail(ostrel::system_reason(errno));
    }
    if (fd < 0) return fail(ostrel::system_reason(EEXIST));
    // The data must be on disk before the rename makes it the project's file.
    int error = 0;
    // The first failure decides the reported reason. A failed write skips the fsync, close still
    // runs so the descriptor is not leaked, and the rename happens only when no error came before
    // it.
    if (!write_all(fd, text) || ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return fail(ostrel::system_reason(error));
    }
    // So that the rename itself survives a power cut; the file is whole either way.
    const std::string folder = fs::path(path).parent_path().string();
    // Failures here are ignored because the new document is already in place. A bare file name has
    // no parent, so the current directory is synced.
    const int directory = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return true;
}
