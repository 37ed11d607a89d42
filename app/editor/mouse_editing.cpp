/*
 * Turns mouse clicks and held keys into edits of the current room. A press acts at once, on
 * parameter mode, a growing path or the multi-selection, and takes scene_mutex itself, while the
 * frame steps count on the caller holding it. run_held_operations moves entities and raises
 * drag_active, view_active and attach_active anew each frame; update_previews shows what a release
 * would do; finish_released_operations settles the work and lowers the flags. So
 * finish_released_operations must come first in a frame, then run_held_operations, then
 * update_previews: after a release, the flags from the previous frame tell it what to finish.
 */
#include "app/editor/mouse_editing.h"

#include <SDL3/SDL_keyboard.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>

#include "app/editor/editor_state.h"
#include "app/editor/entity_removal.h"
#include "app/editor/group_moves.h"
#include "app/editor/text_editing.h"
#include "app/editor/entity_creation.h"
#include "app/editor/frame_state.h"
#include "app/editor/parameter_mode.h"
#include "app/editor/scene_commands.h"
#include "app/editor/undo.h"
#include "app/model/TarnwickEntity.h"
#include "app/model/TarnwickRoom.h"
#include "app/model/TarnwickTransporter.h"
#include "app/model/TarnwickTransporterCircle.h"
#include "app/model/TarnwickTransporterPath.h"
#include "app/model/scene_drawing.h"
#include "app/shell/audio_engine.h"
#include "app/shell/key_bindings.h"
#include "runtime/OstrelSettings.h"
#include "runtime/hid_events.h"
#include "runtime/logging.h"

namespace {

bool contains(const std::vector<TarnwickEntity*>& list, const TarnwickEntity* e) {
    return std::find(list.begin(), list.end(), e) != list.end();
}

// Null answers false, so callers can pass selected_entity unchecked. A passenger is found only by
// asking every transporter in the room.
bool carried_in_room(TarnwickEntity* e) {
    if (e == nullptr) return false;
    for (TarnwickTransporter* t : current_room->transporters) {
        if (t != nullptr && t->has_passenger(e)) return true;
    }
    return false;
}

// The edges count as inside, and z is ignored. The caller must pass each minimum and maximum
// already sorted, or nothing matches.
bool in_rect(const float* p, float min_x, float max_x, float min_y, float max_y) {
    return p[0] >= min_x && p[0] <= max_x && p[1] >= min_y && p[1] <= max_y;
}

void report_selection() { ostrel::console("SELECT ", multi_selection.size(), " entities"); }

bool parameter_mode_on() { return edited_entity != nullptr || global_parameter_mode; }

// The entity jumps onto the snapped mouse position; no grab offset is kept, unlike the group drag,
// which moves by differences.
void set_to_mouse(TarnwickEntity* e) { e->set_position(mouse_world_snapped); }

// Holds drag_active from the previous frame, so the first frame of a group drag can be told from
// the later ones.
bool was_dragging = false;

}  // namespace

