#pragma once
// Writes what an OBJ capture context captured as a Wavefront OBJ text file: triangles with
// per-vertex colours and normals, then line segments; vertices are never shared.

namespace ostrel {

class PGraphicsOBJ;

void write_obj_file(const PGraphicsOBJ& graphics);

}  // namespace ostrel
