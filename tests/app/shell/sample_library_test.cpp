/*
 * Covers the way from files to playable samplers: `scan_samples` maps names to paths,
 * `load_samples` merges library and project and loads the result, and `make_sampler_for_sample`
 * hands out samplers that share a loaded buffer. The tests build small folders and compare names,
 * lengths and log lines. `load_samples` reads globals such as `resource_folder`, the offline flag
 * and the requested rate, so these are set before it is called. Loaded samples are owned by the
 * list and released with `clear_samplers`.
 */
#include "app/shell/sample_library.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/shell/app_globals.h"
#include "app/shell/shell_test_support.h"
#include "support/log_capture.h"

namespace fs = std::filesystem;

TEST(SampleLibrary, ScanKeepsWavAndMp3FilesOnly) {
    TempFolder folder;
    // The ending is matched without regard to case, and only the last one counts, so `f.mp3.txt`
    // is out. `.wav` is a name without an ending.
    for (const char* name : {"a.wav", "b.MP3", "c.txt", "d.wave", ".wav", "f.mp3.txt"}) touch(folder.path / name);
    // A folder is not a sample, whatever its name ends in.
    fs::create_directory(folder.path / "e.wav");
    LogCapture log;
    const auto names = scan_samples(folder.path.string());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names.at("a"), (folder.path / "a.wav").string());
    EXPECT_EQ(names.at("b"), (folder.path / "b.MP3").string());
    EXPECT_TRUE(log.warnings().empty());
    // A missing folder, or a path that is a file, gives an empty result without a warning, so
    // callers need not check first.
    EXPECT_TRUE(scan_samples((folder.path / "missing").string()).empty());
    EXPECT_TRUE(scan_samples((folder.path / "a.wav").string()).empty());
    EXPECT_TRUE(log.warnings().empty());
}

// Sorting is by byte: `kick.mp3` comes before `kick.wav` as m precedes w, and `kick.WAV` before
// `kick.wav` as capitals precede small letters. Sample names keep their case, so "Bass" and "bass"
// are two samples. The cases need a file system that tells such names apart.
TEST(SampleLibrary, DuplicatesKeepTheFirstInSortedOrder) {
    const struct {
        std::vector<std::string> files;
        std::map<std::string, std::string> expected;
        std::vector<std::string> warnings;
    } cases[] = {
        {{"kick.wav", "kick.mp3"},
         {{"kick", "kick.mp3"}},
         {"sample 'kick' exists twice in 'FOLDER'. using 'kick.mp3', ignoring 'kick.wav'"}},
        {{"kick.wav", "kick.WAV"},
         {{"kick", "kick.WAV"}},
         {"sample 'kick' exists twice in 'FOLDER'. using 'kick.WAV', ignoring 'kick.wav'"}},
        {{"bass.wav", "Bass.wav"}, {{"Bass", "Bass.wav"}, {"bass", "bass.wav"}}, {}},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        for (const auto& f : c.files) touch(folder.path / f);
        LogCapture log;
        const auto names = scan_samples(folder.path.string());
        std::map<std::string, std::string> files;
        for (const auto& [name, path] : names) files[name] = fs::path(path).filename().string();
        EXPECT_EQ(files, c.expected);
        std::vector<std::string> warnings;
        // The temporary folder's path is known only at run time, so it replaces the six letters of
        // FOLDER here.
        for (std::string w : c.warnings) warnings.push_back(w.replace(w.find("FOLDER"), 6, folder.path.string()));
        EXPECT_EQ(log.warnings(), warnings);
    }
}

