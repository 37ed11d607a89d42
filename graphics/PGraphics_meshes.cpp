// Boxes and spheres. They draw from the unit meshes the constructor builds; without the meshes
// (a context without extras) they draw nothing.

#include "graphics/PGraphics.h"

namespace ostrel {

void PGraphics::box(float w, float h, float d) {
    if (box_fill_mesh.empty()) return;
    pushMatrix();
    scale(w, h, d);
    closed_mesh = true;
    beginShape(TRIANGLES);
    for (const Vertex& v : box_fill_mesh) vertex(v);
    endShape(false);
    closed_mesh = false;
    popMatrix();
}

void PGraphics::box(float size) { box(size, size, size); }

void PGraphics::sphere(float rx, float ry, float rz) {
    if (sphere_mesh.empty()) return;
    pushMatrix();
    scale(rx, ry, rz);
    closed_mesh = true;
    beginShape(TRIANGLES);
    for (const Vertex& v : sphere_mesh) vertex(v);
    endShape(false);
    closed_mesh = false;
    popMatrix();
}

void PGraphics::sphere(float radius) { sphere(radius, radius, radius); }

void PGraphics::sphereDetail(int u, int v) {
    sphere_detail_u = u;
    sphere_detail_v = v;
}

void PGraphics::sphereDetail(int detail) { sphereDetail(detail, detail); }

}  // namespace ostrel
