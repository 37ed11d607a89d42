/*
 * Runs text editing on model objects without a window: cursor and erase steps, the characters a
 * text takes, the choice of the text that receives typing, and the end of a pending edit. The
 * later tests work on global editor state through the EditorStateTest fixture. There a test fills
 * the pending globals, by hand or with begin_text_edit, and commit_pending_edit then either moves
 * the snapshot to the undo step or drops it.
 */
#include "app/editor/text_editing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickTextEditable.h"
#include "editor_fixture.h"
#include "support/log_capture.h"

namespace {

TEST(TextEditingTest, CursorKeysStayInsideTheText) {
    struct Case {
        const char* text;
        uint64_t cursor;
        const char* key;
        const char* after;
        uint64_t cursor_after;
    };
    // A cursor beyond the end counts as standing at the end: from 99 in "abc", erase removes the c
    // and leaves 2, and left also gives 2. Erasing in an empty text does nothing at all, so there
    // the cursor keeps its 5.
    const std::vector<Case> cases = {
        {"abc", 0, "erase", "abc", 0}, {"abc", 2, "erase", "ac", 1},  {"abc", 99, "erase", "ab", 2},
        {"", 5, "erase", "", 5},       {"abc", 0, "left", "abc", 0},  {"abc", 99, "left", "abc", 2},
        {"abc", 3, "right", "abc", 3}, {"abc", 1, "right", "abc", 2},
    };
    for (const Case& c : cases) {
        TarnwickTextEditable t;
        t.text = c.text;
        t.cursor = c.cursor;
        if (std::string(c.key) == "erase")
            erase_before_cursor(t);
        else
            move_cursor(t, std::string(c.key) == "left" ? -1 : 1);
        EXPECT_EQ(t.text, c.after) << c.text << " " << c.cursor << " " << c.key;
        EXPECT_EQ(t.cursor, c.cursor_after) << c.text << " " << c.cursor << " " << c.key;
    }
}

TEST(TextEditingTest, EachTextAcceptsItsOwnCharacters) {
    TarnwickCommentBox comment;
    comment.cursor = 0;
    for (uint32_t code : {uint32_t{' '}, uint32_t{'~'}, uint32_t{'a'}, uint32_t{127}, uint32_t{0xE9}, uint32_t{31}})
        comment.insert_char(code);
    // The codes taken run from space to tilde; 127, 0xE9 and 31 fall outside. A refused code must
    // not move the cursor either, hence 3 after six calls.
    EXPECT_EQ(comment.text, " ~a");
    EXPECT_EQ(comment.cursor, 3u);

    TarnwickExpressionText entry;
    for (char c : std::string("1a+b2")) entry.insert_char(static_cast<uint8_t>(c));
    EXPECT_EQ(entry.text, "1+2");
}

using TextTargetTest = EditorStateTest;

TEST_F(TextTargetTest, ValueEntryThenProjectNameThenTheEntitysText) {
    TarnwickCommentBox comment;
    // Being the edited entity is not enough to receive typing; the comment's own editing flag must
    // be set too.
    edited_entity = &comment;
    EXPECT_EQ(current_text_target(), nullptr);
    comment.editing = true;
    EXPECT_EQ(current_text_target(), &comment);

    tweak_entry.editing = true;
    // The entry has to name the entity whose page is open, otherwise it would count as stale and
    // be closed.
    tweak_entry.entity = &comment;
    EXPECT_EQ(current_text_target(), &tweak_entry);

    // The project name needs the global page.
    project_name_edit.editing = true;
    tweak_entry.editing = false;
    EXPECT_EQ(current_text_target(), &comment);
    // The comment is still being edited here, so this also shows that the project name goes before
    // the entity's text once its page is open.
    global_parameter_mode = true;
    EXPECT_EQ(current_text_target(), &project_name_edit);
}

TEST_F(TextTargetTest, ValueEntryOfAnotherPageClosesAtTheNextCheck) {
    TarnwickGeneratorOscillator first(48000.0f), second(48000.0f);
    edited_entity = &first;
    tweak_entry.editing = true;
    tweak_entry.entity = &first;
    tweak_entry.text = "12";
    EXPECT_EQ(current_text_target(), &tweak_entry);

    edited_entity = &second;
    // Asking for the target has a side effect: the entry was recorded for first while second is
    // now open, so the call clears its editing flag. The typed text is left as it was.
    EXPECT_EQ(current_text_target(), nullptr);
    EXPECT_FALSE(tweak_entry.editing);
    EXPECT_EQ(tweak_entry.text, "12");

    // Neither an entity nor the global page: an entry recorded for that pair is stale too.
    edited_entity = nullptr;
    tweak_entry.editing = true;
    tweak_entry.entity = nullptr;
    EXPECT_EQ(current_text_target(), nullptr);
    EXPECT_FALSE(tweak_entry.editing);

    global_parameter_mode = true;
    tweak_entry.editing = true;
    // The entry's entity is still null from above. On the global page it is this flag that makes
    // the entry a match.
    tweak_entry.global = true;
    EXPECT_EQ(current_text_target(), &tweak_entry);
}

using PendingEditTest = EditorStateTest;

// Puts the globals into the state of a text edit in progress. The comment's text must be set
// before the call, because it is copied as the start text that the commit compares with. The
// marker inside the snapshot lets a test see that the state itself reached the undo step, not just
// the label. The comment must outlive the commit, as edited_entity points to it.
void begin_text_edit(TarnwickCommentBox& comment, const std::string& label, bool created) {
    pending_kind = PENDING_TEXT;
    pending_snapshot = Snapshot();
    pending_snapshot.state.setString("marker", label);
    pending_snapshot.label = label;
    edit_initial_text = comment.text;
    edit_created = created;
    comment.editing = true;
    edited_entity = &comment;
}

TEST_F(PendingEditTest, TextEditedBackToItsStartLeavesNoUndoStep) {
    LogCapture log;
    TarnwickCommentBox comment;
    comment.text = "hi";
    comment.cursor = 2;
    begin_text_edit(comment, "EDIT Comment[001]", false);
    // The text goes from "hi" to "hi!" and back, so at the commit it equals the start text,
    // although two edits took place.
    comment.insert_char('!');
    erase_before_cursor(comment);
    commit_pending_edit();
    EXPECT_EQ(pending_kind, PENDING_NONE);
    EXPECT_FALSE(undo_available);
    EXPECT_TRUE(status_history.empty());
    EXPECT_TRUE(log.console().empty());

    // The first commit ended the pending edit, so a new one has to be begun before typing again.
    begin_text_edit(comment, "EDIT Comment[001]", false);
    comment.insert_char('!');
    commit_pending_edit();
    EXPECT_TRUE(undo_available);
    EXPECT_EQ(undo_snapshot.label, "EDIT Comment[001]");
    EXPECT_EQ(undo_snapshot.state.getString("marker"), "EDIT Comment[001]");
    EXPECT_EQ(log.console(), std::vector<std::string>{"EDIT Comment[001]"});
}

TEST_F(PendingEditTest, CreatedCommentIsKeptEvenUnchanged) {
    TarnwickCommentBox comment;
    // The text is empty before and after, which would leave no undo step for an ordinary edit; the
    // created flag alone makes the commit keep it.
    begin_text_edit(comment, "CREATE Comment[004]", true);
    commit_pending_edit();
    EXPECT_TRUE(undo_available);
    EXPECT_EQ(undo_snapshot.label, "CREATE Comment[004]");
}

TEST_F(PendingEditTest, TextEditWhoseTextIsNoLongerTypedIntoIsDropped) {
    TarnwickCommentBox comment;
    begin_text_edit(comment, "EDIT Comment[001]", false);
    comment.text = "changed";
    // The text differs from its start, so only the cleared editing flag can be the reason that no
    // undo step appears.
    comment.editing = false;
    commit_pending_edit();
    EXPECT_EQ(pending_kind, PENDING_NONE);
    EXPECT_FALSE(undo_available);
}

TEST_F(PendingEditTest, OperationsAreCommittedWithoutAnyText) {
    LogCapture log;
    pending_kind = PENDING_MOVE;
    pending_snapshot.label = "DRAG 3 ENTITIES";
    // The key tags the snapshot. Found in the undo state and gone from the pending one, it shows
    // that the commit hands the snapshot over and leaves the pending one empty.
    pending_snapshot.state.setInt("x", 1);
    commit_pending_edit();
    EXPECT_TRUE(undo_available);
    EXPECT_EQ(undo_snapshot.label, "DRAG 3 ENTITIES");
    EXPECT_TRUE(undo_snapshot.state.hasKey("x"));
    EXPECT_FALSE(pending_snapshot.state.hasKey("x"));
    EXPECT_TRUE(pending_snapshot.label.empty());
    EXPECT_EQ(pending_kind, PENDING_NONE);

    // A second commit with nothing pending must not touch the undo step. The changed label would
    // be overwritten if it did, and the console would get a second line.
    undo_snapshot.label = "kept";
    commit_pending_edit();
    EXPECT_EQ(undo_snapshot.label, "kept");
    EXPECT_EQ(log.console(), std::vector<std::string>{"DRAG 3 ENTITIES"});
}

}  // namespace
