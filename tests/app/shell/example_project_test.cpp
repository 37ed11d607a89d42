// The example project that the help text names: it must load cleanly, show every kind of
// entity, and play the samples it ships.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickGeneratorSAM.h"
#include "app/model/TarnwickGeneratorSampler.h"
#include "app/model/TarnwickListener.h"
#include "app/model/TarnwickListenerStereo.h"
#include "app/model/TarnwickManipulator.h"
#include "app/model/TarnwickManipulatorTrigger.h"
#include "app/model/TarnwickTransporterAB.h"
#include "app/model/TarnwickTransporterCircle.h"
#include "app/model/TarnwickTransporterPath.h"
#include "app/shell/log_capture.h"
#include "app/shell/sample_library.h"
#include "documents/JSONArray.h"
#include "documents/JSONObject.h"
#include "documents/JSONValue.h"
#include "documents/json_files.h"

namespace fs = std::filesystem;

namespace {

const fs::path example_folder() {
    return fs::path(OSTREL_TEST_DATA_DIR).parent_path() / "examples" / "clockwork-cathedral.tarnwick";
}

const std::set<std::string> every_kind = {
    "generator_oscillator", "generator_sampler",  "generator_sam",      "generator_room",   "listener",
    "listener_stereo",      "transporter_circle", "transporter_ab",     "transporter_path", "manipulator_pitch",
    "manipulator_radius",   "manipulator_cutoff", "manipulator_volume", "manipulator_q",    "manipulator_trigger",
    "comment_box",
};

constexpr float rate = 44100.0f;

// The classes an entity object of the file is read into; the room generator is checked through
// its nested room instead.
std::unique_ptr<TarnwickEntity> make_entity(const std::string& type) {
    static const std::map<std::string, std::function<TarnwickEntity*()>> classes = {
        {"generator_oscillator", [] { return new TarnwickGeneratorOscillator(rate); }},
        {"generator_sampler", [] { return new TarnwickGeneratorSampler(nullptr, rate, ""); }},
        {"generator_sam", [] { return new TarnwickGeneratorSAM(rate); }},
        {"listener", [] { return new TarnwickListener(); }},
        {"listener_stereo", [] { return new TarnwickListenerStereo(); }},
        {"transporter_circle", [] { return new TarnwickTransporterCircle(rate); }},
        {"transporter_ab", [] { return new TarnwickTransporterAB(rate); }},
        {"transporter_path", [] { return new TarnwickTransporterPath(rate); }},
        {"manipulator_pitch", [] { return new TarnwickManipulatorPitch(); }},
        {"manipulator_radius", [] { return new TarnwickManipulatorRadius(); }},
        {"manipulator_cutoff", [] { return new TarnwickManipulatorCutoff(); }},
        {"manipulator_volume", [] { return new TarnwickManipulatorVolume(); }},
        {"manipulator_q", [] { return new TarnwickManipulatorQ(); }},
        {"manipulator_trigger", [] { return new TarnwickManipulatorTrigger(); }},
        {"comment_box", [] { return new TarnwickCommentBox(); }},
    };
    auto it = classes.find(type);
    return std::unique_ptr<TarnwickEntity>(it == classes.end() ? nullptr : it->second());
}

// The file's value equals the one the entity writes back (numbers as floats, since that is
// what the entity keeps).
void expect_same(const ostrel::JSONValue& file, const ostrel::JSONValue* saved, const std::string& where) {
    ASSERT_NE(saved, nullptr) << where << " is not a key of its entity";
    if (file.is_numeric()) {
        ASSERT_TRUE(saved->is_numeric()) << where;
        EXPECT_FLOAT_EQ(file.to_float(), saved->to_float()) << where << " is clamped or not read";
    } else if (file.is_object()) {
        ASSERT_TRUE(saved->is_object()) << where;
        for (const auto& [key, value] : file.object->values())
            expect_same(value, saved->object->find(key), where + "." + key);
    } else if (file.is_array()) {
        ASSERT_TRUE(saved->is_array()) << where;
        ASSERT_EQ(file.array->size(), saved->array->size()) << where;
        for (std::size_t i = 0; i < file.array->size(); ++i)
            expect_same(file.array->values()[i], &saved->array->values()[i], where + "[" + std::to_string(i) + "]");
    } else {
        EXPECT_EQ(file.type, saved->type) << where;
        EXPECT_EQ(file.bool_value, saved->bool_value) << where;
        EXPECT_EQ(file.string_value, saved->string_value) << where;
    }
}

void check_room(const ostrel::JSONObject& room, std::set<std::string>& kinds, std::set<std::string>& samples,
                std::set<int64_t>& ids) {
    for (const char* list : {"generators", "listeners", "transporters", "comments", "manipulators"}) {
        ASSERT_TRUE(room.hasKey(list)) << list;
        for (const ostrel::JSONValue& value : room.getJSONArray(list)->values()) {
            ASSERT_TRUE(value.is_object()) << list;
            const ostrel::JSONObject& object = *value.object;
            const std::string type = object.getString("type");
            kinds.insert(type);
            EXPECT_TRUE(ids.insert(object.getInt("id")).second) << "id " << object.getInt("id") << " twice";
            if (type == "generator_sampler") samples.insert(object.getString("sample_name"));
            if (type == "generator_room") {
                check_room(*object.getJSONObject("room"), kinds, samples, ids);
                continue;
            }
            std::unique_ptr<TarnwickEntity> entity = make_entity(type);
            ASSERT_NE(entity, nullptr) << "unknown type " << type;
            entity->from_json(object);
            ostrel::JSONObject saved;
            entity->to_json(saved);
            for (const auto& [key, v] : object.values()) {
                // Links are resolved by the room loader, not by the entity.
                if (key == "passengers") continue;
                expect_same(v, saved.find(key), type + " " + std::to_string(object.getInt("id")) + " " + key);
            }
        }
    }
}

}  // namespace

TEST(ExampleProject, EveryKindOfEntityReadsBackWhatTheFileHolds) {
    LogCapture log;
    std::unique_ptr<ostrel::JSONObject> doc(ostrel::loadJSONObject((example_folder() / "project.json").string()));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->getInt("version"), 4);
    std::set<std::string> kinds, samples;
    std::set<int64_t> ids;
    check_room(*doc, kinds, samples, ids);
    EXPECT_EQ(kinds, every_kind);
    EXPECT_GT(doc->getInt("id_counter"), *ids.rbegin());
    EXPECT_TRUE(log.warnings().empty()) << log.warnings().front();
    EXPECT_TRUE(log.errors().empty());

    // Every sampler plays a sample of the project's own folder.
    const auto files = scan_samples((example_folder() / "samples").string());
    EXPECT_EQ(files.size(), samples.size());
    for (const std::string& name : samples) EXPECT_EQ(files.count(name), 1u) << name;
}
