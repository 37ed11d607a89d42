// Boxes and spheres, drawn from the unit meshes the constructor builds.

#include "graphics/PGraphics.h"
#include "graphics/meshes.h"

namespace ostrel {

// Draws boxes and spheres by scaling unit meshes through the matrix stack. The meshes persist
// between calls, and each draw copies them into the recording lists in the current colours. A box
// submits its fill and stroke itself because they come from different meshes, while a sphere goes
// through beginShape, vertex and endShape. Changing the sphere detail rebuilds the sphere mesh at
// once.
void PGraphics::build_unit_meshes() {
    build_cube_mesh(box_fill_mesh, true);
    build_cube_mesh(box_stroke_mesh, false);
    build_sphere_mesh(sphere_mesh, sphere_detail_v, sphere_detail_u);
}

void PGraphics::box(float w, float h, float d) {
    pushMatrix();
    scale(w, h, d);
    if (fill_enabled && !box_fill_mesh.empty()) {
        shape_kind = TRIANGLES;
        // A copy is needed: submitting moves the list's storage into the shape, and the unit mesh
        // must survive for the next box.
        fill_vertices = box_fill_mesh;
        for (Vertex& v : fill_vertices) {
            for (int i = 0; i < 4; ++i) v.color[i] = fill_color[i];
        }
        closed_mesh = true;
        submit_fill_shape(true, force_transparent);
        closed_mesh = false;
        fill_vertices.clear();
    }
    if (stroke_enabled && !box_stroke_mesh.empty()) {
        shape_kind = QUADS;
        stroke_vertices = box_stroke_mesh;
        for (Vertex& v : stroke_vertices) {
            for (int i = 0; i < 4; ++i) v.color[i] = stroke_color[i];
        }
        submit_stroke_shape(true, force_transparent);
        stroke_vertices.clear();
    }
    popMatrix();
    shape_kind = POLYGON;
}

void PGraphics::box(float size) { box(size, size, size); }

void PGraphics::sphere(float rx, float ry, float rz) {
    pushMatrix();
    scale(rx, ry, rz);
    beginShape(TRIANGLES);
    for (const Vertex& v : sphere_mesh) vertex(v);
    // The flag must be up before endShape, since submit_fill_shape copies it into the shape there.
    closed_mesh = true;
    endShape(false);
    closed_mesh = false;
    popMatrix();
}

void PGraphics::sphere(float radius) { sphere(radius, radius, radius); }

void PGraphics::sphereDetail(int u, int v) {
    const auto detail = sphere_detail_of(u, v);
    sphere_detail_u = detail.first;
    sphere_detail_v = detail.second;
    sphere_mesh.clear();
    build_sphere_mesh(sphere_mesh, sphere_detail_v, sphere_detail_u);
}

void PGraphics::sphereDetail(int detail) { sphereDetail(detail, detail); }

}  // namespace ostrel
