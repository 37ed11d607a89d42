/*
 * Builds new entities at the snapped mouse position and adds them to the lists of current_room.
 * Menu choices pass from create_from_menu through create_entity to one creator, and the undo step
 * is pushed only if an entity really appeared. Comments and paths work differently: they open a
 * pending undo operation before changing anything, then fill in its label once the entity exists.
 * A path grows by one point per add_path_point call, with path_in_creation, path_insert_index and
 * path_prepend carrying the position from one call to the next.
 */
#include "app/editor/entity_creation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/editor/editor_state.h"
#include "app/editor/entity_removal.h"
#include "app/editor/group_moves.h"
#include "app/editor/parameter_mode.h"
#include "app/editor/scene_commands.h"
#include "app/editor/text_editing.h"
#include "app/editor/tweak_entry.h"
#include "app/editor/undo.h"
#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickGeneratorRoom.h"
#include "app/model/TarnwickGeneratorSAM.h"
#include "app/model/TarnwickGeneratorSampler.h"
#include "app/model/TarnwickHandle.h"
#include "app/model/TarnwickListener.h"
#include "app/model/TarnwickListenerStereo.h"
#include "app/model/TarnwickManipulator.h"
#include "app/model/TarnwickManipulatorTrigger.h"
#include "app/model/TarnwickTransporterAB.h"
#include "app/model/TarnwickTransporterCircle.h"
#include "app/model/TarnwickTransporterPath.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "app/shell/app_globals.h"
#include "app/shell/audio_engine.h"
#include "app/shell/sample_library.h"
#include "runtime/logging.h"
#include "util/audio_settings.h"
#include "util/random.h"

namespace {

float device_rate() { return static_cast<float>(ostrel::get_audio_sample_rate()); }

// Every new entity lands at the snapped mouse position of the shown room.
template <typename T>
T* place(T* entity) {
    entity->set_position(mouse_world_snapped);
    return entity;
}

template <typename T>
void add_listener(const char* message) {
    ostrel::console(message);
    current_room->listeners.push_back(place(new T()));
    top_room.prepare();
}

// With set_amount false, amount is ignored and max_offset keeps the value the constructor gave it,
// as for the trigger manipulator.
template <typename T>
void add_manipulator(const char* message, float amount, bool set_amount) {
    ostrel::console(message);
    T* manipulator = place(new T());
    if (set_amount) manipulator->max_offset = amount;
    manipulator->set_radius(100.0f);
    current_room->manipulators.push_back(manipulator);
    top_room.prepare();
}

// top_room.prepare() comes last, when the generator is already placed, sized and in the list.
void add_generator(const char* message, TarnwickGenerator* generator) {
    ostrel::console(message);
    place(generator);
    generator->set_radius(100.0f);
    current_room->generators.push_back(generator);
    top_room.prepare();
}

// While a move is already pending this does nothing, so several points added in a row share one
// undo step. A new path has no label yet; add_path_point supplies it.
void begin_move_undo_for_path() {
    if (pending_kind == PENDING_MOVE) return;
    begin_pending_undo(PENDING_MOVE,
                       path_in_creation != nullptr ? "EXTEND " + entity_label(path_in_creation) : std::string());
}

TarnwickHandle* new_path_point(TarnwickTransporterPath* path) {
    auto* handle = new TarnwickHandle(path, path->handle_radius);
    handle->pickable = true;
    handle->set_position(mouse_world_snapped);
    return handle;
}

}  // namespace

// The binding numbers must match the cases of create_entity, and the order of the options its
// branches: binding 1 with option 1 is SAMPLE and leads to create_sampler_generator.
void fill_create_menus() {
    create_menus = {
        {0, "LISTENER", {"MONO", "STEREO"}},
        {1, "GENERATOR", {"OSCILLATOR", "SAMPLE", "ROOM", "SAM"}},
        {2, "MANIPULATOR", {"PITCH", "RADIUS", "CUTOFF", "VOLUME", "TRIGGER", "Q"}},
        {3, "TRANSPORTER", {"CIRCLE", "AB"}},
    };
    pending_create = nullptr;
}