void editor_mouse_pressed() {
    if (ostrel::isKeyPressed && current_text_target() == nullptr) {
        // This lock ends with its own block because the next block locks the same mutex again, and
        // a std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> lock(scene_mutex);
        if (key_binding_pressed(ACTION_CREATE_PATH)) add_path_point();
    }
    if (current_text_target() == nullptr) {
        std::unique_lock<std::mutex> lock(scene_mutex);
        // A CTRL click follows the selection: nothing selected closes the mode, the entity already
        // being edited closes it too, and another entity switches the page to that one. From the
        // global page edited_entity is null, so a selected entity opens its own page.
        if (ctrl_held) {
            if (selected_entity != nullptr) {
                if (parameter_mode_on()) {
                    // enter_parameter_mode stores the owner in edited_entity, so the comparison
                    // has to use the owner as well; a selected part would otherwise never match
                    // its own page.
                    TarnwickEntity* t =
                        selected_entity->owner() != nullptr ? selected_entity->owner() : selected_entity;
                    if (t != nullptr && t != edited_entity) {
                        enter_parameter_mode();
                    } else {
                        leave_parameter_mode();
                    }
                } else {
                    enter_parameter_mode();
                }
            } else if (parameter_mode_on()) {
                leave_parameter_mode();
            }
            return;
        }
        const SDL_Keymod mods = SDL_GetModState();
        const bool shift = (mods & SDL_KMOD_SHIFT) != 0;
        const bool alt = (mods & SDL_KMOD_ALT) != 0;
        // SHIFT adds and ALT removes; with both held, SHIFT wins. Either way the click ends here
        // and leaves a circle's phase alone.
        if (shift || alt) {
            std::vector<TarnwickEntity*> entities;
            current_room->collect_entities(entities);
            // The loop never writes best itself. It hands it to each hit_test and keeps the last
            // non-null answer, so picking the nearest entity depends on hit_test narrowing best as
            // it goes.
            float best = std::numeric_limits<float>::max();
            TarnwickEntity* hit = nullptr;
            const float point[3] = {mouse_world[0], mouse_world[1], 0};
            for (TarnwickEntity* e : entities) {
                if (e == nullptr || !e->pickable) continue;
                if (TarnwickEntity* h = e->hit_test(point, best); h != nullptr) hit = h;
            }
            if (hit != nullptr) {
                TarnwickEntity* t = hit->owner() != nullptr ? hit->owner() : hit;
                // A path still being created stays out of the selection, because
                // finish_released_operations removes it if it ends with fewer than two points, and
                // the selection holds plain pointers.
                if (t != nullptr && t != path_in_creation) {
                    if (shift) {
                        if (!contains(multi_selection, t)) multi_selection.push_back(t);
                    } else {
                        std::erase(multi_selection, t);
                    }
                }
                report_selection();
            }
            return;
        }
    }
    // Reached by a click without modifiers, or by any click while a text is being typed. The
    // earlier lock has ended with its block, so the phase change takes its own. With nothing
    // selected the cast gives null and nothing happens.
    if (auto* circle = dynamic_cast<TarnwickTransporterCircle*>(selected_entity); circle != nullptr) {
        std::lock_guard<std::mutex> lock(scene_mutex);
        circle->phase = 0.0;
    }
}

void editor_mouse_moved() {
    if (!view_active) return;
    // Mouse movement is in pixels and the pan in world units, hence the division: at zoom 2, a
    // move of 10 pixels pans by 5.
    view_pan[0] += (ostrel::mouseX - ostrel::pmouseX) / view_zoom;
    view_pan[1] += (ostrel::mouseY - ostrel::pmouseY) / view_zoom;
}

void editor_mouse_wheel(float, float vertical) {
    if (!view_active) return;
    const float old_zoom = view_zoom;
    // The floor of 0.1 keeps the divisions below finite and stops the zoom from reaching zero or
    // turning negative.
    view_zoom = std::max(0.1f, old_zoom + vertical * 0.01f);
    // Shifts the pan so the world point under the mouse stays put while the view scales about the
    // window centre. Going from zoom 1 to 2 gives k = -0.5, so with the mouse 100 pixels right of
    // the centre the pan changes by -50. k uses the clamped zoom, so turning further at the floor
    // moves nothing.
    const float k = 1.0f / view_zoom - 1.0f / old_zoom;
    view_pan[0] += k * (ostrel::mouseX - ostrel::width * 0.5f);
    view_pan[1] += k * (ostrel::mouseY - ostrel::height * 0.5f);
}

bool finish_released_operations() {
    bool path_removed = false;
    // Work is finished only when no key at all is down. Letting go of one key while another is
    // still held finishes nothing yet.
    if (!ostrel::isKeyPressed) {
        if (attach_active) {
            ostrel::console("ATTACH operation finished");
            // Attaching happens before the commit further down, so the move and the new passenger
            // fall within the same open undo step. With no target in reach the entity simply stays
            // where it was put.
            if (TarnwickTransporter* t = nearest_attach_target(selected_entity); t != nullptr) {
                t->add_passenger(selected_entity);
                ostrel::console("Added entity to transporter");
            }
        }
        if (path_in_creation != nullptr) {
            if (path_in_creation->points.size() >= 2) {
                ostrel::console("CREATE PATH finished with ", path_in_creation->points.size(), " points");
                path_in_creation = nullptr;
            } else {
                ostrel::console("CREATE PATH aborted: a path needs at least 2 points");
                // Keeps the pointer for the removal. The pending undo step is dropped with the
                // path, since nothing is left for it to undo, and the true result tells the frame
                // that its draw list is out of date.
                TarnwickTransporterPath* path = path_in_creation;
                remove_entity_from_list(current_room->transporters, path);
                pending_kind = PENDING_NONE;
                path_in_creation = nullptr;
                path_removed = true;
            }
        }
        if (placing_copy != nullptr) {
            ostrel::console("COPY operation finished");
            placing_copy = nullptr;
        }
        if (drag_active) ostrel::console("DRAG operation finished");
        if (view_active) ostrel::console("VIEW operation finished");
        if (rect_select_active) {
            std::vector<TarnwickEntity*> inside;
            collect_rect_selection(inside);
            // With A and B selected and a rectangle around B and C, subtracting leaves A, adding
            // gives A, B and C, and a plain rectangle gives B and C. Subtracting takes precedence
            // if both flags are set.
            if (rect_select_subtract) {
                for (TarnwickEntity* e : inside) std::erase(multi_selection, e);
            } else {
                if (!rect_select_add) multi_selection.clear();
                for (TarnwickEntity* e : inside) {
                    if (!contains(multi_selection, e)) multi_selection.push_back(e);
                }
            }
            report_selection();
            rect_select_active = false;
        }
        // Closes the step that run_held_operations opened on the first frame of the move, so a
        // whole drag is undone at once.
        if (pending_kind == PENDING_MOVE) commit_pending_edit();
    }
    // drag_active must be saved before it is cleared. The flags drop on every call, even with keys
    // down; held keys raise them again in the same frame.
    was_dragging = drag_active;
    drag_active = view_active = attach_active = false;
    return path_removed;
}

