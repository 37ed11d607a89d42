#pragma once
// The unit meshes from which a drawing context draws boxes and spheres: built once, scaled by the
// model matrix when drawn.

#include <utility>
#include <vector>

#include "graphics/Vertex.h"

namespace ostrel {

struct MeshPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// The six faces of the unit cube centred on the origin, as 36 triangle vertices (triangles set)
// or 24 quad vertices.
void build_cube_mesh(std::vector<Vertex>& mesh, bool triangles);
// Appends the triangles (c0, c2, c1) and (c0, c3, c2).
void emit_cube_face_triangles(std::vector<Vertex>& mesh, MeshPoint c0, MeshPoint c1, MeshPoint c2, MeshPoint c3,
                              MeshPoint normal);
// Appends (c0, c1, c2, c3).
void emit_cube_face_quad(std::vector<Vertex>& mesh, MeshPoint c0, MeshPoint c1, MeshPoint c2, MeshPoint c3,
                         MeshPoint normal);
// Appends 6 x bands x segments triangle vertices of the unit sphere, from the pole at +y.
void build_sphere_mesh(std::vector<Vertex>& mesh, int bands, int segments);

inline constexpr int largest_sphere_detail = 512;
// The sphere detail a (ures, vres) request gives: (segments, bands), at least (3, 2) and at most
// largest_sphere_detail each, which keeps a mesh under 1.6 million vertices.
std::pair<int, int> sphere_detail_of(int ures, int vres);

// A copy of a mesh in one colour (r, g, b, a in 0..1), as box and sphere draw it.
std::vector<Vertex> colored_mesh(const std::vector<Vertex>& mesh, const float color[4]);

}  // namespace ostrel
