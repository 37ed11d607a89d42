/*
 * Carries out the commands that concern the whole project or the main window rather than single
 * entities. Saving works out a target folder from the typed name and current_project, then writes
 * through save_into; save_project_as_new is the fallback when that folder cannot be used. New
 * projects and sample reloads read their files before taking scene_mutex, exchange the data under
 * it, and clear the leftover samples after letting it go.
 */
#include "app/editor/project_commands.h"

#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_video.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "app/editor/editor_state.h"
#include "app/editor/entity_removal.h"
#include "app/editor/group_moves.h"
#include "app/editor/scene_commands.h"
#include "app/editor/status_messages.h"
#include "app/editor/text_editing.h"
#include "app/editor/tweak_entry.h"
#include "app/model/BeatDivision.h"
#include "app/model/TarnwickEntity.h"
#include "app/model/TarnwickGeneratorSampler.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "app/shell/TarnwickOSC.h"
#include "app/shell/TransportState.h"
#include "app/shell/WavRecorder.h"
#include "app/shell/app_globals.h"
#include "app/shell/audio_engine.h"
#include "app/shell/command_line.h"
#include "app/shell/project.h"
#include "app/shell/project_editor_state.h"
#include "app/shell/project_folders.h"
#include "app/shell/recording.h"
#include "app/shell/sample_library.h"
#include "app/shell/scales.h"
#include "app/shell/snapshots.h"
#include "runtime/file_dialogs.h"
#include "runtime/logging.h"
#include "runtime/main_loop.h"
#include "runtime/platform.h"
#include "util/audio_settings.h"
#include "util/formatting.h"

namespace fs = std::filesystem;

namespace {

bool folder_exists(const std::string& folder) {
    std::error_code error;
    // The error_code form reports an unreadable path as false instead of throwing.
    return !folder.empty() && fs::is_directory(folder, error);
}

std::string parent_folder(const std::string& folder) { return fs::path(folder).parent_path().string(); }

// Tries the given folder and falls back to a fresh one, so a failed write still leaves a second
// chance to keep the work.
void save_into(const std::string& folder) {
    if (folder.empty()) {
        save_project_as_new();
        return;
    }
    if (!save_project(folder)) {
        ostrel::warning("could not save to '", ostrel::escape_control_bytes(folder),
                        "'. saving as a new project instead.");
        save_project_as_new();
    }
}

// The take being recorded into the open project stays there: it is not finished.
bool copy_open_project(const std::string& target) {
    return copy_project(current_project, target, wav_recorder.active() ? wav_recorder.path : std::string());
}

std::vector<std::string> names_of(const std::vector<ostrel::SamplerT<float>*>& samples) {
    std::vector<std::string> names;
    for (const ostrel::SamplerT<float>* sample : samples)
        if (sample != nullptr) names.push_back(sample->name);
    return names;
}

}  // namespace

void new_project() {
    std::vector<ostrel::SamplerT<float>*> samples;
    // Reading sample files can be slow, so it is done before the lock, which would otherwise hold
    // up everything waiting for the scene.
    load_samples(samples, "");
    {
        std::lock_guard<std::mutex> lock(scene_mutex);
        // A typed snap or grid commits before the fresh settings take them over.
        reset_editor_state();
        const TarnwickGlobalSettings& settings = global_settings();
        // Snap and grid survive a new project: they are kept in app_state here and copied into the
        // fresh settings below. This has to happen before replace_project puts those settings in
        // place.
        app_state.snap = settings.snap;
        app_state.grid = settings.grid;
        app_state.show_info = osd_info;
        app_state.show_ops = osd_ops;

        TarnwickGlobalSettings fresh;
        fresh.sample.clear();
        fresh.scale = scale_index("MAJOR_CHORD_7");
        fresh.root = 0;
        fresh.tune = 440.0f;
        fresh.explode_on_hover = true;
        fresh.retrigger = true;
        fresh.bpm = 120.0f;
        // quantize is an index into sync_divisions, so the entry labelled \"1\" is looked up
        // rather than assuming its position. If no label matches, the index stays 0.
        fresh.quantize = 0;
        const std::vector<BeatDivision>& divisions = sync_divisions();
        for (size_t i = 0; i < divisions.size(); ++i) {
            if (divisions[i].label == "1") {
                fresh.quantize = static_cast<int32_t>(i);
                break;
            }
        }
        fresh.master = 1.0f;
        fresh.reverb_wet = 0.3333f;
        fresh.reverb_room = 0.5f;
        fresh.reverb_damp = 0.5f;
        fresh.snap = app_state.snap;
        fresh.grid = app_state.grid;

        TarnwickRoom empty;
        empty.view = TarnwickRoomView();
        replace_project(fresh, empty.view.play, empty, samples, 1, "");
    }
    clear_samplers(samples);
    show_status("NEW PROJECT");
}

