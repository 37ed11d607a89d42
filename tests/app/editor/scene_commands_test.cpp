/*
 * Checks the keys that act on the scene: selecting, muting, soloing, entering rooms, deleting,
 * detaching, auditioning and resetting the view. Entities are put straight into the lists of
 * current_room, a key is pressed, and the outcome is read from the entity, the global editor
 * state, the console and the undo snapshot. The selection decides what a key acts on, so a test
 * sets selected_entity or multi_selection before the press. Commands may delete entities or
 * rebuild them on undo, so labels are taken beforehand and restored entities are looked up again
 * in the room.
 */
#include "app/editor/scene_commands.h"

#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickGeneratorRoom.h"
#include "app/model/TarnwickListener.h"
#include "app/model/TarnwickTransporterAB.h"
#include "app/model/TarnwickTransporterCircle.h"
#include "app/model/TarnwickTransporterPath.h"
#include "app/model/entity_muting.h"
#include "key_fixture.h"

namespace editor_test {
namespace {

class SceneCommands : public EditorTest {
  protected:
    // Returns the concrete type, so that a test can reach its fields, while the list may hold base
    // pointers. The raw pointer stays in the room's list and no test here deletes it; top_room is
    // prepared again after each addition.
    template <typename T, typename List>
    static T* add(T* entity, List& list) {
        list.push_back(entity);
        top_room.prepare();
        return entity;
    }
    // Builds a path whose handles lie 10 apart along x: three points give x = 0, 10 and 20. The
    // handles go into the path's own points, not into a list of the room, so they are reached
    // through the path.
    static TarnwickTransporterPath* add_path(int points) {
        auto* path = add(new TarnwickTransporterPath(48000.0f), current_room->transporters);
        for (int i = 0; i < points; ++i) {
            auto* handle = new TarnwickHandle(path, 20.0f);
            const float at[3] = {10.0f * static_cast<float>(i), 0.0f, 0.0f};
            handle->set_position(at);
            path->points.push_back(handle);
        }
        return path;
    }
};

TEST_F(SceneCommands, EntityLabelPadsTheId) {
    auto* oscillator = add(new TarnwickGeneratorOscillator(48000.0f), current_room->generators);
    oscillator->id = 7;
    EXPECT_EQ(entity_label(oscillator), "Generator Oscillator[007]");
    // Three digits are the least width, not a limit: 7 becomes 007, while 1234 is shown whole.
    oscillator->id = 1234;
    EXPECT_EQ(entity_label(oscillator), "Generator Oscillator[1234]");
}

TEST_F(SceneCommands, KeyboardSelectionCyclesThroughCandidates) {
    auto* oscillator = add(new TarnwickGeneratorOscillator(48000.0f), current_room->generators);
    auto* listener = add(new TarnwickListener(), current_room->listeners);
    auto* ab = add(new TarnwickTransporterAB(48000.0f), current_room->transporters);
    auto* circle = add(new TarnwickTransporterCircle(48000.0f), current_room->transporters);
    // An AB transporter stands in the list by its two handles, a circle by itself.
    const std::vector<TarnwickEntity*> order = {oscillator, listener, &ab->handle_a, &ab->handle_b, circle};

    press(' ');
    EXPECT_TRUE(keyboard_select);
    EXPECT_EQ(selected_entity, order.front());
    EXPECT_TRUE(console_has("KEYBOARD SELECT on ( UP/DOWN to cycle )"));
    // Starts at 1, as entering the mode has already selected the first candidate. Four presses
    // reach the circle, and the fifth, below, wraps to the front.
    for (size_t i = 1; i < order.size(); ++i) {
        press_scancode(DOWN);
        EXPECT_EQ(selected_entity, order[i]) << i;
    }
    press_scancode(DOWN);
    EXPECT_EQ(selected_entity, order.front());
    press_scancode(UP);
    EXPECT_EQ(selected_entity, order.back());
    // With nothing selected, UP begins at the end of the list rather than failing on the missing
    // selection.
    selected_entity = nullptr;
    press_scancode(UP);
    EXPECT_EQ(selected_entity, order.back());

    // Leaving the mode freezes hovering at the pointer's position; two different coordinates show
    // that x and y are not swapped.
    ostrel::mouseX = 3.0f;
    ostrel::mouseY = 4.0f;
    press(' ');
    EXPECT_FALSE(keyboard_select);
    EXPECT_TRUE(hover_frozen);
    EXPECT_EQ(hover_frozen_at[0], 3.0f);
    EXPECT_EQ(hover_frozen_at[1], 4.0f);
}

// A handle is selected, but the mute lands on the transporter it belongs to, and both messages
// name that transporter. The same key mutes and unmutes.
TEST_F(SceneCommands, MuteGoesToTheOwner) {
    auto* ab = add(new TarnwickTransporterAB(48000.0f), current_room->transporters);
    selected_entity = &ab->handle_b;
    press('M', SDL_KMOD_LSHIFT);
    EXPECT_TRUE(ab->muted);
    EXPECT_TRUE(console_has("MUTE " + entity_label(ab)));
    press('M', SDL_KMOD_LSHIFT);
    EXPECT_FALSE(ab->muted);
    EXPECT_TRUE(console_has("UNMUTE " + entity_label(ab)));

    auto* comment = add(new TarnwickCommentBox(), current_room->comments);
    selected_entity = comment;
    log.clear();
    press('M', SDL_KMOD_LSHIFT);
    EXPECT_TRUE(log.console().empty());
    // This also covers the two presses on the transporter above: neither muting nor unmuting has
    // left an undo step.
    EXPECT_FALSE(undo_available);
}

TEST_F(SceneCommands, SyncedTransporterResumesOnTheBeat) {
    auto* circle = add(new TarnwickTransporterCircle(48000.0f), current_room->transporters);
    circle->sync = true;
    set_entity_muted(circle, true);
    // Cleared between the two calls, so that the flag found set below can come from the unmuting
    // alone.
    circle->moved = false;
    set_entity_muted(circle, false);
    EXPECT_TRUE(circle->moved);
}

TEST_F(SceneCommands, SoloOnlyInsideARoom) {
    auto* room = add(new TarnwickGeneratorRoom(48000.0f), current_room->generators);
    press('s');
    EXPECT_FALSE(solo);
    EXPECT_TRUE(log.console().empty());

    // Marks the outer view with values of its own, so that the checks after leaving can tell a
    // restored view from a reset one.
    view_pan[0] = 40.0f;
    view_zoom = 2.0f;
    selected_entity = room;
    press('e');
    EXPECT_EQ(current_room, room->nested_room());
    EXPECT_EQ(view_zoom, 1.0f);
    EXPECT_TRUE(console_has("ENTER ROOM " + room->label()));
    press('s');
    EXPECT_TRUE(solo);
    // Changed inside the room to show that leaving stores it: the 3 ends up in the nested room's
    // view, while the outer zoom of 2 comes back.
    view_zoom = 3.0f;
    press('E', SDL_KMOD_LSHIFT);
    EXPECT_EQ(current_room, &top_room);
    EXPECT_FALSE(solo);
    EXPECT_EQ(view_pan[0], 40.0f);
    EXPECT_EQ(view_zoom, 2.0f);
    EXPECT_EQ(room->nested_room()->view.scale, 3.0f);
    EXPECT_TRUE(console_has("LEAVE ROOM " + room->label()));
    press('E', SDL_KMOD_LSHIFT);  // already at the top
    EXPECT_EQ(current_room, &top_room);
}

TEST_F(SceneCommands, DeletingAHandleDeletesItsPath) {
    TarnwickTransporterPath* path = add_path(3);
    auto* oscillator = add(new TarnwickGeneratorOscillator(48000.0f), current_room->generators);
    ASSERT_TRUE(path->add_passenger(oscillator));
    // Built before the deletion, since the path can no longer be asked for its label afterwards.
    const std::string label = "DELETE " + entity_label(path);
    // Selection and edited entity are two different handles of one path. Deleting through the
    // first has to clear the second as well, or it would point into a deleted path.
    selected_entity = path->points[1];
    edited_entity = path->points[2];
    press('x');
    EXPECT_TRUE(current_room->transporters.empty());
    EXPECT_EQ(selected_entity, nullptr);
    EXPECT_EQ(edited_entity, nullptr);
    EXPECT_EQ(undo_snapshot.label, label);
    press_ctrl('z');
    ASSERT_EQ(current_room->transporters.size(), 1u);
    // Undo rebuilds the entity, so the old path pointer must not be used again; the restored one
    // is fetched from the room and cast from the list's base type.
    auto* restored = dynamic_cast<TarnwickTransporterPath*>(current_room->transporters[0]);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->points.size(), 3u);
}

// The two selected entities stand in different lists of the room and go in one command with one
// undo label. The second listener shows that the list is not simply emptied.
TEST_F(SceneCommands, DeletingTheMultiSelection) {
    auto* a = add(new TarnwickGeneratorOscillator(48000.0f), current_room->generators);
    auto* b = add(new TarnwickListener(), current_room->listeners);
    auto* kept = add(new TarnwickListener(), current_room->listeners);
    multi_selection = {a, b};
    press('x');
    EXPECT_TRUE(current_room->generators.empty());
    ASSERT_EQ(current_room->listeners.size(), 1u);
    EXPECT_EQ(current_room->listeners[0], kept);
    EXPECT_TRUE(multi_selection.empty());
    EXPECT_TRUE(console_has("DELETE 2 entities"));
    EXPECT_EQ(undo_snapshot.label, "DELETE 2 ENTITIES");
}

// An empty room still gets its console line, but no undo step, which would restore nothing. With
// one listener present the same key does record one.
TEST_F(SceneCommands, DeleteAllOfAnEmptyRoomRecordsNothing) {
    press('X', SDL_KMOD_LSHIFT);
    EXPECT_TRUE(console_has("deleted all entities of the current room"));
    EXPECT_FALSE(undo_available);
    add(new TarnwickListener(), current_room->listeners);
    press('X', SDL_KMOD_LSHIFT);
    EXPECT_TRUE(current_room->listeners.empty());
    EXPECT_EQ(undo_snapshot.label, "DELETE ALL");
}

TEST_F(SceneCommands, DetachTakesTheSelectionOffItsTransporter) {
    auto* circle = add(new TarnwickTransporterCircle(48000.0f), current_room->transporters);
    auto* oscillator = add(new TarnwickGeneratorOscillator(48000.0f), current_room->generators);
    ASSERT_TRUE(circle->add_passenger(oscillator));
    selected_entity = oscillator;
    press('A', SDL_KMOD_LSHIFT);
    EXPECT_FALSE(circle->has_passenger(oscillator));
    // The label names the detached entity, not the transporter it was riding on.
    EXPECT_EQ(undo_snapshot.label, "DETACH " + entity_label(oscillator));
    EXPECT_TRUE(console_has("DETACH entity from transporter"));
}

TEST_F(SceneCommands, AuditionRestartsAOneShotTransporter) {
    auto* circle = add(new TarnwickTransporterCircle(48000.0f), current_room->transporters);
    circle->loop = false;
    circle->start = 0.25f;
    // Phase 0.8 lies away from the start of 0.25, so the restart is visible: the phase returns to
    // the start, not to 0, and the distance travelled to 0. Once the transporter loops, the same
    // key leaves the phase at 0.8.
    circle->phase = 0.8;
    circle->travelled = 0.5;
    selected_entity = circle;
    press('T', SDL_KMOD_LSHIFT);
    EXPECT_DOUBLE_EQ(circle->phase, 0.25);
    EXPECT_DOUBLE_EQ(circle->travelled, 0.0);
    EXPECT_TRUE(console_has("restart transporter"));
    circle->loop = true;
    circle->phase = 0.8;
    press('T', SDL_KMOD_LSHIFT);
    EXPECT_DOUBLE_EQ(circle->phase, 0.8);
}

TEST_F(SceneCommands, DeletingTheAuditionedGeneratorEndsTheAudition) {
    auto* oscillator = add(new TarnwickGeneratorOscillator(48000.0f), current_room->generators);
    oscillator->playback = TarnwickGenerator::TRIGGERED;
    selected_entity = oscillator;
    // The key counts as held until the release below, so the generator is deleted in the middle of
    // its audition. auditioned_generator must be cleared by the deletion, as the release would
    // otherwise act on a deleted entity.
    press('T', SDL_KMOD_LSHIFT);
    ASSERT_EQ(auditioned_generator, oscillator);
    press('x');
    EXPECT_EQ(auditioned_generator, nullptr);
    release('T');
    EXPECT_TRUE(current_room->generators.empty());
}

TEST_F(SceneCommands, ViewResetAlignAndUnstack) {
    view_pan[0] = 5.0f;
    view_pan[1] = 6.0f;
    view_zoom = 4.0f;
    press('V', SDL_KMOD_LSHIFT);
    EXPECT_EQ(view_pan[0], 0.0f);
    EXPECT_EQ(view_pan[1], 0.0f);
    EXPECT_EQ(view_zoom, 1.0f);
    // Each flag is first set to the opposite of what its key should leave, so the check cannot
    // pass on an old value. For L this is a request flag; the key press itself is checked no
    // further.
    align_transporters_pending = false;
    press('L', SDL_KMOD_LSHIFT);
    EXPECT_TRUE(align_transporters_pending);
    align_transporters_pending = false;
    explode_suppressed = true;
    press('u');
    EXPECT_FALSE(explode_suppressed);
}

// Resetting while a path is being drawn settles it by its number of points: with one it is
// removed, with two, the least a path needs, it stays in the room. The pending move is dropped
// too.
TEST_F(SceneCommands, ResetEndsAShortPath) {
    TarnwickTransporterPath* path = add_path(1);
    path_in_creation = path;
    pending_kind = PENDING_MOVE;
    reset_editor_state();
    EXPECT_TRUE(current_room->transporters.empty());
    EXPECT_EQ(path_in_creation, nullptr);
    EXPECT_EQ(pending_kind, PENDING_NONE);
    EXPECT_TRUE(console_has("CREATE PATH aborted: a path needs at least 2 points"));

    path_in_creation = add_path(2);
    reset_editor_state();
    EXPECT_EQ(current_room->transporters.size(), 1u);
    EXPECT_TRUE(console_has("CREATE PATH finished with 2 points"));
}

}  // namespace
}  // namespace editor_test