void run_held_operations() {
    // While a text receives keys, a typed letter must not also act as a held command.
    if (!ostrel::isKeyPressed || current_text_target() != nullptr) return;
    if (key_binding_pressed(ACTION_DRAG)) {
        if (!multi_selection.empty()) {
            // pending_kind stays PENDING_MOVE until the release, so only the first frame of a drag
            // opens an undo step.
            if (pending_kind != PENDING_MOVE) {
                const size_t n = multi_selection.size();
                begin_pending_undo(PENDING_MOVE, "DRAG " + std::to_string(n) + (n == 1 ? " ENTITY" : " ENTITIES"));
            }
            // On the first frame the anchor is set to the mouse, which makes the offset zero.
            // After that each frame moves the group by the mouse's step since the last one: anchor
            // 10 and mouse 12 move it by 2, and the anchor becomes 12. The entities keep their
            // distances to each other.
            if (!was_dragging) std::copy(mouse_world_snapped, mouse_world_snapped + 3, drag_anchor);
            float offset[3];
            for (int k = 0; k < 3; ++k) offset[k] = mouse_world_snapped[k] - drag_anchor[k];
            std::copy(mouse_world_snapped, mouse_world_snapped + 3, drag_anchor);
            for (TarnwickEntity* e : multi_selection) {
                // Passengers of a transporter are left out, just as the single drag below only
                // shows a label for an attached entity.
                if (!carried_in_room(e)) move_entity_group(e, offset, false);
            }
            drag_active = true;
            held_action_label = "DRAG";
        } else if (carried_in_room(selected_entity)) {
            held_action_label = "DRAG ( ATTACHED )";
        } else if (selected_entity != nullptr) {
            if (pending_kind != PENDING_MOVE) begin_pending_undo(PENDING_MOVE, "DRAG " + entity_label(selected_entity));
            drag_active = true;
            set_to_mouse(selected_entity);
            held_action_label = "DRAG";
        }
    }
    if (key_binding_pressed(ACTION_COPY) && placing_copy != nullptr) {
        selected_entity = placing_copy;
        drag_active = true;
        // The copy may be one part of a group. The whole owner moves, by the offset that brings
        // placing_copy itself onto the mouse: a copy at x 3 with the mouse at x 8 moves the group
        // by 5, and the next frame finds an offset of zero.
        TarnwickEntity* t = placing_copy->owner() != nullptr ? placing_copy->owner() : placing_copy;
        const float* p = placing_copy->get_position();
        const float offset[3] = {mouse_world_snapped[0] - p[0], mouse_world_snapped[1] - p[1],
                                 mouse_world_snapped[2] - p[2]};
        move_entity_group(t, offset, false);
        held_action_label = "COPY";
    }
    if (key_binding_pressed(ACTION_ATTACH)) {
        if (carried_in_room(selected_entity)) {
            held_action_label = "ATTACH ( ATTACHED )";
        } else if (selected_entity != nullptr) {
            // If DRAG has already opened a step under the same held keys, ATTACH joins it and the
            // label of that step stays.
            if (pending_kind != PENDING_MOVE)
                begin_pending_undo(PENDING_MOVE, "ATTACH " + entity_label(selected_entity));
            // attach_active makes update_previews draw the link and finish_released_operations add
            // the passenger once the keys are up.
            drag_active = attach_active = true;
            set_to_mouse(selected_entity);
            held_action_label = "ATTACH";
        }
    }
    if (key_binding_pressed(ACTION_VIEW)) {
        view_active = true;
        held_action_label = "VIEW";
    }
    if (key_binding_pressed(ACTION_CREATE_PATH)) held_action_label = "CREATE PATH";
    if (rect_select_active) {
        held_action_label = rect_select_subtract ? "SELECT ( SUBTRACT )"
                            : rect_select_add    ? "SELECT ( ADD )"
                                                 : "SELECT";
    }
}

