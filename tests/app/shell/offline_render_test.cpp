/*
 * Runs render_offline() on small projects in a temporary folder and checks its status, its
 * messages, the WAV it writes and that the project's files stay untouched. Its inputs are globals:
 * the fixture fills benchmark and the tests adjust the output paths, length and requested rate or
 * buffer before each call. A render leaves its entities in top_room and its samples in
 * loaded_samples, so loops that render again clear what they need to between passes. The output is
 * read back by two small parsers here, independently of the code that wrote it.
 */
#include "app/shell/offline_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "app/model/TarnwickEntity.h"
#include "app/shell/Reverb.h"
#include "app/shell/audio_engine.h"
#include "app/shell/project.h"
#include "app/shell/sample_library.h"
#include "app/shell/shell_test_support.h"
#include "app/shell/small_disk.h"
#include "audio/WavWriter.h"
#include "support/log_capture.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a comparison with known contents fails
// rather than throws.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A field stays zero when its chunk is not found, which the checks on the header then reveal.
struct WavInfo {
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    uint64_t data_bytes = 0;
};

// Walks the RIFF chunks instead of assuming fixed offsets, so extra chunks before the data do no
// harm.
WavInfo read_wav_header(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WavInfo info;
    // memcpy, because a chunk may start at an offset not aligned for the type. It takes the bytes
    // in the host's order, which matches WAV on a little-endian machine.
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    auto u16 = [&](size_t at) {
        uint16_t v;
        std::memcpy(&v, bytes.data() + at, 2);
        return v;
    };
    // The first 12 bytes are "RIFF", a size and "WAVE". The condition makes sure that the next
    // chunk's id and size, 8 bytes together, can be read.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id(bytes.data() + at, 4);
        const uint32_t size = u32(at + 4);
        // Offsets count from the chunk's id, so its body begins at +8. The byte rate and block
        // alignment, 6 bytes at +16, are passed over to reach the bit depth at +22.
        if (id == "fmt ") {
            info.format = u16(at + 8);
            info.channels = u16(at + 10);
            info.rate = u32(at + 12);
            info.bits = u16(at + 22);
        } else if (id == "data") {
            // This is the size the header claims, not the number of bytes present in the file.
            info.data_bytes = size;
        }
        // RIFF pads chunks to an even length: a body of 3 bytes moves the position on by 8 + 3 + 1
        // = 12.
        at += 8 + size + (size & 1);
    }
    return info;
}

// The interleaved float samples of the data chunk.
std::vector<float> read_wav_samples(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (std::string(bytes.data() + at, 4) == "data") {
            // Takes the smaller of the claimed size and the bytes left after the chunk header, so
            // a shortened file is not read past its end. The division drops an incomplete last
            // float.
            std::vector<float> samples(std::min<size_t>(size, bytes.size() - at - 8) / sizeof(float));
            std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * sizeof(float));
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    // Without a data chunk the result is empty, so callers must check for that before they judge
    // the samples.
    return {};
}

// Gives each test a project folder with one oscillator and one listener, and puts the globals
// listed in TearDown() back afterwards.
class OfflineRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resource_folder = temp.path.string();
        // The entity counter is shared by the process. It is saved before a render can load
        // entities, so that ids handed out in later tests don't depend on what ran here.
        saved_counter = next_entity_id;
        touch(temp.path / "song.tarnwick" / "project.json",
              R"({"version": 4, "generators": [{"type": "generator_oscillator", "id": 1}],
                  "listeners": [{"type": "listener", "id": 2}]})");
        benchmark.active = true;
        benchmark.offline = true;
        benchmark.project = (temp.path / "song.tarnwick").string();
        // At 44100 Hz this is 4410 frames, short enough to render many times over in one test.
        benchmark.seconds = 0.1f;
    }
    // GoogleTest calls this after a fatal assertion too, so a path or length set by a failed test
    // does not reach the next one.
    void TearDown() override {
        top_room.clear();
        clear_samplers(loaded_samples);
        set_current_project("");
        benchmark.active = false;
        benchmark.project.clear();
        benchmark.out_path.clear();
        benchmark.report_path.clear();
        benchmark.seconds = 10.0f;
        // -1 stands for no request, which leaves the choice of buffer size to the render.
        requested_buffer_size = -1;
        next_entity_id = saved_counter;
    }
    TempFolder temp;
    ShellGlobals globals;
    uint32_t saved_counter = 1;
};

