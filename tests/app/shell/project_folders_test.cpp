#include "app/shell/project_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/shell/shell_test_support.h"
#include "support/log_capture.h"

namespace fs = std::filesystem;

TEST(ProjectFolders, SanitizeFileName) {
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"a/b:c\\d", "a-b-c-d"},
        {"  my song  ", "my song"},
        {"...", "..."},
        {"", ""},
        {"   ", ""},
        {".", ""},
        {"..", ""},
        {" .. ", ""},
        {"/", "-"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"\tx", "\tx"},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitize_file_name(c.name), c.expected) << c.name;
}

TEST(ProjectFolders, FolderPathIsAbsoluteAndNormal) {
    EXPECT_EQ(project_folder_path(".", "song"), (fs::current_path() / "song.tarnwick").string());
    EXPECT_EQ(project_folder_path("/a/b/../c/", "x"), "/a/c/x.tarnwick");
}

TEST(ProjectFolders, NewProjectPathSkipsWhatExists) {
    TempFolder folder;
    const std::string first = new_project_path(folder.path.string());
    const std::string name = fs::path(first).filename().string();
    EXPECT_TRUE(name.starts_with("untitled-20")) << name;
    EXPECT_TRUE(name.ends_with(".tarnwick")) << name;
    EXPECT_EQ(name.size(), std::string("untitled-2026-12-20_14-05-09.tarnwick").size()) << name;
    EXPECT_FALSE(fs::exists(first));

    // Within one second the stamp repeats; a folder and a plain file both count as taken.
    fs::create_directory(first);
    const std::string second = new_project_path(folder.path.string());
    if (fs::path(second).filename().string().starts_with(name.substr(0, name.size() - 9))) {
        EXPECT_EQ(second, first.substr(0, first.size() - 9) + "-2.tarnwick");
        touch(second);
        EXPECT_EQ(new_project_path(folder.path.string()), first.substr(0, first.size() - 9) + "-3.tarnwick");
    }
}

TEST(ProjectFolders, CopyProject) {
    TempFolder folder;
    const fs::path from = folder.path / "a.tarnwick";
    touch(from / "project.json", "{}");
    touch(from / "samples" / "deep" / "x.wav", "x");
    const fs::path to = folder.path / "b.tarnwick";
    {
        LogCapture log;
        EXPECT_TRUE(copy_project(from.string(), to.string()));
        EXPECT_TRUE(fs::exists(to / "samples" / "deep" / "x.wav"));
        EXPECT_EQ(log.console(),
                  std::vector<std::string>{"copied project '" + from.string() + "' to '" + to.string() + "'"});
    }
    const struct {
        fs::path from, to;
    } failing[] = {
        {from, to},                         // project.json exists at the target: never overwritten
        {folder.path / "none", to},         // no source
        {from, from / "samples" / "copy"},  // into itself
    };
    for (const auto& f : failing) {
        LogCapture log;
        EXPECT_FALSE(copy_project(f.from.string(), f.to.string())) << f.to;
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_TRUE(log.warnings()[0].starts_with("could not copy project '" + f.from.string() + "' to '" +
                                                  f.to.string() + "': "))
            << log.warnings()[0];
        EXPECT_TRUE(log.console().empty());
    }
    EXPECT_FALSE(fs::exists(from / "samples" / "copy" / "samples"));
}

TEST(ProjectFolders, CopyUsedSamples) {
    TempFolder folder;
    const fs::path library = folder.path / "library";
    const fs::path project = folder.path / "song.tarnwick";
    touch(library / "pad.wav", "library pad");
    touch(library / "Kick.WAV", "kick");
    touch(project / "project.json", "{}");
    touch(project / "samples" / "pad.mp3", "project pad");
    touch(project / "samples" / "own.wav", "own");
    const std::set<std::string> names = {"Kick", "missing", "own", "pad"};
    {
        LogCapture log;
        copy_used_samples(project.string(), library.string(), names);
        EXPECT_EQ(log.console(),
                  std::vector<std::string>{"copied sample '" + (library / "Kick.WAV").string() + "' to '" +
                                           (project / "samples" / "Kick.WAV").string() + "'"});
        EXPECT_TRUE(log.warnings().empty());
        EXPECT_FALSE(fs::exists(project / "samples" / "pad.wav"));
    }
    {
        LogCapture log;  // a second save finds them present
        copy_used_samples(project.string(), library.string(), names);
        EXPECT_TRUE(log.console().empty());
        EXPECT_TRUE(log.warnings().empty());
    }
    // The samples folder is created when needed; a file in its way is reported per sample.
    const fs::path fresh = folder.path / "fresh.tarnwick";
    copy_used_samples(fresh.string(), library.string(), {"Kick"});
    EXPECT_TRUE(fs::exists(fresh / "samples" / "Kick.WAV"));
    const fs::path blocked = folder.path / "blocked.tarnwick";
    touch(blocked / "samples", "a file");
    LogCapture log;
    copy_used_samples(blocked.string(), library.string(), {"Kick", "pad"});
    ASSERT_EQ(log.warnings().size(), 2u);
    EXPECT_TRUE(log.warnings()[0].starts_with("could not copy sample '" + (library / "Kick.WAV").string() +
                                              "' into the project: "));
}
