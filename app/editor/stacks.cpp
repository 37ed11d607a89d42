/*
 * Groups entities whose icons overlap and decides each frame which one group is spread out on a
 * ring. update_stacks drives the work: it gathers the pickable entities, clusters them, drops
 * members of exploded_stack that no longer belong, picks the group to open, then rebuilds the
 * ring, markers and spokes. exploded_stack carries over between frames, and its order is the order
 * of slots on the ring. The ring changes only icon_position, so clustering, which reads the true
 * positions, is not affected by it.
 */
#include "app/editor/stacks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "app/editor/editor_state.h"
#include "app/editor/entity_removal.h"
#include "app/editor/frame_state.h"
#include "app/editor/group_moves.h"
#include "app/editor/text_editing.h"
#include "app/model/TarnwickEntity.h"
#include "app/model/scene_drawing.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "app/shell/key_bindings.h"
#include "runtime/hid_events.h"

namespace {

constexpr float two_pi = 6.2831855f;
constexpr float half_pi = 1.5707964f;
constexpr size_t max_exploded = 12;
// One more than max_exploded, so a stack either can be opened or is reported as crowded; the two
// limits have to move together.
constexpr size_t crowded_limit = 13;

float icon() { return clamped_icon_size(48.0f); }

const float* position_of(TarnwickEntity* e, bool use_frame_position) {
    return use_frame_position ? e->drawn_position : e->get_position();
}

bool contains(const std::vector<TarnwickEntity*>& list, const TarnwickEntity* e) {
    return std::find(list.begin(), list.end(), e) != list.end();
}

// Comments are left out here, so they neither join stacks in update_stacks nor get an icon
// position from place_pickable_icons.
std::vector<TarnwickEntity*> pickable_set(const std::vector<TarnwickEntity*>& draw_list) {
    std::vector<TarnwickEntity*> set;
    collect_pickable(draw_list, set);
    std::erase_if(set, [](TarnwickEntity* e) { return e->kind() == COMMENT; });
    return set;
}

// Mean position and largest distance from it.
void centre_and_spread(const std::vector<TarnwickEntity*>& members, bool use_frame_position, float* centre,
                       float& spread) {
    centre[0] = centre[1] = centre[2] = 0;
    for (TarnwickEntity* m : members) {
        const float* p = position_of(m, use_frame_position);
        for (int k = 0; k < 3; ++k) centre[k] += p[k];
    }
    // The list must not be empty, as the sum is divided by its size.
    for (int k = 0; k < 3; ++k) centre[k] /= static_cast<float>(members.size());
    spread = 0;
    for (TarnwickEntity* m : members) spread = std::max(spread, distance3(position_of(m, use_frame_position), centre));
}

// Compares addresses only and must come before anything reads the members, since an entity that
// has left the scene may still be listed. One survivor is no stack, so the list is then emptied.
void prune_unpickable(const std::vector<TarnwickEntity*>& pickable) {
    std::erase_if(exploded_stack, [&](TarnwickEntity* e) { return !contains(pickable, e); });
    if (exploded_stack.size() < 2) exploded_stack.clear();
}

void layout_ring(bool use_frame_position) {
    if (exploded_stack.empty()) return;
    float cx = 0;
    float cy = 0;
    for (TarnwickEntity* m : exploded_stack) {
        cx += position_of(m, use_frame_position)[0];
        cy += position_of(m, use_frame_position)[1];
    }
    const float n = static_cast<float>(exploded_stack.size());
    cx /= n;
    cy /= n;
    const float r = stack_ring_radius(exploded_stack.size());
    for (size_t k = 0; k < exploded_stack.size(); ++k) {
        // Slot 0 sits at the centre's y minus r. Four members land at (0, -r), (r, 0), (0, r) and
        // (-r, 0) from the centre.
        const float theta = static_cast<float>(k) * two_pi / n - half_pi;
        TarnwickEntity* m = exploded_stack[k];
        m->icon_position[0] = cx + r * std::cos(theta);
        m->icon_position[1] = cy + r * std::sin(theta);
        m->icon_position[2] = 0;
    }
}

float exploded_reach(bool use_frame_position, float* centre) {
    float spread = 0;
    centre_and_spread(exploded_stack, use_frame_position, centre, spread);
    return std::max(spread, stack_ring_radius(exploded_stack.size())) + icon() / 2 + 12;
}

const StackCluster* first_cluster_with(const std::vector<StackCluster>& clusters, const TarnwickEntity* e) {
    for (const StackCluster& c : clusters) {
        if (contains(c.members, e)) return &c;
    }
    return nullptr;
}

}  // namespace