TEST_F(OfflineRenderTest, WritesEveryBlockAsFloatStereo) {
    struct Case {
        int32_t buffer;
        uint64_t blocks;
    };
    // 4410 frames: ceil(4410 / 512) = 9 and ceil(4410 / 1024) = 5 whole blocks.
    for (const Case c : {Case{512, 9}, Case{-1, 5}}) {
        SCOPED_TRACE(c.buffer);
        // No requested rate; the render is then expected to use 44100 Hz.
        requested_sample_rate = -1;
        requested_buffer_size = c.buffer;
        benchmark.out_path = (temp.path / "out.wav").string();
        LogCapture log;
        ASSERT_EQ(render_offline(), 0);
        const WavInfo info = read_wav_header(temp.path / "out.wav");
        // Without a requested buffer the render works in blocks of 1024 frames.
        const uint64_t frames = c.buffer == -1 ? 1024 : 512;
        // Format tag 3 is IEEE float in a WAV header; integer PCM would be 1.
        EXPECT_EQ(info.format, 3);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.bits, 32);
        EXPECT_EQ(info.rate, 44100u);
        // A frame takes 8 bytes, two channels of 4. Nine blocks of 512 give 36864 bytes, five of
        // 1024 give 40960: the last block is written whole, not cut at 4410 frames.
        EXPECT_EQ(info.data_bytes, c.blocks * frames * 8);
        // One time is recorded per block, and the count must cover this pass alone: 5 in the
        // second, not 9 + 5.
        EXPECT_EQ(benchmark.audio_compute.used(), c.blocks);
        const auto console = log.console();
        EXPECT_NE(std::find(console.begin(), console.end(), "wrote '" + benchmark.out_path + "'"), console.end());
        // The time taken differs from run to run, so the line is compared up to that point.
        EXPECT_TRUE(std::any_of(console.begin(), console.end(),
                                [](const std::string& l) { return l.rfind("rendered 0.1 s in ", 0) == 0; }));
        benchmark.reserve();
        top_room.clear();
    }
}

// An empty output path is valid: the render still runs, says so on the console and returns 0.
TEST_F(OfflineRenderTest, WithoutOutWritesNothing) {
    LogCapture log;
    ASSERT_EQ(render_offline(), 0);
    EXPECT_FALSE(fs::exists(temp.path / "out.wav"));
    const auto console = log.console();
    EXPECT_TRUE(
        std::any_of(console.begin(), console.end(), [](const std::string& l) { return l.rfind("rendered ", 0) == 0; }));
}

