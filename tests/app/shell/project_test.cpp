/*
 * Opens and saves whole projects against a temporary folder and checks that an open either
 * replaces scene, settings, view and samples together or leaves them as they were. A test writes a
 * `project.json`, calls `open_project` or `save_project`, then compares the globals, the disk and
 * the captured log. Scene, samples, settings and status history are process-wide, so the fixture
 * empties them before and after its tests. The two tests at the end run without the fixture and
 * cover the editable project name and a cancelled dialog.
 */
#include "app/shell/project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/model/TarnwickEntity.h"
#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickGeneratorSampler.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "app/shell/TransportState.h"
#include "app/shell/audio_engine.h"
#include "app/shell/project_editor_state.h"
#include "app/shell/sample_library.h"
#include "app/shell/shell_test_support.h"
#include "app/shell/snapshots.h"
#include "support/log_capture.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk, which the WAV header check relies on. A file
// that cannot be opened gives an empty string, so a comparison fails instead of throwing.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Matches a whole line, so the expected text must hold the full message; use `any_starts_with`
// where the end of a message varies.
bool contains(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// `rfind(prefix, 0)` tries position 0 only, which makes it a prefix test that does not search the
// rest of the line.
bool any_starts_with(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

size_t top_room_size() {
    std::vector<TarnwickEntity*> all;
    top_room.collect_entities(all);
    return all.size();
}

// A resource folder with one library sample and an empty live scene, restored afterwards.
class ProjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resource_folder = temp.path.string();
        // Both library samples are 64 long. Tests give a project's own "bell" a length of 32, so
        // the length tells which of the two was loaded.
        write_wav(temp.path / "samples" / "bell.wav", 64, 48000);
        write_wav(temp.path / "samples" / "kick.wav", 64, 48000);
        // Opening a project moves the id counter, to 20 with `two_oscillators`, so the old value
        // is kept here for `TearDown` to put back.
        saved_counter = next_entity_id;
        reset_scene();
    }
    // Runs before the fixture's members are destroyed, so the scene and samples are cleared while
    // `globals` and the temporary folder still exist.
    void TearDown() override {
        reset_scene();
        next_entity_id = saved_counter;
    }
    // The entities go before the samples: a sampler from `make_sampler_for_sample` borrows the
    // buffer of a loaded sample, and clearing the samples first could leave the scene pointing at
    // freed memory.
    static void reset_scene() {
        top_room.clear();
        current_room = &top_room;
        room_stack.clear();
        clear_samplers(loaded_samples);
        set_current_project("");
        status_history.clear();
        solo = false;
        global_settings() = TarnwickGlobalSettings();
    }
    // Returns the folder, not the document inside it. Callers pass a name ending in `.tarnwick`,
    // since a folder without that ending is not taken for a project.
    fs::path write_project(const std::string& name, const std::string& json) {
        const fs::path folder = temp.path / "projects" / name;
        touch(folder / "project.json", json);
        return folder;
    }

    // Declared before `globals`, so it is destroyed after it, and the files outlast the state that
    // refers to them.
    TempFolder temp;
    ShellGlobals globals;
    uint32_t saved_counter = 1;
};

// The stored counter is 20 while the highest id is 4. A counter worked out from the ids would give
// 5, so a test can tell that the stored one was used.
const char* two_oscillators = R"({"version": 4, "id_counter": 20,
    "global": {"bpm": 90, "sample": "kick"},
    "view": {"pan": {"x": 5, "y": 6}, "scale": 2, "play": false},
    "generators": [{"type": "generator_oscillator", "id": 3}, {"type": "generator_oscillator", "id": 4}]})";

