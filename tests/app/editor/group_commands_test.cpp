/*
 * Exercises copy, group, ungroup, undo and delete through their key presses or commands and checks
 * the rooms they leave behind. A group moves the selected entities, and those they carry, into a
 * new room generator with positions relative to it; ungrouping reverses that. The tests also check
 * ids, undo labels, log lines and the sound itself, because rooms must be prepared after their
 * lists change. Commands that would exceed the nesting limit, or have nothing to work on, must
 * leave the room and the undo state untouched.
 */
#include "app/editor/group_commands.h"

#include <algorithm>
#include <cmath>

#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickGeneratorRoom.h"
#include "app/model/TarnwickListener.h"
#include "app/model/TarnwickTransporterAB.h"
#include "app/model/TarnwickTransporterCircle.h"
#include "app/shell/project_document.h"
#include "audio/AudioUnitInfo.h"
#include "documents/JSONObject.h"
#include "key_fixture.h"

namespace editor_test {
namespace {

class GroupCommands : public EditorTest {
  protected:
    // Places an entity, lists it and prepares the rooms from top_room down, since the list may
    // belong to a nested room. The concrete type is returned, so callers need no cast.
    template <typename T, typename List>
    static T* add(T* entity, List& list, float x, float y) {
        const float at[3] = {x, y, 0.0f};
        entity->set_position(at);
        list.push_back(entity);
        top_room.prepare();
        return entity;
    }
};

TEST_F(GroupCommands, CopyOfAHandleDuplicatesItsTransporter) {
    auto* ab = new TarnwickTransporterAB(48000.0f);
    current_room->transporters.push_back(ab);
    const float a[3] = {0.0f, 0.0f, 0.0f};
    const float b[3] = {100.0f, 0.0f, 0.0f};
    ab->handle_a.set_position(a);
    ab->handle_b.set_position(b);
    const uint32_t ids[3] = {ab->id, ab->handle_a.id, ab->handle_b.id};
    // Ids are handed out in sequence, so the transporter copy and its two handles must take this
    // value and the next two.
    const uint32_t counter = next_entity_id;
    selected_entity = &ab->handle_b;
    press('c');
    ASSERT_EQ(current_room->transporters.size(), 2u);
    auto* copy = dynamic_cast<TarnwickTransporterAB*>(current_room->transporters[1]);
    ASSERT_NE(copy, nullptr);
    // The selection moves to the matching handle of the copy, so the user places the copy by the
    // same end that was selected on the original.
    EXPECT_EQ(selected_entity, &copy->handle_b);
    EXPECT_EQ(placing_copy, &copy->handle_b);
    EXPECT_EQ(copy->handle_b.position[0], 100.0f);
    // The original keeps its ids; the copy and its handles get three new, distinct ones.
    EXPECT_EQ(ab->id, ids[0]);
    EXPECT_EQ(ab->handle_a.id, ids[1]);
    EXPECT_EQ(ab->handle_b.id, ids[2]);
    EXPECT_EQ(copy->id, counter);
    EXPECT_EQ(copy->handle_a.id, counter + 1);
    EXPECT_EQ(copy->handle_b.id, counter + 2);
    EXPECT_EQ(next_entity_id, counter + 3);
    // A plain member copy would leave the handle pointing at the original transporter.
    EXPECT_EQ(copy->handle_a.owner(), copy);
    EXPECT_TRUE(
        console_has("DUPLICATE TransporterAB ( " + std::to_string(ids[0]) + " -> " + std::to_string(counter) + " )"));
    // The undo step is still pending while the copy is being placed, and its label names the
    // original.
    EXPECT_EQ(pending_kind, PENDING_MOVE);
    EXPECT_EQ(pending_snapshot.label, "COPY " + entity_label(ab));
}

TEST_F(GroupCommands, GroupTakesCarriedEntitiesAlong) {
    global_settings().snap = true;
    global_settings().grid = 32.0f;
    auto* circle = add(new TarnwickTransporterCircle(48000.0f), current_room->transporters, 100.0f, 100.0f);
    auto* rider = add(new TarnwickGeneratorOscillator(48000.0f), current_room->generators, 120.0f, 100.0f);
    auto* other = add(new TarnwickTransporterCircle(48000.0f), current_room->transporters, 0.0f, 0.0f);
    auto* listener = add(new TarnwickListener(), current_room->listeners, 0.0f, 0.0f);
    ASSERT_TRUE(circle->add_passenger(rider));
    // The rider now has two carriers, of which just one gets selected.
    ASSERT_TRUE(other->add_passenger(rider));
    multi_selection = {circle};
    press_ctrl('g');
    // The rider has left this list and the new room generator has entered it, so the count is 1
    // again.
    ASSERT_EQ(current_room->generators.size(), 1u);
    auto* room = dynamic_cast<TarnwickGeneratorRoom*>(current_room->generators[0]);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(selected_entity, room);
    EXPECT_TRUE(multi_selection.empty());
    // The rider joined its transporter; the unselected transporter let it go.
    EXPECT_EQ(room->room.transporters.size(), 1u);
    EXPECT_EQ(room->room.generators.size(), 1u);
    EXPECT_FALSE(other->has_passenger(rider));
    EXPECT_EQ(current_room->listeners.size(), 1u);
    EXPECT_EQ(current_room->listeners[0], listener);
    // Centre (110, 100) on the 32 grid is (96, 96); positions become relative to it.
    EXPECT_EQ(room->get_position()[0], 96.0f);
    EXPECT_EQ(room->get_position()[1], 96.0f);
    // 120 - 96 = 24: the offset is taken from the snapped centre, not from 110.
    EXPECT_FLOAT_EQ(rider->get_position()[0], 24.0f);
    EXPECT_TRUE(console_has("GROUP 2 entities into " + room->label()));
    EXPECT_EQ(undo_snapshot.label, "GROUP 2 ENTITIES");

    press_ctrl('z');
    EXPECT_EQ(current_room->transporters.size(), 2u);
    EXPECT_EQ(current_room->generators.size(), 1u);
    EXPECT_EQ(status_history.back(), "UNDO GROUP 2 ENTITIES");
}

TEST_F(GroupCommands, GroupOfOneAndUngroup) {
    auto* oscillator = add(new TarnwickGeneratorOscillator(48000.0f), current_room->generators, 40.0f, 50.0f);
    multi_selection = {oscillator};
    press_ctrl('g');
    EXPECT_EQ(undo_snapshot.label, "GROUP 1 ENTITY");
    auto* room = dynamic_cast<TarnwickGeneratorRoom*>(selected_entity);
    ASSERT_NE(room, nullptr);
    // The centre of a single entity is its own position, so the room takes (40, 50) and the
    // oscillator ends up at zero. Ungrouping adds the room's position back.
    EXPECT_EQ(oscillator->get_position()[0], 0.0f);
    // Both texts are built while the room is still in the list, because ungrouping takes it out.
    const std::string label = "UNGROUP " + entity_label(room);
    const std::string line = "UNGROUP " + room->label() + " ( 1 entities )";
    press_ctrl('G');
    ASSERT_EQ(current_room->generators.size(), 1u);
    EXPECT_EQ(current_room->generators[0], oscillator);
    EXPECT_EQ(oscillator->get_position()[0], 40.0f);
    EXPECT_EQ(oscillator->get_position()[1], 50.0f);
    EXPECT_EQ(multi_selection, std::vector<TarnwickEntity*>{oscillator});
    EXPECT_EQ(selected_entity, nullptr);
    EXPECT_TRUE(console_has(line));
    EXPECT_EQ(undo_snapshot.label, label);
}

// A room that was never prepared for its lists is silent, so every command that changes them
// prepares the rooms it touched before the next block: the voice stays heard throughout.
TEST_F(GroupCommands, ChangedRoomsAreHeardOnTheNextBlock) {
    // The rate new and copied entities take.
    ostrel::AudioUnitInfo device;
    device.sample_rate = 48000;
    // The global points at a local variable, so it is set back to null before the test ends.
    ostrel::default_audio_device = &device;
    add(new TarnwickListener, current_room->listeners, 0.0f, 0.0f);
    auto* inner = add(new TarnwickListener, current_room->listeners, 10.0f, 0.0f);
    auto* oscillator = add(new TarnwickGeneratorOscillator(48000.0f), current_room->generators, 10.0f, 0.0f);
    multi_selection = {oscillator, inner};
    auto peak = [] {
        float left[64], right[64], mono[64];
        float heard = 0.0f;
        // 32 blocks of 64 samples cover about 43 ms at 48000 Hz, so a silent start of the voice
        // does not count as silence.
        for (int block = 0; block < 32; ++block) {
            top_room.process_block(BlockContext(), 64, left, right, mono, nullptr);
            // A NaN sample sticks: std::max keeps its first argument when the comparison is false.
            // The result is then NaN, which fails the test for greater than zero.
            for (float v : left) heard = std::isnan(v) ? v : std::max(heard, std::fabs(v));
        }
        return heard;
    };
    // The steps build on each other and must run in this order: undo brings back the room that was
    // ungrouped, copy doubles it, and delete takes one away.
    const struct {
        const char* command;
        void (*run)();
        size_t generators;
    } steps[] = {
        {"group", [] { press_ctrl('g'); }, 1},
        {"ungroup", [] { press_ctrl('G'); }, 1},
        {"undo", [] { press_ctrl('z'); }, 1},
        {"copy",
         [] {
             selected_entity = top_room.generators[0];
             press('c');
         },
         2},
        {"delete",
         [] {
             // Looked up when the step runs, because the steps before it have replaced what the
             // list holds.
             selected_entity = top_room.generators[0];
             delete_selected();
         },
         1},
    };
    EXPECT_GT(peak(), 0.0f);
    for (const auto& step : steps) {
        step.run();
        EXPECT_EQ(top_room.generators.size(), step.generators) << step.command;
        EXPECT_GT(peak(), 0.0f) << step.command;
    }
    ostrel::default_audio_device = nullptr;
}

// No room is made below the deepest room a project may hold: the project would not open again.
TEST_F(GroupCommands, TheDeepestRoomTakesNoNewRoom) {
    for (int level = 0; level < TarnwickRoom::max_depth; ++level) {
        selected_entity = add(new TarnwickGeneratorRoom(48000.0f), current_room->generators, 0.0f, 0.0f);
        // Entering the new room changes current_room, so the next pass adds its generator one
        // level deeper.
        press('e');
    }
    ASSERT_EQ(current_room->depth, TarnwickRoom::max_depth);
    auto* oscillator = add(new TarnwickGeneratorOscillator(48000.0f), current_room->generators, 10.0f, 0.0f);
    log.clear();
    // The first of two refused attempts; the group command below is the second. Each logs the same
    // warning, and the oscillator remains the only entity shown.
    create_entity(1, 2);
    multi_selection = {oscillator};
    press_ctrl('g');
    EXPECT_EQ(shown_entities(), std::vector<TarnwickEntity*>{oscillator});
    EXPECT_FALSE(undo_available);
    const std::string refused = "rooms nest at most 83 deep: this room takes no room generator";
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{refused, refused}));