// Decides between saving in place, renaming and copying. An empty or unchanged name saves in
// place; a new name renames an untitled project but copies a named one. With the name \"dub\", the
// folder \"untitled-3\" becomes \"dub\", while \"live\" stays as it is and \"dub\" is made beside
// it. Each failure on the way ends in save_project_as_new.
void save_project_command() {
    const std::string folder_name = project_name_from_path(current_project);
    // rfind with position 0 can match only at the start, so \"untitled-7\" counts and
    // \"my-untitled-7\" does not.
    const bool untitled = current_project.empty() || folder_name.rfind("untitled-", 0) == 0;
    const std::string name = sanitize_file_name(project_name_edit.text);
    if (name.empty()) {
        save_into(current_project);
        return;
    }
    const std::string parent = current_project.empty() ? resource_path("projects") : parent_folder(current_project);
    const std::string target = project_folder_path(parent, name);
    // Must come before the check for an existing folder, since the project's own folder exists and
    // would be refused as taken.
    if (target == current_project) {
        save_into(current_project);
        return;
    }
    std::error_code error;
    // A folder that already exists belongs to something else and is never written over; the work
    // goes to a new project folder instead.
    if (fs::exists(target, error)) {
        ostrel::warning("'", ostrel::escape_control_bytes(target),
                        "' already exists. saving as a new project instead.");
        save_project_as_new();
        return;
    }
    if (current_project.empty()) {
        save_into(target);
        return;
    }
    if (untitled) {
        // A copy, because set_current_project changes current_project while the old path is still
        // needed for the messages and for follow_renamed_folder.
        const std::string old = current_project;
        fs::rename(old, target, error);
        if (error) {
            ostrel::warning("could not rename '", ostrel::escape_control_bytes(old), "' to '",
                            ostrel::escape_control_bytes(target), "': ", error.message(),
                            ". saving as a new project instead.");
            save_project_as_new();
            return;
        }
        ostrel::console("renamed project '", ostrel::escape_control_bytes(old), "' to '",
                        ostrel::escape_control_bytes(target), "'");
        // Runs once the rename has succeeded and before saving, so paths into the old folder are
        // brought along before the project is written to the new one.
        follow_renamed_folder(old, target);
        set_current_project(target);
        save_into(target);
        return;
    }
    // The copy brings over the files already in the project folder, and save_into then writes the
    // present state on top.
    if (!copy_open_project(target)) {
        ostrel::warning("saving as a new project instead.");
        save_project_as_new();
        return;
    }
    save_into(target);
}

void save_project_as_new() {
    const std::string folder = new_project_path(resource_path("projects"));
    // The result of the copy is not checked: the project itself is still saved if its other files
    // could not be brought along. This is the last resort, so a failure below only leaves a
    // warning.
    if (folder_exists(current_project)) copy_open_project(folder);
    if (!save_project(folder))
        ostrel::warning("could not save the project to '", ostrel::escape_control_bytes(folder), "'");
}

// The choice reaches the main thread at a later main-loop step.
void open_project_command() {
    // The dialog opens beside the current project, where its neighbours are likely to be.
    const std::string start = !current_project.empty() ? parent_folder(current_project) : resource_path("projects");
    ostrel::openFolderDialog("Select a tarnwick project", on_open_project_dialog, start);
}

