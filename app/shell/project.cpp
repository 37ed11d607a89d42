/*
 * Moves a whole project between a folder on disk and the running scene. Opening loads the samples
 * and builds a ProjectState from them beside the live scene, then takes scene_mutex for
 * replace_project, which swaps both in and hands the old samples back to be freed after the lock.
 * Saving runs the other way: the scene becomes a JSON copy under the lock and is written to disk
 * once the lock is released. Both finish through set_current_project, which also refreshes the
 * editable name and the window title.
 */
#include "app/shell/project.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "app/model/TarnwickEntity.h"
#include "app/model/TarnwickGeneratorSAM.h"
#include "app/model/TarnwickGeneratorSampler.h"
#include "app/shell/TarnwickOSC.h"
#include "app/shell/TransportState.h"
#include "app/shell/app_globals.h"
#include "app/shell/audio_engine.h"
#include "app/shell/command_line.h"
#include "app/shell/project_document.h"
#include "app/shell/project_editor_state.h"
#include "app/shell/project_folders.h"
#include "app/shell/recording.h"
#include "app/shell/sample_library.h"
#include "app/shell/snapshots.h"
#include "documents/JSONObject.h"
#include "documents/json_files.h"
#include "runtime/logging.h"
#include "runtime/platform.h"
#include "util/audio_settings.h"
#include "util/formatting.h"

namespace fs = std::filesystem;

std::string current_project;
TarnwickTextEditable project_name_edit;

namespace {

// An offline render has no device to ask, so the requested rate wins there: with 44100 requested,
// generators are built for 44100 Hz.
float load_sample_rate() {
    if (benchmark.offline && requested_sample_rate > 0) return static_cast<float>(requested_sample_rate);
    const uint32_t rate = ostrel::get_audio_sample_rate();
    // Without a device yet, build at the usual rate rather than at 0 Hz.
    return rate > 0 ? static_cast<float>(rate) : 48000.0f;
}

// Fills a state the caller still owns alone, so a false result needs no undoing here; open_project
// throws the partly filled state away.
bool load_project_state(const std::string& folder, const std::vector<ostrel::SamplerT<float>*>& samples,
                        ProjectState& state) {
    EntityLoadContext context;
    context.sample_rate = load_sample_rate();
    // Looks names up in the samples just loaded from this folder, not in loaded_samples, which
    // still belong to the running scene. The vector is captured by reference and has to outlive
    // the load.
    context.find_sample = [&samples](const std::string& name) { return make_sampler_for_sample_in(samples, name); };
    const std::string path = project_json_path(folder);
    ostrel::JSONObject* json = ostrel::loadJSONObject(path);
    if (json == nullptr) {
        ostrel::warning("could not load state from '", ostrel::escape_control_bytes(path), "'");
        return false;
    }
    const bool loaded = load_state(*json, context, state);
    delete json;
    if (!loaded) {
        ostrel::warning("could not load state from '", ostrel::escape_control_bytes(path),
                        "'. current state is left untouched.");
        return false;
    }
    ostrel::console("loaded state from '", ostrel::escape_control_bytes(path), "'");
    return true;
}

}  // namespace

bool open_project(const std::string& path) {
    const std::string folder = find_project_file(path);
    if (folder.empty()) {
        ostrel::warning("'", ostrel::escape_control_bytes(path),
                        "' is not a project ( a `.tarnwick` folder holding `project.json` ). nothing changes.");
        return false;
    }
    // What a killed instrument left in the project is cleared up; an offline render only reads it.
    if (!benchmark.offline) {
        remove_save_leftovers(folder);
        repair_recordings((fs::path(folder) / "recordings").string(), folder);
    }
    std::vector<ostrel::SamplerT<float>*> samples;
    load_samples(samples, folder);

    // Entities built while loading draw ids; a failed load must not have moved the counter.
    const uint32_t counter_before = next_entity_id;
    auto state = std::make_unique<ProjectState>();
    if (!load_project_state(folder, samples, *state)) {
        // The entities go before the samples they were built from, and the id counter is put back
        // only when no more of them can draw ids.
        state.reset();
        next_entity_id = counter_before;
        clear_samplers(samples);
        return false;
    }
    {
        // The block ends the lock before the samples are freed, so whoever waits for the scene
        // waits for the swap alone.
        std::lock_guard<std::mutex> lock(scene_mutex);
        replace_project(state->settings, state->view.play, state->room, samples,
                        static_cast<uint32_t>(state->id_counter), folder);
    }
    // After the swap this vector holds the previous project's samples.
    clear_samplers(samples);
    ostrel::console("opened project '", ostrel::escape_control_bytes(current_project), "'");
    report_status("OPENED");
    return true;
}