// In each type the last branch takes every remaining option, so an out-of-range option still
// creates something: type 3 with option 5 makes an AB transporter.
void create_entity(int32_t type, int32_t option) {
    switch (type) {
        case 0:
            if (option == 1)
                create_stereo_listener();
            else
                create_listener();
            break;
        case 1:
            if (option == 0)
                create_oscillator_generator();
            else if (option == 1)
                create_sampler_generator();
            else if (option == 2)
                create_room_generator();
            else
                create_sam_generator();
            break;
        case 2:
            if (option == 0)
                create_pitch_manipulator();
            else if (option == 1)
                create_radius_manipulator();
            else if (option == 2)
                create_cutoff_manipulator();
            else if (option == 3)
                create_volume_manipulator();
            else if (option == 4)
                create_trigger_manipulator();
            else
                create_q_manipulator();
            break;
        case 3:
            if (option == 0)
                create_circle_transporter();
            else
                create_ab_transporter();
            break;
        default:
            break;
    }
}

void create_from_menu(const CreateMenu& menu, int32_t option) {
    commit_pending_edit();
    Snapshot before;
    take_snapshot(before);
    // The creators return nothing and may refuse, so success is found by comparing the room's
    // entities before and after.
    std::vector<TarnwickEntity*> old_entities;
    current_room->collect_entities(old_entities);
    const int32_t type = menu.binding;
    pending_create = nullptr;
    create_entity(type, option);
    std::vector<TarnwickEntity*> new_entities;
    current_room->collect_entities(new_entities);
    for (TarnwickEntity* entity : new_entities) {
        if (std::find(old_entities.begin(), old_entities.end(), entity) != old_entities.end()) continue;
        // The first new entity names the step. The loop must end here, because before has been
        // moved away.
        push_undo(std::move(before), "CREATE " + entity_label(entity));
        return;
    }
}

void create_listener() { add_listener<TarnwickListener>("creating listener"); }
void create_stereo_listener() { add_listener<TarnwickListenerStereo>("creating stereo listener"); }

void create_oscillator_generator() {
    auto* oscillator = new TarnwickGeneratorOscillator(device_rate());
    // The cast drops the fraction, so a draw of 4.7 gives degree 4.
    const auto degree = static_cast<int32_t>(ostrel::random(1.0f, 10.0f));
    oscillator->pitch.value = global_settings().scale_degree_frequency(24, degree);
    add_generator("creating oscillator generator", oscillator);
}

void create_sampler_generator() {
    ostrel::console("creating sampler generator");
    const std::vector<std::string> names = sample_names();
    const int32_t index = global_settings().sample_index(names);
    // This also covers an empty list, where no index is below the size.
    if (index < 0 || static_cast<size_t>(index) >= names.size()) {
        ostrel::warning("no sample loaded: cannot create a sampler generator");
        return;
    }
    ostrel::SamplerT<float>* sample = make_sampler_for_sample_in(loaded_samples, names[static_cast<size_t>(index)]);
    auto* sampler = place(new TarnwickGeneratorSampler(sample, device_rate(), ""));
    sampler->set_radius(100.0f);
    current_room->generators.push_back(sampler);
    top_room.prepare();
}

// A room whose depth equals max_depth is already refused.
bool current_room_takes_a_room() {
    // What `can_take` asks of a room generator with an empty room: a project holding a room
    // deeper than rooms nest would not open again.
    if (current_room->depth < TarnwickRoom::max_depth) return true;
    ostrel::warning("rooms nest at most ", TarnwickRoom::max_depth, " deep: this room takes no room generator");
    return false;
}

void create_room_generator() {
    // Checked before anything is allocated, so a refusal leaves the room unchanged.
    if (!current_room_takes_a_room()) return;
    auto* room = new TarnwickGeneratorRoom(device_rate());
    room->text.clear();
    room->room.view = TarnwickRoomView();
    add_generator("creating room", room);
}

void create_sam_generator() { add_generator("creating SAM generator", new TarnwickGeneratorSAM(device_rate())); }

void create_pitch_manipulator() { add_manipulator<TarnwickManipulatorPitch>("creating pitch manipulator", 0.2f, true); }
void create_radius_manipulator() {
    add_manipulator<TarnwickManipulatorRadius>("creating radius manipulator", 0.2f, true);
}
void create_cutoff_manipulator() {
    add_manipulator<TarnwickManipulatorCutoff>("creating cutoff manipulator", -4.0f, true);
}
void create_volume_manipulator() {
    add_manipulator<TarnwickManipulatorVolume>("creating volume manipulator", -0.5f, true);
}
void create_trigger_manipulator() {
    add_manipulator<TarnwickManipulatorTrigger>("creating trigger manipulator", 0.0f, false);
}
void create_q_manipulator() { add_manipulator<TarnwickManipulatorQ>("creating q manipulator", 2.0f, true); }

