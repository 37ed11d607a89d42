/*
 * Takes snapshots of a small scene, changes the live globals, restores and compares. The fixture
 * loads the scene into top_room, and the tests share that room, the path of entered rooms, the
 * selection and the id counter with the code they call. A restore brings back edited values, yet
 * keeps mutes, transporter progress and the view as they are now. Entities are looked up by id
 * again after a restore, since the objects behind the ids may be new.
 */
#include "app/shell/snapshots.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/editor/scene_commands.h"
#include "app/editor/status_messages.h"
#include "app/model/TarnwickEntity.h"
#include "app/model/TarnwickGenerator.h"
#include "app/model/TarnwickTransporter.h"
#include "app/model/TarnwickTransporterAB.h"
#include "app/model/entity_muting.h"
#include "app/shell/audio_engine.h"
#include "app/shell/project_document.h"
#include "app/shell/project_editor_state.h"
#include "documents/json_parser.h"
#include "support/log_capture.h"

namespace {

// Room 20 inside room 2 gives the path test two levels. The counter of 30 lies above the ids in
// use, and the transporter's handles have ids of their own, 8 and 9.
const char* scene = R"({"version": 4, "id_counter": 30,
    "generators": [{"type": "generator_oscillator", "id": 1, "position": {"x": 0, "y": 0}},
                   {"type": "generator_room", "id": 2, "room": {
                       "generators": [{"type": "generator_room", "id": 20, "room": {}},
                                      {"type": "generator_oscillator", "id": 21}]}}],
    "transporters": [{"type": "transporter_ab", "id": 7, "handle_a_id": 8, "handle_b_id": 9,
                      "position_a": {"x": 0, "y": 0}, "position_b": {"x": 100, "y": 0}}]})";

// Every entity of the top room and the nested rooms by id.
TarnwickEntity* entity(uint32_t id) {
    // Collected afresh on each call, so the result belongs to the scene as it is now.
    std::vector<TarnwickEntity*> all;
    top_room.collect_entities_recursive(all);
    for (TarnwickEntity* e : all)
        if (e->id == id) return e;
    return nullptr;
}

// Null for a missing id and for an entity that is no generator, since dynamic_cast passes null
// through.
TarnwickGenerator* generator(uint32_t id) { return dynamic_cast<TarnwickGenerator*>(entity(id)); }

class SnapshotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Saved before the first assertion: if loading fails, the test body is skipped but
        // TearDown still runs and writes this value back.
        saved_counter = next_entity_id;
        ProjectState state;
        ASSERT_TRUE(load_state(*ostrel::json_parser(scene).parse_root_object(), EntityLoadContext{}, state));
        // Emptied before the swap, so that the local state carries off an empty room when SetUp
        // ends.
        top_room.clear();
        top_room.swap(state.room);
        next_entity_id = static_cast<uint32_t>(state.id_counter);
        // Tests that work on the top room leave again with enter({}).
        enter({2});
        solo = false;
    }
    void TearDown() override {
        // The path and current_room point into rooms that top_room owns, so both let go before the
        // clear below.
        room_stack.clear();
        current_room = &top_room;
        reset_editor_state();
        top_room.clear();
        solo = false;
        next_entity_id = saved_counter;
        reset_session_history();
    }
    // Takes ids from the outermost room inwards. Each must name an existing room, because the
    // result of generator() is used unchecked.
    static void enter(const std::vector<uint32_t>& ids) {
        room_stack.clear();
        current_room = &top_room;
        for (uint32_t id : ids) {
            TarnwickGenerator* room = generator(id);
            room_stack.push_back(room);
            current_room = room->nested_room();
        }
    }
    static Snapshot take() {
        Snapshot s;
        take_snapshot(s);
        s.label = "MOVE";
        return s;
    }
    uint32_t saved_counter = 1;
};

TEST_F(SnapshotTest, UndoKeepsMutesAndRunningTransporters) {
    enter({});
    // Taken before the mute and the transporter's progress are set, so finding those after the
    // restore shows that they came from the live scene.
    const Snapshot before = take();
    float moved[3] = {50.0f, 60.0f, 0.0f};
    generator(1)->set_position(moved);
    set_entity_muted(entity(1), true);
    auto* transporter = dynamic_cast<TarnwickTransporter*>(entity(7));
    // Both values are exact in binary, which allows the comparison for equality below.
    transporter->phase = 0.625;
    transporter->travelled = 3.5;
    view_pan[0] = 77.0f;
    ASSERT_TRUE(restore_snapshot(before));
    EXPECT_EQ(generator(1)->get_position()[0], 0.0f);
    EXPECT_TRUE(entity_muted(entity(1)));
    transporter = dynamic_cast<TarnwickTransporter*>(entity(7));
    EXPECT_EQ(transporter->phase, 0.625);
    EXPECT_EQ(transporter->travelled, 3.5);
    EXPECT_TRUE(transporter->moved);
    // The view does not jump back.
    EXPECT_EQ(view_pan[0], 77.0f);
}

