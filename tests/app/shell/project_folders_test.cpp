/*
 * Checks the folder side of projects: choosing a name and path for one, copying a whole project,
 * and bringing the samples it uses in from the library. The copying tests build a small tree in a
 * temporary folder, run one function on it and compare the files and the captured log with what
 * they expect. Two rules run through them: what already stands at the target is not overwritten,
 * and a link in the project is not followed out of it. Failures are reported as warnings, and a
 * failed project copy also takes back what it made.
 */
#include "app/shell/project_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/shell/shell_test_support.h"
#include "app/shell/small_disk.h"
#include "support/log_capture.h"

namespace fs = std::filesystem;

TEST(ProjectFolders, SanitizeFileName) {
    // Slash, backslash and colon each become a dash, and spaces at both ends are cut. The names
    // "." and ".." give an empty result because they mean folders, and " .. " shows that this is
    // judged after the cut. Three dots are an ordinary name. A tab is not cut, and the UTF-8 bytes
    // of an accented letter pass unchanged.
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
    // A relative parent is resolved against the current folder, and its dot must not survive in
    // the result.
    EXPECT_EQ(project_folder_path(".", "song"), (fs::current_path() / "song.tarnwick").string());
    EXPECT_EQ(project_folder_path("/a/b/../c/", "x"), "/a/c/x.tarnwick");
}

TEST(ProjectFolders, NewProjectPathSkipsWhatExists) {
    TempFolder folder;
    const std::string first = new_project_path(folder.path.string());
    const std::string name = fs::path(first).filename().string();
    EXPECT_TRUE(name.starts_with("untitled-20")) << name;
    EXPECT_TRUE(name.ends_with(".tarnwick")) << name;
    // Compares lengths only, since the time is not known here. The stamp has a fixed width, so any
    // date and time gives a name as long as the sample one.
    EXPECT_EQ(name.size(), std::string("untitled-2026-12-20_14-05-09.tarnwick").size()) << name;
    // The function picks a path but creates nothing, so the test has to make the folder itself
    // before the name counts as taken.
    EXPECT_FALSE(fs::exists(first));

    // Within one second the stamp repeats; a folder and a plain file both count as taken.
    fs::create_directory(first);
    const std::string second = new_project_path(folder.path.string());
    // The 9 characters cut off are ".tarnwick", which leaves the stamped stem. If the clock moved
    // to the next second between the two calls, the stem differs, no number is needed and the
    // check is skipped.
    if (fs::path(second).filename().string().starts_with(name.substr(0, name.size() - 9))) {
        EXPECT_EQ(second, first.substr(0, first.size() - 9) + "-2.tarnwick");
        // Takes the -2 name with a plain file, so the next call has to step over both kinds of
        // entry and reach -3.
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
        // A whole tree gives one console line, not one for each file.
        EXPECT_EQ(log.console(),
                  std::vector<std::string>{"copied project '" + from.string() + "' to '" + to.string() + "'"});
    }
    // These rows rely on the copy above: it left a complete project at the target, which is what
    // blocks the first row.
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
        // One failed copy gives exactly one warning, and the console stays empty so that no
        // success is announced beside it.
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_TRUE(log.warnings()[0].starts_with("could not copy project '" + f.from.string() + "' to '" +
                                                  f.to.string() + "': "))
            << log.warnings()[0];
        EXPECT_TRUE(log.console().empty());
    }
    // Copying into a folder below the source could meet its own output and nest ever deeper. The
    // refusal has to come before any such level is made.
    EXPECT_FALSE(fs::exists(from / "samples" / "copy" / "samples"));
}

// Every path below root, as root-relative text, with links shown as "name -> target".
std::vector<std::string> tree_of(const fs::path& root) {
    std::vector<std::string> entries;
    // The iterator does not enter linked folders by default, so a link back to the project root is
    // listed once and does not send the walk round in circles.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string entry = it->path().lexically_relative(root).string();
        if (it->is_symlink()) entry += " -> " + fs::read_symlink(it->path()).string();
        entries.push_back(entry);
    }
    // Directory order is unspecified, so the entries are sorted to allow comparison with a fixed
    // list.
    std::sort(entries.begin(), entries.end());
    return entries;
}

