/*
 * Checks how a project's state travels between JSON text, a ProjectState and project.json on disk.
 * The state tests parse a text literal, hand it to load_state, and then inspect the filled state
 * or write it out again with serialize_state. Loading works out the next free entity id, while
 * saving takes the counter from the global next_entity_id, so the tests that load or save a state
 * restore that global when they end. The file tests work in a temporary folder and check which
 * paths count as a project and that a write cut short leaves the earlier file whole.
 */
#include "app/shell/project_document.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/model/TarnwickEntity.h"
#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/shell/shell_test_support.h"
#include "documents/JSONObject.h"
#include "documents/json_parser.h"
#include "support/log_capture.h"

namespace {

namespace fs = std::filesystem;

// The object is copied out before the temporary parser is destroyed at the end of the statement.
// The text must have an object at its root, because the result is dereferenced without a test.
ostrel::JSONObject parse(const std::string& text) { return *ostrel::json_parser(text).parse_root_object(); }

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

EntityLoadContext context() { return EntityLoadContext{48000.0f, {}}; }

// Puts the global id counter back when the scope ends, also when an ASSERT returns early, so the
// ids used in one test do not shift those another expects.
struct CounterGuard {
    uint32_t saved = next_entity_id;
    ~CounterGuard() { next_entity_id = saved; }
};

// The view comes from the room, not from state.view, and the id counter from next_entity_id, so a
// caller has to set that global first to get a text it can compare.
std::string serialized(ProjectState& state) {
    ostrel::JSONObject out;
    TarnwickRoomView view = state.room.view;
    serialize_state(out, state.settings, view, state.room);
    return out.format(2);
}

TEST(ProjectDocument, EmptySceneWritesEveryKeyInOrder) {
    CounterGuard guard;
    next_entity_id = 1;
    ProjectState state;
    ostrel::JSONObject out;
    serialize_state(out, state.settings, state.view, state.room);
    EXPECT_EQ(out.keys(), (std::vector<std::string>{"comments", "generators", "global", "id_counter", "listeners",
                                                    "manipulators", "transporters", "version", "view"}));
    EXPECT_EQ(out.getInt("version"), 4);
    EXPECT_EQ(out.getInt("id_counter"), 1);
    for (const char* key : {"comments", "generators", "listeners", "manipulators", "transporters"}) {
        const ostrel::JSONValue* value = out.find(key);
        ASSERT_TRUE(value != nullptr && value->is_array()) << key;
        // Looks at the printed text as well as the value: an empty array is written as [] right
        // after its key, not spread over several lines.
        EXPECT_EQ(out.format(2).find(std::string("\"") + key + "\": []") != std::string::npos, true) << key;
    }
    ASSERT_NE(out.getJSONObject("view"), nullptr);
    EXPECT_TRUE(out.getJSONObject("view")->hasKey("play"));
}

TEST(ProjectDocument, LoadCasesVersionViewAndCounter) {
    struct Case {
        const char* doc;
        const char* warning;  // expected among the warnings, or ""
        int32_t id_counter;
        float scale;
    };
    // The resulting counter is the larger of the stored one and the highest entity id plus one,
    // and entities in nested rooms count too. A stored 5 with id 9 gives 10, a stored 50 with id 9
    // stays 50, and a stored 2 with id 40 inside a room gives 41. A view scale of 0.01 is raised
    // to 0.1.
    const Case cases[] = {
        {R"({"generators": [{"type": "generator_oscillator", "id": 7}]})",
         "state file version is 0, expected 4. attempting to load anyway.", 8, 1.0f},
        {R"({"version": 3})", "state file version is 3, expected 4. attempting to load anyway.", 1, 1.0f},
        {R"({"version": 4, "id_counter": 5, "generators": [{"type": "generator_oscillator", "id": 9}]})", "", 10, 1.0f},
        {R"({"version": 4, "id_counter": 50, "generators": [{"type": "generator_oscillator", "id": 9}]})", "", 50,
         1.0f},
        {R"({"version": 4, "id_counter": 2, "generators": [{"type": "generator_room", "id": 3, "room":
            {"generators": [{"type": "generator_oscillator", "id": 40}]}}]})",
         "", 41, 1.0f},
        {R"({"version": 4, "view": {"pan": {"x": 3, "y": 4}, "scale": 0.01, "play": false}})", "", 1, 0.1f},
        // The counter stays a positive 32-bit number whatever the file holds.
        {R"({"version": 4, "id_counter": 99999999999})", "", INT32_MAX, 1.0f},
        {R"({"version": 4, "id_counter": -5})", "", 1, 1.0f},
        {R"({"version": 4, "generators": [{"type": "generator_oscillator", "id": 4294967295}]})",
         "entity ids reach the id limit; the id counter stays at 2147483647", INT32_MAX, 1.0f},
        {R"({"version": 4, "generators": [{"type": "generator_oscillator", "id": 0}]})",
         "ignoring 1 entity id(s) below 1 for the id counter", 1, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        // Guard, log and state are made anew for each row, so no warning or counter value carries
        // over from the row before.
        CounterGuard guard;
        LogCapture log;
        ProjectState state;
        ASSERT_TRUE(load_state(parse(c.doc), context(), state));
        EXPECT_EQ(state.id_counter, c.id_counter);
        EXPECT_FLOAT_EQ(state.view.scale, c.scale);
        // The scale has to reach the top room's own view as well, since that is the one
        // serialized() writes.
        EXPECT_FLOAT_EQ(state.room.view.scale, c.scale);
        // A row with an empty warning leaves the log unexamined, and the other rows accept further
        // warnings beside the expected one.
        if (*c.warning != '\0') {
            const auto warnings = log.warnings();
            EXPECT_NE(std::find(warnings.begin(), warnings.end(), c.warning), warnings.end());
        }
    }
}

