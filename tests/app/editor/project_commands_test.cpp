/*
 * Drives the editor's project keys (new, save, save as new, reload, record and the display
 * toggles) through simulated presses and checks what they leave behind. Tests that need a project
 * on disk save once first, so that current_project names a real folder, then prepare files in it
 * or globals such as project_name_edit and wav_recorder, and press the key in question. Results
 * are read from the global editor state, from the folders on disk, and from the console lines,
 * warnings and status messages. A save can change current_project, so a path needed later is held
 * in a local before the next press.
 */
#include "app/editor/project_commands.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/model/BeatDivision.h"
#include "app/model/TarnwickListener.h"
#include "app/shell/WavRecorder.h"
#include "app/shell/app_globals.h"
#include "app/shell/project.h"
#include "app/shell/project_editor_state.h"
#include "app/shell/project_folders.h"
#include "app/shell/recording.h"
#include "app/shell/sample_library.h"
#include "app/shell/scales.h"
#include "audio/WavWriter.h"
#include "key_fixture.h"

namespace editor_test {
namespace {

namespace fs = std::filesystem;

class ProjectCommands : public EditorTest {
  protected:
    std::string projects() { return (folder / "projects").string(); }
    // Tells a project folder by the presence of project.json alone; the content is not read.
    static bool has_project_file(const std::string& path) { return fs::exists(fs::path(path) / "project.json"); }
    // Saves once as a new untitled project, as the performer's first CTRL+"s" does.
    std::string first_save() {
        press_ctrl('s');
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function returning a string. After a failure the caller goes on with an empty path.
        EXPECT_FALSE(current_project.empty());
        return current_project;
    }
    // Sets the edited name directly, without key presses. Nothing happens on disk until the next
    // CTRL+"s" reads it.
    static void type_name(const std::string& name) { project_name_edit.text = name; }
};

// Each setting starts away from the value expected after the command, or is one that must survive
// it. Snap, grid and the hidden info display stay as chosen, while tempo (90 to 120), scale and
// quantization return to the defaults.
TEST_F(ProjectCommands, NewKeepsTheUsersChoicesOnly) {
    global_settings().snap = true;
    global_settings().grid = 48.0f;
    global_settings().bpm = 90.0f;
    global_settings().scale = 0;
    osd_info = false;
    current_room->listeners.push_back(new TarnwickListener());
    undo_available = true;
    // A counter well past the start, so that its return to 1 shows the new project numbers its
    // entities afresh.
    next_entity_id = 77;
    press_ctrl('n');
    EXPECT_TRUE(shown_entities().empty());
    EXPECT_EQ(next_entity_id, 1u);
    EXPECT_TRUE(global_settings().snap);
    EXPECT_EQ(global_settings().grid, 48.0f);
    EXPECT_EQ(global_settings().bpm, 120.0f);
    EXPECT_EQ(global_settings().scale, scale_index("MAJOR_CHORD_7"));
    // quantize is an index into sync_divisions(), so the check goes through the table to the label
    // and holds even if the divisions are reordered.
    EXPECT_EQ(sync_divisions()[static_cast<size_t>(global_settings().quantize)].label, "1");
    EXPECT_FALSE(app_state.show_info);
    EXPECT_FALSE(undo_available);
    EXPECT_TRUE(current_project.empty());
    EXPECT_EQ(status_history, std::deque<std::string>{"NEW PROJECT"});
}

// Opening goes through the shell, which reaches the editor only through the hooks it fills.
TEST_F(ProjectCommands, OpeningAProjectEndsTheEditingModesAndSaysSo) {
    const std::string saved = first_save();
    auto* listener = new TarnwickListener();
    current_room->listeners.push_back(listener);
    // These point into the scene that opening replaces, so every one of them has to be cleared or
    // it would outlive its entity. The listener was added after the save and is not part of the
    // saved project.
    selected_entity = listener;
    edited_entity = listener;
    multi_selection = {listener};
    press('t');
    ASSERT_NE(pending_create, nullptr);
    ASSERT_TRUE(open_project(saved));
    EXPECT_EQ(selected_entity, nullptr);
    EXPECT_EQ(edited_entity, nullptr);
    EXPECT_TRUE(multi_selection.empty());
    EXPECT_EQ(pending_create, nullptr);
    EXPECT_EQ(status_history, std::deque<std::string>{"OPENED"});
}

// Three saves under a typed name, each with its own outcome: an untitled project is renamed, a
// named one is copied, and a name already taken on disk leads to a new untitled project. Each step
// starts from the project the step before left open.
TEST_F(ProjectCommands, SavingAnUntitledProjectUnderANameRenamesIt) {
    const std::string untitled = first_save();
    EXPECT_EQ(fs::path(untitled).parent_path(), fs::path(projects()));
    EXPECT_TRUE(has_project_file(untitled));
    type_name("drones");
    press_ctrl('s');
    const std::string named = project_folder_path(projects(), "drones");
    EXPECT_EQ(current_project, named);
    EXPECT_TRUE(has_project_file(named));
    // The missing old folder is what tells a rename from a copy.
    EXPECT_FALSE(fs::exists(untitled));
    EXPECT_TRUE(console_has("renamed project '" + untitled + "' to '" + named + "'"));

    // A named project saved under another name is copied; the old folder stays.
    type_name("bells");
    press_ctrl('s');
    const std::string copied = project_folder_path(projects(), "bells");
    EXPECT_EQ(current_project, copied);
    EXPECT_TRUE(has_project_file(copied));
    EXPECT_TRUE(has_project_file(named));

    // A name whose folder exists saves as a new untitled project instead.
    type_name("drones");
    press_ctrl('s');
    const std::vector<std::string> warnings = log.warnings();
    EXPECT_NE(
        std::find(warnings.begin(), warnings.end(), "'" + named + "' already exists. saving as a new project instead."),
        warnings.end());
    // rfind with position 0 can match at the very start only, so this is a test for a prefix: a
    // name beginning with "untitled-" gives 0, "drones" gives npos.
    EXPECT_EQ(project_name_from_path(current_project).rfind("untitled-", 0), 0u);
}

TEST_F(ProjectCommands, SaveAsNewCopiesTheOpenProject) {
    const std::string first = first_save();
    fs::create_directories(fs::path(first) / "samples");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the copy is made.
    std::ofstream(fs::path(first) / "samples" / "keep.txt") << "x";
    press_ctrl('S');
    EXPECT_NE(current_project, first);
    EXPECT_TRUE(has_project_file(current_project));
    EXPECT_TRUE(fs::exists(fs::path(current_project) / "samples" / "keep.txt"));

    // A project kept elsewhere, while the library's projects folder has gone: the copy is whole.
    const fs::path elsewhere = folder / "elsewhere" / "song.tarnwick";
    fs::create_directories(elsewhere.parent_path());
    fs::rename(current_project, elsewhere);
    // The rename on disk does not touch current_project, which still names the old place; it has
    // to be set before the next save as new, or there would be no source to copy.
    set_current_project(elsewhere.string());
    // The target's parent is gone too, so the save has to create the projects folder again before
    // it can copy into it.
    fs::remove_all(projects());
    press_ctrl('S');
    EXPECT_EQ(fs::path(current_project).parent_path(), fs::path(projects()));
    EXPECT_TRUE(has_project_file(current_project));
    EXPECT_TRUE(fs::exists(fs::path(current_project) / "samples" / "keep.txt"));
    EXPECT_TRUE(log.warnings().empty());
}

// The take being recorded stays with the project it is written into; a copy of it would hold
// more than its header says and later pass for the whole take. What is finished is copied.
TEST_F(ProjectCommands, SaveAsNewLeavesTheTakeBeingRecorded) {
    const fs::path first = first_save();
    fs::create_directories(first / "recordings");
    // Plain text is enough here: the copy is checked for the file's presence, not for its sound.
    std::ofstream(first / "recordings" / "done.wav") << "finished";
    const fs::path take = first / "recordings" / "take.wav";
    ASSERT_TRUE(wav_recorder.open(take.string(), 44100));
    const std::vector<float> silence(256, 0.0f);
    wav_recorder.push(silence.data(), silence.data(), 256);
    press_ctrl('S');
    // Stopped after the copy, so that the take was still open while it was made, and before the
    // ASSERT below, which would leave the test with the global recorder running.
    wav_recorder.stop();
    const fs::path copy = current_project;
    ASSERT_NE(copy, first);
    EXPECT_TRUE(fs::exists(copy / "recordings" / "done.wav"));
    EXPECT_FALSE(fs::exists(copy / "recordings" / "take.wav"));
    EXPECT_TRUE(fs::exists(take));
    const std::vector<std::string> warnings = log.warnings();
    EXPECT_NE(
        std::find(warnings.begin(), warnings.end(),
                  "not copying '" + take.string() + "' of project '" + first.string() + "': it is still being written"),
        warnings.end());
}

// Renaming the untitled project moves the take with it: the take is named where it now is, in
// what stopping reports and in what a later save as new leaves behind.
TEST_F(ProjectCommands, RenamingWhileRecordingFollowsTheTake) {
    const fs::path untitled = first_save();
    fs::create_directories(untitled / "recordings");
    ASSERT_TRUE(wav_recorder.open((untitled / "recordings" / "take.wav").string(), 44100));
    const std::vector<float> silence(256, 0.0f);
    wav_recorder.push(silence.data(), silence.data(), 256);
    type_name("drones");
    press_ctrl('s');
    const fs::path named = project_folder_path(projects(), "drones");
    ASSERT_EQ(current_project, named);
    const fs::path take = named / "recordings" / "take.wav";
    // The recorder was opened under the untitled folder; its path must follow the rename, since
    // the save as new below has to recognise the take by where it now lies.
    EXPECT_EQ(wav_recorder.path, take.string());
    press_ctrl('S');
    EXPECT_FALSE(fs::exists(fs::path(current_project) / "recordings" / "take.wav"));
    EXPECT_TRUE(stop_recording());
    // The open project is the copy by now, yet the message names the take in the project it was
    // recorded into. 256 frames at 44100 Hz last about 6 ms, hence the length of 00:00:00.
    EXPECT_TRUE(console_has("RECORD off: '" + take.string() + "' ( 00:00:00 )"));
    // A plain PCM WAV header takes 44 bytes, so a larger file holds sound as well.
    EXPECT_GT(fs::file_size(take), 44u);
}

// Links in a project's samples: those that stay inside arrive as links, those that lead out (to
// the project's parent, to a file or a folder outside) stay behind; nothing nests.
TEST_F(ProjectCommands, SaveAsNewCopiesOnlyTheProjectsOwnFiles) {
    const fs::path first = first_save();
    const fs::path outside = folder / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "big.wav") << std::string(4096, 'x');
    std::ofstream(folder / "passwd") << "secret";
    fs::create_directories(first / "samples");
    std::ofstream(first / "samples" / "own.wav") << "own";
    // The target is read from samples/, so ".." is the project folder itself: the link stays
    // inside and is copied as a link. Followed as a folder, it would lead the copy round in a
    // circle.
    fs::create_symlink("..", first / "samples" / "up");
    // This target and the next are absolute and lie beside the projects folder, so neither link
    // may arrive in the copy.
    fs::create_symlink(folder / "passwd", first / "samples" / "passwd.wav");
    fs::create_symlink(outside, first / "samples" / "outside");
    fs::create_symlink("own.wav", first / "samples" / "alias.wav");
    press_ctrl('S');
    const fs::path copy = current_project;
    ASSERT_NE(copy, first);
    std::vector<std::string> entries;
    // The iterator does not follow links to folders by default, so samples/up is listed once and
    // not entered.
    for (const auto& entry : fs::recursive_directory_iterator(copy))
        entries.push_back(entry.path().lexically_relative(copy).string());
    // The order of a directory walk is unspecified; sorting makes the list comparable.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"project.json", "samples", "samples/alias.wav", "samples/own.wav",
                                                 "samples/up"}));
    EXPECT_TRUE(fs::is_symlink(copy / "samples" / "up"));
    // The relative link resolves within the copy, not back into the project it was copied from.
    EXPECT_EQ(fs::canonical(copy / "samples" / "up"), fs::canonical(copy));
}