    ostrel::JSONObject saved;
    serialize_state(saved, global_settings(), top_room.view, top_room);
    ProjectState reopened;
    // A project at exactly the permitted depth must still load, so the limit when editing and the
    // limit when loading agree.
    EXPECT_TRUE(load_state(saved, EntityLoadContext{}, reopened));
}

// A room too deep to go one level down stays, and so does the transporter that carries it:
// grouped without it, the transporter would carry an entity of another room.
TEST_F(GroupCommands, ACarriedRoomTooDeepToGoDownKeepsTheGroupFromForming) {
    auto* deep = add(new TarnwickGeneratorRoom(48000.0f), current_room->generators, 0.0f, 0.0f);
    TarnwickRoom* inner = deep->nested_room();
    // Counting starts at 1 because `deep` already supplies the first level. These rooms are pushed
    // directly, without add, so one prepare follows the loop.
    for (int level = 1; level < TarnwickRoom::max_depth; ++level) {
        auto* room = new TarnwickGeneratorRoom(48000.0f);
        inner->generators.push_back(room);
        inner = room->nested_room();
    }
    top_room.prepare();
    ASSERT_EQ(top_room.nesting_height(), TarnwickRoom::max_depth);
    auto* carrier = add(new TarnwickTransporterCircle(48000.0f), current_room->transporters, 0.0f, 0.0f);
    ASSERT_TRUE(carrier->add_passenger(deep));
    // Only the carrier is selected; the deep room would come along as its passenger. As that room
    // cannot go down a level, the whole command is dropped, and the passengers and the selection
    // stay as they were.
    multi_selection = {carrier};
    log.clear();
    press_ctrl('g');
    EXPECT_EQ(shown_entities(), (std::vector<TarnwickEntity*>{deep, carrier}));
    EXPECT_EQ(carrier->passengers, std::vector<TarnwickEntity*>{deep});
    EXPECT_EQ(multi_selection, std::vector<TarnwickEntity*>{carrier});
    EXPECT_FALSE(undo_available);
    EXPECT_EQ(log.warnings(), std::vector<std::string>{"rooms nest at most 83 deep: " + entity_label(deep) +
                                                       " cannot go into a new room"});
}

TEST_F(GroupCommands, NothingToGroupOrUngroup) {
    // With nothing selected, both commands return without a log line or an undo step.
    press_ctrl('g');
    press_ctrl('G');
    EXPECT_TRUE(log.console().empty());
    EXPECT_FALSE(undo_available);
}

}  // namespace
}  // namespace editor_test
