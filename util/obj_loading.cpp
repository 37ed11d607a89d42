/*
 * Turns an OBJ file and, on request, its material file into one flat list of vertices. loadOBJ
 * reads both files into strings and hands them to the tinyobj reader, which cuts the faces into
 * triangles. Each face corner then becomes a full vertex of its own, so corners shared between
 * triangles are repeated. A failed load or parse logs an error and gives an empty list, while
 * reader warnings are logged and loading goes on.
 */
#include "util/obj_loading.h"

#include <tiny_obj_loader.h>

#include "runtime/logging.h"
#include "runtime/platform.h"
#include "util/formatting.h"
#include "util/paths.h"

namespace ostrel {

namespace {

// The first "mtllib " anywhere in the text names the material file, up to the end of its line.
std::string material_file_name(const std::string& obj_text) {
    const size_t at = obj_text.find("mtllib ");
    if (at == std::string::npos) return "";
    // 7 is the length of "mtllib " with its space. If no line break follows, the name runs to the
    // end of the text.
    const size_t start = at + 7;
    const size_t end = obj_text.find_first_of("\r\n", start);
    std::string name = obj_text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r')) name.pop_back();
    return name;
}

// Indices come from the file; one that points past its list gives the fallback.
void copy_triple(const std::vector<tinyobj::real_t>& list, int index, float* out, float fallback) {
    // A negative index wraps to a huge number here, but it is not used as an offset because valid
    // tests the sign. With 9 values, index 2 starts at 6 and passes (8 < 9), while index 3 starts
    // at 9 and gets the fallback.
    const size_t at = static_cast<size_t>(index) * 3;
    const bool valid = index >= 0 && at + 2 < list.size();
    for (int c = 0; c < 3; ++c) out[c] = valid ? static_cast<float>(list[at + c]) : fallback;
}

}  // namespace

std::vector<Vertex> loadOBJ(const std::string& file_name, bool use_materials) {
    const std::vector<uint8_t> bytes = load_file(dataPath(file_name));
    if (bytes.empty()) {
        error("loadOBJ() failed: '", escape_control_bytes(file_name), "'");
        return {};
    }
    const std::string obj_text(bytes.begin(), bytes.end());
    std::string mtl_text;
    if (use_materials) {
        const std::string name = material_file_name(obj_text);
        if (!name.empty()) {
            // The material file is looked for beside the OBJ file: "models/cube.obj" naming
            // "cube.mtl" gives "models/cube.mtl" in the data folder. If nothing can be read, the
            // text stays empty and parsing goes on.
            const size_t slash = file_name.find_last_of("/\\");
            const std::string folder = slash == std::string::npos ? "" : file_name.substr(0, slash + 1);
            const std::vector<uint8_t> mtl = load_file(dataPath(folder + name));
            mtl_text.assign(mtl.begin(), mtl.end());
        }
    }

    tinyobj::ObjReaderConfig config;
    // The material lookup below divides the corner number by 3, so it depends on faces being
    // triangles.
    config.triangulate = true;
    config.triangulation_method = "simple";
    config.vertex_color = true;
    config.mtl_search_path = "";
    tinyobj::ObjReader reader;
    if (!reader.ParseFromString(obj_text, mtl_text, config)) {
        error("loadOBJ() parse failed: ", reader.Error());
        return {};
    }
    std::string warnings = reader.Warning();
    // The reader ends its messages with a line feed; the log adds its own.
    while (!warnings.empty() && (warnings.back() == '\n' || warnings.back() == '\r')) warnings.pop_back();
    if (!warnings.empty()) warning("loadOBJ(): ", warnings);

    const tinyobj::attrib_t& attrib = reader.GetAttrib();
    const std::vector<tinyobj::material_t>& materials = reader.GetMaterials();
    std::vector<Vertex> vertices;
    for (const tinyobj::shape_t& shape : reader.GetShapes()) {
        const std::vector<tinyobj::index_t>& indices = shape.mesh.indices;
        for (size_t corner = 0; corner < indices.size(); ++corner) {
            const tinyobj::index_t& index = indices[corner];
            Vertex v{};
            copy_triple(attrib.vertices, index.vertex_index, v.position, 0.0f);
            v.position[3] = 1.0f;
            // A corner without a normal gets the zero vector.
            copy_triple(attrib.normals, index.normal_index, v.normal, 0.0f);
            v.normal[3] = 0.0f;
            if (use_materials) {
                // material_ids has one entry per triangle: corner 7 belongs to face 2. A missing
                // id, -1 or one past the material list gives white.
                const size_t face = corner / 3;
                const int id = face < shape.mesh.material_ids.size() ? shape.mesh.material_ids[face] : -1;
                const bool known = id >= 0 && static_cast<size_t>(id) < materials.size();
                for (int c = 0; c < 3; ++c) v.color[c] = known ? static_cast<float>(materials[id].diffuse[c]) : 1.0f;
            } else {
                copy_triple(attrib.colors, index.vertex_index, v.color, 1.0f);
            }
            v.color[3] = 1.0f;
            // Texture coordinates come in pairs, so index 4 reads values 8 and 9. A corner without
            // a valid index keeps what Vertex v{} gave it.
            const size_t t = static_cast<size_t>(index.texcoord_index) * 2;
            if (index.texcoord_index >= 0 && t + 1 < attrib.texcoords.size()) {
                const float tv = static_cast<float>(attrib.texcoords[t + 1]);
                v.tex_coord[0] = static_cast<float>(attrib.texcoords[t]);
                v.tex_coord[1] = use_materials ? 1.0f - tv : tv;
            }
            v.transform_id = 0;
            vertices.push_back(v);
        }
    }
    return vertices;
}

}  // namespace ostrel
