#include "graphics/kept_vertices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using namespace ostrel;

namespace {

Vertex vertex_of(float x, float red, uint32_t word) {
    Vertex v{};
    v.position[0] = x;
    v.position[1] = -x;
    v.position[2] = 0.5f;
    v.position[3] = 1.0f;
    v.normal[2] = 1.0f;
    v.color[0] = red;
    v.color[3] = 1.0f;
    v.transform_id = word;
    return v;
}

}  // namespace

TEST(KeptVertices, GivesBackEveryVertexBitForBitWithEachRunOfALookHeldOnce) {
    // Runs of one look, a look that returns after another, and values equal as numbers but not
    // as bits (a negative zero, two NaNs), which must not share a look.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Vertex> vertices;
    for (int i = 0; i < 5; ++i) vertices.push_back(vertex_of(static_cast<float>(i), 0.25f, 3u));
    vertices.push_back(vertex_of(-0.0f, 0.75f, 3u));
    vertices.push_back(vertex_of(7.0f, 0.25f, 3u | 0x10000u));
    vertices.push_back(vertex_of(8.0f, -0.0f, 3u));
    vertices.push_back(vertex_of(9.0f, 0.0f, 3u));
    vertices.push_back(vertex_of(nan, nan, 3u));
    vertices.push_back(vertex_of(10.0f, 0.25f, 3u));
    vertices.push_back(vertex_of(11.0f, 0.25f, 3u));
    const KeptVertices kept(vertices);
    ASSERT_EQ(kept.size(), vertices.size());
    EXPECT_EQ(kept.runs.size(), 7u);
    EXPECT_EQ(kept.looks.size(), kept.runs.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        SCOPED_TRACE(i);
        const Vertex v = kept.vertex(i);
        EXPECT_EQ(std::memcmp(&v, &vertices[i], sizeof(Vertex)), 0);
    }
    EXPECT_EQ(KeptVertices({}).size(), 0u);
}