// Gives each member 1.25 icons of circumference, with one icon as the smallest radius. With icons
// of 48, five members get 48 and six get 6 * 60 / 6.283, about 57.3.
float stack_ring_radius(size_t members) {
    return std::max(icon(), static_cast<float>(members) * icon() * 1.25f / two_pi);
}

// An entity with children is replaced by the pickable ones among them, which may be none. A parent
// that is not pickable hides its children too.
void collect_pickable(const std::vector<TarnwickEntity*>& entities, std::vector<TarnwickEntity*>& out) {
    std::vector<TarnwickEntity*> children;
    for (TarnwickEntity* e : entities) {
        if (e == nullptr || !e->pickable) continue;
        children.clear();
        e->collect_children(children);
        if (children.empty()) {
            out.push_back(e);
            continue;
        }
        for (TarnwickEntity* child : children) {
            if (child != nullptr && child->pickable) out.push_back(child);
        }
    }
}

// Union-find over indices into entities. Joining is transitive, so icons of 48 at x = 0, 40 and 80
// form one stack although the outer two are 80 apart. Only x and y count for the distance.
std::vector<StackCluster> cluster_entities(const std::vector<TarnwickEntity*>& entities, bool use_frame_position) {
    const size_t n = entities.size();
    std::vector<size_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    const auto find = [&](size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    // The smaller root stays, so groups keep the order of their first member.
    const auto join = [&](size_t i, size_t j) {
        const size_t ri = find(i);
        const size_t rj = find(j);
        if (ri != rj) parent[std::max(ri, rj)] = std::min(ri, rj);
    };
    const float size = icon();
    const float limit = size * size;
    // Two entities closer than one icon lie in the same or in neighbouring cells of a grid of
    // one icon, so only those pairs are compared. A position that is not finite joins nothing.
    struct Placed {
        int64_t cx;
        int64_t cy;
        size_t index;
        // The position, beside its cell, so that comparing pairs reads no entity.
        float x;
        float y;
    };
    // floor puts -10 in cell -1, where truncation would merge it with cell 0. The clamp keeps the
    // cast within int64_t and leaves room for stepping to a neighbouring cell.
    const auto cell_of = [size](float v) {
        return static_cast<int64_t>(std::clamp(std::floor(v / size), -1.0e15f, 1.0e15f));
    };
    std::vector<Placed> placed;
    placed.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const float* p = position_of(entities[i], use_frame_position);
        // The check has to come before cell_of, because NaN passes through clamp and has no
        // integer value. A skipped entity stays a group of one and is dropped at the end.
        if (std::isfinite(p[0]) && std::isfinite(p[1])) placed.push_back({cell_of(p[0]), cell_of(p[1]), i, p[0], p[1]});
    }
    const auto by_cell = [](const Placed& a, const Placed& b) {
        return a.cx != b.cx ? a.cx < b.cx : (a.cy != b.cy ? a.cy < b.cy : a.index < b.index);
    };
    std::sort(placed.begin(), placed.end(), by_cell);
    // Each pair is compared once: within a cell, and from a cell to the four neighbours that
    // come after it in the sorted order (the one below it, and the three of the next column).
    // The groups do not depend on the order of their joins.
    const auto close = [&](const Placed& a, const Placed& b) {
        const float ddx = a.x - b.x;
        const float ddy = a.y - b.y;
        return ddx * ddx + ddy * ddy < limit;
    };
    const auto run_end = [&](size_t at) {
        size_t end = at;
        while (end < placed.size() && placed[end].cx == placed[at].cx && placed[end].cy == placed[at].cy) ++end;
        return end;
    };
    const auto compare_runs = [&](size_t first, size_t last, size_t other, size_t other_end) {
        for (size_t k = first; k < last; ++k) {
            for (size_t o = other; o < other_end; ++o) {
                if (close(placed[k], placed[o])) join(placed[k].index, placed[o].index);
            }
        }
    };
    // The first of the next column's cells at or after the row above the current cell; it only
    // moves forward, as the cells do.
    size_t column = 0;
    for (size_t first = 0; first < placed.size();) {
        const size_t last = run_end(first);
        const int64_t cx = placed[first].cx;
        const int64_t cy = placed[first].cy;
        for (size_t k = first; k < last; ++k) {
            for (size_t o = k + 1; o < last; ++o) {
                if (close(placed[k], placed[o])) join(placed[k].index, placed[o].index);
            }
        }
        if (last < placed.size() && placed[last].cx == cx && placed[last].cy == cy + 1)
            compare_runs(first, last, last, run_end(last));
        // Index 0 makes this key sort no later than any entity of its cell, so the scan stops at
        // the cell's first entry.
        const Placed row_above{cx + 1, cy - 1, 0, 0.0f, 0.0f};
        while (column < placed.size() && by_cell(placed[column], row_above)) ++column;
        // Walks a copy of column, as the next cell down needs some of the same runs: cell (2, 5)
        // looks at (3, 4) to (3, 6), and (2, 6) at (3, 5) to (3, 7).
        for (size_t other = column;
             other < placed.size() && placed[other].cx == cx + 1 && placed[other].cy <= cy + 1;) {
            const size_t other_end = run_end(other);
            compare_runs(first, last, other, other_end);
            other = other_end;
        }
        first = last;
    }
    std::vector<size_t> group_size(n, 0);
    for (size_t i = 0; i < n; ++i) ++group_size[find(i)];
    std::vector<StackCluster> clusters;
    std::vector<long> cluster_of_root(n, -1);
    // Going up by index keeps members in input order and clusters in the order of their first
    // member; -1 marks a root without a cluster yet.
    for (size_t i = 0; i < n; ++i) {
        const size_t root = find(i);
        if (group_size[root] < 2) continue;
        if (cluster_of_root[root] < 0) {
            cluster_of_root[root] = static_cast<long>(clusters.size());
            clusters.emplace_back();
        }
        clusters[static_cast<size_t>(cluster_of_root[root])].members.push_back(entities[i]);
    }
    for (StackCluster& c : clusters) centre_and_spread(c.members, use_frame_position, c.centre, c.radius);
    return clusters;
}

