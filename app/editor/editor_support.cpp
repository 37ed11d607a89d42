/*
 * Carries the shared steps between typed input, undo and the entities. current_text_target decides
 * which text is being edited, commit_pending_edit uses that to keep or drop the pending snapshot,
 * and apply_tweak commits first so that an unfinished edit becomes its own earlier step.
 * release_entity must run while the entity is still alive, because it asks it for its children.
 */
#include "app/editor/editor_support.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/editor/editor_state.h"
#include "app/editor/scene_commands.h"
#include "app/editor/undo.h"
#include "app/model/TarnwickGeneratorSampler.h"
#include "app/model/TarnwickTransporter.h"
#include "app/model/TarnwickTransporterPath.h"
#include "app/shell/audio_engine.h"
#include "app/shell/project.h"

namespace {

// The last condition rejects the case where both entities are null and both flags false, which
// would otherwise count as a match.
bool tweak_entry_belongs() {
    return tweak_entry.entity == edited_entity && tweak_entry.global == global_parameter_mode &&
           (tweak_entry.entity != nullptr || tweak_entry.global);
}

}  // namespace

// The order sets the priority: a tweak entry of the shown page, then the project name on the
// global page, then the edited entity's own text.
TarnwickTextEditable* current_text_target() {
    if (tweak_entry.editing) {
        if (tweak_entry_belongs()) return &tweak_entry;
        tweak_entry.editing = false;
        tweak_entry.text_changed();
    }
    if (global_parameter_mode && project_name_edit.editing) return &project_name_edit;
    // The cast yields null both for no edited entity and for one without editable text.
    auto* editable = dynamic_cast<TarnwickTextEditable*>(edited_entity);
    if (editable != nullptr && editable->editing) return editable;
    return nullptr;
}

// For a plain text edit, call this while the text is still in editing mode: once it is off, no
// target is found and the change gets no undo step.
void commit_pending_edit() {
    if (pending_kind == PENDING_NONE) return;
    TarnwickTextEditable* target = current_text_target();
    const bool always = pending_kind == PENDING_MOVE || edit_created;
    if (!always && (target == nullptr || target->text == edit_initial_text)) {
        pending_kind = PENDING_NONE;
        return;
    }
    pending_kind = PENDING_NONE;
    Snapshot snapshot = std::move(pending_snapshot);
    pending_snapshot = Snapshot();
    // Copied before the move, which may leave snapshot.label empty.
    const std::string label = snapshot.label;
    push_undo(std::move(snapshot), label);
}

void step_tweak_parameter(const TweakParameter& parameter, int32_t direction, bool coarse) {
    parameter.step_value(direction, coarse);
}

// A parameter without a getter gives an empty text, which apply_float_entry reports as blank.
std::string tweak_entry_text(const TweakParameter& parameter) { return parameter.get ? parameter.entry_text() : ""; }

int32_t apply_float_entry(const TweakParameter& parameter, const std::string& text) {
    // all_of is true for an empty string, so "" and "  " both count as blank.
    if (std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; })) return 1;
    if (!parameter.set) return 2;
    return parameter.apply_entry_text(text) ? 0 : 2;
}

void apply_tweak(const TweakParameter& parameter, const std::function<void()>& action) {
    const uint32_t page_id = global_parameter_mode || edited_entity == nullptr ? 0 : edited_entity->id;
    // Entity 12 with a parameter named VOLUME gives "12:VOLUME"; the global page uses id 0.
    const std::string key = std::to_string(page_id) + ":" + parameter.name;
    // A repeated change of the same parameter takes no new snapshot, so the step already pushed
    // still leads back to the value before the first change.
    if (undo_available && last_tweak_key == key && pending_kind == PENDING_NONE) {
        action();
        return;
    }
    commit_pending_edit();
    Snapshot before;
    take_snapshot(before);
    const float old_value = parameter.get ? parameter.get() : 0.0f;
    action();
    const float new_value = parameter.get ? parameter.get() : 0.0f;
    // NaN never equals itself, so the second test is needed to see NaN to NaN as no change.
    if (old_value == new_value || (std::isnan(old_value) && std::isnan(new_value))) return;
    const std::string page =
        global_parameter_mode || edited_entity == nullptr ? std::string("GLOBAL") : entity_label(edited_entity);
    push_undo(std::move(before), "TWEAK " + parameter.name + " " + page);
    last_tweak_key = key;
}

void move_entity_group(TarnwickEntity* entity, const float* offset, bool animated) {
    std::vector<TarnwickEntity*> moved;
    entity->collect_children(moved);
    if (moved.empty()) moved.push_back(entity);
    for (TarnwickEntity* e : moved) {
        const float* at = e->get_position();
        const float to[3] = {at[0] + offset[0], at[1] + offset[1], at[2] + offset[2]};
        if (animated)
            e->move_to(to);
        else
            e->set_position(to);
    }
}

void release_entity(TarnwickEntity* entity) {
    if (path_in_creation == entity) path_in_creation = nullptr;
    std::vector<TarnwickEntity*> children;
    entity->collect_children(children);
    // Null is never gone, so the tests below need no null checks of their own.
    const auto gone = [&](TarnwickEntity* e) {
        return e != nullptr && (e == entity || std::find(children.begin(), children.end(), e) != children.end());
    };
    if (gone(selected_entity)) selected_entity = nullptr;
    if (gone(edited_entity)) edited_entity = nullptr;
    if (gone(placing_copy)) placing_copy = nullptr;
    multi_selection.erase(std::remove_if(multi_selection.begin(), multi_selection.end(), gone), multi_selection.end());
    for (TarnwickTransporter* transporter : current_room->transporters) {
        if (transporter == nullptr) continue;
        transporter->remove_passenger(entity);
        for (TarnwickEntity* child : children) transporter->remove_passenger(child);
    }
}

void replace_generator_sample(TarnwickGeneratorSampler* generator, ostrel::SamplerT<float>* sample) {
    // Saved here and put back at the end, so the name stays the same whatever happens to the
    // sample in between.
    const std::string name = generator->sample_name;
    if (sample != nullptr) {
        generator->set_sampler(sample);
    } else {
        // With no sample left, the voice state and last output are cleared too, so that nothing of
        // the old sound carries on.
        generator->sample.reset();
        generator->last_output = 0.0f;
        generator->voice_active = false;
        generator->pending_mode = 0;
    }
    generator->sample_name = name;
}
