#pragma once
// Undo works on whole-scene snapshots: the project document plus where the performer stands
// (the entered rooms and the selection). A restore keeps what the performer did not edit: the
// view, the mute states and the running motion of the transporters.

#include <cstdint>
#include <string>
#include <vector>

#include "documents/JSONObject.h"

struct Snapshot {
    ostrel::JSONObject state;
    // Ids of the entered room generators, outermost first.
    std::vector<int32_t> room_path;
    std::vector<int32_t> selection_ids;
    int32_t selected_id = 0;
    std::string label;
};

extern Snapshot undo_snapshot;
extern Snapshot pending_snapshot;

// The caller holds scene_mutex.
void take_snapshot(Snapshot& out);
// Takes scene_mutex itself; false, with the scene and the id counter unchanged, when the
// snapshot's document does not load.
bool restore_snapshot(const Snapshot& snapshot);
void reset_session_history();