TEST_F(ProjectTest, OpenReplacesTheSceneAndStartsFresh) {
    const fs::path folder = write_project("song.tarnwick", two_oscillators);
    write_wav(folder / "samples" / "bell.wav", 32, 48000);
    // One oscillator is already in the scene. A load that added to it would end with 3 entities,
    // while a replacement ends with the document's 2.
    top_room.generators.push_back(new TarnwickGeneratorOscillator(48000.0f));
    transport_state().beat = 7.0;
    solo = true;
    // Beat, solo and undo are moved off their resting values here, because the checks for zero and
    // false below would otherwise pass without the open doing anything.
    undo_available = true;

    LogCapture log;
    // The path names the document itself, where other tests pass the folder. Both must work, and
    // `current_project` must be the folder either way.
    ASSERT_TRUE(open_project((folder / "project.json").string()));
    EXPECT_EQ(current_project, folder.lexically_normal().string());
    EXPECT_EQ(top_room_size(), 2u);
    EXPECT_EQ(next_entity_id, 20u);
    EXPECT_FLOAT_EQ(global_settings().bpm, 90.0f);
    EXPECT_EQ(global_settings().sample, "kick");
    EXPECT_FALSE(play_transport);
    EXPECT_EQ(view_pan[0], 5.0f);
    EXPECT_EQ(view_zoom, 2.0f);
    EXPECT_EQ(transport_state().beat, 0.0);
    EXPECT_FALSE(solo);
    EXPECT_FALSE(undo_available);
    EXPECT_EQ(current_room, &top_room);
    // "bell" exists in the library and in the project but is listed once. The list is sorted by
    // name, which puts "bell" at index 0 for the length check.
    EXPECT_EQ(sample_names(), (std::vector<std::string>{"bell", "kick"}));
    // The project's own "bell" replaces the library's.
    EXPECT_EQ(loaded_samples[0]->length, 32u);
    EXPECT_EQ(project_name_edit.text, "song");
    const auto console = log.console();
    EXPECT_TRUE(contains(console, "loaded state from '" + (folder / "project.json").string() + "'"));
    EXPECT_TRUE(contains(console, "opened project '" + current_project + "'"));
    EXPECT_EQ(status_history, (std::deque<std::string>{"OPENED"}));
}

// A sample that cannot be found does not fail the open: its sampler stays in the scene with a null
// `sample` and keeps the name it asked for. The `generator_sam` entry must not be collected, so
// three generators give two samplers.
TEST_F(ProjectTest, SamplersFindTheProjectsSamplesAndSpeechIsNoSampler) {
    const fs::path folder = write_project("samples.tarnwick", R"({"version": 4, "generators": [
        {"type": "generator_sampler", "id": 3, "sample_name": "bell"},
        {"type": "generator_sampler", "id": 4, "sample_name": "gone"},
        {"type": "generator_sam", "id": 5}]})");
    write_wav(folder / "samples" / "bell.wav", 32, 48000);
    ASSERT_TRUE(open_project(folder.string()));
    std::vector<TarnwickGeneratorSampler*> samplers;
    collect_samplers(samplers);
    ASSERT_EQ(samplers.size(), 2u);
    // An assertion that stops the test, because the next line reads through this pointer.
    ASSERT_NE(samplers[0]->sample, nullptr);
    EXPECT_EQ(samplers[0]->sample->length, 32u);
    EXPECT_EQ(samplers[1]->sample, nullptr);
    EXPECT_EQ(samplers[1]->sample_name, "gone");
}

// The failures strike at different depths of the load: broken text, extreme nesting, a wrong value
// type and an unknown generator type. In each case the scene, samples, counter and current project
// must be what they were before.
TEST_F(ProjectTest, FailedOpensLeaveTheSceneUntouched) {
    std::string deep;
    // Five thousand arrays are opened and none is closed. The parser has to report an error here
    // rather than run out of stack.
    for (int i = 0; i < 5000; ++i) deep += "[";
    struct Case {
        const char* name;
        std::string json;
        std::string warning;  // beginning of the expected warning
    };
    // Sixty characters of `two_oscillators` end at the quote that opens the "sample" key, just
    // after the bpm of 90. The last case puts a valid oscillator ahead of the unknown type, so a
    // load that built straight into the live scene would leave that oscillator behind.
    const Case cases[] = {
        {"truncated.tarnwick", std::string(two_oscillators).substr(0, 60), "could not load state from '"},
        {"deep.tarnwick", R"({"version": 4, "generators": )" + deep, "could not load state from '"},
        {"types.tarnwick", R"({"version": 4, "generators": [{"type": 5, "id": 1}]})", "could not load state from '"},
        {"unknown.tarnwick", R"({"generators": [{"type": "generator_oscillator", "id": 1}, {"type": "nothing"}]})",
         "could not load state from '"},
    };
    // A good project is opened first so that there is something to lose: two entities, the library
    // samples and a counter of 20.
    ASSERT_TRUE(open_project(write_project("good.tarnwick", two_oscillators).string()));
    const std::string before_project = current_project;
    const std::vector<ostrel::SamplerT<float>*> before_samples = loaded_samples;
    std::vector<TarnwickEntity*> before_entities;
    top_room.collect_entities(before_entities);
    const uint32_t before_counter = next_entity_id;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = write_project(c.name, c.json);
        // A new capture for each case, so a warning from an earlier case cannot satisfy this one.
        LogCapture log;
        EXPECT_FALSE(open_project(folder.string()));
        // Only the beginning is compared, up to the document's path, because the reason that
        // follows differs between cases.
        EXPECT_TRUE(any_starts_with(log.warnings(), c.warning + (folder / "project.json").string()));
        EXPECT_FALSE(any_starts_with(log.console(), "opened project"));
        std::vector<TarnwickEntity*> entities;
        top_room.collect_entities(entities);
        // These vectors hold pointers, so equality means the same objects in the same order, not
        // an equal scene that was rebuilt.
        EXPECT_EQ(entities, before_entities);
        EXPECT_EQ(loaded_samples, before_samples);
        EXPECT_EQ(next_entity_id, before_counter);
        EXPECT_EQ(current_project, before_project);
    }
}