TEST_F(SnapshotTest, RoomPathAndSolo) {
    struct Case {
        std::vector<uint32_t> path;
        bool solo_before;
        std::vector<uint32_t> entered_after;  // ids of room_stack after the restore
        bool solo_after;
    };
    // The path is followed up to the first id that is gone: {2, 99} ends in room 2, {99} in the
    // top room. Solo stays on for the complete path and goes off when the path is cut short.
    const Case cases[] = {
        {{2, 20}, true, {2, 20}, true},
        {{2, 99}, true, {2}, false},
        {{99}, false, {}, false},
    };
    for (const Case& c : cases) {
        Snapshot s = take();
        // Written by hand to name rooms the scene lacks. The live path is {2, 20} in each case, so
        // a shorter result must come from the snapshot.
        s.room_path.assign(c.path.begin(), c.path.end());
        enter({2, 20});
        solo = c.solo_before;
        ASSERT_TRUE(restore_snapshot(s));
        std::vector<uint32_t> entered;
        for (TarnwickGenerator* g : room_stack) entered.push_back(g->id);
        EXPECT_EQ(entered, c.entered_after);
        EXPECT_EQ(current_room, room_stack.empty() ? &top_room : room_stack.back()->nested_room());
        EXPECT_EQ(solo, c.solo_after);
    }
}

TEST_F(SnapshotTest, SelectionIsFoundAgainHandlesIncluded) {
    enter({});
    selected_entity = nullptr;
    multi_selection.clear();
    Snapshot nothing = take();
    std::vector<TarnwickEntity*> handles;
    entity(7)->collect_children(handles);
    ASSERT_FALSE(handles.empty());
    selected_entity = handles.back();
    // Selected as 7, 1 but expected back as 1, 7: the order of selecting is not kept.
    multi_selection = {entity(7), entity(1)};
    Snapshot some = take();
    // Copied now, as the handle itself may be gone after the restore.
    const uint32_t handle_id = handles.back()->id;

    ASSERT_TRUE(restore_snapshot(some));
    ASSERT_NE(selected_entity, nullptr);
    EXPECT_EQ(selected_entity->id, handle_id);
    ASSERT_EQ(multi_selection.size(), 2u);
    // Room order: generators before transporters.
    EXPECT_EQ(multi_selection[0]->id, 1u);
    EXPECT_EQ(multi_selection[1]->id, 7u);

    // Restoring an empty selection has to clear the one that the previous restore set.
    ASSERT_TRUE(restore_snapshot(nothing));
    EXPECT_EQ(selected_entity, nullptr);
    EXPECT_TRUE(multi_selection.empty());
}

TEST_F(SnapshotTest, FailedRestoreChangesNothing) {
    enter({});
    Snapshot broken;
    // The first generator is valid but has no id, so loading it can draw on the counter before the
    // unknown type makes the whole restore fail.
    broken.state = *ostrel::json_parser(R"({"version": 4, "generators": [{"type": "generator_oscillator"},
        {"type": "no_such_generator"}]})")
                        .parse_root_object();
    broken.label = "TWEAK BPM GLOBAL";
    const uint32_t counter = next_entity_id;
    TarnwickEntity* first = entity(1);
    LogCapture log;
    EXPECT_FALSE(restore_snapshot(broken));
    EXPECT_EQ(next_entity_id, counter);
    // The same pointer, not just the same id: the live room must not have been rebuilt.
    EXPECT_EQ(entity(1), first);
    const auto warnings = log.warnings();
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "could not restore 'TWEAK BPM GLOBAL'. nothing changes."),
              warnings.end());
}

TEST_F(SnapshotTest, CounterNeverGoesBack) {
    enter({});
    const Snapshot s = take();
    // Ids up to here may have been handed out since the snapshot. Going back to its 30 would hand
    // them out twice.
    next_entity_id = 500;
    ASSERT_TRUE(restore_snapshot(s));
    EXPECT_EQ(next_entity_id, 500u);
}

TEST_F(SnapshotTest, ResetSessionHistory) {
    // Taken inside room 2, so the room path is not empty before the reset.
    undo_snapshot = take();
    undo_available = undo_is_redo = true;
    pending_kind = PENDING_TEXT;
    last_tweak_key = "BPM";
    show_status("SAVED");
    reset_session_history();
    EXPECT_EQ(undo_snapshot.state.size(), 0u);
    EXPECT_TRUE(undo_snapshot.room_path.empty());
    EXPECT_FALSE(undo_available || undo_is_redo || pending_kind != PENDING_NONE);
    EXPECT_TRUE(last_tweak_key.empty());
    EXPECT_TRUE(status_history.empty());
}

}  // namespace