// Samples that would take more than a sample may are skipped with a warning naming them; the
// render goes on. Nor does it claim a missing device for samples it converts to its own rate.
TEST_F(OfflineRenderTest, HostileSamplesAreSkipped) {
    const fs::path samples = temp.path / "song.tarnwick" / "samples";
    // Converted to 44100 Hz, 50000 frames at 1 Hz would grow to about 2.2 billion.
    write_wav(samples / "one-hertz.wav", 50000, 1);
    // The one usable sample. Its rate differs from the render's, so it also goes through
    // conversion, checked below by its rate of 44100.
    write_wav(samples / "tone.wav", 441, 48000);
    { std::ofstream(samples / "huge.wav") << "RIFF"; }
    // The inner scope above closes the stream first, so its four bytes are on disk before the file
    // is stretched to 3 GiB. The shift is done in uintmax_t, as 3 << 30 does not fit a 32-bit int.
    fs::resize_file(samples / "huge.wav", uintmax_t{3} << 30);  // sparse: no disk is used
    requested_sample_rate = -1;
    LogCapture log;
    ASSERT_EQ(render_offline(), 0);
    // Fatal, because the next check reads element 0.
    ASSERT_EQ(loaded_samples.size(), 1u);
    EXPECT_EQ(loaded_samples[0]->sample_rate, 44100.0f);
    std::vector<std::string> warnings = log.warnings();
    // Sorting makes the checks independent of the order in which the files were loaded. The quote
    // sorts before "f", so the two reasons come first, then the two "failed to load" lines, each
    // pair with huge.wav ahead of one-hertz.wav.
    std::sort(warnings.begin(), warnings.end());
    // Two warnings per skipped file. The exact count also shows that nothing was said about
    // tone.wav or a device.
    ASSERT_EQ(warnings.size(), 4u) << ::testing::PrintToString(warnings);
    EXPECT_TRUE(warnings[0].starts_with("'loadSample' :: '" + (samples / "huge.wav").string() +
                                        "' is too large: the file takes 3.0 GB, more than the "))
        << warnings[0];
    EXPECT_EQ(warnings[1], "'loadSample' :: '" + (samples / "one-hertz.wav").string() +
                               "' claims a sample rate of 1 Hz, outside 1000 … 384000 Hz. skipping it.");
    EXPECT_EQ(warnings[2], "failed to load sample: " + (samples / "huge.wav").string());
    EXPECT_EQ(warnings[3], "failed to load sample: " + (samples / "one-hertz.wav").string());
}

// Every output option, pointed into the project by a path, by a hard link and by a link: the
// render refuses before it writes, and the project's files stay as they were.
TEST_F(OfflineRenderTest, OutputsMayNotReachIntoTheProject) {
    const fs::path project = temp.path / "song.tarnwick";
    touch(project / "samples" / "kick.wav", "kick");
    // Read before the first attempt, as the reference for the comparison after the loops.
    const std::string document = read_file(project / "project.json");
    fs::create_symlink(project, temp.path / "alias");
    // A hard link has a path of its own outside the project, so no look at paths can find it out;
    // the file itself must be recognised. That is why these cases expect the second reason.
    fs::create_hard_link(project / "samples" / "kick.wav", temp.path / "hard.wav");
    fs::create_hard_link(project / "project.json", temp.path / "hard.json");
    // The target does not exist yet, but opening the link for writing would create it inside the
    // project. Such a link has to be followed even though there is no file at its end.
    fs::create_symlink(project / "samples" / "new.wav", temp.path / "dangling.wav");
    // A relative target counts from the folder that holds the link, and this one passes through
    // the alias folder as well: alias/fresh.wav ends up as fresh.wav in the project.
    fs::create_symlink("alias/fresh.wav", temp.path / "dangling-relative.wav");
    // Two links in a row: chain.wav leads to dangling.wav, which leads to samples/new.wav.
    // Stopping after the first would end outside the project.
    fs::create_symlink("dangling.wav", temp.path / "chain.wav");
    fs::create_symlink(project / "project.json", temp.path / "linked.json");
    const std::string inside = "': it lies inside the project being rendered";
    const std::string same = "': it is a file of the project being rendered";
    const struct {
        fs::path output;
        std::string reason;
    } cases[] = {
        {project / "project.json", inside},      {project / "samples" / "new.wav", inside},
        {temp.path / "alias" / "x.wav", inside}, {project / ".." / "song.tarnwick" / "y.wav", inside},
        {temp.path / "hard.wav", same},          {temp.path / "hard.json", same},
        {temp.path / "dangling.wav", inside},    {temp.path / "dangling-relative.wav", inside},
        {temp.path / "chain.wav", inside},       {temp.path / "linked.json", inside},
    };
    for (std::string* option : {&benchmark.out_path, &benchmark.report_path}) {
        for (const auto& c : cases) {
            // Both are cleared so that a refusal can be due to nothing but the option under test.
            benchmark.out_path.clear();
            benchmark.report_path.clear();
            *option = c.output.string();
            LogCapture log;
            EXPECT_EQ(render_offline(), 1) << c.output;
            // The message gives the path as the user wrote it, not the place it resolves to, and
            // it is the sole error.
            EXPECT_EQ(log.errors(), (std::vector<std::string>{"cannot write '" + c.output.string() + c.reason}));
        }
    }
    // The loop leaves its last path in this option, which would make the renders below fail too.
    benchmark.report_path.clear();
    EXPECT_EQ(read_file(project / "project.json"), document);
    EXPECT_EQ(read_file(project / "samples" / "kick.wav"), "kick");
    // Checks that the refusal came before the dangling links were opened.
    EXPECT_FALSE(fs::exists(project / "samples" / "new.wav"));
    EXPECT_FALSE(fs::exists(project / "fresh.wav"));

    // Beside the project, and through a link leading out of it, the render writes; the project
    // it reads stays as it is, even what a killed instrument left there.
    touch(project / "project.json.tmp", "{\"vers");
    // This link dangles as well, but its target lies outside the project, so it is allowed.
    fs::create_symlink(temp.path / "elsewhere.wav", temp.path / "out-link.wav");
    for (const fs::path& out : {temp.path / "song.wav", temp.path / "out-link.wav"}) {
        benchmark.out_path = out.string();
        EXPECT_EQ(render_offline(), 0) << out;
    }
    // The render wrote through the link and created its target.
    EXPECT_TRUE(fs::is_regular_file(temp.path / "elsewhere.wav"));
    EXPECT_EQ(read_file(project / "project.json.tmp"), "{\"vers");
}