TEST_F(ProjectTest, NotAProjectWarnsAndChangesNothing) {
    fs::create_directories(temp.path / "plain");
    LogCapture log;
    EXPECT_FALSE(open_project((temp.path / "plain").string()));
    EXPECT_TRUE(contains(log.warnings(), "'" + (temp.path / "plain").string() +
                                             "' is not a project ( a `.tarnwick` folder holding `project.json` ). "
                                             "nothing changes."));
    // The library folder does hold two samples, so an empty list shows that the refusal comes
    // before any sample is loaded.
    EXPECT_TRUE(loaded_samples.empty());
    EXPECT_TRUE(log.console().empty());
}

// Two samplers share "bell" and none uses "kick", so one file is copied and the other is not. The
// target's parent folders do not exist yet, and the save has to create them.
TEST_F(ProjectTest, SaveWritesTheDocumentAndCopiesUsedSamplesOnce) {
    // An empty project path loads the library alone. It must come first, since
    // `make_sampler_for_sample` finds its source among the loaded samples.
    load_samples(loaded_samples, "");
    top_room.generators.push_back(new TarnwickGeneratorSampler(make_sampler_for_sample("bell"), 48000.0f, "bell"));
    top_room.generators.push_back(new TarnwickGeneratorSampler(make_sampler_for_sample("bell"), 48000.0f, "bell"));
    view_pan[0] = 12.0f;
    const fs::path folder = temp.path / "projects" / "deeper" / "untitled-1.tarnwick";
    LogCapture log;
    ASSERT_TRUE(save_project(folder.string()));
    const std::string path = (folder / "project.json").string();
    EXPECT_TRUE(contains(log.console(), "saved state to '" + path + "'"));
    EXPECT_TRUE(contains(log.console(), "saved project '" + folder.string() + "'"));
    EXPECT_TRUE(fs::is_regular_file(folder / "samples" / "bell.wav"));
    EXPECT_FALSE(fs::exists(folder / "samples" / "kick.wav"));
    const auto console = log.console();
    EXPECT_EQ(std::count_if(console.begin(), console.end(),
                            [](const std::string& l) { return l.rfind("copied sample", 0) == 0; }),
              1);
    // The document goes through a temporary file beside it, which must be gone after a successful
    // save.
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_NE(read_file(path).find("\"x\": 12"), std::string::npos);
    EXPECT_EQ(current_project, folder.string());
    // An `untitled-` name is shown as empty in the name field, although the folder keeps it.
    EXPECT_EQ(project_name_edit.text, "");
    EXPECT_EQ(status_history.back(), "SAVED");
}

TEST_F(ProjectTest, FailedSaveShowsNoSuccessAndCopiesNothing) {
    load_samples(loaded_samples, "");
    top_room.generators.push_back(new TarnwickGeneratorSampler(make_sampler_for_sample("bell"), 48000.0f, "bell"));
    const fs::path folder = temp.path / "broken.tarnwick";
    // A folder where the document and its temporary file belong: nothing can be written.
    fs::create_directories(folder / "project.json.tmp");
    fs::create_directories(folder / "project.json");
    // Another project is current beforehand, so the test can see that a failed save does not
    // switch to the folder it failed to write.
    set_current_project((temp.path / "before.tarnwick").string());
    LogCapture log;
    EXPECT_FALSE(save_project(folder.string()));
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{"could not save state to '" +
                                                        (folder / "project.json").string() + "': Is a directory"}));
    // The failure and the system's reason show as a status line, and nothing claims success.
    EXPECT_EQ(log.console(), (std::vector<std::string>{"SAVE FAILED: Is a directory"}));
    // The scene uses "bell", so a save that copied samples ahead of the document would have left
    // this folder behind.
    EXPECT_FALSE(fs::exists(folder / "samples"));
    EXPECT_EQ(current_project, (temp.path / "before.tarnwick").string());
    EXPECT_EQ(status_history, (std::deque<std::string>{"SAVE FAILED: Is a directory"}));

    // A regular file stands where a parent folder is needed, so the save already fails at creating
    // the project folder, before any document is written.
    touch(temp.path / "file");
    LogCapture second;
    EXPECT_FALSE(save_project((temp.path / "file" / "x.tarnwick").string()));
    ASSERT_EQ(second.warnings().size(), 1u);
    EXPECT_EQ(second.warnings()[0].rfind(
                  "could not create project folder '" + (temp.path / "file" / "x.tarnwick").string() + "': ", 0),
              0u);
    EXPECT_EQ(status_history.back(), "SAVE FAILED: Not a directory");
}