void update_previews() {
    // The preview is rebuilt from the real selection each frame; multi_selection itself changes
    // only on release. Unlike there, added entities are not checked for duplicates here.
    selection_preview = multi_selection;
    if (rect_select_active) {
        std::vector<TarnwickEntity*> inside;
        collect_rect_selection(inside);
        if (rect_select_subtract) {
            for (TarnwickEntity* e : inside) std::erase(selection_preview, e);
        } else {
            selection_preview.insert(selection_preview.end(), inside.begin(), inside.end());
        }
    }
    attach_preview = false;
    if (selected_entity != nullptr && attach_active) {
        if (TarnwickTransporter* t = nearest_attach_target(selected_entity); t != nullptr) {
            attach_preview = true;
            std::copy(selected_entity->get_position(), selected_entity->get_position() + 3, attach_preview_from);
            t->get_attach_point(attach_preview_from, attach_preview_to);
        }
    }
}

// Measures from the entity's position to each transporter's own attach point and returns the
// closest one within reach, or null. The preview and the release both use it, so the link shown is
// the one that gets made.
TarnwickTransporter* nearest_attach_target(TarnwickEntity* e) {
    if (e == nullptr) return nullptr;
    // The reach follows the icon size: when clamped_icon_size gives 48, it is 192 world units. A
    // target exactly at that distance is out of reach.
    const float reach = 4.0f * clamped_icon_size(48.0f);
    TarnwickTransporter* as_transporter = dynamic_cast<TarnwickTransporter*>(e);
    // For a part such as a handle, the owner may be the transporter; if there is no owner, the
    // cast of null stays null.
    if (as_transporter == nullptr) as_transporter = dynamic_cast<TarnwickTransporter*>(e->owner());
    TarnwickTransporter* best_target = nullptr;
    float best = std::numeric_limits<float>::infinity();
    const float* p = e->get_position();
    for (TarnwickTransporter* t : current_room->transporters) {
        if (t == nullptr || t == e || t == e->owner()) continue;
        // A transporter already carried by this one cannot become its carrier, or the two would
        // ride each other.
        if (as_transporter != nullptr && as_transporter->carries(t)) continue;
        float a[3];
        t->get_attach_point(p, a);
        const float d =
            std::sqrt((p[0] - a[0]) * (p[0] - a[0]) + (p[1] - a[1]) * (p[1] - a[1]) + (p[2] - a[2]) * (p[2] - a[2]));
        if (d < reach && d < best) {
            best = d;
            best_target = t;
        }
    }
    return best_target;
}

void collect_rect_selection(std::vector<TarnwickEntity*>& out) {
    // Sorting the corners lets the rectangle be drawn in any direction: a start at x 5 and a mouse
    // at x 2 give the range 2 to 5.
    const float min_x = std::min(mouse_world[0], rect_select_start[0]);
    const float max_x = std::max(mouse_world[0], rect_select_start[0]);
    const float min_y = std::min(mouse_world[1], rect_select_start[1]);
    const float max_y = std::max(mouse_world[1], rect_select_start[1]);
    std::vector<TarnwickEntity*> entities;
    current_room->collect_entities(entities);
    // Reused for every entity, so it must be emptied before each collect_children. An entity with
    // children counts only when all of them lie inside, and then the entity itself is reported,
    // not its children. out is appended to and never cleared.
    std::vector<TarnwickEntity*> children;
    for (TarnwickEntity* e : entities) {
        if (e == nullptr || !e->pickable || e == path_in_creation) continue;
        children.clear();
        e->collect_children(children);
        if (children.empty()) {
            if (in_rect(e->get_position(), min_x, max_x, min_y, max_y)) out.push_back(e);
        } else if (std::all_of(children.begin(), children.end(), [&](TarnwickEntity* c) {
                       return in_rect(c->get_position(), min_x, max_x, min_y, max_y);
                   })) {
            out.push_back(e);
        }
    }
}
