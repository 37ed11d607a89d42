#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/shell/AppState.h"
#include "app/shell/Benchmark.h"
#include "app/shell/app_globals.h"
#include "app/shell/startup.h"
#include "shell_test_support.h"
#include "support/log_capture.h"

namespace {

// The resource folder comes from the command line: a name that holds an escape sequence or a
// byte that is no UTF-8 must not reach the terminal as it is.
TEST(StartupLog, TheResourceFolderIsQuotedWithItsControlBytesShown) {
    ShellGlobals globals;
    TempFolder folder;
    app_state = AppState{};
    benchmark.active = false;
    resource_folder = (folder.path / "res\x1b[2J\x9b").string();
    const std::string shown = (folder.path / "res\\x1B[2J\\x9B").string();

    LogCapture log;
    setup_instrument_state();
    bool found = false;
    for (const std::string& line : log.console()) {
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
        found = found || line == "resource folder: " + shown;
    }
    EXPECT_TRUE(found);
    tarnwick_shutdown();
    app_state = AppState{};
}

}  // namespace
