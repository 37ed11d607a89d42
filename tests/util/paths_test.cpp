/*
 * These tests cover how names become paths under the sketch and data folders, how files and
 * folders are found and listed, and which texts count as URLs. The sketch path, the PATH variable
 * and the current folder belong to the whole process, so a test that changes one has to put it
 * back or reset it. Tests that touch the disk use the fixture's temporary folder, where base is
 * the text put before relative names.
 */
#include "util/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "util_test_support.h"

using namespace ostrel;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using PathsInFolder = SketchFolderTest;

TEST(Paths, BaseIsTheExecutableFolder) {
    char buffer[4096];
    // readlink() writes no terminating zero, so the string is built from the returned length. This
    // test expects the default sketch path, so it must run before another one has left a different
    // path set.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    ASSERT_GT(n, 0);
    const std::string exe(buffer, static_cast<size_t>(n));
    // The + 1 keeps the final slash, which lets names be appended directly.
    const std::string folder = exe.substr(0, exe.rfind('/') + 1);
    EXPECT_EQ(get_library_location(), folder);
    EXPECT_EQ(sketchPath(), folder);
    EXPECT_EQ(dataPath("a.wav"), folder + "data/a.wav");
}

TEST(Paths, SketchAndDataPathResolution) {
    set_sketch_path("B/");
    struct Case {
        std::string argument, sketch, data;
    };
    // Paths are joined as text: ".." is not resolved, and an empty argument gives the folder
    // itself. A leading slash makes the argument absolute, and it comes back unchanged from both
    // functions.
    const Case cases[] = {
        {"", "B/", "B/data/"},
        {"song.wav", "B/song.wav", "B/data/song.wav"},
        {"sounds/kick.wav", "B/sounds/kick.wav", "B/data/sounds/kick.wav"},
        {"../shared/a.wav", "B/../shared/a.wav", "B/data/../shared/a.wav"},
        {"/music/a.wav", "/music/a.wav", "/music/a.wav"},
        {"//server/a.wav", "//server/a.wav", "//server/a.wav"},
        {"D:/a.wav", "B/D:/a.wav", "B/data/D:/a.wav"},  // no drive names on POSIX
        {"a\\b.wav", "B/a\\b.wav", "B/data/a\\b.wav"},  // a backslash is an ordinary character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sketchPath(c.argument), c.sketch) << c.argument;
        EXPECT_EQ(dataPath(c.argument), c.data) << c.argument;
    }
    set_sketch_path("B");  // used as it stands: no separator is inserted
    EXPECT_EQ(sketchPath("x.txt"), "Bx.txt");
    set_sketch_path("");
}

TEST_F(PathsInFolder, ExistenceTests) {
    write("data/a.wav", "x");
    EXPECT_TRUE(file_exists(base + "data/a.wav"));
    EXPECT_TRUE(data_file_exists("a.wav"));
    EXPECT_FALSE(data_file_exists("b.wav"));
    // Each function is true just for its own kind, so a folder is not a file and a file is not a
    // folder.
    EXPECT_FALSE(file_exists(base + "data"));
    EXPECT_TRUE(directory_exists(base + "data"));
    EXPECT_FALSE(directory_exists(base + "data/a.wav"));
    EXPECT_FALSE(file_exists(""));
    EXPECT_FALSE(directory_exists(""));
    EXPECT_FALSE(file_exists(base + "data/a.wav/inside"));  // status unreadable: false, no throw
}

TEST_F(PathsInFolder, ResolveOutputPathCreatesFolders) {
    EXPECT_EQ(resolve_output_path("takes/one/a.txt"), base + "takes/one/a.txt");
    // The missing folders above the file name are created, both levels of them.
    EXPECT_TRUE(directory_exists(base + "takes/one"));
    EXPECT_EQ(resolve_output_path("plain.txt"), base + "plain.txt");

    // A file where the folder should be: nothing is created, the path still comes back.
    write("blocker", "x");
    EXPECT_EQ(resolve_output_path("blocker/a.txt"), base + "blocker/a.txt");
    EXPECT_TRUE(file_exists(base + "blocker"));
}

