/*
 * Checks how the app state is read from and written to a JSON file. Loading lays the keys it finds
 * over the fields already in the object, brings numbers into range and warns about what it cannot
 * use; saving writes all fields. The tests look at saved files both as text and through a second
 * load. Files live in a temporary folder made for each test or case, and the log lines are
 * compared with the exact path, since that is what the performer gets to see.
 */
#include "app/shell/AppState.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/log_capture.h"

namespace {

// The path names a file that does not exist until write is called, which is what the missing-file
// test relies on. Having a folder of its own means that files the code puts beside the state,
// ending in .tmp or .bad, are removed with it.
struct StateFile {
    std::filesystem::path folder;
    std::string path;
    StateFile() {
        // mkdtemp replaces the six X characters in place, so it needs a string that can be
        // changed.
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-state-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        path = (folder / "app-state.json").string();
    }
    ~StateFile() { std::filesystem::remove_all(folder); }
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before a test goes on to load it.
    void write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
    std::string read() const {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

}  // namespace

// Having no file yet is an ordinary case: load returns false, but neither a warning nor a console
// line appears and the defaults stay.
TEST(AppState, MissingFileIsSilent) {
    StateFile file;
    LogCapture log;
    AppState state;
    EXPECT_FALSE(state.load(file.path));
    EXPECT_TRUE(log.warnings().empty());
    EXPECT_TRUE(log.console().empty());
    EXPECT_EQ(state.osc_host, "127.0.0.1");
}

// Values outside the range move to the nearest limit and the load still succeeds. 4294967297 is
// 2^32 + 1 and would become 1 if cut to 32 bits, so the limit of 65535 has to be applied to the
// wider number first.
TEST(AppState, ClampsOnLoad) {
    const struct {
        const char* json;
        // A column for a key that the row leaves out holds the default: 32, 0 and 7000.
        float grid, midi_offset;
        int32_t osc_port;
    } cases[] = {
        {R"({"grid": 0.5})", 1.0f, 0.0f, 7000},
        {R"({"grid": 5000})", 1000.0f, 0.0f, 7000},
        {R"({"osc_port": 70000})", 32.0f, 0.0f, 65535},
        {R"({"osc_port": 4294967297})", 32.0f, 0.0f, 65535},
        {R"({"midi_offset": -250})", 32.0f, -100.0f, 7000},
        {R"({"midi_offset": 12.5, "grid": 64})", 64.0f, 12.5f, 7000},
    };
    for (const auto& c : cases) {
        StateFile file;
        file.write(c.json);
        AppState state;
        EXPECT_TRUE(state.load(file.path)) << c.json;
        EXPECT_EQ(state.grid, c.grid) << c.json;
        EXPECT_EQ(state.midi_offset, c.midi_offset) << c.json;
        EXPECT_EQ(state.osc_port, c.osc_port) << c.json;
    }
}

// A key that the state does not know is ignored without a warning, and fields whose keys are
// absent keep their defaults.
TEST(AppState, OnlyPresentKeysChange) {
    StateFile file;
    file.write(R"({"osc": true, "unknown": 3})");
    LogCapture log;
    AppState state;
    ASSERT_TRUE(state.load(file.path));
    EXPECT_TRUE(state.osc);
    EXPECT_EQ(state.osc_host, "127.0.0.1");
    EXPECT_EQ(state.osc_port, 7000);
    EXPECT_TRUE(state.snap);
    EXPECT_EQ(state.grid, 32.0f);
    EXPECT_TRUE(state.show_info && state.show_ops);
    EXPECT_FALSE(state.fullscreen || state.midi_clock_out);
    EXPECT_EQ(log.console(), std::vector<std::string>{"loaded app state from '" + file.path + "'"});
}

// A key of the wrong type is not treated like a missing one: grid ends at 1, its lower limit,
// instead of the default 32, and snap ends false although its default is true. Each of the two
// gives a warning.
TEST(AppState, WrongTypeGivesTheGettersDefaultClamped) {
    StateFile file;
    file.write(R"({"grid": "wide", "snap": 1})");
    LogCapture log;
    AppState state;
    ASSERT_TRUE(state.load(file.path));
    EXPECT_EQ(state.grid, 1.0f);
    EXPECT_FALSE(state.snap);
    EXPECT_EQ(log.warnings().size(), 2u);
}

// A host or port of the wrong kind must not widen what OSC listens on: the defaults come back,
// with a warning, and are saved in place of what was there.
TEST(AppState, OscHostAndPortFallBackToTheDefaults) {
    // A port below 1 goes back to 7000, while one that is too high is limited to 65535, as the
    // clamping test shows. A number written as 9000.0 is accepted. When both keys are bad, the
    // port's warning comes first, even where the host stands first in the file.
    const struct {
        const char* json;
        const char* host;
        int32_t port;
        std::vector<std::string> warnings;
    } cases[] = {
        {R"({"osc_host": 5})", "127.0.0.1", 7000, {"\"osc_host\" is not an address. using 127.0.0.1."}},
        {R"({"osc_host": ""})", "127.0.0.1", 7000, {"\"osc_host\" is not an address. using 127.0.0.1."}},
        {R"({"osc_host": null, "osc_port": "8000"})",
         "127.0.0.1",
         7000,
         {"\"osc_port\" is not a number. using 7000.", "\"osc_host\" is not an address. using 127.0.0.1."}},
        {R"({"osc_port": true, "osc_host": "0.0.0.0"})",
         "0.0.0.0",
         7000,
         {"\"osc_port\" is not a number. using 7000."}},
        {R"({"osc_port": [9000], "osc_host": "192.168.1.5"})",
         "192.168.1.5",
         7000,
         {"\"osc_port\" is not a number. using 7000."}},
        // No port at all: the default, not port 1.
        {R"({"osc_port": 0})", "127.0.0.1", 7000, {"\"osc_port\" is not a port ( 1 \u2026 65535 ). using 7000."}},
        {R"({"osc_port": -5, "osc_host": "0.0.0.0"})",
         "0.0.0.0",
         7000,
         {"\"osc_port\" is not a port ( 1 \u2026 65535 ). using 7000."}},
        {R"({"osc_port": 9000.0, "osc_host": {"a": 1}})",
         "127.0.0.1",
         9000,
         {"\"osc_host\" is not an address. using 127.0.0.1."}},
    };
    for (const auto& c : cases) {
        StateFile file;
        file.write(c.json);
        LogCapture log;
        AppState state;
        ASSERT_TRUE(state.load(file.path)) << c.json;
        EXPECT_EQ(state.osc_host, c.host) << c.json;
        EXPECT_EQ(state.osc_port, c.port) << c.json;
        std::vector<std::string> expected;
        for (const std::string& w : c.warnings) expected.push_back("app state '" + file.path + "': " + w);
        EXPECT_EQ(log.warnings(), expected) << c.json;
        // Saving and loading again shows that the file now holds the corrected values, and that
        // they load without being changed a second time.
        ASSERT_TRUE(state.save(file.path));
        AppState again;
        ASSERT_TRUE(again.load(file.path));
        EXPECT_EQ(again.osc_host, c.host) << file.read();
        EXPECT_EQ(again.osc_port, c.port) << file.read();
    }
}

// The list [1, 2] is valid JSON but not an object, so it is refused like broken text, and so is an
// empty file.
TEST(AppState, InvalidJsonWarnsOnceAndKeepsDefaults) {
    for (const char* text : {"{\"grid\": 5", "not json", "[1, 2]", "", "{\"a\":" /* truncated */}) {
        StateFile file;
        file.write(text);
        LogCapture log;
        AppState state;
        // Set to a value that is neither the default nor in any of the texts. It must survive a
        // failed load, which shows that load changes no field before the whole text has been read:
        // the 5 in the first text is never applied.
        state.grid = 77.0f;
        EXPECT_FALSE(state.load(file.path)) << text;
        EXPECT_EQ(log.warnings(),
                  std::vector<std::string>{"could not read app state from '" + file.path + "'. using defaults."})
            << text;
        EXPECT_EQ(state.grid, 77.0f);
        EXPECT_EQ(state.osc_port, 7000);
        // Kept beside, for the performer, before the defaults are saved over it.
        EXPECT_EQ(log.console(), std::vector<std::string>{"kept the unreadable app state as '" + file.path + ".bad'"});
        // The bad file is moved, not copied, so the next start finds no file and stays silent, and
        // a later save has nothing to overwrite.
        EXPECT_FALSE(std::filesystem::exists(file.path));
        std::ifstream kept(file.path + ".bad", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), text);
    }
}

// The values should differ from the defaults, because a field forgotten by save or load would
// otherwise still compare equal. A new field needs a line in all three parts: the values, the keys
// and the comparisons.
TEST(AppState, SaveAndLoadReproduceEveryField) {
    StateFile file;
    AppState saved;
    saved.snap = false;
    saved.grid = 12.5f;
    saved.show_info = false;
    saved.show_ops = false;
    saved.fullscreen = true;
    saved.midi_clock_out = true;
    // The quotes inside the name must be escaped when saving, or the file could not be read back.
    saved.midi_port = "IAC \"Bus\" 1";
    saved.midi_offset = -3.25f;
    saved.osc = true;
    saved.osc_port = 9001;
    saved.osc_host = "0.0.0.0";
    ASSERT_TRUE(saved.save(file.path));
    const std::string text = file.read();
    // All eleven keys, in the document's key order.
    const char* keys[] = {"fullscreen", "grid",     "midi_clock_out", "midi_offset", "midi_port", "osc",
                          "osc_host",   "osc_port", "show_info",      "show_ops",    "snap"};
    // Each search starts where the last key was found, so a key out of order is not found at all.
    // The quotes around the name keep osc from matching osc_host or osc_port.
    std::size_t at = 0;
    for (const char* key : keys) {
        const std::size_t found = text.find(std::string("\"") + key + "\"", at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
    EXPECT_NE(text.find("\"osc_port\": 9001"), std::string::npos) << text;

    AppState loaded;
    ASSERT_TRUE(loaded.load(file.path));
    EXPECT_EQ(loaded.snap, saved.snap);
    EXPECT_EQ(loaded.grid, saved.grid);
    EXPECT_EQ(loaded.show_info, saved.show_info);
    EXPECT_EQ(loaded.show_ops, saved.show_ops);
    EXPECT_EQ(loaded.fullscreen, saved.fullscreen);
    EXPECT_EQ(loaded.midi_clock_out, saved.midi_clock_out);
    EXPECT_EQ(loaded.midi_port, saved.midi_port);
    EXPECT_EQ(loaded.midi_offset, saved.midi_offset);
    EXPECT_EQ(loaded.osc, saved.osc);
    EXPECT_EQ(loaded.osc_port, saved.osc_port);
    EXPECT_EQ(loaded.osc_host, saved.osc_host);
}

TEST(AppState, FailedSaveWarnsAndKeepsTheOldFile) {
    StateFile file;
    LogCapture log;
    // The folder in the middle of this path is never created, so there is nowhere to write. save
    // must return false and name the path in one warning.
    const std::string missing = (file.folder / "no-such-folder" / "app-state.json").string();
    EXPECT_FALSE(AppState{}.save(missing));
    EXPECT_EQ(log.warnings(), std::vector<std::string>{"could not save app state to '" + missing + "'"});

    // A folder standing where the temporary file goes makes the write fail: the old file stays.
    file.write("{\"grid\": 5}");
    std::filesystem::create_directory(file.path + ".tmp");
    EXPECT_FALSE(AppState{}.save(file.path));
    // The old text is still complete, so save must not touch the real file before the temporary
    // one has been written.
    EXPECT_EQ(file.read(), "{\"grid\": 5}");
    EXPECT_FALSE(AppState{}.save("/dev/full"));
}