// The report, written last, would replace the render: one file for both is refused before
// anything is rendered, however the two names reach it.
TEST_F(OfflineRenderTest, OutAndReportNamingOneFileAreRefused) {
    touch(temp.path / "kept.wav", "kept");
    // The folder has to exist for the path through sub/.. to be valid on disk.
    fs::create_directories(temp.path / "sub");
    fs::create_symlink(temp.path / "kept.wav", temp.path / "link.wav");
    fs::create_hard_link(temp.path / "kept.wav", temp.path / "hard.wav");
    fs::create_symlink(temp.path / "new.wav", temp.path / "dangling.wav");
    // In the first three cases the file does not exist yet, so the two names must be found equal
    // by resolving them. In the last two it exists, reached through a symbolic and a hard link.
    const struct {
        fs::path out, report;
    } cases[] = {
        {temp.path / "new.wav", temp.path / "new.wav"},
        {temp.path / "new.wav", temp.path / "sub" / ".." / "new.wav"},
        {temp.path / "dangling.wav", temp.path / "new.wav"},
        {temp.path / "kept.wav", temp.path / "link.wav"},
        {temp.path / "hard.wav", temp.path / "kept.wav"},
    };
    for (const auto& c : cases) {
        benchmark.out_path = c.out.string();
        benchmark.report_path = c.report.string();
        LogCapture log;
        EXPECT_EQ(render_offline(), 1) << c.out << " " << c.report;
        EXPECT_EQ(log.errors(),
                  (std::vector<std::string>{"cannot write '" + c.out.string() + "': '--report' names the same file"}));
    }
    EXPECT_EQ(read_file(temp.path / "kept.wav"), "kept");
    // Nothing was created either, not even through dangling.wav, which points here.
    EXPECT_FALSE(fs::exists(temp.path / "new.wav"));

    // Two files side by side are both written.
    benchmark.out_path = (temp.path / "render.wav").string();
    benchmark.report_path = (temp.path / "render.json").string();
    ASSERT_EQ(render_offline(), 0);
    EXPECT_EQ(read_wav_header(temp.path / "render.wav").channels, 2);
    // The opening brace is enough to tell that the report was written here and not over the WAV.
    EXPECT_EQ(read_file(temp.path / "render.json").substr(0, 1), "{");
}

