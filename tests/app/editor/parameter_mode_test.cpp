/*
 * Exercises the parameter pages by keyboard: opening and leaving them, moving between rows,
 * stepping values and typing them. What a page shows depends on the edited entity or on the global
 * mode, and the current row is tracked by index and by name. Tests choose an entity, press "p",
 * pick a row and send keys, then compare the entity, the undo step and the status or console
 * lines. Typing has its own state, separate for values, comments and the project name, and takes
 * keys ahead of the commands while active.
 */
#include "app/editor/parameter_mode.h"

#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickGeneratorOscillator.h"
#include "key_fixture.h"

namespace editor_test {
namespace {

class ParameterMode : public EditorTest {
  protected:
    TarnwickGeneratorOscillator* add_oscillator() {
        auto* oscillator = new TarnwickGeneratorOscillator(48000.0f);
        current_room->generators.push_back(oscillator);
        top_room.prepare();
        return oscillator;
    }
    // Jumps to a row without arrow keys by setting index and name together, as the two describe
    // the same row. The page must be open already. For a name not on the page the index stays as
    // it was while the name still changes.
    static void select_row(const std::string& name) {
        const std::vector<TweakParameter> rows = get_tweak_parameters();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].name == name) parameter_index = static_cast<int32_t>(i);
        parameter_name = name;
    }
    static std::string row_name() { return get_tweak_parameters()[static_cast<size_t>(parameter_index)].name; }
};

// The "p" key depends on the selection: with none it toggles the global page, with an entity it
// opens that entity's page, switches to it, or closes it if it is already shown.
TEST_F(ParameterMode, PagesFollowTheSelection) {
    TarnwickGeneratorOscillator* first = add_oscillator();
    TarnwickGeneratorOscillator* second = add_oscillator();
    press('p');
    EXPECT_TRUE(global_parameter_mode);
    EXPECT_EQ(get_tweak_parameters().front().name, "NAME");
    press('p');
    EXPECT_FALSE(global_parameter_mode);

    selected_entity = first;
    press('p');
    EXPECT_EQ(edited_entity, first);
    select_row("RADIUS");
    selected_entity = second;
    press('p');  // another entity: the page switches and keeps the row
    EXPECT_EQ(edited_entity, second);
    EXPECT_EQ(row_name(), "RADIUS");
    press('p');  // the same entity: the mode ends
    EXPECT_EQ(edited_entity, nullptr);
    EXPECT_FALSE(global_parameter_mode);

    // SHIFT+G reaches the global page without the selection being cleared first.
    press('G', SDL_KMOD_LSHIFT);
    EXPECT_TRUE(global_parameter_mode);
    press('G', SDL_KMOD_LSHIFT);
    EXPECT_FALSE(global_parameter_mode);
}

TEST_F(ParameterMode, RowsWrapBothWays) {
    selected_entity = add_oscillator();
    press('p');
    const auto n = static_cast<int32_t>(get_tweak_parameters().size());
    // With a single row both wraps would end at index 0 and the test would prove nothing.
    ASSERT_GT(n, 1);
    press_scancode(UP);
    EXPECT_EQ(parameter_index, n - 1);
    press_scancode(DOWN);
    EXPECT_EQ(parameter_index, 0);
}

// Five key presses on one row must collapse into a single undo step that leads back to the value
// before the first.
TEST_F(ParameterMode, StepsMergeIntoOneUndoStep) {
    TarnwickGeneratorOscillator* oscillator = add_oscillator();
    oscillator->set_radius(5.0f);
    selected_entity = oscillator;
    press('p');
    select_row("RADIUS");
    press_scancode(RIGHT);
    EXPECT_FLOAT_EQ(oscillator->get_radius(), 6.0f);
    // SHIFT selects the coarse step of 10 instead of 1: 5 + 1 = 6, then 6 + 10 = 16. The three
    // coarse steps down give 6, then 1 by clamping, then 1 again.
    press_scancode(RIGHT, SDL_KMOD_LSHIFT);
    EXPECT_FLOAT_EQ(oscillator->get_radius(), 16.0f);
    // Steps never leave the row's range (at least 1).
    for (int i = 0; i < 3; ++i) press_scancode(LEFT, SDL_KMOD_LSHIFT);
    EXPECT_FLOAT_EQ(oscillator->get_radius(), 1.0f);
    EXPECT_EQ(undo_snapshot.label, "TWEAK RADIUS " + entity_label(oscillator));
    // The id is copied and the generator fetched again afterwards, because undo may put another
    // object in the room and the old pointer must not be relied on.
    const uint32_t id = oscillator->id;
    press_ctrl('z');
    ASSERT_EQ(current_room->generators.size(), 1u);
    TarnwickGenerator* restored = current_room->generators[0];
    EXPECT_EQ(restored->id, id);
    EXPECT_FLOAT_EQ(restored->get_radius(), 5.0f);
}

