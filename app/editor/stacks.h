#pragma once
// Entities whose icons overlap form stacks; one stack at a time can be shown exploded on a ring
// around its centre, drawn and picked there while the true positions stay. Runs inside the
// frame with scene_mutex held.

#include <cstddef>
#include <vector>

class TarnwickEntity;

struct StackCluster {
    float centre[3] = {0, 0, 0};
    float radius = 0;
    std::vector<TarnwickEntity*> members;
};

void collect_pickable(const std::vector<TarnwickEntity*>& entities, std::vector<TarnwickEntity*>& out);
// Stacks of at least two among the entities, by the positions the accessor gives.
std::vector<StackCluster> cluster_entities(const std::vector<TarnwickEntity*>& entities, bool use_frame_position);
void explode_stack(const StackCluster* cluster);
// Ring radius for n members.
float stack_ring_radius(size_t members);

// The frame's two passes: before the hover pick, and after the entities' update.
void stacks_first_pass(const std::vector<TarnwickEntity*>& draw_list);
void stacks_second_pass(const std::vector<TarnwickEntity*>& draw_list);
