/*
 * Builds the vertex lists of a unit cube and a unit sphere, and copies of them in one colour. The
 * builders append to the list they are given rather than replace it, and take their vertices from
 * mesh_vertex, which makes them opaque white until colored_mesh paints a copy. Corners are
 * repeated for each cube face, so that each face can carry its own normal and texture coordinates.
 */
#include "graphics/meshes.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

// The position's w of 1 lets a matrix's translation move the point; the normal's 0 keeps
// translation out of a direction.
Vertex mesh_vertex(MeshPoint position, MeshPoint normal, float u, float v) {
    Vertex vertex{};
    vertex.position[0] = position.x;
    vertex.position[1] = position.y;
    vertex.position[2] = position.z;
    vertex.position[3] = 1.0f;
    vertex.normal[0] = normal.x;
    vertex.normal[1] = normal.y;
    vertex.normal[2] = normal.z;
    vertex.normal[3] = 0.0f;
    std::fill(vertex.color, vertex.color + 4, 1.0f);
    vertex.tex_coord[0] = u;
    vertex.tex_coord[1] = v;
    vertex.tex_coord[2] = 0.0f;
    vertex.transform_id = 0;
    return vertex;
}

// Texture coordinates of a face's corners c0 .. c3.
constexpr float corner_uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

}  // namespace

void emit_cube_face_triangles(std::vector<Vertex>& mesh, MeshPoint c0, MeshPoint c1, MeshPoint c2, MeshPoint c3,
                              MeshPoint normal) {
    const MeshPoint corners[4] = {c0, c1, c2, c3};
    // Each triangle runs against the corner order so that its right-hand normal points outwards:
    // for the -z face a, b, c, d the first triangle is a, c, b, and (c - a) x (b - a) = (0, 0,
    // -1).
    for (int i : {0, 2, 1, 0, 3, 2}) {
        mesh.push_back(mesh_vertex(corners[i], normal, corner_uv[i][0], corner_uv[i][1]));
    }
}

void emit_cube_face_quad(std::vector<Vertex>& mesh, MeshPoint c0, MeshPoint c1, MeshPoint c2, MeshPoint c3,
                         MeshPoint normal) {
    const MeshPoint corners[4] = {c0, c1, c2, c3};
    for (int i = 0; i < 4; ++i) {
        mesh.push_back(mesh_vertex(corners[i], normal, corner_uv[i][0], corner_uv[i][1]));
    }
}

void build_cube_mesh(std::vector<Vertex>& mesh, bool triangles) {
    const MeshPoint a{-0.5f, -0.5f, -0.5f}, b{0.5f, -0.5f, -0.5f}, c{0.5f, 0.5f, -0.5f}, d{-0.5f, 0.5f, -0.5f};
    const MeshPoint e{-0.5f, -0.5f, 0.5f}, f{-0.5f, 0.5f, 0.5f}, g{0.5f, 0.5f, 0.5f}, h{0.5f, -0.5f, 0.5f};
    const struct {
        MeshPoint c0, c1, c2, c3, normal;
    } faces[6] = {
        {a, b, c, d, {0, 0, -1}}, {e, f, g, h, {0, 0, 1}},  {a, d, f, e, {-1, 0, 0}},
        {b, h, g, c, {1, 0, 0}},  {a, e, h, b, {0, -1, 0}}, {d, c, g, f, {0, 1, 0}},
    };
    mesh.reserve(mesh.size() + (triangles ? 36 : 24));
    for (const auto& face : faces) {
        if (triangles)
            emit_cube_face_triangles(mesh, face.c0, face.c1, face.c2, face.c3, face.normal);
        else
            emit_cube_face_quad(mesh, face.c0, face.c1, face.c2, face.c3, face.normal);
    }
}

void build_sphere_mesh(std::vector<Vertex>& mesh, int bands, int segments) {
    if (bands <= 0 || segments <= 0) return;
    const double pi = 3.14159265358979323846;
    // The last segment repeats the first one's position with u = 1 instead of 0, so the texture
    // does not run backwards across the seam.
    const auto at = [&](int band, int segment) {
        const double theta = pi * band / bands;
        const double phi = 2.0 * pi * segment / segments;
        const double x = std::sin(theta) * std::cos(phi);
        const double y = std::cos(theta);
        const double z = std::sin(theta) * std::sin(phi);
        const double length = std::sqrt(x * x + y * y + z * z);
        const MeshPoint position{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
        const MeshPoint normal{static_cast<float>(x / length), static_cast<float>(y / length),
                               static_cast<float>(z / length)};
        return mesh_vertex(position, normal, static_cast<float>(segment) / static_cast<float>(segments),
                           static_cast<float>(band) / static_cast<float>(bands));
    };
    mesh.reserve(mesh.size() + static_cast<size_t>(bands) * static_cast<size_t>(segments) * 6);
    for (int i = 0; i < bands; ++i) {
        for (int j = 0; j < segments; ++j) {
            // Two triangles per cell. At the poles one of them shrinks to a line but is still
            // emitted, so the count stays 6 per cell: 2 bands of 3 segments give 36 vertices.
            mesh.push_back(at(i, j));
            mesh.push_back(at(i + 1, j + 1));
            mesh.push_back(at(i + 1, j));
            mesh.push_back(at(i, j));
            mesh.push_back(at(i, j + 1));
            mesh.push_back(at(i + 1, j + 1));
        }
    }
}

// The pair comes back as (segments, bands), while build_sphere_mesh takes bands first. For
// example, (0, 0) gives (3, 2) and (30, 1000) gives (30, 512).
std::pair<int, int> sphere_detail_of(int ures, int vres) {
    if (ures < 4) ures = 3;
    if (vres < 3) vres = 2;
    return {std::min(ures, largest_sphere_detail), std::min(vres, largest_sphere_detail)};
}

std::vector<Vertex> colored_mesh(const std::vector<Vertex>& mesh, const float color[4]) {
    std::vector<Vertex> copy = mesh;
    for (Vertex& v : copy) std::copy(color, color + 4, v.color);
    return copy;
}

}  // namespace ostrel
