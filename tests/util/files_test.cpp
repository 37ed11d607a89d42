#include "util/files.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <sstream>

#include "graphics/PFont.h"
#include "graphics/PImage.h"
#include "util/data_uri.h"
#include "util/font_loading.h"
#include "util/image_loading.h"
#include "util/obj_loading.h"
#include "util/sample_loading.h"
#include "util_test_support.h"

using namespace ostrel;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;
using Files = SketchFolderTest;

namespace {
// Converts each char to an unsigned byte, so "\xff" becomes 255 even where char is signed.
Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }
}  // namespace

TEST(DataUri, DecodesPayloads) {
    struct Case {
        std::string uri;
        std::string bytes;
    };
    // Base64 decoding stops at the first character outside the standard alphabet and keeps what
    // was decoded so far. "-_8" uses the URL-safe alphabet and so stops at once, giving nothing.
    const Case cases[] = {
        {"data:,Hello%2C%20World", "Hello, World"},
        {"data:,a,b", "a,b"},
        {"data:text/plain;base64,SGVsbG8=", "Hello"},
        {"data:;base64,SGVsbG8", "Hello"},   // padding changes nothing
        {"data:;base64,SGVs\nbG8=", "Hel"},  // a line break ends the decoding
        {"data:;base64,SGVs bG8=", "Hel"},
        {"data:;base64,-_8", ""},
        {"data:;base64,/+8=", "\xff\xef"},
        {"data:;BASE64,SGVsbG8=", "SGVsbG8="},  // the marker is case sensitive
        {"data:;base64,", ""},
        {"data:,%41", "A"},
        {"data:,%2B", "+"},
        {"data:,a+b", "a b"},
        {"data:,x%4", "x%4"},     // a '%' among the last two characters stays
        {"data:,%zz", "zz"},      // unreadable: the '%' is dropped
        {"data:,%4zq", "\x04q"},  // the read stops at 'z', both characters are consumed
        {"data:,%-1", "\xff"},    // a sign is accepted; the low 8 bits are kept
        {"data:,% a", "\x0a"},    // leading blanks are skipped
        {"data:,%fF", "\xff"},
    };
    for (const Case& c : cases) EXPECT_EQ(loadBytes(c.uri), bytes_of(c.bytes)) << c.uri;
}

TEST(DataUri, MalformedWithoutComma) {
    LogCapture log;
    EXPECT_EQ(loadBytes("data:text/plain"), Bytes{});
    EXPECT_EQ(loadBytes("data:;base64,"), Bytes{});
    // Only the URI without a comma is malformed; the one with an empty payload gives the same
    // empty result silently.
    EXPECT_EQ(log.warnings(), Lines{"Malformed data URI."});
}

TEST_F(Files, LookupOrderDataThenSketchThenAsGiven) {
    // The two files differ in content, so the result tells which folder was searched first.
    write("data/both.txt", "from data");
    write("both.txt", "from sketch");
    write("only.txt", "sketch only");
    EXPECT_EQ(loadString("both.txt"), "from data");
    EXPECT_EQ(loadString("only.txt"), "sketch only");
    EXPECT_EQ(loadString(base + "only.txt"), "sketch only");  // absolute: used as given

    LogCapture log;
    EXPECT_EQ(loadBytes("DATA:,x"), Bytes{});  // not a data URI: a file name
    EXPECT_EQ(log.warnings(), Lines{"could not find 'DATA:,x'. looked in '" + base + "data/DATA:,x', '" + base +
                                    "DATA:,x' and 'DATA:,x'."});
}