TEST_F(OfflineRenderTest, FailuresEndWithStatusOne) {
    {
        // Missing parent folders are not created for the output; the system's reason is passed on.
        benchmark.out_path = (temp.path / "no" / "such" / "folder" / "out.wav").string();
        LogCapture log;
        EXPECT_EQ(render_offline(), 1);
        EXPECT_EQ(log.errors(),
                  (std::vector<std::string>{"cannot write '" + benchmark.out_path + "': No such file or directory"}));
    }
    {
        // Even the header does not fit: the reason, and the device is left alone.
        benchmark.out_path = "/dev/full";
        // On Linux, writes to /dev/full fail with "No space left on device". A part written to an
        // ordinary file is removed after such a failure, but this is a device: it must stay, and
        // the message does not speak of a removal.
        LogCapture log;
        EXPECT_EQ(render_offline(), 1);
        EXPECT_EQ(log.errors(), (std::vector<std::string>{"cannot write '/dev/full': No space left on device"}));
        EXPECT_TRUE(fs::exists("/dev/full"));
    }
    {
        // More than the data a WAV header can describe: refused before any of it is rendered.
        benchmark.out_path = (temp.path / "long.wav").string();
        // The data size in the header has 32 bits. At 8 bytes per frame that allows about 536.9
        // million frames, or 12173 whole seconds at 44100 Hz; 13000 s would need some 4.59 GB.
        benchmark.seconds = 13000.0f;
        LogCapture log;
        EXPECT_EQ(render_offline(), 1);
        EXPECT_EQ(log.errors(), (std::vector<std::string>{"cannot write '" + benchmark.out_path +
                                                          "': a WAV file holds at most 12173 s at 44100 Hz"}));
        EXPECT_FALSE(fs::exists(benchmark.out_path));
        // The next block shares the fixture and should fail because of its project, not its
        // length.
        benchmark.seconds = 0.1f;
    }
    {
        // The output path still names long.wav, which is writable now, so the error has to come
        // from the missing project.
        benchmark.project = (temp.path / "missing.tarnwick").string();
        LogCapture log;
        EXPECT_EQ(render_offline(), 1);
        EXPECT_EQ(log.errors(),
                  (std::vector<std::string>{"cannot open '" + benchmark.project + "' for the offline render"}));
    }
}

// The render runs in a child with its own mount namespace, onto a tiny memory file system that
// fills part of the way through.
TEST_F(OfflineRenderTest, FullDiskGivesTheReasonAndRemovesThePart) {
    const fs::path disk = temp.path / "disk";
    benchmark.seconds = 1.0f;  // 352 KB of float stereo at 44.1 kHz
    // 64 KB hold less than a fifth of the render, so the header and some blocks fit before the
    // disk is full.
    expect_on_small_disk(disk, "64k", [&] {
        benchmark.out_path = (disk / "out.wav").string();
        LogCapture log;
        const int status = render_offline();
        // The outcome is gathered into one bool, since an expectation that failed in the child
        // would not be counted in this process.
        const bool reported =
            log.errors() == std::vector<std::string>{"cannot write '" + benchmark.out_path +
                                                     "': No space left on device. removed the part written."};
        return status == 1 && reported && !fs::exists(disk / "out.wav");
    });
}

