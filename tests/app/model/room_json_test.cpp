/*
 * Checks how rooms are written to JSON and read back, and what a load does with input it cannot
 * use. Loading reports through three channels that the tests read together: the returned bool, the
 * entities left in the room, and the warnings caught by a LogCapture that must exist before the
 * load begins. An unknown entity type or too deep a nesting fails the load and leaves the room
 * empty, while malformed entries, impossible passenger links and repeated ids are dropped or
 * repaired with a warning and the load succeeds.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickGeneratorRoom.h"
#include "app/model/TarnwickGeneratorSampler.h"
#include "app/model/TarnwickListener.h"
#include "app/model/TarnwickManipulator.h"
#include "app/model/TarnwickRoom.h"
#include "app/model/TarnwickTransporterAB.h"
#include "app/model/TarnwickTransporterCircle.h"
#include "app/model/TarnwickTransporterPath.h"
#include "app/model/entity_factories.h"
#include "app/model/model_test_support.h"
#include "app/model/test_entities.h"
#include "documents/JSONObject.h"
#include "documents/json_files.h"
#include "documents/json_parser.h"
#include "support/log_capture.h"

namespace {

namespace fs = std::filesystem;

// The sample lookup is left empty, so samplers loaded with this context find no sample and log a
// warning.
EntityLoadContext context() { return EntityLoadContext{48000.0f, {}}; }

std::string read_file(const fs::path& path) {
    // Binary mode keeps line endings as they are, which a byte comparison needs. A file that
    // cannot be opened reads as an empty string, so callers assert that their saves succeeded
    // before comparing.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

size_t entity_count(TarnwickRoom& room) {
    std::vector<TarnwickEntity*> all;
    room.collect_entities(all);
    return all.size();
}

class TempFolder {
  public:
    TempFolder() {
        // mkdtemp overwrites the six X characters in place with a unique suffix, so the pattern
        // has to be a writable string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "tarnwick-room-json-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    // Runs as well when a failed ASSERT leaves the test early, so the folder and its files do not
    // pile up.
    ~TempFolder() { fs::remove_all(path); }
    fs::path path;
};

TEST(RoomJson, EmptyRoomIsFiveEmptyArraysAndLoadsBack) {
    TarnwickRoom room;
    ostrel::JSONObject json;
    room.to_json(json);
    const std::string text = json.format(2);
    EXPECT_EQ(text,
              "{\n"
              "  \"comments\": [],\n"
              "  \"generators\": [],\n"
              "  \"listeners\": [],\n"
              "  \"manipulators\": [],\n"
              "  \"transporters\": []\n"
              "}");
    // An absent array counts as an empty one, so a bare object loads just like the fully written
    // form.
    for (const char* source : {text.c_str(), "{}"}) {
        TarnwickRoom loaded;
        EXPECT_TRUE(loaded.from_json(parse(source), context())) << source;
        EXPECT_EQ(entity_count(loaded), 0u);
    }
}

TEST(RoomJson, FixtureSavesLoadsAndSavesByteForByte) {
    TempFolder folder;
    const fs::path fixture = fs::path(OSTREL_TEST_DATA_DIR) / "app/model/fixtures/room_all_types.json";
    std::unique_ptr<ostrel::JSONObject> source(ostrel::loadJSONObject(fixture.string()));
    ASSERT_NE(source, nullptr);

    // Stays in place over both loads below, which is why the same warning about the sample is
    // expected twice, once per load.
    LogCapture log;
    TarnwickRoom first;
    ASSERT_TRUE(first.from_json(*source, context()));
    ostrel::JSONObject saved;
    first.to_json(saved);
    ASSERT_TRUE(ostrel::saveJSONObject(&saved, (folder.path / "a.json").string(), 2));

    // Read back from disk and not from the object in memory, so the file writer and the parser
    // take part in the round trip.
    std::unique_ptr<ostrel::JSONObject> reread(ostrel::loadJSONObject((folder.path / "a.json").string()));
    ASSERT_NE(reread, nullptr);
    TarnwickRoom second;
    ASSERT_TRUE(second.from_json(*reread, context()));
    ostrel::JSONObject saved_again;
    second.to_json(saved_again);
    ASSERT_TRUE(ostrel::saveJSONObject(&saved_again, (folder.path / "b.json").string(), 2));

    EXPECT_EQ(read_file(folder.path / "a.json"), read_file(folder.path / "b.json"));
    // The fixture is itself in the written form, so a change of any entity's keys shows here.
    EXPECT_EQ(read_file(folder.path / "a.json"), read_file(fixture));
    const std::string missing = "sample 'kick' not found. generator is loaded but stays silent.";
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{missing, missing}));

    TarnwickRoom& r = second;
    std::set<std::string> types;
    std::vector<TarnwickEntity*> all;
    // Goes down into nested rooms too, so a kind that occurs only inside one of them still counts.
    r.collect_entities_recursive(all);
    for (TarnwickEntity* e : all)
        if (e->owner() == nullptr) types.emplace(e->type_name());
    // An exact set, so the fixture cannot lose a kind unnoticed. A newly added entity type is not
    // noticed by itself: it has to be put into both the fixture and this list.
    EXPECT_EQ(types, (std::set<std::string>{"comment_box", "generator_oscillator", "generator_room", "generator_sam",
                                            "generator_sampler", "listener", "listener_stereo", "manipulator_cutoff",
                                            "manipulator_pitch", "manipulator_q", "manipulator_radius",
                                            "manipulator_trigger", "manipulator_volume", "transporter_ab",
                                            "transporter_circle", "transporter_path"}));
    ASSERT_EQ(r.generators.size(), 5u);
    ASSERT_EQ(r.listeners.size(), 2u);
    ASSERT_EQ(r.transporters.size(), 3u);
    ASSERT_EQ(r.comments.size(), 1u);
    ASSERT_EQ(r.manipulators.size(), 6u);
    EXPECT_EQ(r.comments[0]->text, "a room of every kind");

    auto* bells = dynamic_cast<TarnwickGeneratorRoom*>(r.generators[1]);
    ASSERT_NE(bells, nullptr);
    EXPECT_EQ(bells->label(), "bells");
    EXPECT_TRUE(bells->clamp);
    // The loader sets the depth itself; prepare has not been called on this room.
    EXPECT_EQ(bells->room.depth, 1);
    EXPECT_FLOAT_EQ(bells->room.view.pan[0], 12.5f);
    EXPECT_FLOAT_EQ(bells->room.view.pan[1], -8.0f);
    EXPECT_FLOAT_EQ(bells->room.view.scale, 2.0f);
    EXPECT_TRUE(bells->room.view.play);
    ASSERT_EQ(bells->room.generators.size(), 1u);
    ASSERT_EQ(bells->room.transporters.size(), 1u);
    ASSERT_EQ(bells->room.comments.size(), 1u);
    ASSERT_EQ(bells->room.transporters[0]->passengers.size(), 1u);
    // Compared as pointers: the link must lead to the generator that the nested room itself holds.
    EXPECT_EQ(bells->room.transporters[0]->passengers[0], bells->room.generators[0]);

    auto* triggered = dynamic_cast<TarnwickGeneratorRoom*>(r.generators[2]);
    ASSERT_NE(triggered, nullptr);
    EXPECT_EQ(triggered->playback, TarnwickGenerator::TRIGGERED);
    EXPECT_EQ(triggered->label(), "ROOM[003]");

    auto* sampler = dynamic_cast<TarnwickGeneratorSampler*>(r.generators[3]);
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->sample, nullptr);
    // The name outlives the failed lookup, so saving the room again does not lose the reference to
    // the sample.
    EXPECT_EQ(sampler->sample_name, "kick");

    auto* ab = dynamic_cast<TarnwickTransporterAB*>(r.transporters[1]);
    auto* path = dynamic_cast<TarnwickTransporterPath*>(r.transporters[2]);
    ASSERT_NE(ab, nullptr);
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->points.size(), 3u);
    EXPECT_EQ(path->points[2]->id, 13u);
    EXPECT_EQ(r.transporters[0]->passengers, std::vector<TarnwickEntity*>{r.generators[0]});
    EXPECT_EQ(ab->passengers, std::vector<TarnwickEntity*>{r.listeners[1]});
    // A handle of another transporter rides like any entity.
    EXPECT_EQ(path->passengers, (std::vector<TarnwickEntity*>{&ab->handle_a, r.manipulators[0]}));
}

TEST(RoomJson, UnknownTypeAnywhereFailsTheWholeLoad) {
    struct Case {
        const char* json;
        const char* warning;
    };
    // The first case shows that loading stops at the first unknown type: 'foo' is reported and
    // 'bar', further on, is not. An entry without a type reads as an empty type name, and the
    // comparison is case sensitive.
    const Case cases[] = {
        {R"({"generators": [{"type": "generator_oscillator"}, {"type": "foo"}], "listeners": [{"type": "bar"}]})",
         "unknown generator type: 'foo'"},
        {R"({"generators": [{"id": 3}]})", "unknown generator type: ''"},
        {R"({"generators": [{"type": "Generator_oscillator"}]})", "unknown generator type: 'Generator_oscillator'"},
        {R"({"generators": [{"type": "generator_oscillator"}], "listeners": [{"type": "listener_mono"}]})",
         "unknown listener type: 'listener_mono'"},
        {R"({"listeners": [{"type": "listener"}], "transporters": [{"type": "transporter_line"}]})",
         "unknown transporter type: 'transporter_line'"},
        {R"({"comments": [{"text": "x"}], "manipulators": [{"type": "manipulator_q"}, {"type": "manipulator_gain"}]})",
         "unknown manipulator type: 'manipulator_gain'"},
        {R"({"listeners": [{"type": "listener"}], "generators": [{"type": "generator_room",
             "room": {"generators": [{"type": "generator_room", "room": {"manipulators": [{"type": "x"}]}}]}}]})",
         "unknown manipulator type: 'x'"},
        // Control bytes from the file cannot split or colour the log line.
        {R"({"generators": [{"type": "osc\nillator\u0000\u001b[31m"}]})",
         "unknown generator type: 'osc\\x0Aillator\\x00\\x1B[31m'"},
        {R"({"transporters": [{"type": "\r\t"}]})", "unknown transporter type: '\\x0D\\x09'"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        TarnwickRoom room;
        EXPECT_FALSE(room.from_json(parse(c.json), context())) << c.json;
        // Entities built before the bad entry have to go as well, such as the valid oscillator
        // that precedes 'foo'.
        EXPECT_EQ(entity_count(room), 0u) << c.json;
        EXPECT_EQ(log.warnings(), std::vector<std::string>{c.warning}) << c.json;
    }
}

TEST(RoomJson, BadEntriesAreSkippedWithTheGettersWarnings) {
    LogCapture log;
    TarnwickRoom room;
    // One warning comes from the number standing where the generators array belongs, the other
    // from the 7 among the listeners. Neither fails the load, unlike an object of unknown type.
    EXPECT_TRUE(room.from_json(parse(R"({"generators": 5, "listeners": [7, {"type": "listener"}]})"), context()));
    EXPECT_TRUE(room.generators.empty());
    EXPECT_EQ(room.listeners.size(), 1u);
    EXPECT_EQ(log.warnings().size(), 2u);
}

TEST(RoomJson, PassengerLinksThatCannotBeMadeAreDropped) {
    struct Case {
        const char* json;
        std::vector<std::string> warnings;
        size_t passengers;  // of the first transporter
    };
    // Links are made once the room's entities exist, so transporter 1 can name transporter 2
    // before it appears in the text. They are made in file order, so in that case 1 takes 2 first,
    // and the reverse link is refused because it would close a loop; the first transporter keeps
    // its one passenger.
    const Case cases[] = {
        {R"({"transporters": [{"type": "transporter_circle", "id": 9, "passengers": [5]}]})",
         {"passenger with id 5 not found. connection is dropped."},
         0},
        {R"({"transporters": [{"type": "transporter_circle", "id": 9, "passengers": [9]}]})",
         {"passenger with id 9 cannot ride transporter 9 ( itself or a loop ). connection is dropped."},
         0},
        {R"({"transporters": [{"type": "transporter_circle", "id": 1, "passengers": [2]},
                              {"type": "transporter_circle", "id": 2, "passengers": [1]}]})",
         {"passenger with id 1 cannot ride transporter 2 ( itself or a loop ). connection is dropped."},
         1},
        // Links stay inside their room: the nested generator 4 is not reachable from outside.
        {R"({"generators": [{"type": "generator_room", "id": 3, "room": {"generators":
               [{"type": "generator_oscillator", "id": 4}]}}],
             "transporters": [{"type": "transporter_circle", "id": 9, "passengers": [4, 3]}]})",
         {"passenger with id 4 not found. connection is dropped."},
         1},
        {R"({"transporters": [{"type": "transporter_circle", "id": 9, "passengers": 7}]})", {"", ""}, 0},
    };
    for (const Case& c : cases) {
        LogCapture log;
        TarnwickRoom room;
        ASSERT_TRUE(room.from_json(parse(c.json), context())) << c.json;
        ASSERT_FALSE(room.transporters.empty());
        EXPECT_EQ(room.transporters[0]->passengers.size(), c.passengers) << c.json;
        // The pair of empty strings is a marker and not two expected warnings: it means exactly
        // one warning, whose wording is not compared.
        if (c.warnings == std::vector<std::string>{"", ""}) {
            EXPECT_EQ(log.warnings().size(), 1u) << c.json;  // the array getter's own
        } else {
            EXPECT_EQ(log.warnings(), c.warnings) << c.json;
        }
    }
}

TEST(RoomJson, PassengersStayWithTheirTransporterPastEntriesThatAreNotObjects) {
    LogCapture log;
    TarnwickRoom room;
    ASSERT_TRUE(room.from_json(parse(R"({"generators": [{"type": "generator_oscillator", "id": 3}],
        "listeners": [{"type": "listener", "id": 4}],
        "transporters": [7, {"type": "transporter_circle", "id": 1, "passengers": [3]}, null,
                         {"type": "transporter_circle", "id": 2, "passengers": [4]}]})"),
                               context()));
    // Entries 1 and 3 of the JSON array become transporters 0 and 1 of the room. Pairing passenger
    // lists by their position in the array would hand them to the wrong transporter or run past
    // the end.
    ASSERT_EQ(room.transporters.size(), 2u);
    EXPECT_EQ(room.transporters[0]->passengers, std::vector<TarnwickEntity*>{room.generators[0]});
    EXPECT_EQ(room.transporters[1]->passengers, std::vector<TarnwickEntity*>{room.listeners[0]});
    EXPECT_EQ(log.warnings().size(), 2u);  // the getter's, once for each entry that is no object
}

TEST(RoomJson, PassengerIdsReadLikeEntityIds) {
    LogCapture log;
    TarnwickRoom room;
    ASSERT_TRUE(room.from_json(parse(R"({"generators": [{"type": "generator_oscillator", "id": 2.0}],
        "listeners": [{"type": "listener", "id": 3}],
        "transporters": [{"type": "transporter_circle", "id": 9, "passengers": [2, 3.0, 7.0]}]})"),
                               context()));
    // An id written as 2.0 is the same id as 2, whether it names an entity or a passenger. The
    // warning prints the number read, 7, and not the text 7.0.
    EXPECT_EQ(room.generators[0]->id, 2u);
    EXPECT_EQ(room.transporters[0]->passengers, (std::vector<TarnwickEntity*>{room.generators[0], room.listeners[0]}));
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{"passenger with id 7 not found. connection is dropped."}));
}

TEST(RoomJson, DuplicateIdsKeepTheFirstEntityAndRenumberTheLaterOnes) {
    LogCapture log;
    TarnwickRoom room;
    // Two ids collide here: 5 is shared by the generator, the listener and the comment, and 9 by
    // the circle transporter and the first handle of the other one. The highest id in the text is
    // 41, so the replacements have to start above it.
    ASSERT_TRUE(room.from_json(parse(R"({"generators": [{"type": "generator_oscillator", "id": 5}],
        "listeners": [{"type": "listener", "id": 5}],
        "comments": [{"id": 5}],
        "transporters": [{"type": "transporter_circle", "id": 9, "passengers": [5]},
                         {"type": "transporter_ab", "id": 40, "handle_a_id": 9, "handle_b_id": 41}]})"),
                               context()));
    auto* ab = static_cast<TarnwickTransporterAB*>(room.transporters[1]);
    EXPECT_EQ(room.generators[0]->id, 5u);
    // Fresh ids lie above every id of the room, so none of them meets another entity.
    const uint32_t listener = room.listeners[0]->id, handle = ab->handle_a.id, comment = room.comments[0]->id;
    EXPECT_GT(listener, 41u);
    // The fresh ids rise in the order listener, handle, comment, so comments are numbered after
    // transporters although they stand before them in this text.
    EXPECT_GT(handle, listener);
    EXPECT_GT(comment, handle);
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{
                  "entity id 5 is used twice. the later listener gets id " + std::to_string(listener) + ".",
                  "entity id 9 is used twice. the later handle gets id " + std::to_string(handle) + ".",
                  "entity id 5 is used twice. the later comment_box gets id " + std::to_string(comment) + "."}));
    // The links go to the entity that kept the id.
    EXPECT_EQ(room.transporters[0]->passengers, std::vector<TarnwickEntity*>{room.generators[0]});

    // With the counter at the top of the range, the later entity takes the lowest free id.
    const uint32_t saved_counter = next_entity_id;
    TarnwickRoom top;
    ASSERT_TRUE(
        top.from_json(parse(R"({"comments": [{"id": 4294967295}, {"id": 1}, {"id": 4294967295}]})"), context()));
    next_entity_id = saved_counter;
    // Ids 4294967295 and 1 are taken, so the search gives 2. It does not give 0, although no
    // entity here uses it.
    EXPECT_EQ(top.comments[2]->id, 2u);
}

TEST(RoomJson, NestedRoomsFindSamplesThroughTheLoadersLookup) {
    std::vector<std::string> asked;
    // The lambda notes each name it is asked for and finds nothing, so the list shows both who
    // asked and in what order.
    const EntityLoadContext recording{48000.0f, [&](const std::string& name) -> ostrel::SamplerT<float>* {
                                          asked.push_back(name);
                                          return nullptr;
                                      }};
    LogCapture log;
    TarnwickRoom room;
    ASSERT_TRUE(room.from_json(parse(R"({"generators": [{"type": "generator_sampler", "sample_name": "kick"},
        {"type": "generator_room", "room": {"generators": [{"type": "generator_sampler", "sample_name": "snare\n"}]}}]})"),
                               recording));
    // The lookup gets the name with its real newline; the escaping applies to the log line alone.
    EXPECT_EQ(asked, (std::vector<std::string>{"kick", "snare\n"}));
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{"sample 'kick' not found. generator is loaded but stays silent.",
                                        "sample 'snare\\x0A' not found. generator is loaded but stays silent."}));
    // The lookup served that one load and is not kept.
    EXPECT_FALSE(static_cast<TarnwickGeneratorRoom*>(room.generators[1])->sample_lookup);
}

// A chain of room generators, each holding the next room; the innermost room is empty.
std::string nested_rooms(int levels) {
    std::string text;
    // One level gives {"generators": [{"type": "generator_room", "room": {}}]}, and zero levels
    // give {}. Each level adds three JSON containers, so 83 levels with the innermost object are 3
    // * 83 + 1 = 250 deep, and the parser has to accept at least that.
    for (int i = 0; i < levels; ++i) text += R"({"generators": [{"type": "generator_room", "room": )";
    text += "{}";
    for (int i = 0; i < levels; ++i) text += "}]}";
    return text;
}

TEST(RoomJson, RoomsNestNoDeeperThanTheLimit) {
    {
        TarnwickRoom top;
        ASSERT_TRUE(top.from_json(parse(nested_rooms(TarnwickRoom::max_depth)), context()));
        // The top room is not counted: the height is the number of rooms below it along the chain.
        EXPECT_EQ(top.nesting_height(), TarnwickRoom::max_depth);
        top.prepare();
        float l, r, mono;
        for (int i = 0; i < 4; ++i) step_frame(top, true, l, r, mono, nullptr);
        // What was built at the limit saves as JSON that the reader and the loader take back.
        ostrel::JSONObject saved;
        top.to_json(saved);
        TarnwickRoom again;
        EXPECT_TRUE(again.from_json(*ostrel::json_parser(saved.format(2)).parse_root_object(), context()));

        // The deepest room takes no room generator, and no room takes a room generator into itself.
        TarnwickRoom* deepest = &top;
        while (!deepest->generators.empty()) deepest = deepest->generators[0]->nested_room();
        EXPECT_EQ(deepest->depth, TarnwickRoom::max_depth);
        TarnwickGeneratorRoom extra(48000.0f);
        // The deepest room already stands at max_depth, so the room inside the extra generator
        // would lie one level beyond it. The room at depth 1 has space for it.
        EXPECT_FALSE(deepest->can_take(&extra));
        TarnwickRoom* above = top.generators[0]->nested_room();
        EXPECT_TRUE(above->can_take(&extra));
        // The target room lies inside the generator being moved, so the move would cut the whole
        // chain loose from the top room. It is refused and the generator stays where it was.
        EXPECT_FALSE(top.move_entity_to(top.generators[0], *above));
        EXPECT_EQ(top.generators.size(), 1u);
    }
    // Starts after the block above has ended, so the count below covers the failing load alone.
    LogCapture log;
    TarnwickRoom top;
    EXPECT_FALSE(top.from_json(parse(nested_rooms(TarnwickRoom::max_depth + 1)), context()));
    EXPECT_EQ(entity_count(top), 0u);
    // The rooms around the one that is too deep fail with it, but add no warnings of their own.
    ASSERT_EQ(log.warnings().size(), 1u);
    // The limit is written out in this text, so a change of max_depth needs a change here. The
    // room's id in the middle varies, which is why the start and the end are compared separately.
    EXPECT_TRUE(log.warnings()[0].starts_with("rooms nest at most 83 deep, and room "));
    EXPECT_TRUE(log.warnings()[0].ends_with(" lies deeper: the rooms holding it cannot load.")) << log.warnings()[0];
}

}  // namespace