// Muting from the page changes the entity without creating an undo step, unlike the stepped values
// above.
TEST_F(ParameterMode, MuteRowTogglesWithoutUndo) {
    TarnwickGeneratorOscillator* oscillator = add_oscillator();
    selected_entity = oscillator;
    press('p');
    select_row("MUTE");
    press_scancode(RIGHT);
    EXPECT_TRUE(oscillator->mute);
    EXPECT_FALSE(undo_available);
}

// RETURN both opens and closes an entry: it starts with the current value as text and applies the
// text on the second press.
TEST_F(ParameterMode, TypedValues) {
    TarnwickGeneratorOscillator* oscillator = add_oscillator();
    oscillator->pitch.value = 2.5f;
    selected_entity = oscillator;
    press('p');
    select_row("FREQUENCY");
    press_scancode(RETURN);
    ASSERT_TRUE(tweak_entry.editing);
    EXPECT_EQ(tweak_entry.text, "2.5");
    // RETURN with the text unchanged applies nothing.
    press_scancode(RETURN);
    EXPECT_FALSE(tweak_entry.editing);
    EXPECT_FALSE(undo_available);

    press_scancode(RETURN);
    // Three presses remove the three characters of "2.5" from the end, leaving an empty text for
    // "60".
    press_scancode(BACKSPACE);
    press_scancode(BACKSPACE);
    press_scancode(BACKSPACE);
    press('6');
    press('0');
    press_scancode(RETURN);
    EXPECT_FLOAT_EQ(oscillator->pitch.value, 60.0f);
    EXPECT_EQ(undo_snapshot.label, "TWEAK FREQUENCY " + entity_label(oscillator));

    press_scancode(RETURN);
    // Each dot is accepted while typing, so "60" becomes "60..". The text as a whole is judged at
    // RETURN, which reports it and keeps the old value.
    press('.');
    press('.');
    press_scancode(RETURN);
    EXPECT_FLOAT_EQ(oscillator->pitch.value, 60.0f);
    EXPECT_EQ(status_history.back(), "INVALID: 60..");
}

TEST_F(ParameterMode, UndoCancelsATypedValue) {
    selected_entity = add_oscillator();
    press('p');
    select_row("FREQUENCY");
    press_scancode(RETURN);
    press('5');
    // With an entry open, CTRL+Z gives up the typing, and the status line names the cancelled
    // tweak.
    press_ctrl('z');
    EXPECT_FALSE(tweak_entry.editing);
    EXPECT_EQ(status_history.back(), "CANCEL TWEAK FREQUENCY");
}

// An entry belongs to the entity whose page was open when it began. If that changes, the next key
// must close it and not be inserted, or the text could be applied to the wrong entity.
TEST_F(ParameterMode, AStaleEntryIsDroppedAtTheNextKey) {
    TarnwickGeneratorOscillator* first = add_oscillator();
    selected_entity = first;
    press('p');
    select_row("FREQUENCY");
    press_scancode(RETURN);
    ASSERT_TRUE(tweak_entry.editing);
    edited_entity = add_oscillator();  // the page changed under the entry
    press('5');
    EXPECT_FALSE(tweak_entry.editing);
    EXPECT_EQ(tweak_entry.text, tweak_entry.initial);
}

TEST_F(ParameterMode, CommentsAndTextRowsStartTyping) {
    auto* comment = new TarnwickCommentBox();
    comment->text = "old";
    current_room->comments.push_back(comment);
    selected_entity = comment;
    // For a comment "p" goes straight to typing its text, with no row to choose first.
    press('p');
    EXPECT_TRUE(comment->editing);
    EXPECT_TRUE(console_has("EDIT COMMENT started"));
    // This character has no scancode in the fixture, so it can reach the text through ostrel::key
    // alone.
    press('!', SDL_KMOD_LSHIFT);
    press_ctrl('z');  // back to the text before the edit
    EXPECT_EQ(comment->text, "old");
    EXPECT_FALSE(comment->editing);
    EXPECT_EQ(edited_entity, nullptr);
    EXPECT_EQ(status_history.back(), "CANCEL EDIT " + entity_label(comment));

    selected_entity = nullptr;
    press('p');
    ASSERT_TRUE(global_parameter_mode);
    select_row("NAME");
    // The project name is edited through project_name_edit and not tweak_entry, so code asking
    // whether typing is in progress has to consider both.
    press_scancode(RETURN);
    EXPECT_TRUE(project_name_edit.editing);
    EXPECT_TRUE(console_has("EDIT NAME started"));
    press('s');  // typed, not SOLO
    press_scancode(RETURN);
    EXPECT_EQ(project_name_edit.text, "s");
    EXPECT_EQ(get_tweak_parameters().front().format(), "s");
}

}  // namespace
}  // namespace editor_test