// The first save is compared with a save made after reopening it, byte for byte. The handwritten
// JSON is no reference, since its layout and its set of fields need not match what a save writes.
TEST_F(ProjectTest, SavedProjectOpensBackTheSame) {
    ASSERT_TRUE(open_project(write_project("a.tarnwick", two_oscillators).string()));
    const fs::path copy = temp.path / "projects" / "b.tarnwick";
    ASSERT_TRUE(save_project(copy.string()));
    const std::string first = read_file(copy / "project.json");
    ASSERT_TRUE(open_project(copy.string()));
    ASSERT_TRUE(save_project(copy.string()));
    EXPECT_EQ(read_file(copy / "project.json"), first);
    EXPECT_EQ(top_room_size(), 2u);
}

// A project handed over with links where the save writes: nothing outside it changes.
TEST_F(ProjectTest, PlantedLinksNeverCarryASaveOutside) {
    const fs::path outside = temp.path / "outside.txt";
    touch(outside, "precious");
    const fs::path folder = write_project("planted.tarnwick", two_oscillators);
    fs::create_symlink(outside, folder / "project.json.tmp");
    // The target of this link does not exist, so a write that followed the link would create it;
    // the other link would show the same mistake by overwriting "precious".
    fs::create_symlink(temp.path / "nowhere.txt", folder / "project.json.tmp-2");

    LogCapture log;
    ASSERT_TRUE(open_project(folder.string()));
    // Taken for what a killed save left behind: the links go, what they point at stays.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "project.json.tmp")));
    // `symlink_status` looks at the link itself. A plain `exists` follows it and, with
    // `nowhere.txt` missing, would report false even if the link were still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "project.json.tmp-2")));
    EXPECT_TRUE(contains(log.console(), "removed '" + (folder / "project.json.tmp").string() +
                                            "', left behind by a save that did not finish"));

    // Planted again while the project is open.
    fs::create_symlink(outside, folder / "project.json.tmp");
    fs::create_symlink(temp.path / "nowhere.txt", folder / "project.json.tmp-2");
    ASSERT_TRUE(save_project(folder.string()));
    EXPECT_EQ(read_file(outside), "precious");
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp.path / "nowhere.txt")));
    // Asked without following links, so a link that leads to a regular file would not pass.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "project.json")));
    EXPECT_NE(read_file(folder / "project.json").find("generator_oscillator"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(folder / "project.json.tmp"));  // left as it was, never followed

    // A document that is itself a link is not replaced.
    fs::remove(folder / "project.json");
    fs::create_symlink(outside, folder / "project.json");
    LogCapture refused;
    EXPECT_FALSE(save_project(folder.string()));
    EXPECT_EQ(refused.warnings(),
              (std::vector<std::string>{"could not save state to '" + (folder / "project.json").string() +
                                        "': it is a link, not a file"}));
    EXPECT_EQ(status_history.back(), "SAVE FAILED: it is a link, not a file");
    EXPECT_EQ(read_file(outside), "precious");
    EXPECT_TRUE(fs::is_symlink(folder / "project.json"));
}

