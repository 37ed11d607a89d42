#pragma once
// The editor services the commands lean on that belong to the editor's support layer: the text
// that receives typed keys, committing a pending edit, parameter stepping and typed entry, group
// moves and entity removal. Simple forms live in editor_support.cpp until that layer provides
// its own under these names.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/model/TarnwickEntity.h"
#include "app/model/TweakParameter.h"

class TarnwickTextEditable;
class TarnwickGeneratorSampler;
namespace ostrel {
template <typename T>
class SamplerT;
}

// The text that receives typed keys, or null; a stale tweak entry is switched off on the way.
TarnwickTextEditable* current_text_target();
// Ends the pending undo operation: a move-like one (or a created comment) always becomes the
// undo step, a text edit only when its text changed.
void commit_pending_edit();
void step_tweak_parameter(const TweakParameter& parameter, int32_t direction, bool coarse);
std::string tweak_entry_text(const TweakParameter& parameter);
// 0 applied, 1 blank (nothing done), 2 invalid (nothing done).
int32_t apply_float_entry(const TweakParameter& parameter, const std::string& text);
// Runs the action as one undoable change of the parameter, merged with the previous change of
// the same parameter.
void apply_tweak(const TweakParameter& parameter, const std::function<void()>& action);
// Moves the entity's children, or the entity itself when it has none, by the offset.
void move_entity_group(TarnwickEntity* entity, const float* offset, bool animated);
// Gives the generator a new sample (owned from then on) or none, keeping the name it plays, so a
// later reload that finds the name makes it sound again.
void replace_generator_sample(TarnwickGeneratorSampler* generator, ostrel::SamplerT<float>* sample);
// Clears every editor reference to the entity and its children and takes them off the
// transporters of current_room; the step before the entity is destroyed.
void release_entity(TarnwickEntity* entity);

// Takes the entity (a handle: its owner) out of one of current_room's lists, releases it and
// destroys it. False, with nothing changed, for null or when the list does not hold it.
template <typename T>
bool remove_entity_from_list(std::vector<T*>& list, TarnwickEntity* entity) {
    if (entity == nullptr) return false;
    if (entity->owner() != nullptr) entity = entity->owner();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (static_cast<TarnwickEntity*>(*it) != entity) continue;
        release_entity(entity);
        T* owned = *it;
        list.erase(it);
        delete owned;
        return true;
    }
    return false;
}