// A sample whose header would make it take gigabytes is skipped; the session goes on.
TEST_F(ProjectCommands, ReloadSkipsASampleClaimingOneHertz) {
    const fs::path project = first_save();
    fs::create_directories(project / "samples");
    // At 1 Hz these 20000 frames claim 20000 seconds, which at 48000 Hz would be 960 million
    // samples, or 3.84 GB of floats. The same frames at 48000 Hz last about 0.42 seconds.
    std::vector<float> frames(20000, 0.25f);
    for (const auto& [name, rate] : {std::pair{"one-hertz.wav", 1u}, std::pair{"fine.wav", 48000u}}) {
        ostrel::WavWriter writer;
        ASSERT_TRUE(writer.open((project / "samples" / name).string(), 1, rate));
        writer.write(frames.data(), frames.size());
        ASSERT_TRUE(writer.close());
    }
    press_ctrl('r');
    ASSERT_EQ(loaded_samples.size(), 1u);
    EXPECT_EQ(loaded_samples[0]->name, "fine");
    const std::vector<std::string> warnings = log.warnings();
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                        "failed to load sample: " + (project / "samples" / "one-hertz.wav").string()),
              warnings.end());
    EXPECT_EQ(status_history.back(), "RELOAD SAMPLES");
    // The list is global and outlives the test, so what the reload loaded is cleared here.
    clear_samplers(loaded_samples);
}

