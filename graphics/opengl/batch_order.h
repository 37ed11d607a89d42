#pragma once
// The order of the draw items of a sorted flush: by pass; inside the opaque, point and line
// passes by program, texture, light state, primitive and transparency, so that items sharing
// a draw call are neighbours; transparent items from the farthest to the nearest.

#include <vector>

#include "graphics/opengl/DrawItem.h"

namespace ostrel {

bool draw_item_before(const DrawItem& a, const DrawItem& b);

// Stable: equal items keep the order in which they were appended.
void sort_draw_items(std::vector<DrawItem>& items);

}  // namespace ostrel
