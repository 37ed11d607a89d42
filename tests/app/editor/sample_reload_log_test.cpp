#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/project.h"
#include "app/shell/sample_library.h"
#include "audio/WavWriter.h"
#include "key_fixture.h"

namespace editor_test {
namespace {

namespace fs = std::filesystem;

using SampleReloadLog = EditorTest;

// Sample names are file names of the project folder: the list a reload prints shows their
// control bytes and the bytes that are no UTF-8 as \xNN, as the loading lines do.
TEST_F(SampleReloadLog, TheListShowsControlBytesOfSampleNames) {
    press_ctrl('s');
    ASSERT_FALSE(current_project.empty());
    const fs::path samples = fs::path(current_project) / "samples";
    fs::create_directories(samples);
    const std::vector<float> frames(64, 0.25f);
    ostrel::WavWriter writer;
    ASSERT_TRUE(writer.open((samples / "take\x1b[2J\x9b.wav").string(), 1, 48000));
    writer.write(frames.data(), frames.size());
    ASSERT_TRUE(writer.close());

    press_ctrl('r');
    for (const std::string& line : log.console()) EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    EXPECT_TRUE(console_has("+ take\\x1B[2J\\x9B"));
    clear_samplers(loaded_samples);
}

}  // namespace
}  // namespace editor_test
