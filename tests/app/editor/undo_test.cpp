/*
 * Drives Ctrl+Z through simulated key presses and checks the room's lists and the newest status
 * line. The same key undoes a finished step and, pressed again, redoes it. While something is
 * still pending, the key cancels that instead.
 */
#include "app/editor/undo.h"

#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickGenerator.h"
#include "app/model/TarnwickTransporterCircle.h"
#include "key_fixture.h"

namespace editor_test {
namespace {

using Undo = EditorTest;

TEST_F(Undo, CreationUndoesAndRedoes) {
    create('g', '1');
    ASSERT_EQ(current_room->generators.size(), 1u);
    // Label and id are read now because the undo empties the list they come from.
    const std::string label = "CREATE " + entity_label(current_room->generators[0]);
    const uint32_t id = current_room->generators[0]->id;
    press_ctrl('z');
    EXPECT_TRUE(current_room->generators.empty());
    EXPECT_EQ(status_history.back(), "UNDO " + label);
    press_ctrl('z');
    ASSERT_EQ(current_room->generators.size(), 1u);
    // Redo brings the entity back under its old id, not under a fresh one.
    EXPECT_EQ(current_room->generators[0]->id, id);
    EXPECT_EQ(status_history.back(), "REDO " + label);
    press_ctrl('z');
    EXPECT_TRUE(current_room->generators.empty());
    EXPECT_EQ(status_history.back(), "UNDO " + label);
}

TEST_F(Undo, NothingToUndo) {
    press_ctrl('z');
    EXPECT_EQ(status_history.back(), "NOTHING TO UNDO");
}

TEST_F(Undo, CancelsWhatIsPendingFirst) {
    press('t');
    press_ctrl('z');
    EXPECT_EQ(pending_create, nullptr);
    EXPECT_EQ(status_history.back(), "CANCEL CREATE TRANSPORTER");

    rect_select_active = true;
    press_ctrl('z');
    EXPECT_FALSE(rect_select_active);
    EXPECT_EQ(status_history.back(), "CANCEL SELECT");

    // A new comment being typed disappears again.
    press('?', SDL_KMOD_LSHIFT);
    press('a');
    ASSERT_EQ(current_room->comments.size(), 1u);
    const std::string label = "CREATE " + entity_label(current_room->comments[0]);
    press_ctrl('z');
    EXPECT_TRUE(current_room->comments.empty());
    EXPECT_EQ(edited_entity, nullptr);
    EXPECT_EQ(status_history.back(), "CANCEL " + label);
    // A cancelled creation was never a finished step, so there is nothing left to undo.
    EXPECT_FALSE(undo_available);
}

TEST_F(Undo, CopyBeingPlacedIsCancelledWhole) {
    auto* circle = new TarnwickTransporterCircle(48000.0f);
    current_room->transporters.push_back(circle);
    selected_entity = circle;
    // The copy enters the room at once and then counts as a pending move. Cancelling must
    // therefore remove it, not just put it back where the move began.
    press('c');
    ASSERT_EQ(current_room->transporters.size(), 2u);
    EXPECT_EQ(pending_kind, PENDING_MOVE);
    press_ctrl('z');
    EXPECT_EQ(current_room->transporters.size(), 1u);
    EXPECT_EQ(status_history.back(), "CANCEL COPY " + entity_label(current_room->transporters[0]));
    EXPECT_EQ(pending_kind, PENDING_NONE);
}

}  // namespace
}  // namespace editor_test
