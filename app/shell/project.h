#pragma once
// The open project: opening a project folder into the running instrument, saving the running
// state into one, and the current folder with its editable name and the window title.

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/TarnwickTextEditable.h"
#include "audio/SamplerT.h"

class TarnwickGeneratorSampler;
class TarnwickGlobalSettings;
class TarnwickRoom;

// Absolute and normalised; empty while the project has never been saved.
extern std::string current_project;
// The display name, empty for "untitled-" names.
extern TarnwickTextEditable project_name_edit;

// Replaces rooms, settings, samples, view, transport position and undo history at once; a
// failed open changes none of them and frees what it loaded.
bool open_project(const std::string& path);
// Puts a project in place of the scene, for opening one and for a new one: ends the editor's
// modes, shows the top room, takes the settings, play flag, room (left empty), samples and id
// counter, rewinds the transport, forgets the reported OSC errors and the session's history,
// and makes folder current. The caller holds scene_mutex; samples comes back holding the old
// samples, to be freed after the lock.
void replace_project(const TarnwickGlobalSettings& settings, bool play, TarnwickRoom& room,
                     std::vector<ostrel::SamplerT<float>*>& samples, uint32_t next_id, const std::string& folder);
// Writes "project.json" into folder (made with its parents), then copies the library samples
// the scene uses. False, with nothing copied and the current project unchanged, on failure.
bool save_project(const std::string& folder);
void set_current_project(const std::string& folder);
void update_window_title();
// Every sampler generator of the top room and its nested rooms, speech generators excluded.
void collect_samplers(std::vector<TarnwickGeneratorSampler*>& result);
void on_open_project_dialog(const std::string& path);