// A take cut off by a killed instrument: opening its project gives it its length back.
TEST_F(ProjectTest, OpeningRepairsCutOffRecordings) {
    const fs::path folder = write_project("song.tarnwick", two_oscillators);
    // Writes a number as four bytes, lowest first, as WAV files store it: 48000 is 0xBB80 and
    // becomes 80 BB 00 00.
    const auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    // A WAV format block: float samples (3), 2 channels, the rate, bytes per second, 8 bytes per
    // frame, 32 bits per sample. The brace lists keep the zero bytes, where a string literal would
    // end at the first one.
    const std::string format = std::string{3, 0, 2, 0} + u32(48000) + u32(48000 * 8) + std::string{8, 0, 32, 0};
    // The header still claims no data: a RIFF size of 36 covers just the chunks before the
    // samples, and the data size is 0. What follows is 4800 frames of 8 bytes, which at 48000
    // frames per second is the 0.10 s in the message.
    touch(folder / "recordings" / "take.wav",
          "RIFF" + u32(36) + "WAVE" + "fmt " + u32(16) + format + "data" + u32(0) + std::string(4800 * 8, '\0'));
    LogCapture log;
    ASSERT_TRUE(open_project(folder.string()));
    EXPECT_TRUE(
        contains(log.console(), "repaired recording '" + (folder / "recordings" / "take.wav").string() +
                                    "': its header gave 0.00 s, it holds 0.10 s ( the recording was cut off )"));
    const std::string bytes = read_file(folder / "recordings" / "take.wav");
    // The data size sits at byte 40: 12 bytes of RIFF header, 24 of format chunk and the 4 letters
    // of "data" come before it. The repair must write 4800 * 8 = 38400 there.
    EXPECT_EQ(bytes.substr(40, 4), u32(4800 * 8));

    // A recordings folder that is a link leading out of the project: the takes there are not
    // the project's to change.
    const fs::path outside = temp.path / "elsewhere";
    // The same cut-off take as above, so it would be repaired if the link were followed.
    touch(outside / "take.wav",
          "RIFF" + u32(36) + "WAVE" + "fmt " + u32(16) + format + "data" + u32(0) + std::string(4800 * 8, '\0'));
    const std::string untouched = read_file(outside / "take.wav");
    const fs::path linked = write_project("linked.tarnwick", two_oscillators);
    fs::create_symlink(outside, linked / "recordings");
    LogCapture linked_log;
    ASSERT_TRUE(open_project(linked.string()));
    EXPECT_EQ(read_file(outside / "take.wav"), untouched);
    EXPECT_TRUE(contains(linked_log.warnings(), "not repairing recordings in '" + (linked / "recordings").string() +
                                                    "': it is a link leading out of the project"));
}

// Names from the disk reach the terminal quoted.
TEST_F(ProjectTest, FolderNamesAreQuotedInTheLog) {
    // The name holds an escape sequence that a terminal would act on, then a control character
    // that takes two bytes in UTF-8.
    const fs::path folder = write_project("\x1b]0;evil\x07\xc2\x9b.tarnwick", two_oscillators);
    LogCapture log;
    ASSERT_TRUE(open_project(folder.string()));
    // The doubled backslashes are single ones in the log: the control byte 1B shows as the four
    // characters \x1B, and the two-byte character as two such escapes. Printable characters stay
    // as they are.
    const std::string shown = (temp.path / "projects").string() + "/\\x1B]0;evil\\x07\\xC2\\x9B.tarnwick";
    EXPECT_TRUE(contains(log.console(), "loaded state from '" + shown + "/project.json'"));
    EXPECT_TRUE(contains(log.console(), "opened project '" + shown + "'"));
    for (const std::string& line : log.console()) EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
}

// The folder's ending is dropped and a trailing slash is ignored. `.tarnwick` alone stays whole,
// since dropping the ending would leave no name, and `untitled-` names give an empty field.
TEST(ProjectNames, EditableNameAndTitle) {
    struct Case {
        const char* folder;
        const char* edit_text;
    };
    const Case cases[] = {
        {"/songs/untitled-2026-01-01.tarnwick", ""},
        {"/songs/night.tarnwick", "night"},
        {"/songs/.tarnwick", ".tarnwick"},
        {"/songs/night.tarnwick/", "night"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        set_current_project(c.folder);
        EXPECT_EQ(project_name_edit.text, c.edit_text);
        // The cursor belongs at the end of the new text, so an old position cannot point past a
        // shorter name.
        EXPECT_EQ(project_name_edit.cursor, project_name_edit.text.size());
    }
    // Unlike the edit field, this function keeps an `untitled-` name.
    EXPECT_EQ(project_name_from_path("/songs/untitled-3.tarnwick"), "untitled-3");
    // No fixture resets the current project here, so the test does it itself.
    set_current_project("");
}

TEST(ProjectDialog, CancelledDialogSaysHowToOpen) {
    LogCapture log;
    // An empty path is how a cancelled dialog arrives.
    on_open_project_dialog("");
    EXPECT_EQ(log.console(), (std::vector<std::string>{"opening project cancelled ( if no dialog appeared, start "
                                                       "with `--project <folder>` instead )"}));
}

}  // namespace