TEST(ProjectDocument, MissingGlobalAndViewKeepTheDefaults) {
    CounterGuard guard;
    ProjectState state;
    // Both keys are present but hold a number and a text where objects belong. That counts as
    // missing: the load still succeeds and the defaults stay.
    ASSERT_TRUE(load_state(parse(R"({"version": 4, "global": 3, "view": "wide"})"), context(), state));
    const TarnwickGlobalSettings defaults;
    EXPECT_EQ(state.settings.scale, defaults.scale);
    EXPECT_EQ(state.settings.bpm, defaults.bpm);
    EXPECT_EQ(state.view.pan[0], 0.0f);
    EXPECT_EQ(state.view.scale, 1.0f);
    EXPECT_TRUE(state.view.play);
}

TEST(ProjectDocument, UnknownEntityTypeFailsTheLoad) {
    CounterGuard guard;
    LogCapture log;
    ProjectState state;
    EXPECT_FALSE(load_state(parse(R"({"version": 4, "generators": [{"type": "generator_unknown", "id": 2}]})"),
                            context(), state));
    // Returning false is not enough: the room must also hold no entities after a refused load.
    std::vector<TarnwickEntity*> left;
    state.room.collect_entities(left);
    EXPECT_TRUE(left.empty());
}

TEST(ProjectDocument, SaveLoadSaveIsByteIdentical) {
    CounterGuard guard;
    ProjectState first;
    // Brings together values that a round trip could change: fractions, a negative pan, a false
    // flag, a room inside the scene and a passenger list that refers to generator 3 by its id.
    ASSERT_TRUE(load_state(parse(R"({"version": 4, "id_counter": 12,
        "global": {"bpm": 97.5, "reverb_wet": 0.3333, "scale": "CHROMATIC"},
        "view": {"pan": {"x": 1.5, "y": -2}, "scale": 2, "play": false},
        "generators": [{"type": "generator_oscillator", "id": 3},
                       {"type": "generator_room", "id": 5, "room": {"listeners": [{"type": "listener", "id": 6}]}}],
        "transporters": [{"type": "transporter_circle", "id": 8, "passengers": [3]}]})"),
                           context(), first));
    // Saving reads the global counter, so the loaded one is carried over first. Without this the
    // two texts could differ in id_counter alone.
    next_entity_id = static_cast<uint32_t>(first.id_counter);
    const std::string once = serialized(first);
    ProjectState second;
    ASSERT_TRUE(load_state(parse(once), context(), second));
    next_entity_id = static_cast<uint32_t>(second.id_counter);
    EXPECT_EQ(serialized(second), once);
    // The highest id in the scene is 8, which would need only 9, so the stored 12 wins.
    EXPECT_EQ(second.id_counter, 12);
    EXPECT_FLOAT_EQ(second.settings.bpm, 97.5f);
    EXPECT_FALSE(second.view.play);
}