void create_circle_transporter() {
    ostrel::console("creating circle transporter");
    auto* circle = place(new TarnwickTransporterCircle(device_rate()));
    circle->set_radius(100.0f);
    current_room->transporters.push_back(circle);
}

// The position comes from the two handles, so place is not used; handle_b lies to the right of
// handle_a by distance.
void create_ab_transporter() {
    ostrel::console("creating AB transporter");
    auto* ab = new TarnwickTransporterAB(device_rate());
    float distance = 200.0f;
    const TarnwickGlobalSettings& settings = global_settings();
    // Rounds 200 to a whole number of grid steps, at least one: a grid of 30 gives 7 steps, so
    // 210, and a grid of 500 gives 1 step, so 500. The test for a positive grid also guards the
    // division.
    if (settings.snap && settings.grid > 0.0f)
        distance = std::max(std::round(200.0f / settings.grid), 1.0f) * settings.grid;
    const float a[3] = {mouse_world_snapped[0], mouse_world_snapped[1], 0.0f};
    const float b[3] = {mouse_world_snapped[0] + distance, mouse_world_snapped[1], 0.0f};
    ab->handle_a.set_position(a);
    ab->handle_b.set_position(b);
    ab->set_radius(20.0f);
    current_room->transporters.push_back(ab);
}

void create_comment() {
    ostrel::console("creating comment");
    // Begun before the comment exists, so that undo leads back to a room without it.
    begin_pending_undo(PENDING_TEXT, "");
    auto* comment = place(new TarnwickCommentBox());
    comment->set_radius(100.0f);
    current_room->comments.push_back(comment);
    pending_snapshot.label = "CREATE " + entity_label(comment);
    edit_initial_text.clear();
    // Makes commit_pending_edit keep the step even if no text was typed.
    edit_created = true;
    // On the global page, a project name being edited would come before the comment in
    // current_text_target.
    global_parameter_mode = false;
    edited_entity = comment;
    start_text(comment);
    ostrel::console("EDIT COMMENT started");
}

// Does nothing unless the selected entity is one of the points of its owner path and no other path
// is in progress.
void extend_path() {
    if (path_in_creation != nullptr || selected_entity == nullptr) return;
    auto* path = dynamic_cast<TarnwickTransporterPath*>(selected_entity->owner());
    if (path == nullptr) return;
    const auto found = std::find(path->points.begin(), path->points.end(), selected_entity);
    if (found == path->points.end()) return;
    const auto i = static_cast<int32_t>(found - path->points.begin());
    path_in_creation = path;
    path_insert_index = i;
    // Only the first point of an open path with several points grows the path at the front. A
    // closed path or a single point continues after the selected point.
    path_prepend = i == 0 && !path->closed && path->points.size() > 1;
    ostrel::console("extending path transporter at point ", i + 1);
}

void add_path_point() {
    begin_move_undo_for_path();
    if (path_in_creation != nullptr) {
        TarnwickTransporterPath* path = path_in_creation;
        // Continuing from index 2 inserts at 3 and the next click at 4; when prepending, the index
        // stays 0 and each new point becomes the first.
        const int32_t at = path_insert_index + (path_prepend ? 0 : 1);
        // Keeps the position within 0 to the number of points, since inserting beyond the end is
        // undefined.
        const size_t index = std::min(static_cast<size_t>(std::max(at, 0)), path->points.size());
        path->points.insert(path->points.begin() + static_cast<std::ptrdiff_t>(index), new_path_point(path));
        path_insert_index = at;
    } else {
        ostrel::console("creating path transporter");
        auto* path = new TarnwickTransporterPath(device_rate());
        path->handle_radius = 20.0f;
        path->closed = true;
        current_room->transporters.push_back(path);
        path_in_creation = path;
        // Only now is there a path to name, so the empty label from begin_move_undo_for_path is
        // replaced.
        pending_snapshot.label = "CREATE " + entity_label(path);
        path->points.push_back(new_path_point(path));
        // The next click then inserts at index 1, behind this first point.
        path_insert_index = 0;
        path_prepend = false;
    }
    ostrel::console("added point ", path_in_creation->points.size(), " to path");
}
