// Every project of the corpus renders to the samples it gave when its digests were taken, at two
// rates and two block sizes. To take them again (after a change that is meant to change the
// sound), run this program with --gtest_also_run_disabled_tests --gtest_filter=*WriteCorpus*
// and TARNWICK_CORPUS_FOLDER set to this folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "app/corpus/corpus_support.h"
#include "app/shell/Reverb.h"
#include "app/shell/app_globals.h"
#include "app/shell/audio_engine.h"
#include "app/shell/project.h"
#include "app/shell/sample_library.h"
#include "support/log_capture.h"

namespace {

namespace fs = std::filesystem;

// The committed corpus in the source tree, which the comparing test reads; WriteCorpus writes to
// the folder named by its environment variable instead.
const fs::path corpus_folder = fs::path(OSTREL_TEST_DATA_DIR) / "app" / "corpus";

struct Config {
    uint32_t rate, buffer;
};

// Each project is rendered once per pair, and each pair needs its own line in digests.txt. A pair
// added here fails the comparison until the digests are taken again.
const std::vector<Config> configs = {{44100, 1024}, {44100, 100}, {48000, 1024}, {48000, 100}};

// The example project, rendered from where it lies.
std::vector<std::pair<CorpusProject, fs::path>> corpus() {
    std::vector<std::pair<CorpusProject, fs::path>> all;
    for (const CorpusProject& p : corpus_projects())
        all.emplace_back(p, corpus_folder / "projects" / (p.name + ".tarnwick"));
    // Its document stays empty, which is how WriteCorpus tells it from the projects whose folders
    // it writes.
    CorpusProject example;
    example.name = "clockwork-cathedral";
    example.seconds = 1.5f;
    all.emplace_back(example, fs::path(OSTREL_TEST_DATA_DIR) / ".." / "examples" / "clockwork-cathedral.tarnwick");
    return all;
}

// The part of a digests.txt line before the digest, such as "clockwork-cathedral 44100 100".
// Writing and lookup both go through here, so a change of format makes the recorded file unusable
// until it is written again.
std::string config_key(const std::string& name, const Config& c) {
    return name + " " + std::to_string(c.rate) + " " + std::to_string(c.buffer);
}

class RenderCorpus : public ::testing::Test {
  protected:
    // Rendering works on the application's globals, so they are put back here for the next test in
    // the same process.
    void TearDown() override {
        top_room.clear();
        clear_samplers(loaded_samples);
        set_current_project("");
        delete reverb;
        // Nulled so that a later teardown with no new reverb deletes nothing instead of the same
        // object twice.
        reverb = nullptr;
        requested_sample_rate = -1;
        benchmark.offline = false;
        solo = false;
        current_room = &top_room;
        play_transport = true;
        align_transporters_pending = false;
    }
    LogCapture log;
};

std::map<std::string, std::string> recorded_digests() {
    std::map<std::string, std::string> recorded;
    std::ifstream in(corpus_folder / "digests.txt");
    for (std::string line; std::getline(in, line);) {
        // The key itself holds spaces, so the split is at the last one: "name 44100 100 digest"
        // gives the key "name 44100 100". Lines without a space are skipped, and a file that can't
        // be opened gives an empty map.
        const size_t split = line.rfind(' ');
        if (split != std::string::npos) recorded[line.substr(0, split)] = line.substr(split + 1);
    }
    return recorded;
}

// One test per project, so that they run side by side and a failure names its project.
class RenderCorpusProject : public RenderCorpus, public ::testing::WithParamInterface<size_t> {};

TEST_P(RenderCorpusProject, RendersItsRecordedSamples) {
    static const std::map<std::string, std::string> recorded = recorded_digests();
    const auto [project, folder] = corpus()[GetParam()];
    for (const Config& c : configs) {
        const std::string name = config_key(project.name, c);
        SCOPED_TRACE(name);
        const auto digest = recorded.find(name);
        // A missing digest ends the test, while a differing one lets the remaining configurations
        // run.
        ASSERT_NE(digest, recorded.end()) << "no digest recorded";
        EXPECT_EQ(render_corpus_project(project, folder, c.rate, c.buffer), digest->second);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, RenderCorpusProject, ::testing::Range(size_t{0}, corpus().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = corpus()[info.param].first.name;
                             // GoogleTest allows only letters, digits and underscores here, so
                             // "clockwork-cathedral" becomes "clockwork_cathedral".
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST_F(RenderCorpus, DISABLED_WriteCorpus) {
    const char* target = std::getenv("TARNWICK_CORPUS_FOLDER");
    ASSERT_NE(target, nullptr) << "set TARNWICK_CORPUS_FOLDER to the corpus folder";
    const fs::path folder(target);
    // Clears out folders of projects that have since left the corpus.
    fs::remove_all(folder / "projects");
    std::ostringstream digests;
    for (const CorpusProject& p : corpus_projects())
        write_corpus_project(p, folder / "projects" / (p.name + ".tarnwick"));
    for (const auto& [project, path] : corpus())
        for (const Config& c : configs) {
            // Written projects are rendered from the target folder, since the path from corpus()
            // points into the source tree.
            const fs::path at = project.document.empty() ? path : folder / "projects" / (project.name + ".tarnwick");
            const std::string digest = render_corpus_project(project, at, c.rate, c.buffer);
            // Stops before digests.txt is opened, so a project that fails to open leaves the old
            // digests in place.
            ASSERT_FALSE(digest.empty()) << project.name;
            digests << config_key(project.name, c) << " " << digest << "\n";
        }
    std::ofstream(folder / "digests.txt") << digests.str();
}

}  // namespace