TEST(ProjectDocument, FindProjectFile) {
    TempFolder temp;
    const fs::path project = temp.path / "song.tarnwick";
    touch(project / "project.json", "{}");
    // Differs from project.json only in its capital letter, and must not be found whether the
    // folder or the file itself is given.
    touch(temp.path / "other.tarnwick" / "Project.json", "{}");
    fs::create_directories(temp.path / "empty.tarnwick");
    // The result names the project folder, not the JSON file in it, and has no trailing slash or
    // dot parts, so different spellings of one project compare equal.
    const std::string expected = fs::path(project).lexically_normal().string();
    EXPECT_EQ(find_project_file(project.string()), expected);
    EXPECT_EQ(find_project_file(project.string() + "/"), expected);
    EXPECT_EQ(find_project_file((project / "project.json").string()), expected);
    EXPECT_EQ(find_project_file((project / ".." / "song.tarnwick" / ".").string()), expected);
    EXPECT_EQ(find_project_file((temp.path / "empty.tarnwick").string()), "");
    EXPECT_EQ(find_project_file((temp.path / "other.tarnwick" / "Project.json").string()), "");
    EXPECT_EQ(find_project_file((temp.path / "other.tarnwick").string()), "");
    EXPECT_EQ(find_project_file(""), "");
    // Works on the text alone: the folder does not have to exist, and a relative path stays
    // relative.
    EXPECT_EQ(project_json_path("a/b.tarnwick"), "a/b.tarnwick/project.json");
}

TEST(ProjectDocument, WriteReplacesThroughATemporaryFile) {
    TempFolder temp;
    const fs::path path = temp.path / "project.json";
    ostrel::JSONObject doc = parse(R"({"version": 4})");
    ASSERT_TRUE(write_project_document(doc, path.string()));
    EXPECT_EQ(read_file(path), doc.format(2));
    EXPECT_FALSE(fs::exists(temp.path / "project.json.tmp"));

    // Whatever holds the temporary file's name is left alone: the write takes a fresh name.
    fs::create_directories(temp.path / "project.json.tmp");
    // With project.json.tmp taken by a folder, the next name is project.json.tmp-2, which must be
    // gone once the write is done.
    ASSERT_TRUE(write_project_document(parse(R"({"version": 5})"), path.string()));
    EXPECT_EQ(read_file(path), parse(R"({"version": 5})").format(2));
    EXPECT_TRUE(fs::is_directory(temp.path / "project.json.tmp"));
    EXPECT_FALSE(fs::exists(temp.path / "project.json.tmp-2"));

    // Only a file is replaced.
    fs::remove(path);
    fs::create_directories(path);
    std::string reason;
    EXPECT_FALSE(write_project_document(doc, path.string(), &reason));
    EXPECT_EQ(reason, "Is a directory");
    fs::remove(path);
    // A rename would replace a FIFO without an error, so this refusal depends on looking at the
    // target's type, and its reason is not a system error text.
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    EXPECT_FALSE(write_project_document(doc, path.string(), &reason));
    EXPECT_EQ(reason, "it is not a regular file");
    // The folder made above still holds the first temporary name, so a file left by either refused
    // write would be found under -2.
    EXPECT_FALSE(fs::exists(temp.path / "project.json.tmp-2"));
}

TEST(ProjectDocument, SaveLeftoversAreKnownByName) {
    // The ending after .tmp is either absent or a dash with a number. A bare dash, a letter after
    // it or another file's .tmp does not match.
    for (const char* name : {"project.json.tmp", "project.json.tmp-2", "project.json.tmp-100"})
        EXPECT_TRUE(is_save_leftover(name)) << name;
    for (const char* name : {"project.json", "project.json.tmp-", "project.json.tmp-x", "a.json.tmp", "tmp"})
        EXPECT_FALSE(is_save_leftover(name)) << name;
}

TEST(ProjectDocument, WriteFailingHalfWayLeavesTheOldFile) {
    TempFolder temp;
    const fs::path path = temp.path / "project.json";
    ostrel::JSONObject small = parse(R"({"version": 4})");
    ASSERT_TRUE(write_project_document(small, path.string()));
    ostrel::JSONObject big = small;
    // 64 KiB of padding takes the document well past the 4096-byte limit set below, so the write
    // can start but not finish.
    big.setString("padding", std::string(64 * 1024, 'x'));

    // A file size limit makes the write stop part of the way, as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. When it is ignored,
    // the write call fails with an error instead.
    void (*saved_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered, because an unprivileged process cannot raise a hard limit
    // again.
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Kept in a variable so that the limit and the handler are back before any expectation runs: a
    // failure report written to a file could hit the limit itself.
    const bool written = write_project_document(big, path.string());
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, saved_handler);

    EXPECT_FALSE(written);
    EXPECT_EQ(read_file(path), small.format(2));
    EXPECT_FALSE(fs::exists(temp.path / "project.json.tmp"));
}

}  // namespace