TEST_F(PathsInFolder, ListFilesFiltersExactlyAndSortsByBytes) {
    for (const char* name : {"b.wav", "B.wav", "a.wav", "A.WAV", "noext", ".hidden", "x.y.wav", "dot.", "ab", "abc"})
        write(std::string("d/") + name, "x");
    // A folder whose name ends in .wav passes the filter like a file, so it appears in the
    // expected lists.
    fs::create_directories(root / "d/loops.wav");
    const std::string d = base + "d";

    // The filter is compared with the whole extension, dot and case included, which leaves out
    // A.WAV. Byte order puts capitals before small letters.
    EXPECT_EQ(listFiles(d, ".wav", true), (Names{"B.wav", "a.wav", "b.wav", "loops.wav", "x.y.wav"}));
    // A name that ends in a dot has "." as its extension, so this filter finds "dot." and not the
    // names without an extension.
    EXPECT_EQ(listFiles(d, ".", true), (Names{"dot."}));
    // The star is no wildcard within a filter; just "", "*" and "*.*" stand for all entries.
    EXPECT_EQ(listFiles(d, "*.wav", true), Names{});
    EXPECT_EQ(listFiles(d, "wav", true), Names{});
    const Names all = {".hidden", "A.WAV", "B.wav",     "a.wav", "ab",     "abc",
                       "b.wav",   "dot.",  "loops.wav", "noext", "x.y.wav"};
    for (const char* any : {"", "*", "*.*"}) EXPECT_EQ(listFiles(d, any, true), all) << any;
    Names unsorted = listFiles(d, "", false);
    // The order in which a folder delivers its entries is not defined, so the result is sorted
    // before it is compared.
    std::sort(unsorted.begin(), unsorted.end());
    EXPECT_EQ(unsorted, all);
    EXPECT_EQ(listFiles(base + "missing", "", true), Names{});
    EXPECT_EQ(listFiles(d + "/ab", "", true), Names{});  // a file is not a folder
}

TEST_F(PathsInFolder, FindFileInFoldersAndPath) {
    write("one/tool", "x");
    fs::create_directories(root / "two/tool");
    // The folders are tried in the given order and the first existing entry wins, even though
    // two/tool is a folder itself.
    EXPECT_EQ(find_file_in_folders({base + "none", base + "two", base + "one"}, "tool"), base + "two/tool");
    EXPECT_EQ(find_file_in_folders({base + "one"}, "missing"), "");
    EXPECT_EQ(find_file_in_folders({base + "none"}, base + "one/tool"), base + "one/tool");  // absolute name wins
    EXPECT_EQ(find_file_in_folders({}, "tool"), "");

    const char* saved = std::getenv("PATH");
    // Copied because setenv() may invalidate the text that getenv() pointed to.
    const std::string old = saved ? saved : "";
    setenv("PATH", (base + "none:" + base + "one:" + base + "two").c_str(), 1);
    EXPECT_EQ(find_file_in_PATH("tool"), base + "one/tool");
    // An empty entry tests the name in the current folder.
    const fs::path cwd = fs::current_path();
    fs::current_path(root / "one");
    // The two leading colons make two empty entries before the folder "two". The hit is the bare
    // name, without a folder in front.
    setenv("PATH", ("::" + base + "two").c_str(), 1);
    EXPECT_EQ(find_file_in_PATH("tool"), "tool");
    // Restored before the test ends, since relative paths in the whole process depend on the
    // current folder.
    fs::current_path(cwd);
    unsetenv("PATH");
    EXPECT_EQ(find_file_in_PATH("tool"), "");
    // If PATH was not set at the start, it stays unset.
    if (saved) setenv("PATH", old.c_str(), 1);
}

TEST(Paths, IsUrl) {
    LogCapture log;
    EXPECT_TRUE(is_url("file:///home/a.png"));
    EXPECT_FALSE(is_url("/home/a.png"));
    // Without "://" the text is taken for a plain path and no warning is given.
    EXPECT_FALSE(is_url("data:,x"));
    EXPECT_TRUE(log.warnings().empty());

    EXPECT_FALSE(is_url("https://example.org/a.png"));
    // A file URL needs an empty host, that is three slashes; "server" in that place makes it
    // unsupported.
    EXPECT_FALSE(is_url("file://server/a.png"));
    EXPECT_FALSE(is_url("://x"));
    // The protocol named in the warning is the text before "://", which is empty for the last
    // case.
    EXPECT_EQ(log.warnings(), (Names{"Unsupported protocol: 'https' assuing local file path.",
                                   "Unsupported protocol: 'file' assuing local file path.",
                                   "Unsupported protocol: '' assuing local file path."}));
}
