#pragma once
// Vertices kept across frames in the form their upload reads: each one's position, and runs of
// neighbours that share all the rest (normal, colour, texture coordinates and transform word),
// which is held once a run. A kept ring's corners share one look, so it holds a quarter of the
// bytes, and its upload reads a quarter.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/Vertex.h"

namespace ostrel {

struct KeptVertices {
    struct Run {
        uint32_t end;
        uint32_t look;
    };
    // x, y, z and w.
    std::vector<std::array<float, 4>> positions;
    std::vector<Run> runs;
    // A vertex's last twelve words: normal, colour, texture coordinates and transform word.
    std::vector<std::array<float, 12>> looks;
    // Whether every position's w is 1.
    bool unit_w = true;

    explicit KeptVertices(const std::vector<Vertex>& vertices);
    size_t size() const { return positions.size(); }
    // Vertex i, bit for bit as it was given.
    Vertex vertex(size_t i) const;
};

}  // namespace ostrel