// Projects whose own numbers would once have stopped the instrument for the whole session.
TEST_F(OfflineRenderTest, HostileProjectFilesNeitherSilenceNorPoisonTheOutput) {
    // The object is left without its closing brace so that a case can add more fields, as the
    // second does with "volume_max".
    const std::string oscillator =
        R"({"type": "generator_oscillator", "id": 1, "position": {"x": 0, "y": 0}, "radius": 500)";
    const std::string listener = R"("listeners": [{"type": "listener", "id": 2, "position": {"x": 10, "y": 0}}])";
    // The offset is passed as text, because 1e39 lies beyond the largest float, about 3.4e38, and
    // has to reach the loader through the JSON. Both manipulators sit on the oscillator, well
    // inside their radius of 300.
    auto volume_manipulator = [](int id, const char* offset) {
        return std::string(R"({"type": "manipulator_volume", "id": )") + std::to_string(id) +
               R"(, "position": {"x": 0, "y": 0}, "radius": 300, "max_offset": )" + offset + "}";
    };
    struct Case {
        const char* what;
        std::string project;
    };
    // As floats the first pair become plus and minus infinity, whose sum is NaN. In the second
    // case the offset and the volume's upper limit are both infinite, so limiting the sum to that
    // maximum would not make it finite.
    const Case cases[] = {
        {"offsets that add up to no number", R"({"version": 4, "generators": [)" + oscillator + "}], " + listener +
                                                 R"(, "manipulators": [)" + volume_manipulator(3, "1e39") + ", " +
                                                 volume_manipulator(4, "-1e39") + "]}"},
        {"a limit beyond the float range", R"({"version": 4, "generators": [)" + oscillator +
                                               R"(, "volume_max": 1e39}], )" + listener + R"(, "manipulators": [)" +
                                               volume_manipulator(3, "1e39") + "]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        touch(temp.path / "song.tarnwick" / "project.json", c.project);
        benchmark.out_path = (temp.path / "out.wav").string();
        benchmark.seconds = 0.5f;
        // A fresh reverb each time, so no tail of an earlier render sounds at the end.
        delete reverb;
        // Must follow the delete, or the next render would find a pointer to a freed reverb.
        reverb = nullptr;
        LogCapture log;
        ASSERT_EQ(render_offline(), 0);
        const std::vector<float> samples = read_wav_samples(temp.path / "out.wav");
        // all_of() is true for an empty range, so an empty file would pass the next check.
        ASSERT_FALSE(samples.empty());
        EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](float v) { return std::isfinite(v); }));
        // The oscillator itself still sounds at the end, louder than any reverb tail could.
        float loudest = 0.0f;
        // Looks at the last tenth of the interleaved samples: a source silenced for good after the
        // bad value would show there.
        for (size_t i = samples.size() * 9 / 10; i < samples.size(); ++i)
            loudest = std::max(loudest, std::fabs(samples[i]));
        EXPECT_GT(loudest, 0.3f);
        const auto warnings = log.warnings();
        // The bad offsets persist through the render, yet the warning may appear once, not for
        // each block.
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(),
                             "modulation of generator_oscillator 1 went beyond the range of numbers. the offsets of "
                             "such samples are dropped."),
                  1);
        benchmark.reserve();
        top_room.clear();
    }
}