TEST(ProjectFolders, CopyProjectKeepsLinksInsideTheProject) {
    TempFolder folder;
    const fs::path from = folder.path / "a.tarnwick";
    const fs::path outside = folder.path / "outside";
    touch(outside / "big.wav", "outside data");
    touch(folder.path / "secret", "secret");
    touch(from / "project.json", "{}");
    touch(from / "samples" / "kick.wav", "kick");
    // Relative to samples, this leads to the project folder itself, which still counts as inside,
    // so the link is kept.
    fs::create_symlink("..", from / "samples" / "up");
    fs::create_symlink("../../a.tarnwick", from / "samples" / "round");  // the project, by way of its parent
    fs::create_symlink(folder.path / "secret", from / "samples" / "passwd.wav");
    fs::create_symlink(outside, from / "samples" / "outside");
    fs::create_symlink("kick.wav", from / "samples" / "alias.wav");
    // An absolute link into the project is rewritten as ../project.json. Copied as it stands, it
    // would tie the new project to the old one's file.
    fs::create_symlink(from / "project.json", from / "samples" / "absolute.json");
    // The target does not exist, but its path lies inside the project, so the link is kept without
    // a warning.
    fs::create_symlink("missing.wav", from / "samples" / "dangling.wav");
    fs::create_symlink("loop", from / "samples" / "loop");
    touch(from / "project.json.tmp", "{\"vers");  // a killed save's leftover stays behind
    // The leftover's name matters only at the top of the project. Below samples the same name is
    // an ordinary file and is copied.
    touch(from / "samples" / "project.json.tmp", "a sample's own file");

    const fs::path to = folder.path / "b.tarnwick";
    LogCapture log;
    // Links that are left out do not make the copy fail: the call succeeds and names each of them
    // in a warning.
    ASSERT_TRUE(copy_project(from.string(), to.string()));
    EXPECT_EQ(tree_of(to), (std::vector<std::string>{
                               "project.json",
                               "samples",
                               "samples/absolute.json -> ../project.json",
                               "samples/alias.wav -> kick.wav",
                               "samples/dangling.wav -> missing.wav",
                               "samples/kick.wav",
                               "samples/project.json.tmp",
                               "samples/round -> ..",
                               "samples/up -> ..",
                           }));
    std::vector<std::string> warnings = log.warnings();
    // The warnings come in the order of the directory walk, which is not fixed, so they are sorted
    // first.
    std::sort(warnings.begin(), warnings.end());
    const std::string project = "' of project '" + from.string() + "': it points outside the project";
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "not copying '" + (from / "samples" / "loop").string() + "' of project '" + from.string() +
                                "': it is a link that loops",
                            "not copying '" + (from / "samples" / "outside").string() + project,
                            "not copying '" + (from / "samples" / "passwd.wav").string() + project,
                        }));
}

TEST(ProjectFolders, FailedCopyTakesBackWhatItMade) {
    TempFolder folder;
    const fs::path from = folder.path / "a.tarnwick";
    // Nested folders and several files around project.json make it likely that some are copied
    // before the clash is met, whatever order the walk takes.
    for (const char* name : {"a/1", "a/2", "b/c/3", "d", "e", "f", "project.json"}) touch(from / name, name);
    const fs::path to = folder.path / "b.tarnwick";
    touch(to / "project.json", "mine");  // in the way: nothing at the target is overwritten
    LogCapture log;
    EXPECT_FALSE(copy_project(from.string(), to.string()));
    // The target folder existed beforehand and keeps its own file, while every file and folder
    // added by the copy is gone.
    EXPECT_EQ(tree_of(to), std::vector<std::string>{"project.json"});
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(log.warnings()[0].ends_with(": File exists")) << log.warnings()[0];

    fs::remove_all(to);
    EXPECT_TRUE(copy_project(from.string(), to.string()));
    // Seven files plus the folders a, b and b/c make ten entries.
    EXPECT_EQ(tree_of(to).size(), 10u);
}

// The copy runs in a child with its own mount namespace, onto a tiny memory file system.
TEST(ProjectFolders, FullDiskIsReportedAndTheCopyRemoved) {
    TempFolder folder;
    const fs::path from = folder.path / "a.tarnwick";
    touch(from / "project.json", "{}");
    // 256 KiB cannot fit on the 64k file system, so space runs out during this file at the latest.
    touch(from / "samples" / "big.wav", std::string(256 * 1024, 'x'));
    const fs::path disk = folder.path / "disk";
    expect_on_small_disk(disk, "64k", [&] {
        LogCapture log;
        const bool copied = copy_project(from.string(), (disk / "b.tarnwick").string());
        // The three results are returned as one bool, because an expectation failing in the child
        // would not be counted by the parent. The removal is also tested here, since the mount is
        // visible only in the child's namespace.
        const bool reported = log.warnings().size() == 1 && log.warnings()[0].ends_with(": No space left on device");
        const bool removed = !fs::exists(disk / "b.tarnwick");
        return !copied && reported && removed;
    });
}