TEST_F(Files, FileUrlsAndProtocols) {
    write("elsewhere/a.txt", "A");
    EXPECT_EQ(loadString("file://" + base + "elsewhere/a.txt"), "A");

    LogCapture log;
    write("data/a.txt", "in data");
    EXPECT_EQ(loadString("file:///a.txt"), "");  // no lookup in the data folder
    ASSERT_EQ(log.warnings().size(), 2u);
    // rfind with position 0 tests for a prefix. The text in the parentheses is left out of the
    // comparison.
    EXPECT_EQ(log.warnings()[0].rfind("load_file: failed to read '/a.txt' (", 0), 0u);
    EXPECT_EQ(log.warnings()[1], "Failed to read string from: file:///a.txt");

    log.clear();
    EXPECT_EQ(loadBytes("file:///"), Bytes{});  // an empty remainder names the root folder
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(log.warnings()[0].rfind("load_file: failed to read '/' (", 0), 0u);

    log.clear();
    write("data/http:/x/b.txt", "local");  // an unsupported protocol falls back to a local name
    EXPECT_EQ(loadString("http://x/b.txt"), "local");
    EXPECT_EQ(log.warnings(), Lines{"Unsupported protocol: 'http' assuing local file path."});

    log.clear();
    EXPECT_EQ(loadBytes("ftp://nowhere"), Bytes{});
    ASSERT_EQ(log.warnings().size(), 2u);
    EXPECT_EQ(log.warnings()[1].rfind("could not find 'ftp://nowhere'.", 0), 0u);
}

TEST(UrlLoading, WarnsOnce) {
    LogCapture log;
    EXPECT_EQ(loadBytesFromURL("https://example.org"), Bytes{});
    EXPECT_EQ(loadBytesFromURL("https://example.org"), Bytes{});
    EXPECT_EQ(log.warnings(), Lines{"'loadBytesFromURL' :: libcurl support is disabled."});
}