// Clears first, so a null cluster or one with more than 12 members leaves nothing exploded. The
// cluster has to be built from frame positions, since the angles are taken from drawn_position.
void explode_stack(const StackCluster* cluster) {
    exploded_stack.clear();
    if (cluster == nullptr || cluster->members.size() > max_exploded) return;
    struct Angled {
        TarnwickEntity* entity;
        float angle;
    };
    std::vector<Angled> sorted;
    for (TarnwickEntity* m : cluster->members) {
        const float* p = m->drawn_position;
        float a = 0;
        if (!(p[0] == cluster->centre[0] && p[1] == cluster->centre[1])) {
            // Adding half_pi makes angle 0 point at slot 0 of the ring; a member straight along +x
            // gets 1.57, which is slot 1 of four. A member exactly on the centre has no direction
            // and keeps 0.
            a = std::atan2(p[1] - cluster->centre[1], p[0] - cluster->centre[0]) + half_pi;
            if (a < 0) a += two_pi;
        }
        sorted.push_back({m, a});
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Angled& x, const Angled& y) { return x.angle < y.angle; });
    const size_t n = sorted.size();
    size_t best_start = 0;
    float best_cost = std::numeric_limits<float>::infinity();
    // Tries each member as the first on the ring and keeps the start with the least total angular
    // distance to the slots, measured the short way round. For angles 3.0 and 6.2 with slots 0 and
    // 3.14, start 0 costs 6.06 and start 1 costs 0.23, so the second member comes first.
    for (size_t e = 0; e < n; ++e) {
        float cost = 0;
        for (size_t k = 0; k < n; ++k) {
            const float slot = static_cast<float>(k) * two_pi / static_cast<float>(n);
            const float diff = std::fabs(sorted[(k + e) % n].angle - slot);
            cost += std::min(diff, two_pi - diff);
        }
        if (cost < best_cost) {
            best_cost = cost;
            best_start = e;
        }
    }
    for (size_t k = 0; k < n; ++k) exploded_stack.push_back(sorted[(k + best_start) % n].entity);
}

void place_pickable_icons(const std::vector<TarnwickEntity*>& draw_list) {
    for (TarnwickEntity* e : pickable_set(draw_list)) {
        if (!contains(exploded_stack, e)) std::copy(e->get_position(), e->get_position() + 3, e->icon_position);
    }
}

