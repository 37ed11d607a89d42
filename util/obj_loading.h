#pragma once
// Wavefront OBJ files from the data folder as flat triangle lists (every three vertices form one
// triangle), with the colours of their material file or of their vertices.

#include <string>
#include <vector>

#include "graphics/Vertex.h"

namespace ostrel {

// With materials each face takes its material's diffuse colour and texture v runs downwards
// (1 - v); without, vertices keep the file's vertex colours and v as given. Empty on failure.
std::vector<Vertex> loadOBJ(const std::string& file_name, bool use_materials);

}  // namespace ostrel