TEST(ProjectFolders, CopyUsedSamplesNeverWritesThroughALink) {
    TempFolder folder;
    const fs::path library = folder.path / "library";
    touch(library / "Kick.WAV", "kick");
    touch(library / "pad.wav", "pad");
    // The library, unlike the project, may use links to files elsewhere: the sample's contents are
    // what gets copied.
    fs::create_symlink(folder.path / "elsewhere.wav", library / "linked.wav");
    touch(folder.path / "elsewhere.wav", "linked library file");
    const fs::path outside = folder.path / "outside";
    fs::create_directories(outside);

    // A "samples" folder that is a link out of the project receives nothing.
    const fs::path linked = folder.path / "linked.tarnwick";
    fs::create_directories(linked);
    fs::create_symlink(outside, linked / "samples");
    {
        LogCapture log;
        copy_used_samples(linked.string(), library.string(), {"Kick"});
        EXPECT_TRUE(fs::is_empty(outside));
        EXPECT_EQ(log.warnings().size(), 1u);
    }
    // A dangling link where the copy would land is not written through; a project link that
    // leads outside does not count as a held sample; a library link gives its contents.
    const fs::path planted = folder.path / "planted.tarnwick";
    fs::create_directories(planted / "samples");
    // The target is missing, so Kick is not held yet and a copy is tried. It must stop at the
    // existing name: writing through the link would create target.wav in the outside folder.
    fs::create_symlink(outside / "target.wav", planted / "samples" / "Kick.WAV");
    fs::create_symlink(folder.path / "elsewhere.wav", planted / "samples" / "pad.wav");
    LogCapture log;
    copy_used_samples(planted.string(), library.string(), {"Kick", "linked", "pad"});
    EXPECT_TRUE(fs::is_empty(outside));
    // The project receives a regular file with the linked contents, so it does not depend on the
    // library's link.
    EXPECT_FALSE(fs::is_symlink(planted / "samples" / "linked.wav"));
    std::ifstream copied(planted / "samples" / "linked.wav");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "linked library file");
    std::vector<std::string> warnings = log.warnings();
    // Kick and pad fail while linked succeeds. Held samples are looked through first, which gives
    // the warning about the pad link, and then the names are copied in sorted order. Pad appears
    // twice: its link is not accepted as a held sample, and the same link then blocks the copy
    // from the library.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0],
              "skipping sample '" + (planted / "samples" / "pad.wav").string() + "': it links outside the project");
    EXPECT_EQ(warnings[1],
              "could not copy sample '" + (library / "Kick.WAV").string() + "' into the project: File exists");
    EXPECT_TRUE(warnings[2].starts_with("could not copy sample '" + (library / "pad.wav").string()));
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
    // Names carry no extension. Kick is found as Kick.WAV in spite of the capitals, own and pad
    // are already held by the project, and missing is in neither place, which is passed over
    // without a warning.
    const std::set<std::string> names = {"Kick", "missing", "own", "pad"};
    {
        LogCapture log;
        copy_used_samples(project.string(), library.string(), names);
        EXPECT_EQ(log.console(),
                  std::vector<std::string>{"copied sample '" + (library / "Kick.WAV").string() + "' to '" +
                                           (project / "samples" / "Kick.WAV").string() + "'"});
        EXPECT_TRUE(log.warnings().empty());
        // The project's pad.mp3 satisfies the name pad, so the library's pad.wav is not added
        // beside it.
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
    // Not even the project folder exists at this point, so both levels have to be created.
    copy_used_samples(fresh.string(), library.string(), {"Kick"});
    EXPECT_TRUE(fs::exists(fresh / "samples" / "Kick.WAV"));
    const fs::path blocked = folder.path / "blocked.tarnwick";
    touch(blocked / "samples", "a file");
    LogCapture log;
    copy_used_samples(blocked.string(), library.string(), {"Kick", "pad"});
    // One failure does not end the run: pad is still tried after Kick, and each gets its own
    // warning.
    ASSERT_EQ(log.warnings().size(), 2u);
    EXPECT_TRUE(log.warnings()[0].starts_with("could not copy sample '" + (library / "Kick.WAV").string() +
                                              "' into the project: "));
}