void update_stacks(const std::vector<TarnwickEntity*>& draw_list) {
    const std::vector<TarnwickEntity*> pickable = pickable_set(draw_list);
    const std::vector<StackCluster> clusters = cluster_entities(pickable, true);

    prune_unpickable(pickable);
    if (!exploded_stack.empty()) {
        // Clusters the members by themselves, so an outsider lying between two of them does not
        // hold them together. If they have drifted apart, the largest group stays, the first one
        // on a tie.
        const std::vector<StackCluster> own = cluster_entities(exploded_stack, true);
        if (own.empty()) {
            exploded_stack.clear();
        } else {
            const StackCluster* largest = &own[0];
            for (const StackCluster& c : own) {
                if (c.members.size() > largest->members.size()) largest = &c;
            }
            if (largest->members.size() != exploded_stack.size()) {
                std::erase_if(exploded_stack, [&](TarnwickEntity* e) { return !contains(largest->members, e); });
            }
        }
    }

    const StackCluster* hovered = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (const StackCluster& c : clusters) {
        const float d = distance3(mouse_world, c.centre);
        // The same reach as the marker drawn for a closed stack; where several overlap, the
        // nearest centre wins.
        if (d < c.radius + icon() / 2 + 12 && d < best) {
            best = d;
            hovered = &c;
        }
    }
    if (hovered == nullptr) {
        explode_suppressed = false;
        crowded_stack_size = 0;
    } else {
        crowded_stack_size =
            hovered->members.size() >= crowded_limit ? static_cast<int32_t>(hovered->members.size()) : 0;
    }

    std::vector<TarnwickEntity*> edited;
    if (edited_entity != nullptr) {
        edited.push_back(edited_entity);
        // Clusters hold children in place of their parent, so the edited entity's children are
        // searched as well.
        edited_entity->collect_children(edited);
    }
    const StackCluster* edit_stack = nullptr;
    for (TarnwickEntity* e : edited) {
        edit_stack = first_cluster_with(clusters, e);
        if (edit_stack != nullptr) break;
    }
    const bool edited_exploded =
        std::any_of(edited.begin(), edited.end(), [](TarnwickEntity* e) { return contains(exploded_stack, e); });

    // The order of the tests sets the priority: gestures close the stack, then the edited entity's
    // stack stays or opens, then the keyboard selection rules, then a frozen hover leaves things
    // as they are, and only after these does the pointer decide.
    if (drag_active) {
        exploded_stack.clear();
    } else if (rect_select_active || view_active || path_in_creation != nullptr || placing_copy != nullptr) {
        exploded_stack.clear();
    } else if (edited_exploded) {
    } else if (edit_stack != nullptr) {
        explode_stack(edit_stack);
    } else if (keyboard_select) {
        // Moving the selection within the ring leaves its slots alone; a selection in no stack
        // passes null and closes it.
        if (!contains(exploded_stack, selected_entity)) explode_stack(first_cluster_with(clusters, selected_entity));
    } else if (hover_frozen) {
    } else {
        // Closing comes before opening, so the pointer can leave one stack and open another in the
        // same frame.
        if (!exploded_stack.empty()) {
            float centre[3];
            const float reach = exploded_reach(true, centre);
            if (distance3(mouse_world, centre) >= reach) exploded_stack.clear();
        }
        const bool unstack =
            ostrel::isKeyPressed && current_text_target() == nullptr && key_binding_pressed(ACTION_UNSTACK);
        if (exploded_stack.empty() && hovered != nullptr && !explode_suppressed &&
            (unstack || global_settings().explode_on_hover)) {
            explode_stack(hovered);
        }
    }
    // Runs even when the members are unchanged, so the ring follows them as they move.
    layout_ring(true);

    stack_markers.clear();
    explode_spokes.clear();
    for (const StackCluster& c : clusters) {
        const bool has_exploded = std::any_of(c.members.begin(), c.members.end(),
                                              [](TarnwickEntity* e) { return contains(exploded_stack, e); });
        if (!has_exploded) stack_markers.push_back({c.centre[0], c.centre[1], c.radius + icon() / 2 + 12});
    }
    if (!exploded_stack.empty()) {
        float centre[3];
        const float reach = exploded_reach(true, centre);
        stack_markers.push_back({centre[0], centre[1], reach});
        for (TarnwickEntity* m : exploded_stack) {
            // Two points per spoke: the ring slot, then the true position.
            explode_spokes.push_back({m->icon_position[0], m->icon_position[1], m->icon_position[2]});
            explode_spokes.push_back({m->drawn_position[0], m->drawn_position[1], m->drawn_position[2]});
        }
    }
}