TEST(SampleLibrary, ProjectSamplesReplaceLibrarySamples) {
    ShellGlobals globals;
    TempFolder resources;
    resource_folder = resources.path.string();
    const fs::path library = resources.path / "samples";
    const fs::path project = resources.path / "song.tarnwick";
    write_wav(library / "pad.wav", 100, 44100);
    write_wav(library / "hit.wav", 10, 44100);
    // An empty file passes the scan by its name and fails only when it is loaded.
    touch(library / "broken.wav");
    write_wav(project / "samples" / "pad.mp3.wav", 1, 44100);  // named "pad.mp3": no clash
    write_wav(project / "samples" / "Pad.wav", 5, 44100);
    fs::create_directories(project / "samples");
    write_wav(project / "samples" / "pad.wav", 30, 44100);

    LogCapture log;
    std::vector<ostrel::SamplerT<float>*> loaded;
    load_samples(loaded, project.string());
    std::vector<std::string> names;
    for (auto* s : loaded) names.push_back(s->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Pad", "hit", "pad", "pad.mp3"}));
    // The project's "pad" is 30 long and the library's 100, so this shows which one won.
    EXPECT_EQ(loaded[2]->length, 30);
    // Without an audio device the loader also notes that it keeps each file's rate.
    const std::vector<std::string> warnings = log.warnings();
    EXPECT_EQ(
        std::count(warnings.begin(), warnings.end(), "failed to load sample: " + (library / "broken.wav").string()), 1);
    const std::vector<std::string> console = log.console();
    // Five files are tried in name order: Pad, broken, hit, pad, pad.mp3. The library's own "pad"
    // is not among them, and the failed "broken" still has its line, which puts "pad" at index 3.
    ASSERT_EQ(console.size(), 5u);
    EXPECT_EQ(console[0], "loading sample: " + (project / "samples" / "Pad.wav").string());
    EXPECT_EQ(console[3], "loading sample: " + (project / "samples" / "pad.wav").string());
    clear_samplers(loaded);
    EXPECT_TRUE(loaded.empty());
}

// What counts is where a link leads: `alias.wav` stays within the project and loads under its own
// name, while `big.wav` leads out and is skipped with a warning.
TEST(SampleLibrary, ProjectSamplesStayInsideTheProject) {
    ShellGlobals globals;
    TempFolder resources;
    resource_folder = resources.path.string();
    const fs::path project = resources.path / "song.tarnwick";
    write_wav(project / "samples" / "own.wav", 10, 44100);
    write_wav(resources.path / "outside" / "big.wav", 20, 44100);
    // A relative target is resolved from the link's own folder, so this points at the `own.wav`
    // beside it.
    fs::create_symlink("own.wav", project / "samples" / "alias.wav");
    fs::create_symlink(resources.path / "outside" / "big.wav", project / "samples" / "big.wav");
    fs::create_symlink(resources.path / "outside", project / "samples" / "folder.wav");

    LogCapture log;
    std::vector<ostrel::SamplerT<float>*> loaded;
    load_samples(loaded, project.string());
    std::vector<std::string> names;
    for (auto* s : loaded) names.push_back(s->name);
    EXPECT_EQ(names, (std::vector<std::string>{"alias", "own"}));
    const std::vector<std::string> warnings = log.warnings();
    EXPECT_EQ(std::count(
                  warnings.begin(), warnings.end(),
                  "skipping sample '" + (project / "samples" / "big.wav").string() + "': it links outside the project"),
              1);
    clear_samplers(loaded);
}

TEST(SampleLibrary, NoSamplesAnywhere) {
    ShellGlobals globals;
    TempFolder resources;
    resource_folder = resources.path.string();
    const std::string library = (resources.path / "samples").string();
    // Neither folder exists in either round. The warning mentions the project only if one was
    // given.
    for (const bool with_project : {false, true}) {
        LogCapture log;
        std::vector<ostrel::SamplerT<float>*> loaded;
        load_samples(loaded, with_project ? (resources.path / "p.tarnwick").string() : "");
        EXPECT_TRUE(loaded.empty());
        EXPECT_EQ(log.warnings(), std::vector<std::string>{"no .wav or .mp3 files found in '" + library + "'" +
                                                           (with_project ? " or in the project" : "")});
    }
}

// Offline there is no device to set the rate, so the requested one applies. 4410 frames at 44100
// are 0.1 s, or 2205 frames at 22050, with 2 frames of leeway for the resampler.
TEST(SampleLibrary, OfflineRenderConvertsToItsRate) {
    ShellGlobals globals;
    TempFolder resources;
    resource_folder = resources.path.string();
    write_wav(resources.path / "samples" / "tone.wav", 4410, 44100);
    benchmark.offline = true;
    requested_sample_rate = 22050;
    LogCapture log;
    std::vector<ostrel::SamplerT<float>*> loaded;
    load_samples(loaded, "");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->sample_rate, 22050.0f);
    EXPECT_NEAR(loaded[0]->length, 2205, 2);
    clear_samplers(loaded);
}

