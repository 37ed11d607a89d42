#pragma once
// Which positions the fill programs place wholly beyond an edge of the viewport. Their vertex
// stage places a position at (view projection x model) x position; a triangle whose three
// corners lie beyond one edge there is clipped away whole and draws no pixel, so the upload can
// leave it out. The tests keep a margin of the rounding that the vertex stage and this code may
// differ by, and another of 1/128 of the viewport, so that no sample a corner's snapping to the
// pixel grid could bring into the triangle lies near an edge: a corner close to the viewport is
// never taken as beyond it.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/dsp_vectors.h"
#include "graphics/Vertex.h"
#include "graphics/mat4.h"

namespace ostrel {

class ViewportEdges {
  public:
    // How a set of positions lies to the viewport.
    enum Reach : uint8_t {
        // None beyond an edge: every triangle is drawn.
        REACH_INSIDE = 0,
        // All beyond one edge: no triangle is drawn.
        REACH_BEYOND = 1,
        // Some beyond an edge: each triangle is tested by its corners' edges.
        REACH_STRADDLES = 2,
    };

    // The bounds of a set of positions (x, y, z, w).
    struct Box {
        float low[4] = {INFINITY, INFINITY, INFINITY, INFINITY};
        float high[4] = {-INFINITY, -INFINITY, -INFINITY, -INFINITY};

        void extend(const float* p, int n) {
            for (int j = 0; j < n; ++j) {
                low[j] = std::min(low[j], p[j]);
                high[j] = std::max(high[j], p[j]);
            }
        }
        void extend(const Box& other) {
            extend(other.low, 4);
            extend(other.high, 4);
        }
        // The box of the same positions moved by shift in x, y and z: rounding is monotonic, so
        // the bounds move with them.
        Box moved(const float* shift) const {
            Box box = *this;
            for (int j = 0; j < 3; ++j) {
                box.low[j] += shift[j];
                box.high[j] += shift[j];
            }
            return box;
        }
    };

    // A list of vertices is bounded in runs of this many: a set that straddles an edge tests its
    // runs, and only the vertices of runs that straddle one too are tested one by one.
    static constexpr uint32_t RUN_VERTICES = 32;
    // The bounds of the runs of count vertices, one box a run, into boxes (as many as there are
    // runs) or as a list.
    static void bound_runs(const Vertex* vertices, size_t count, Box* boxes);
    static std::vector<Box> run_boxes(const Vertex* vertices, size_t count);

    // The matrices of the positions to test next.
    void set_matrices(const mat4& view_projection, const mat4& model);
    // How the positions within the box lie; sets the margins edges() uses for them, and where
    // they all lie beyond, beyond gets the bits of the edges they lie beyond.
    Reach classify(const Box& box, uint8_t* beyond = nullptr);
    // The same for a part of the positions classified last, with their margins (which bound a
    // part's rounding too). Both take each edge's least and greatest value over the box in
    // single precision, whose rounding lies far within the margins.
    Reach classify_part(const Box& box, uint8_t* beyond) const;
    // A bit for each edge the position lies beyond; a triangle is beyond the viewport where the
    // bits of its three corners share one.
    uint8_t edges(const float x, const float y, const float z, const float w) const {
        if (!(w_row[0] * x + w_row[1] * y + w_row[2] * z + w_row[3] * w > w_margin)) return 0;
        // The four edges at once, lane e each edge's own sum in its own order.
        const floats4 v =
            columns[0] * splat4(x) + columns[1] * splat4(y) + columns[2] * splat4(z) + columns[3] * splat4(w);
        return static_cast<uint8_t>(lanes_set(v > load4(margins)));
    }

  private:
    // The four edges as linear functions of a position, positive beyond the edge, and clip w;
    // column j holds the edges' terms of coordinate j.
    floats4 columns[4]{};
    float w_row[4]{};
    // Per row of x, y and w, the sums of the terms' magnitudes (|view projection| x |model|),
    // which bound the rounding.
    double magnitude_rows[3][4]{};
    float margins[4]{};
    float w_margin = 0;
};

}  // namespace ostrel