// Both displays have to be on at the start, since the first press of each key is expected to turn
// its own off. The lower-case and upper-case keys are separate toggles.
TEST_F(ProjectCommands, DisplayToggles) {
    press_ctrl('i');
    press_ctrl('I');
    EXPECT_FALSE(osd_info);
    EXPECT_FALSE(osd_ops);
    press_ctrl('i');
    EXPECT_TRUE(osd_info);
    EXPECT_EQ(log.console(), (std::vector<std::string>{"INFO off", "OPS off", "INFO on"}));
    // No window: FULLSCREEN does nothing.
    press_ctrl('f');
    EXPECT_EQ(log.console().size(), 3u);
}

// The failure is told twice in different words, as a warning in the log and as a status for the
// performer.
TEST_F(ProjectCommands, RecordWithoutADeviceSaysSo) {
    press_ctrl('R');
    EXPECT_EQ(log.warnings().back(), "no audio device, nothing to record");
    EXPECT_EQ(status_history, std::deque<std::string>{"RECORD FAILED: no audio device"});
}

// A sampler put into the list by hand has no file behind it, so the reload reports it with "- "
// and takes it out of the list.
TEST_F(ProjectCommands, ReloadListsKeptNewAndGoneSamples) {
    // Static, so the buffer outlives the sampler whatever that does with the pointer.
    static float data[16] = {};
    auto* gone = new ostrel::SamplerT<float>(data, 16, 48000.0f);
    gone->name = "gone.wav";
    loaded_samples.push_back(gone);
    press_ctrl('r');
    EXPECT_TRUE(console_has("- gone.wav"));
    EXPECT_TRUE(loaded_samples.empty());
    EXPECT_EQ(status_history.back(), "RELOAD SAMPLES");
}

}  // namespace
}  // namespace editor_test
