/*
 * Packs a vertex list into positions plus run-length coded looks, and rebuilds single vertices
 * from them. The constructor walks the input once and opens a run wherever a look differs from the
 * one before; vertex() finds the run by binary search, so the run ends must stay ascending.
 */
#include "graphics/kept_vertices.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace ostrel {

namespace {

constexpr size_t LOOK_BYTES = sizeof(Vertex) - sizeof(Vertex::position);
static_assert(LOOK_BYTES == sizeof(std::array<float, 12>), "a look is all of a vertex but its position");

const unsigned char* look_of(const Vertex& v) {
    return reinterpret_cast<const unsigned char*>(&v) + offsetof(Vertex, normal);
}

}  // namespace

KeptVertices::KeptVertices(const std::vector<Vertex>& vertices) {
    positions.reserve(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        positions.push_back({v.position[0], v.position[1], v.position[2], v.position[3]});
        unit_w = unit_w && v.position[3] == 1.0f;
        // Compared as bytes: the same bits, as the vertices written from here must be.
        if (runs.empty() || std::memcmp(looks.back().data(), look_of(v), LOOK_BYTES) != 0) {
            if (!runs.empty()) runs.back().end = static_cast<uint32_t>(i);
            std::array<float, 12>& look = looks.emplace_back();
            std::memcpy(look.data(), look_of(v), LOOK_BYTES);
            // The end of 0 is provisional: the start of the next run or the line after the loop
            // sets it.
            runs.push_back({0, static_cast<uint32_t>(looks.size() - 1)});
        }
    }
    if (!runs.empty()) runs.back().end = static_cast<uint32_t>(vertices.size());
    positions.shrink_to_fit();
    runs.shrink_to_fit();
    looks.shrink_to_fit();
}

Vertex KeptVertices::vertex(size_t i) const {
    Vertex v;
    std::copy(positions[i].begin(), positions[i].end(), v.position);
    // A run's end is exclusive, so with ends 3 and 5, i = 2 finds the first run and i = 3 the
    // second. i must be below size().
    const auto run = std::upper_bound(runs.begin(), runs.end(), i, [](size_t at, const Run& r) { return at < r.end; });
    std::memcpy(reinterpret_cast<unsigned char*>(&v) + offsetof(Vertex, normal), looks[run->look].data(), LOOK_BYTES);
    return v;
}

}  // namespace ostrel