TEST(SampleLibrary, SamplersShareTheLoadedBuffer) {
    ShellGlobals globals;
    float frames[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    auto* kick = new ostrel::SamplerT<float>(frames, 4, 48000.0f);
    kick->name = "kick";
    // Position, playing and loop start are changed so that the checks below can tell a sampler
    // that starts fresh from one that copies the state of its source.
    kick->position = 2.0;
    kick->playing = true;
    kick->loop_start = 1;
    float one = 0.5f;
    auto* blip = new ostrel::SamplerT<float>(&one, 1, 44100.0f);
    blip->name = "blip";
    // The null entry must be skipped by both the name list and the lookup.
    loaded_samples = {nullptr, kick, blip};
    EXPECT_EQ(sample_names(), (std::vector<std::string>{"kick", "blip"}));

    ostrel::SamplerT<float>* s = make_sampler_for_sample("kick");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->buffer, frames);
    // The new sampler only borrows the buffer, so deleting it leaves the loaded sample usable, and
    // the loaded sample must outlive it.
    EXPECT_FALSE(s->owns_buffer);
    EXPECT_EQ(s->length, 4);
    EXPECT_EQ(s->sample_rate, 48000.0f);
    EXPECT_EQ(s->speed, 1.0f);
    EXPECT_EQ(s->start, 0);
    // `end` is the index of the last frame, not the length: 3 for four frames, and 0 for the
    // single frame of "blip".
    EXPECT_EQ(s->end, 3);
    EXPECT_EQ(s->loop_start, -1);
    EXPECT_EQ(s->position, 0.0);
    EXPECT_FALSE(s->playing);
    EXPECT_EQ(s->name, "kick");
    delete s;
    ostrel::SamplerT<float>* b = make_sampler_for_sample("blip");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->end, 0);
    delete b;
    // Names are compared with case, and an unknown one gives null rather than a sampler without
    // sound.
    EXPECT_EQ(make_sampler_for_sample("Kick"), nullptr);
    EXPECT_EQ(make_sampler_for_sample_in({}, "kick"), nullptr);

    // Loaded samples own their buffers; these two borrow stack memory.
    delete kick;
    delete blip;
    // Only the list is emptied, as the samplers it points to have just been deleted.
    loaded_samples.clear();
}

// The samples together may take only so much: each sample may take what one may, as long as the
// library has that much left, and one beyond it is skipped with a warning that says so.
TEST(SampleLibrary, TheSamplesTogetherStayWithinTheLibrarysLimit) {
    ShellGlobals globals;
    TempFolder resources;
    resource_folder = resources.path.string();
    const fs::path samples = resources.path / "samples";
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) write_wav(samples / name, 10000, 44100);  // 40 KB each
    benchmark.offline = true;
    // The same rate as the files, so nothing is resampled and the sizes stay predictable.
    requested_sample_rate = 44100;
    EXPECT_GE(sample_library_memory_limit(), size_t{256} << 20);
    EXPECT_LE(sample_library_memory_limit(), size_t{2} << 30);
    // Each sample takes 10000 * 4 = 40000 bytes. Two of them leave 102400 - 80000 = 22400, too
    // little for a third. The warning rounds up to whole KB, hence 40 and 22.
    set_sample_library_memory_limit(100 * 1024);
    LogCapture log;
    std::vector<ostrel::SamplerT<float>*> loaded;
    load_samples(loaded, "");
    // Reset before the assertions, because a failing `ASSERT_EQ` returns at once and would leave
    // the small limit to later tests.
    set_sample_library_memory_limit(0);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0]->name, "a");
    EXPECT_EQ(loaded[1]->name, "b");
    const std::string c = (samples / "c.wav").string();
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{"'loadSample' :: '" + c +
                                            "' is too large: the file takes 40 KB, more than the 22 KB that the sample "
                                            "library has left of its 100 KB. skipping it.",
                                        "failed to load sample: " + c}));
    clear_samplers(loaded);
}
