#pragma once
// Entities whose icons overlap form stacks; one stack at a time can be shown exploded on a ring
// around its centre, drawn and picked there while the true positions stay. Main thread; the
// stacks are worked out after the frame has released scene_mutex, from the positions it copied.

#include <cstddef>
#include <vector>

class TarnwickEntity;

struct StackCluster {
    float centre[3] = {0, 0, 0};
    float radius = 0;
    std::vector<TarnwickEntity*> members;
};

void collect_pickable(const std::vector<TarnwickEntity*>& entities, std::vector<TarnwickEntity*>& out);
// Stacks of at least two among the entities, by their live or their frame positions. Close to
// linear in the number of entities.
std::vector<StackCluster> cluster_entities(const std::vector<TarnwickEntity*>& entities, bool use_frame_position);
void explode_stack(const StackCluster* cluster);
// Ring radius for n members.
float stack_ring_radius(size_t members);

// Under the lock, before the hover pick: each pickable entity is picked where it is, except the
// members of the exploded stack, which stay at the ring slots they were last drawn at.
void place_pickable_icons(const std::vector<TarnwickEntity*>& draw_list);
// After the unlock, from the frame positions: clusters once, decides which stack is exploded,
// lays out its ring and makes the stack markers and spokes.
void update_stacks(const std::vector<TarnwickEntity*>& draw_list);
