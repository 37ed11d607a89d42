// The example project that the help text names: it must load cleanly, show every kind of
// entity, and play the samples it ships.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/model/EntityLoadContext.h"
#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickGenerator.h"
#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickGeneratorSAM.h"
#include "app/model/TarnwickGeneratorSampler.h"
#include "app/model/TarnwickListener.h"
#include "app/model/TarnwickListenerStereo.h"
#include "app/model/TarnwickManipulator.h"
#include "app/model/TarnwickManipulatorTrigger.h"
#include "app/model/TarnwickRoom.h"
#include "app/model/TarnwickTransporterAB.h"
#include "app/model/TarnwickTransporterCircle.h"
#include "app/model/TarnwickTransporterPath.h"
#include "app/shell/Reverb.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "app/shell/TransportState.h"
#include "app/shell/app_globals.h"
#include "app/shell/audio_engine.h"
#include "app/shell/offline_render.h"
#include "app/shell/sample_library.h"
#include "app/shell/shell_test_support.h"
#include "audio/WavWriter.h"
#include "documents/JSONArray.h"
#include "documents/JSONObject.h"
#include "documents/JSONValue.h"
#include "documents/json_files.h"
#include "support/log_capture.h"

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

// The scene the engine plays: the project's samples loaded, its room in top_room, its settings
// live, and a reverb as the offline render makes it; all undone at the end.
class ExampleProjectRender : public ::testing::Test {
  protected:
    ShellGlobals globals;
    TempFolder resources;
    void SetUp() override {
        resource_folder = resources.path.string();
        reset_scene();
        reverb = new Reverb();
    }
    void TearDown() override {
        reset_scene();
        delete reverb;
        reverb = nullptr;
        clear_samplers(loaded_samples);
    }
    static void reset_scene() {
        top_room.clear();
        current_room = &top_room;
        play_transport = true;
        align_transporters_pending = false;
        transport_state() = TransportState{};
        global_settings() = TarnwickGlobalSettings{};
        level_history = LevelHistory{};
    }
};

TEST_F(ExampleProjectRender, LoadsThroughTheRoomLoaderAndSoundsWithinFullScale) {
    LogCapture log;
    // As the offline render does it: the samples converted to the render's rate.
    const uint32_t rate = 48000, block = 1024;
    benchmark.offline = true;
    requested_sample_rate = static_cast<int32_t>(rate);
    load_samples(loaded_samples, example_folder().string());
    EntityLoadContext context{static_cast<float>(rate), make_sampler_for_sample};
    std::unique_ptr<ostrel::JSONObject> doc(ostrel::loadJSONObject((example_folder() / "project.json").string()));
    ASSERT_NE(doc, nullptr);
    TarnwickRoom room;
    ASSERT_TRUE(room.from_json(*doc, context));
    global_settings().from_json(*doc->getJSONObject("global"));
    // Without a device the framework's loader says so for every sample; nothing else may warn.
    std::vector<std::string> warnings;
    for (const std::string& w : log.warnings())
        if (w.rfind("'loadSample' :: no audio device available.", 0) != 0) warnings.push_back(w);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_TRUE(log.errors().empty());

    std::vector<TarnwickEntity*> entities;
    room.collect_entities_recursive(entities);
    std::set<std::string> kinds;
    for (TarnwickEntity* e : entities) kinds.emplace(e->type_name());
    for (const std::string& kind : every_kind) EXPECT_EQ(kinds.count(kind), 1u) << kind << " is not in the room";
    // Every link the file draws was accepted: the wheel, the sweep, the cloister and the crypt.
    std::size_t passengers = 0;
    for (TarnwickTransporter* t : room.transporters) passengers += t->passengers.size();
    EXPECT_EQ(passengers, 3u);

    top_room.swap(room);
    top_room.prepare();
    // One turn of the wheel (8 s), so its trigger strikes every bell once.
    const uint32_t blocks = (8 * rate + block - 1) / block;
    std::vector<float> left(block), right(block), interleaved;
    float peak = 0.0f;
    double energy = 0.0;
    for (uint32_t b = 0; b < blocks; ++b) {
        prepare_audio_block();
        render_audio_block(left.data(), right.data(), block, rate, nullptr);
        for (uint32_t i = 0; i < block; ++i) {
            ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << "frame " << b * block + i;
            peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
            energy += static_cast<double>(left[i]) * left[i] + static_cast<double>(right[i]) * right[i];
            interleaved.push_back(left[i]);
            interleaved.push_back(right[i]);
        }
    }
    // Every generator is heard, the triggered bells and the nested room's pipes too.
    for (TarnwickEntity* e : entities) {
        if (auto* g = dynamic_cast<TarnwickGenerator*>(e)) {
            EXPECT_GT(g->peak.load(), 1e-3f) << g->type_name() << " " << g->id << " stays silent";
        }
    }
    const double rms = std::sqrt(energy / (2.0 * blocks * block));
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(rms, 0.01) << "the example is (nearly) silent";
    // Loud enough to hear, with headroom left for the performer.
    EXPECT_LT(rms, 0.5);

    TempFolder out;
    ostrel::WavWriter wav;
    ASSERT_TRUE(wav.open((out.path / "cathedral.wav").string(), 2, rate));
    EXPECT_EQ(wav.write(interleaved.data(), interleaved.size() / 2), interleaved.size() / 2);
    EXPECT_TRUE(wav.close());
    EXPECT_GT(fs::file_size(out.path / "cathedral.wav"), interleaved.size() * sizeof(float));
}

