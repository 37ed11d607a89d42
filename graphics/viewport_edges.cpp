#include "graphics/viewport_edges.h"

#include <algorithm>
#include <cmath>

#include "audio/dsp_vectors.h"

namespace ostrel {

namespace {

// Beyond an edge means past it by 1/64 of the viewport's half extent (1/128 of a pixel at one
// pixel wide), more than a corner's snapping to the sub-pixel grid moves it.
constexpr double EDGE_SCALE = 1.0 + 1.0 / 64.0;
// The vertex stage's single-precision products differ from the exact ones by some 1e-6 of
// their terms' magnitudes; this margin is a hundred times that.
constexpr double ROUNDING = 1.0 / 16384.0;

}  // namespace

void ViewportEdges::bound_runs(const Vertex* vertices, size_t count, Box* boxes) {
    for (size_t begin = 0; begin < count; begin += RUN_VERTICES) {
        // The four coordinates at once, in locals (which the positions read cannot alias).
        floats4 low = splat4(INFINITY);
        floats4 high = splat4(-INFINITY);
        const size_t end = std::min(count, begin + RUN_VERTICES);
        for (size_t i = begin; i < end; ++i) {
            const floats4 p = load4(vertices[i].position);
            low = lesser4(p, low);
            high = greater4(p, high);
        }
        store4(boxes[begin / RUN_VERTICES].low, low);
        store4(boxes[begin / RUN_VERTICES].high, high);
    }
}

std::vector<ViewportEdges::Box> ViewportEdges::run_boxes(const Vertex* vertices, size_t count) {
    std::vector<Box> boxes((count + RUN_VERTICES - 1) / RUN_VERTICES);
    bound_runs(vertices, count, boxes.data());
    return boxes;
}

void ViewportEdges::set_matrices(const mat4& view_projection, const mat4& model) {
    // Column-major: entry (row i, column j) is m[4 * j + i].
    double clip[4][4];
    double magnitude[4][4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            double size = 0;
            for (int k = 0; k < 4; ++k) {
                const double a = view_projection[static_cast<size_t>(4 * k + i)];
                const double b = model[static_cast<size_t>(4 * j + k)];
                sum += a * b;
                size += std::fabs(a) * std::fabs(b);
            }
            clip[i][j] = sum;
            magnitude[i][j] = size;
        }
    }
    for (int j = 0; j < 4; ++j) {
        columns[j] = floats4{static_cast<float>(clip[0][j] - EDGE_SCALE * clip[3][j]),
                             static_cast<float>(-clip[0][j] - EDGE_SCALE * clip[3][j]),
                             static_cast<float>(clip[1][j] - EDGE_SCALE * clip[3][j]),
                             static_cast<float>(-clip[1][j] - EDGE_SCALE * clip[3][j])};
        w_row[j] = static_cast<float>(clip[3][j]);
        magnitude_rows[0][j] = magnitude[0][j];
        magnitude_rows[1][j] = magnitude[1][j];
        magnitude_rows[2][j] = magnitude[3][j];
    }
}

ViewportEdges::Reach ViewportEdges::classify(const Box& box, uint8_t* beyond) {
    const float* low = box.low;
    const float* high = box.high;
    // The largest magnitude of each coordinate, and of x, y and w's terms over the box.
    double extent[4];
    for (int j = 0; j < 4; ++j) {
        extent[j] = std::max(std::fabs(static_cast<double>(low[j])), std::fabs(static_cast<double>(high[j])));
    }
    double term_sizes[3] = {0, 0, 0};
    for (int r = 0; r < 3; ++r) {
        for (int j = 0; j < 4; ++j) term_sizes[r] += magnitude_rows[r][j] * extent[j];
    }
    const double w_rounding = ROUNDING * term_sizes[2];
    w_margin = static_cast<float>(w_rounding);
    margins[0] = margins[1] = static_cast<float>(ROUNDING * term_sizes[0] + EDGE_SCALE * w_rounding);
    margins[2] = margins[3] = static_cast<float>(ROUNDING * term_sizes[1] + EDGE_SCALE * w_rounding);
    uint8_t unused = 0;
    return classify_part(box, beyond != nullptr ? beyond : &unused);
}

ViewportEdges::Reach ViewportEdges::classify_part(const Box& box, uint8_t* beyond) const {
    // Each function's least and greatest value over the box, in single precision: its rounding
    // is far within the margins. The four edges are taken at once, each lane adding its terms in
    // the order w's sum takes them.
    float w_least = 0, w_most = 0;
    floats4 least = splat4(0.0f), most = splat4(0.0f);
    for (int j = 0; j < 4; ++j) {
        const float a = w_row[j] * box.low[j];
        const float b = w_row[j] * box.high[j];
        w_least += std::min(a, b);
        w_most += std::max(a, b);
        const floats4 lows = columns[j] * splat4(box.low[j]);
        const floats4 highs = columns[j] * splat4(box.high[j]);
        // std::min(a, b) is b < a ? b : a, std::max(a, b) a < b ? b : a: the lane operations
        // with their operands turned.
        least += lesser4(highs, lows);
        most += greater4(highs, lows);
    }
    if (!(w_least <= w_most) || !(w_most > w_margin)) return REACH_INSIDE;
    if (lanes_set(least <= most) != 15) return REACH_INSIDE;
    const floats4 margin = load4(margins);
    const int all_beyond = w_least > w_margin ? lanes_set(least > margin) : 0;
    if (all_beyond != 0) {
        *beyond = static_cast<uint8_t>(all_beyond);
        return REACH_BEYOND;
    }
    return lanes_set(most > margin) != 0 ? REACH_STRADDLES : REACH_INSIDE;
}

}  // namespace ostrel
