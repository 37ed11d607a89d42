/*
 * Shows status texts and compares what lands in the global history and on the console. The history
 * outlives a test, so each test empties it at its end, and the two that compare its contents also
 * empty it first.
 */
#include "app/editor/status_messages.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/shell/project_editor_state.h"
#include "support/log_capture.h"

namespace {

TEST(StatusMessagesTest, KeepsTheFiveNewestAndPrintsEvery) {
    status_history.clear();
    LogCapture log;
    for (const char* text : {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX"}) show_status(text);
    // ONE has dropped off the front, so the history runs from oldest to newest.
    EXPECT_EQ(status_history, (std::deque<std::string>{"TWO", "THREE", "FOUR", "FIVE", "SIX"}));
    EXPECT_EQ(log.console(), (std::vector<std::string>{"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX"}));
    status_history.clear();
}

TEST(StatusMessagesTest, RepeatsAndEmptyTextsTakeTheirOwnEntries) {
    status_history.clear();
    LogCapture log;
    show_status("SAVED");
    show_status("SAVED");
    show_status("");
    EXPECT_EQ(status_history, (std::deque<std::string>{"SAVED", "SAVED", ""}));
    EXPECT_EQ(log.console(), (std::vector<std::string>{"SAVED", "SAVED", ""}));
    status_history.clear();
}

TEST(StatusMessagesTest, ConsoleLineCarriesTheConsolePrefix) {
    std::vector<std::string> lines;
    ostrel::set_console_log_hook([&lines](const std::string& line) { lines.push_back(line); });
    show_status("RECORD ON");
    // The hook refers to the local vector and must be removed before that goes away. Removing it
    // ahead of the assertion matters, since a failed ASSERT_EQ returns from the test at once.
    ostrel::set_console_log_hook(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" OSTREL.CONSOLE : RECORD ON"), std::string::npos) << lines[0];
    status_history.clear();
}

}  // namespace