namespace {

// A 32-bit float WAV read chunk by chunk: its format and its samples.
struct FloatWav {
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<float> samples;
};

bool read_float_wav(const fs::path& path, FloatWav& wav) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](std::size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    auto u16 = [&](std::size_t at) {
        uint16_t v = 0;
        std::memcpy(&v, bytes.data() + at, 2);
        return v;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    bool have_data = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = u32(at + 4);
        if (at + 8 + size > bytes.size()) return false;
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16) {
            wav.format = u16(at + 8);
            wav.channels = u16(at + 10);
            wav.rate = u32(at + 12);
            wav.bits = u16(at + 22);
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            wav.samples.resize(size / 4);
            std::memcpy(wav.samples.data(), bytes.data() + at + 8, wav.samples.size() * 4);
            have_data = true;
        }
        at += 8 + size + (size & 1);
    }
    return have_data;
}

}  // namespace

// The instrument's main job on the example: the offline render writes a second of it.
TEST(ExampleProjectOffline, RendersOneSecondToAFloatWav) {
    TempFolder folder;
    const fs::path out = folder.path / "cathedral.wav";
    benchmark.active = true;
    benchmark.offline = true;
    benchmark.project = example_folder().string();
    benchmark.out_path = out.string();
    benchmark.seconds = 1.0f;
    resource_folder = (folder.path / "resources").string();
    // The render runs in a child process, and this test reads what it left.
    // The render ends the process with its samples and scene still loaded; freeing them at
    // exit lets the leak checker of the sanitizer build judge what remains.
    auto render = [] {
        std::atexit([] {
            top_room.clear();
            clear_samplers(loaded_samples);
        });
        run_offline_render();
    };
    EXPECT_EXIT(render(), ::testing::ExitedWithCode(0), "");
    benchmark.active = false;
    benchmark.offline = false;
    benchmark.project.clear();
    benchmark.out_path.clear();
    benchmark.seconds = 10.0f;
    resource_folder.clear();

    FloatWav wav;
    ASSERT_TRUE(read_float_wav(out, wav));
    EXPECT_EQ(wav.format, 3);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, 44100u);
    EXPECT_EQ(wav.bits, 32);
    EXPECT_EQ(wav.samples.size(), 2u * 45056u);
    float peak = 0.0f;
    for (float s : wav.samples) peak = std::max(peak, std::fabs(s));
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.01f) << "the render is silent";
}
