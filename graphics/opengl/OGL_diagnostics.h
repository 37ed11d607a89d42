#pragma once
// What the renderer tells about the GL implementation: the capability report, the version,
// error texts, a checkpoint hook and the check that a program has the uniforms it should.

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/opengl/ShaderProgram.h"

namespace ostrel {

struct OpenGLCapabilities {
    int32_t major;
    int32_t minor;
    // -1 none, 1 core, 2 compatibility.
    int32_t profile;
    float line_width_min;
    float line_width_max;
    float line_width_granularity;
    float point_size_min;
    float point_size_max;
    float point_size_granularity;
};

// The texts and profile mask the report is made of, as the driver gave them.
struct OpenGLDescription {
    std::string version;
    std::string renderer;
    std::string vendor;
    std::string shading_language;
    // GL_CONTEXT_PROFILE_MASK; queried only from GL 3 on.
    int32_t profile_mask = 0;
};

void OGL_print_capabilities(OpenGLCapabilities& out);
void OGL_print_profile(OpenGLCapabilities& out);
void OGL_get_version(int32_t& major, int32_t& minor);
std::string OGL_get_error_name(uint32_t code);
void OGL_trace(const char* text);
bool check_shader_uniforms(const std::string& name, const ShaderProgram& program);

// The pure halves of the above, on values instead of a live context.
void OGL_parse_version(const char* text, int32_t& major, int32_t& minor);
// Lines 4 to 10 of the report; fills major, minor and profile.
std::vector<std::string> OGL_profile_lines(const OpenGLDescription& description, OpenGLCapabilities& out);
// The whole report for a description and the line and point values in caps.
std::vector<std::string> OGL_capability_lines(const OpenGLDescription& description, OpenGLCapabilities& caps);

}  // namespace ostrel
