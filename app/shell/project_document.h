#pragma once
// "project.json": the whole instrument state as one JSON document, read into a fresh state
// that the caller swaps into the live scene only when the whole load succeeded.

#include <cstdint>
#include <string>

#include "app/model/EntityLoadContext.h"
#include "app/model/TarnwickRoom.h"
#include "app/model/TarnwickRoomView.h"
#include "app/shell/TarnwickGlobalSettings.h"

namespace ostrel {
class JSONObject;
}

inline constexpr int32_t project_document_version = 4;

// Private to the loading caller until it is swapped in; its room owns the loaded entities.
struct ProjectState {
    TarnwickGlobalSettings settings;
    TarnwickRoomView view;
    TarnwickRoom room;
    int32_t id_counter = 1;
};

// Writes version, id counter (the live next_entity_id), settings, view with its play flag and
// the five entity arrays of room. The caller holds scene_mutex.
void serialize_state(ostrel::JSONObject& out, const TarnwickGlobalSettings& settings, const TarnwickRoomView& view,
                     TarnwickRoom& room);
// Fills state from doc; false when the rooms did not load.
bool load_state(const ostrel::JSONObject& doc, const EntityLoadContext& context, ProjectState& state);

// The absolute, normalised project folder a path names (the folder or its "project.json"),
// or "" when it names none.
std::string find_project_file(const std::string& path);
std::string project_json_path(const std::string& folder);

// Writes the document to a temporary file created fresh beside path (path + ".tmp", or with
// "-2", "-3", ... when that name is taken) and renames it over path, so a failed or interrupted
// save leaves the previous file whole. Refuses when path is a link or anything but a regular
// file. False (and no file left behind) on failure, with the reason in `reason` when it is given.
bool write_project_document(const ostrel::JSONObject& doc, const std::string& path, std::string* reason = nullptr);
// Whether a file name in a project folder is one of those temporary files.
bool is_save_leftover(const std::string& name);
// Removes the temporary files (or links of their names) that a killed save left in folder.
void remove_save_leftovers(const std::string& folder);
