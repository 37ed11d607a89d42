#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/model/TarnwickEntity.h"
#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/shell/audio_engine.h"
#include "app/shell/project.h"
#include "app/shell/sample_library.h"
#include "app/shell/shell_test_support.h"
#include "support/log_capture.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint32_t> scene_ids() {
    std::vector<TarnwickEntity*> entities;
    top_room.collect_entities_recursive(entities);
    std::vector<uint32_t> ids;
    for (const TarnwickEntity* entity : entities) ids.push_back(entity->id);
    return ids;
}

// Opening replaces the whole live scene; what the test leaves there is cleared afterwards.
class ProjectIdsTest : public ::testing::Test {
  protected:
    void SetUp() override { resource_folder = temp.path.string(); }
    void TearDown() override {
        top_room.clear();
        clear_samplers(loaded_samples);
        set_current_project("");
        next_entity_id = saved_counter;
    }

    TempFolder temp;
    ShellGlobals globals;
    const uint32_t saved_counter = next_entity_id;
};

// A stored counter stops at INT32_MAX; an entity of the file may already hold that id, or one
// above it, and an entity made after opening must not take it a second time.
TEST_F(ProjectIdsTest, EntitiesMadeAfterOpeningTakeNoIdOfTheScene) {
    const char* const documents[] = {
        R"({"version": 4, "id_counter": 2147483647, "generators": [
            {"type": "generator_oscillator", "id": 2147483647}]})",
        R"({"version": 4, "generators": [{"type": "generator_room", "id": 5, "room": {"generators": [
            {"type": "generator_oscillator", "id": 2147483647},
            {"type": "generator_oscillator", "id": 2147483650}]}}]})",
    };
    int n = 0;
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        const fs::path folder = temp.path / "projects" / ("ids" + std::to_string(n++) + ".tarnwick");
        touch(folder / "project.json", document);
        ASSERT_TRUE(open_project(folder.string()));

        const std::vector<uint32_t> opened = scene_ids();
        top_room.generators.push_back(new TarnwickGeneratorOscillator(48000.0f));
        const uint32_t made = top_room.generators.back()->id;
        EXPECT_EQ(std::count(opened.begin(), opened.end(), made), 0) << made;

        // Saved and opened again, every entity keeps its id: none was held twice.
        ASSERT_TRUE(save_project(folder.string()));
        LogCapture log;
        ASSERT_TRUE(open_project(folder.string()));
        std::vector<uint32_t> reopened = scene_ids();
        std::vector<uint32_t> expected = opened;
        expected.push_back(made);
        std::sort(reopened.begin(), reopened.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(reopened, expected);
        for (const std::string& line : log.warnings()) EXPECT_EQ(line.find("used twice"), std::string::npos) << line;
    }
}

}  // namespace
