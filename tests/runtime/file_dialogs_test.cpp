/*
 * Drives the file dialogs with a driver that cannot open, so each attempt fails at once with a
 * warning and an empty result. Calls with a callback hold their result until poll_file_dialogs
 * runs, while the blocking ones return it directly. Both kinds share one slot, which a callback
 * dialog keeps until its result is delivered.
 */
#include "runtime/file_dialogs.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "util/paths.h"

using namespace ostrel;

namespace {

std::vector<std::string> delivered_paths;
std::vector<std::vector<std::string>> delivered_lists;
void keep_path(const std::string& path) { delivered_paths.push_back(path); }
void keep_list(const std::vector<std::string>& paths) { delivered_lists.push_back(paths); }

// A driver name SDL does not know makes every dialog fail at once, on this thread, which is
// also what a machine without any dialog service gives; no test ever waits for a person.
struct Dialogs : ::testing::Test {
    void SetUp() override {
        SDL_SetHint(SDL_HINT_FILE_DIALOG_DRIVER, "no-such-driver");
        delivered_paths.clear();
        delivered_lists.clear();
    }
    // Delivers what a test left pending, so that a slot still held is not carried over into the
    // next test.
    void TearDown() override { poll_file_dialogs(); }
    LogCapture log;
};

TEST_F(Dialogs, ResultsArriveOnlyAtTheNextPollAndASecondDialogIsRefused) {
    openFileDialog("first", keep_path, {{"Images", "png;jpg"}});
    openFilesDialog("second", keep_list);
    EXPECT_TRUE(delivered_paths.empty());
    EXPECT_TRUE(delivered_lists.empty());
    // The refused dialog counts as pending too, since its callback is still owed an answer.
    EXPECT_EQ(pending_file_dialogs(), 2u);

    poll_file_dialogs();
    // Each callback runs once even on failure: a single choice gives an empty string, a multiple
    // choice an empty list.
    EXPECT_EQ(delivered_paths, (std::vector<std::string>{""}));
    EXPECT_EQ(delivered_lists, (std::vector<std::vector<std::string>>{{}}));
    const std::vector<std::string> warnings = log.warnings();
    ASSERT_EQ(warnings.size(), 2u);
    // A result of 0 from rfind at position 0 means "starts with". The rest of this warning is not
    // pinned down, only that it differs from the refusal.
    EXPECT_EQ(warnings[0].rfind("file dialog :: ", 0), 0u);
    EXPECT_NE(warnings[0], "file dialog :: dialog already open");
    EXPECT_EQ(warnings[1], "file dialog :: dialog already open");
    EXPECT_EQ(pending_file_dialogs(), 0u);

    // The slot was given back at delivery, so the next dialog is shown again.
    log.clear();
    saveFileDialog("third", keep_path);
    poll_file_dialogs();
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings()[0], "file dialog :: dialog already open");
}

TEST_F(Dialogs, BlockingCallsReturnEmptyWhenTheDialogFails) {
    EXPECT_EQ(openFolderDialogBlocking("folder"), "");
    EXPECT_EQ(openFileDialogBlocking("file"), "");
    ASSERT_EQ(log.warnings().size(), 2u);
    // Not polled, so it keeps the slot. The blocking call after it is turned away at once instead
    // of waiting for the slot.
    openFolderDialog("held", keep_path);
    EXPECT_EQ(openFileDialogBlocking("while held"), "");
    EXPECT_EQ(log.warnings().back(), "file dialog :: dialog already open");
}

TEST(DialogLocation, FoldersGetASeparatorAndOtherNamesPassUnchanged) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ostrel_dialog_location";
    // The folder has to exist, because only a real folder gets a separator added; the missing name
    // below stays as it is.
    std::filesystem::create_directories(folder);
    const std::string f = folder.string();
    EXPECT_EQ(normalise_dialog_location(f), f + "/");
    EXPECT_EQ(normalise_dialog_location(f + "/"), f + "/");
    EXPECT_EQ(normalise_dialog_location(f + "\\"), f + "\\");
    EXPECT_EQ(normalise_dialog_location(f + "/missing"), f + "/missing");
    EXPECT_EQ(normalise_dialog_location(""), sketchPath());
    std::filesystem::remove_all(folder);
}

}  // namespace