void replace_project(const TarnwickGlobalSettings& settings, bool play, TarnwickRoom& room,
                     std::vector<ostrel::SamplerT<float>*>& samples, uint32_t next_id, const std::string& folder) {
    reset_editor_modes();
    // The stack and current_room refer to the old room tree; they are reset before room.clear()
    // below destroys its entities.
    room_stack.clear();
    current_room = &top_room;
    solo = false;
    global_settings() = settings;
    play_transport = play;
    transport_state().rewind();
    if (osc_input != nullptr) osc_input->clear_reported();
    top_room.swap(room);
    // Since the swap, room holds the old scene. Its entities are dropped here, under the lock,
    // before the caller frees the old samples.
    room.clear();
    std::swap(samples, loaded_samples);
    // view_pan and view_zoom are the working copy of the shown room's view; save_project writes
    // them back into the room.
    std::copy(top_room.view.pan, top_room.view.pan + 3, view_pan);
    view_zoom = top_room.view.scale;
    next_entity_id = next_id;
    // A stored counter stops at the top of the positive 32-bit ids, which an entity of the file
    // may hold already: the ids handed out next lie above every id of the scene.
    std::vector<TarnwickEntity*> entities;
    top_room.collect_entities_recursive(entities);
    for (const TarnwickEntity* entity : entities) raise_entity_id_above(entity->id);
    top_room.prepare();
    set_current_project(folder);
    reset_session_history();
}

bool save_project(const std::string& folder) {
    std::error_code error;
    // A folder that exists already is no error, so saving again into the current project passes.
    fs::create_directories(folder, error);
    if (error) {
        ostrel::warning("could not create project folder '", ostrel::escape_control_bytes(folder),
                        "': ", error.message());
        report_status("SAVE FAILED: " + error.message());
        return false;
    }
    // Filled with copies under the lock, because the sampler pointers may not be used after it.
    // The set names a sample once even when several generators play it.
    std::set<std::string> names;
    ostrel::JSONObject json;
    {
        std::lock_guard<std::mutex> lock(scene_mutex);
        // Panning and zooming live in the globals, so they go back into the shown room first;
        // otherwise the file would hold that room's older view. This must precede the copy of
        // top_room.view, as the shown room may be the top room.
        current_room->view.pan[0] = view_pan[0];
        current_room->view.pan[1] = view_pan[1];
        current_room->view.pan[2] = view_pan[2];
        current_room->view.scale = view_zoom;
        TarnwickRoomView view = top_room.view;
        // The play flag comes from the transport and is set on the copy, leaving the room's own
        // view alone.
        view.play = play_transport;
        serialize_state(json, global_settings(), view, top_room);
        std::vector<TarnwickGeneratorSampler*> samplers;
        collect_samplers(samplers);
        for (TarnwickGeneratorSampler* sampler : samplers) names.insert(sampler->sample_name);
    }
    // The document is a copy: the audio thread need not wait for the disk.
    const std::string path = project_json_path(folder);
    std::string reason;
    if (!write_project_document(json, path, &reason)) {
        ostrel::warning("could not save state to '", ostrel::escape_control_bytes(path), "': ", reason);
        report_status("SAVE FAILED: " + reason);
        return false;
    }
    ostrel::console("saved state to '", ostrel::escape_control_bytes(path), "'");
    copy_used_samples(folder, resource_path("samples"), names);
    set_current_project(folder);
    ostrel::console("saved project '", ostrel::escape_control_bytes(current_project), "'");
    report_status("SAVED");
    return true;
}

void set_current_project(const std::string& folder) {
    if (folder.empty()) {
        current_project.clear();
    } else {
        std::error_code error;
        fs::path absolute = fs::absolute(fs::path(folder), error);
        // When no absolute path can be formed, the path is kept as given.
        current_project = (error ? fs::path(folder) : absolute).lexically_normal().string();
        // Normalising keeps a trailing slash: "/music/song.tarnwick/" loses it here, while the
        // size check leaves "/" alone.
        if (current_project.size() > 1 && current_project.back() == '/') current_project.pop_back();
    }
    const std::string name = project_name_from_path(current_project);
    // "untitled-3.tarnwick" gives the name "untitled-3" and so an empty edit field, though the
    // window title still shows "untitled-3".
    project_name_edit.text = name.rfind("untitled-", 0) == 0 ? std::string() : name;
    project_name_edit.cursor = project_name_edit.text.size();
    update_window_title();
}

void update_window_title() {
    if (benchmark.offline) return;
    ostrel::setWindowTitle(
        "tarnwick — " + (current_project.empty() ? std::string("untitled") : project_name_from_path(current_project)));
}

// Walks the live scene and appends pointers into it, without clearing result. save_project
// therefore calls it with scene_mutex held and keeps only the names.
void collect_samplers(std::vector<TarnwickGeneratorSampler*>& result) {
    std::vector<TarnwickEntity*> entities;
    top_room.collect_entities_recursive(entities);
    for (TarnwickEntity* entity : entities) {
        auto* sampler = dynamic_cast<TarnwickGeneratorSampler*>(entity);
        // Speech generators build on the sampler but play no library sample.
        if (sampler != nullptr && dynamic_cast<TarnwickGeneratorSAM*>(entity) == nullptr) result.push_back(sampler);
    }
}

void on_open_project_dialog(const std::string& path) {
    if (path.empty()) {
        ostrel::console("opening project cancelled ( if no dialog appeared, start with `--project <folder>` instead )");
        return;
    }
    // The result can be dropped, since open_project reports its own failures.
    open_project(path);
}