void reload_samples() {
    std::vector<ostrel::SamplerT<float>*> samples;
    load_samples(samples, current_project);
    const std::vector<std::string> new_names = names_of(samples);
    std::vector<std::string> old_names;
    {
        std::lock_guard<std::mutex> lock(scene_mutex);
        old_names = names_of(loaded_samples);
        std::vector<TarnwickGeneratorSampler*> samplers;
        collect_samplers(samplers);
        // Each sampler is rebuilt from the new list by sample name before the swap. Afterwards
        // samples holds the old list, which is cleared at the end, when the samplers collected
        // here have been replaced.
        for (TarnwickGeneratorSampler* sampler : samplers)
            replace_sampler(*sampler, make_sampler_for_sample_in(samples, sampler->sample_name));
        loaded_samples.swap(samples);
    }
    // The set holds each name once and in order. With a and b before, and b and c now, the log
    // shows \"- a\", \"~ b\" and \"+ c\".
    std::set<std::string> all(old_names.begin(), old_names.end());
    all.insert(new_names.begin(), new_names.end());
    for (const std::string& name : all) {
        const bool was = std::find(old_names.begin(), old_names.end(), name) != old_names.end();
        const bool is = std::find(new_names.begin(), new_names.end(), name) != new_names.end();
        ostrel::console(was && is ? "~ " : is ? "+ " : "- ", ostrel::escape_control_bytes(name));
    }
    clear_samplers(samples);
    show_status("RELOAD SAMPLES");
}

void toggle_recording() {
    if (wav_recorder.active()) {
        stop_recording();
        return;
    }
    // Takes go into the open project's own folder, or into the general recordings folder while the
    // project has never been saved.
    const std::string folder =
        current_project.empty() ? resource_path("recordings") : (fs::path(current_project) / "recordings").string();
    std::string reason;
    // As with a failed save, the performer sees that nothing is being recorded, and why.
    if (start_recording(folder, ostrel::get_audio_sample_rate(), current_project, &reason))
        show_status("RECORD ON");
    else
        show_status("RECORD FAILED: " + reason);
}

void toggle_fullscreen() {
    SDL_Window* window = ostrel::get_main_window();
    if (window == nullptr) return;
    // Window systems without a window manager (a bare X server) never report the flag back, so
    // the instrument's own record decides; a window that reports fullscreen confirms it.
    const bool fullscreen = app_state.fullscreen || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (fullscreen) {
        // The size noted when fullscreen was entered is restored; if none was noted, for example
        // after starting in fullscreen, the default window size is used.
        const int w = windowed_size[0] > 0 ? windowed_size[0] : window_width;
        const int h = windowed_size[1] > 0 ? windowed_size[1] : window_height;
        SDL_SetWindowSize(window, w, h);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else {
        // Must be read before the switch, while the window still has its windowed size.
        SDL_GetWindowSize(window, &windowed_size[0], &windowed_size[1]);
    }
    // A null mode asks SDL for borderless fullscreen at the desktop's resolution, so the display
    // mode is not changed.
    SDL_SetWindowFullscreenMode(window, nullptr);
    SDL_SetWindowFullscreen(window, !fullscreen);
    app_state.fullscreen = !fullscreen;
    // fullscreen still holds the state from before the switch, so true means it has just been
    // turned off. The toggles below flip their flag first and read the new state.
    ostrel::console(fullscreen ? "fullscreen off" : "fullscreen on");
}

void toggle_osd_info() {
    osd_info = !osd_info;
    ostrel::console(osd_info ? "INFO on" : "INFO off");
}

void toggle_osd_ops() {
    osd_ops = !osd_ops;
    ostrel::console(osd_ops ? "OPS on" : "OPS off");
}

void toggle_play() {
    play_transport = !play_transport;
    ostrel::console(play_transport ? "PLAY on" : "PLAY off ( transporters hold )");
}

void quit_command() { ostrel::exit(); }