// One value that is no number, or far beyond any sound, in a float sample half a second in: the
// oscillator beside the sampler sounds on to the end, through the reverb, wherever the sampler
// stands and however loud it plays, and the sample's loading says what it set right.
TEST_F(OfflineRenderTest, ASampleWithAValueThatIsNoNumberSilencesNothingElse) {
    const fs::path samples = temp.path / "song.tarnwick" / "samples";
    fs::create_directories(samples);
    // 3e38 is finite but close to the float limit of about 3.4e38, so a gain of 1.2 would already
    // turn it into infinity.
    const float values[] = {std::nanf(""), std::numeric_limits<float>::infinity(), 3e38f};
    for (const float value : values) {
        // Each text closes the position object opened in the project below and adds the volume.
        // The first puts the sampler right at the listener; the second puts it far outside its
        // radius of 400 with volume 0. Zero volume does not hide a bad value by itself, as 0 times
        // infinity or NaN is NaN.
        for (const char* sampler_place : {R"("x": 0, "y": 0}, "volume": 0.5)", R"("x": 5000, "y": 0}, "volume": 0)"}) {
            SCOPED_TRACE(testing::Message() << value << " " << sampler_place);
            std::vector<float> tone(44100);
            for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.3f * std::sin(static_cast<float>(i) * 0.05f);
            // Frame 22050 of 44100 is half a second in, so the sampler plays good sound before it
            // reaches the value.
            tone[22050] = value;
            {
                // The writer is closed, and its result checked, before the project that uses the
                // file is rendered.
                ostrel::WavWriter writer;
                ASSERT_TRUE(writer.open((samples / "s.wav").string(), 1, 44100));
                ASSERT_EQ(writer.write(tone.data(), tone.size()), tone.size());
                ASSERT_TRUE(writer.close());
            }
            touch(temp.path / "song.tarnwick" / "project.json", std::string(R"({"version": 4, "generators": [
                      {"type": "generator_oscillator", "id": 2, "position": {"x": 0, "y": 0}, "frequency": 220,
                       "radius": 400, "volume": 0.5},
                      {"type": "generator_sampler", "id": 100, "radius": 400, "sample_name": "s",
                       "playback": "CONTINUOUS", "position": {)") + sampler_place +
                                                                    R"(}],
                    "listeners": [{"type": "listener_stereo", "id": 1, "position": {"x": 0, "y": 0}}],
                    "global": {"master": 1.0, "reverb_wet": 0.3}})");
            benchmark.out_path = (temp.path / "out.wav").string();
            benchmark.seconds = 1.0f;
            // The same rate as the sample's, so it needs no conversion.
            requested_sample_rate = 44100;
            delete reverb;
            reverb = nullptr;
            LogCapture log;
            ASSERT_EQ(render_offline(), 0);
            const std::vector<float> out = read_wav_samples(temp.path / "out.wav");
            // 44100 frames fill 43 blocks of 1024 and part of another, so 44 are written, with two
            // floats per frame.
            ASSERT_EQ(out.size(), size_t{44 * 1024} * 2);
            double sum = 0.0;
            // The last 40 percent start at about 0.61 s, safely after the bad value at 0.5 s.
            for (size_t i = out.size() * 6 / 10; i < out.size(); ++i) {
                ASSERT_TRUE(std::isfinite(out[i]));
                sum += double{out[i]} * out[i];
            }
            // The root mean square tells steady sound from silence or a single click; the divisor
            // is the length of the part summed up.
            EXPECT_GT(std::sqrt(sum / static_cast<double>(out.size() * 4 / 10)), 0.05);
            const auto warnings = log.warnings();
            // NaN fails the first comparison and infinity the second, so both fall to the "not
            // finite" text; 3e38 passes both and counts as clamped.
            const std::string said = value > 1.0f && std::isfinite(value) ? "1 value beyond ±16 (clamped)."
                                                                          : "1 value that is not finite (set to 0).";
            EXPECT_EQ(std::count(warnings.begin(), warnings.end(),
                                 "'loadSample' :: '" + (samples / "s.wav").string() + "' holds " + said),
                      1)
                << testing::PrintToString(warnings);
            benchmark.reserve();
            top_room.clear();
            // The next pass writes another value to the same file, so the loaded copy has to go.
            clear_samplers(loaded_samples);
        }
    }
}

TEST_F(OfflineRenderTest, AListenerSavedMutedIsSilentFromItsFirstSample) {
    // Both kinds of listener are covered, the second with a raised volume, so a mute applied late
    // would be heard.
    touch(temp.path / "song.tarnwick" / "project.json",
          R"({"version": 4, "generators": [{"type": "generator_oscillator", "id": 1, "radius": 500}],
              "listeners": [{"type": "listener", "id": 2, "position": {"x": 10, "y": 0}, "mute": true},
                            {"type": "listener_stereo", "id": 3, "position": {"x": 10, "y": 0}, "volume": 2, "mute": true}]})");
    benchmark.out_path = (temp.path / "out.wav").string();
    // A fresh reverb, without the tail of an earlier render.
    delete reverb;
    reverb = nullptr;
    ASSERT_EQ(render_offline(), 0);
    const std::vector<float> samples = read_wav_samples(temp.path / "out.wav");
    ASSERT_FALSE(samples.empty());
    // Compared with exactly zero, not a small threshold: even a short fade from the saved volume
    // down to silence would fail.
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](float v) { return v == 0.0f; }));
}

}  // namespace
