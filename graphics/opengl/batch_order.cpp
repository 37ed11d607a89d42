#include "graphics/opengl/batch_order.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel {

namespace {

// A depth that is not a number (a centre on the camera plane) sorts as the nearest, which
// keeps the order a strict weak ordering.
float depth_key(float depth) { return std::isnan(depth) ? -std::numeric_limits<float>::infinity() : depth; }

constexpr size_t insertion_sort_limit = 128;

}  // namespace

bool draw_item_before(const DrawItem& a, const DrawItem& b) {
    if (a.pass != b.pass) return a.pass < b.pass;
    if (a.pass == DRAW_PASS_TRANSPARENT) return depth_key(a.depth) > depth_key(b.depth);
    if (a.program != b.program) return a.program < b.program;
    if (a.texture != b.texture) return a.texture < b.texture;
    if (a.light_state != b.light_state) return a.light_state < b.light_state;
    if (a.gl_mode != b.gl_mode) return a.gl_mode < b.gl_mode;
    return a.transparent < b.transparent;
}

void sort_draw_items(std::vector<DrawItem>& items) {
    if (items.size() <= insertion_sort_limit) {
        // Short runs are sorted in place, without allocating.
        for (size_t i = 1; i < items.size(); ++i) {
            DrawItem item = items[i];
            size_t j = i;
            while (j > 0 && draw_item_before(item, items[j - 1])) {
                items[j] = items[j - 1];
                --j;
            }
            items[j] = item;
        }
        return;
    }
    std::stable_sort(items.begin(), items.end(), draw_item_before);
}

}  // namespace ostrel
