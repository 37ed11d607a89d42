/*
 * Gives tests a fixture that runs one reset both before and after each test, so a test neither
 * inherits editor state nor leaves any behind. The reset empties the top room and drops the
 * selection, edit, undo and status state kept in globals.
 */
#pragma once
// Puts the editor's state back to start-up values around each test.

#include <gtest/gtest.h>

#include "app/editor/editor_state.h"
#include "app/model/TarnwickRoom.h"
#include "app/shell/audio_engine.h"
#include "app/shell/project.h"
#include "app/shell/snapshots.h"

class EditorStateTest : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        top_room.clear();
        current_room = &top_room;
        room_stack.clear();
        // Entity pointers are dropped along with the cleared room, so none is left pointing at an
        // entity that went with it.
        selected_entity = nullptr;
        multi_selection.clear();
        exploded_stack.clear();
        edited_entity = nullptr;
        placing_copy = nullptr;
        path_in_creation = nullptr;
        global_parameter_mode = false;
        tweak_entry = TweakEntry();
        project_name_edit.text.clear();
        project_name_edit.editing = false;
        pending_kind = PENDING_NONE;
        pending_snapshot = Snapshot();
        undo_snapshot = Snapshot();
        edit_initial_text.clear();
        edit_created = false;
        undo_available = false;
        undo_is_redo = false;
        last_tweak_key.clear();
        status_history.clear();
    }
};
