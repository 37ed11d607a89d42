/*
 * Runs the functions that save and load JSON documents against real files in a temporary folder.
 * The tests compare exact bytes on disk, read the result back, and check what happens when
 * reading, parsing or writing fails. Where warnings matter, the input files are written first and
 * the LogCapture is created afterwards, so the captured lines belong to the calls being tested.
 * The expected warnings follow the order of those calls and have to change with them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "documents/documents.h"
#include "support/log_capture.h"
#include "temp_folder.h"

using namespace ostrel;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {}  // namespace

TEST(JSONFiles, SaveReplacesTheFileWithoutAFinalNewlineAndLoadReadsItBack) {
    TempFolder dir;
    // Neither sub nor folder exists at this point, because dir.file() only joins names. The save
    // to this path therefore passes only if missing parent folders are created.
    const std::string path = dir.file("sub/folder/doc.json");
    JSONObject o;
    o.setInt("a", 1);
    // 0.1f widened to double is slightly more than 0.1, and the file shows it with 15 significant
    // digits: 0.100000001490116.
    o.setFloat("x", 0.1f);
    o.setString("s", "\xC3\xA9");
    // This text has 39 bytes and the compact document 38, so a save that failed to cut the old
    // file short would leave one stray byte. A longer document here would need a longer old text.
    write_file(dir.file("old.json"), "something much longer than the document");
    ASSERT_TRUE(saveJSONObject(&o, dir.file("old.json"), 0));
    EXPECT_EQ(read_file(dir.file("old.json")), R"({"a":1,"s":"é","x":0.100000001490116})");

    ASSERT_TRUE(saveJSONObject(&o, path, 2));
    EXPECT_EQ(read_file(path), "{\n  \"a\": 1,\n  \"s\": \"\xC3\xA9\",\n  \"x\": 0.100000001490116\n}");
    const std::unique_ptr<JSONObject> back(loadJSONObject(path));
    ASSERT_NE(back, nullptr);
    // Equal formatted text stands in for equality of the two documents.
    EXPECT_EQ(back->format(2), o.format(2));

    JSONArray a;
    a.append(o);
    a.append(3);
    ASSERT_TRUE(saveJSONArray(&a, dir.file("list.json"), 4));
    const std::unique_ptr<JSONArray> list(loadJSONArray(dir.file("list.json")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->format(4), a.format(4));
}

TEST(JSONFiles, LoadFailuresWarnAndGiveNull) {
    TempFolder dir;
    write_file(dir.file("empty.json"), "");
    write_file(dir.file("blank.json"), " \n\t");
    write_file(dir.file("bom.json"), "\xEF\xBB\xBF{}");
    write_file(dir.file("comma.json"), "[1,2,]");
    // The parser has to stop at its nesting limit here instead of recursing once per bracket.
    write_file(dir.file("deep.json"), std::string(100000, '['));
    const std::string missing = dir.file("missing.json");

    LogCapture log;
    EXPECT_EQ(loadJSONObject(missing), nullptr);
    EXPECT_EQ(loadJSONObject(dir.file("empty.json")), nullptr);
    EXPECT_EQ(loadJSONObject(dir.file("blank.json")), nullptr);
    EXPECT_EQ(loadJSONObject(dir.file("bom.json")), nullptr);
    EXPECT_EQ(loadJSONArray(dir.file("comma.json")), nullptr);
    EXPECT_EQ(loadJSONArray(dir.file("deep.json")), nullptr);
    EXPECT_EQ(loadJSONArray(missing), nullptr);
    // The file loader reports its own failures first; these are the document's lines.
    Lines document_lines;
    for (const std::string& line : log.warnings())
        if (line.rfind("loadJSON", 0) == 0) document_lines.push_back(line);
    // A file of zero bytes counts as unreadable, while one holding only white space reaches the
    // parser and fails there. A byte order mark is not skipped either, so it stands where the '{'
    // is expected.
    EXPECT_EQ(
        document_lines,
        (Lines{
            "loadJSONObject: could not read '" + missing + "'",
            "loadJSONObject: could not read '" + dir.file("empty.json") + "'",
            "loadJSONObject: parse error in '" + dir.file("blank.json") + "': expected '{' at start of JSON object",
            "loadJSONObject: parse error in '" + dir.file("bom.json") + "': expected '{' at start of JSON object",
            "loadJSONArray: parse error in '" + dir.file("comma.json") + "': unexpected character: ]",
            "loadJSONArray: parse error in '" + dir.file("deep.json") + "': nesting too deep",
            "loadJSONArray: could not read '" + missing + "'",
        }));
}

TEST(JSONFiles, SaveFailuresReturnFalse) {
    TempFolder dir;
    write_file(dir.file("plain"), "x");
    JSONObject o;
    o.setString("k", std::string(100000, 'v'));  // more than one buffer, so the full device fails mid-write
    JSONArray a;

    LogCapture log;
    EXPECT_FALSE(saveJSONObject(nullptr, dir.file("n.json"), 2));
    EXPECT_FALSE(saveJSONArray(nullptr, dir.file("n.json"), 2));
    // A null document is refused before the target file is created.
    EXPECT_FALSE(fs::exists(dir.file("n.json")));
    // "plain" is a regular file, so no folder of that name can be made to hold inside.json.
    EXPECT_FALSE(saveJSONObject(&o, dir.file("plain/inside.json"), 2));
    // Every write to /dev/full fails as if the disk had no space left. Systems without that device
    // skip this part.
    if (fs::exists("/dev/full")) {
        EXPECT_FALSE(saveJSONObject(&o, "/dev/full", 2));
        EXPECT_FALSE(saveJSONArray(&a, "/dev/full", 0));  // even two bytes fail when they are flushed
    }
    // The first three warnings do not depend on /dev/full. Stopping here when they are missing
    // keeps the indexing below within bounds.
    ASSERT_GE(log.warnings().size(), 3u);
    EXPECT_EQ(log.warnings()[0], "saveJSONObject: null pointer");
    EXPECT_EQ(log.warnings()[1], "saveJSONArray: null pointer");
    EXPECT_EQ(log.warnings()[2], "Failed to write to file: " + dir.file("plain/inside.json"));
    for (std::size_t i = 3; i < log.warnings().size(); ++i)
        EXPECT_EQ(log.warnings()[i], "Failed to write to file: /dev/full");
}