TEST_F(Files, LinesAndEmptyFiles) {
    struct Case {
        std::string content;
        Lines lines;
    };
    // Lines are split at '\n' only, so '\r' and zero bytes stay in the text. A final line feed
    // ends the last line and does not add an empty one.
    const Case cases[] = {
        {"a\r\nb\n", {"a\r", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"x", {"x"}},
        {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    };
    for (const Case& c : cases) {
        write("data/lines.txt", c.content);
        EXPECT_EQ(loadStrings("lines.txt"), c.lines);
        EXPECT_EQ(loadString("lines.txt"), c.content);
    }

    // An existing but empty file also gives a warning, because the loaders judge by the empty
    // result.
    write("data/empty.txt", "");
    LogCapture log;
    EXPECT_EQ(loadString("empty.txt"), "");
    EXPECT_EQ(loadStrings("empty.txt"), Lines{});
    EXPECT_EQ(log.warnings(), (Lines{"Failed to read string from: empty.txt", "Failed to read lines from: empty.txt"}));
}

TEST_F(Files, SavingLandsInTheSketchFolder) {
    // Missing folders are created on the way. Without the third argument the file is replaced;
    // with true the text is appended, and the file is created if needed.
    EXPECT_TRUE(saveString("out/s.txt", "one"));
    EXPECT_TRUE(saveString("out/s.txt", "+two", true));
    EXPECT_EQ(read(root / "out/s.txt"), "one+two");
    EXPECT_TRUE(saveString("out/s.txt", "new"));
    EXPECT_EQ(read(root / "out/s.txt"), "new");
    EXPECT_TRUE(saveString("appended-new.txt", "x", true));
    EXPECT_EQ(read(root / "appended-new.txt"), "x");

    // Every line gets a line feed, the last one included, and an empty list leaves an empty file.
    EXPECT_TRUE(saveStrings("lines.txt", {"a", "", "b"}));
    EXPECT_EQ(read(root / "lines.txt"), "a\n\nb\n");
    EXPECT_TRUE(saveStrings("lines.txt", {}));
    EXPECT_EQ(read(root / "lines.txt"), "");

    // The values 10 and 13 would change if the file were written or read in a text mode that
    // translates line ends.
    const Bytes bytes = {0, 10, 13, 255};
    EXPECT_TRUE(saveBytes("deep/er/b.bin", bytes));
    EXPECT_TRUE(saveBytes("deep/er/b.bin", {7}, true));
    EXPECT_EQ(loadBytes(base + "deep/er/b.bin"), (Bytes{0, 10, 13, 255, 7}));
}

TEST_F(Files, FailedWritesAreReported) {
    write("blocker", "x");
    // Three ways to fail: /dev/full opens but refuses the data, "blocker" is a file where a folder
    // is needed, and data is itself a folder. A short text can wait in a stream's buffer, so the
    // first failure may surface only when it is flushed.
    const std::string targets[] = {"/dev/full", base + "blocker/a.txt", base + "data"};
    for (const std::string& target : targets) {
        LogCapture log;
        EXPECT_FALSE(saveString(target, "text")) << target;
        EXPECT_FALSE(saveStrings(target, {"line"})) << target;
        EXPECT_FALSE(saveBytes(target, {1, 2, 3})) << target;
        EXPECT_EQ(log.warnings(), Lines(3, "Failed to write to file: " + target)) << target;
    }
    // Writing nothing to a full device succeeds.
    EXPECT_TRUE(saveBytes("/dev/full", {}));
}

TEST(ChunkedWrites, KeepEveryByte) {
    Bytes bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    // The sizes cover single bytes, a remainder (1000 is 333 * 3 + 1), a last chunk of one byte,
    // an exact fit and a chunk larger than the data.
    for (size_t chunk : {size_t{1}, size_t{3}, size_t{999}, size_t{1000}, size_t{4096}}) {
        std::ostringstream out;
        detail::write_in_chunks(out, bytes.data(), bytes.size(), chunk);
        EXPECT_EQ(out.str(), std::string(bytes.begin(), bytes.end())) << chunk;
    }
}

// A file name is outside text: every loader's report of it shows its control bytes and the bytes
// that are no UTF-8 as \xNN, so a name cannot drive the terminal the log is read on.
TEST_F(Files, ReportsShowTheControlBytesOfFileNames) {
    // The name holds an escape sequence that clears a terminal, the UTF-8 form of the control
    // character U+009B, and a byte that is never valid in UTF-8.
    const std::string name = "take\x1b[2J\xc2\x9b\xff";
    // These two files must exist: the image load then gets past the search and fails on the
    // content, and the save fails because its folder name belongs to a file.
    write("data/" + name + ".xyz", "not an image");
    write(name + ".file", "a file, not a folder");
    // Each entry fails on a route of its own. The delete frees whatever a loader returns and does
    // nothing on null.
    const std::function<void()> loads[] = {
        [&] { loadString(name + ".txt"); },
        [&] { loadStrings(name + ".txt"); },
        [&] { loadBytes("file:///" + name); },
        [&] { loadBytes(name + "://x"); },
        [&] { saveStrings(name + ".file/out.txt", Lines{"x"}); },
        [&] { delete loadImage(name + ".png"); },
        [&] { delete loadImage(name + ".xyz"); },
        [&] { delete loadFont(name + ".ttf", 12); },
        [&] { loadOBJ(name + ".obj", false); },
        [&] { delete loadAudioStream(name + ".wav"); },
    };
    for (size_t i = 0; i < std::size(loads); ++i) {
        LogCapture log;
        loads[i]();
        Lines lines = log.warnings();
        // Some loaders may report as errors instead of warnings, so both lists are searched.
        for (const std::string& e : log.errors()) lines.push_back(e);
        ASSERT_FALSE(lines.empty()) << "load " << i;
        bool shown = false;
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find('\x1b'), std::string::npos) << "load " << i << ": " << line;
            EXPECT_EQ(line.find("\xc2\x9b"), std::string::npos) << "load " << i << ": " << line;
            EXPECT_EQ(line.find('\xff'), std::string::npos) << "load " << i << ": " << line;
            // One line with the escaped name is enough, since a load may log further lines without
            // it. Without this check, a report that left the name out would pass.
            shown = shown || line.find("take\\x1B[2J\\xC2\\x9B\\xFF") != std::string::npos;
        }
        EXPECT_TRUE(shown) << "load " << i;
    }
}
