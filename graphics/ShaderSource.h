#pragma once
// GLSL sources of one program, stored without a version line; the getters put the shared header
// in front of every non-empty stage.

#include <string>

namespace ostrel {

inline const std::string shader_version_header = "#version 330 core\n        ";

struct ShaderSource {
    const char* vertex = nullptr;
    const char* fragment = nullptr;
    const char* geometry = nullptr;

    std::string get_vertex_source() const { return with_header(vertex); }
    std::string get_fragment_source() const { return with_header(fragment); }
    std::string get_geometry_source() const { return with_header(geometry); }

    static std::string with_header(const char* text) {
        if (text == nullptr || *text == '\0') return {};
        std::string out = shader_version_header;
        if (out.back() != '\n') out += '\n';
        out += text;
        return out;
    }
};

}  // namespace ostrel
