/*
 * Ties each slot of a program's uniform table to a GLSL name and asks GL for locations by name.
 * The constructor writes names only, so each slot starts as NOT_LOOKED_UP, and a lookup returns
 * its answer without recording it in the table.
 */
#include "graphics/opengl/ShaderProgram.h"

#include "graphics/opengl/gl_api.h"

namespace ostrel {

namespace {
// Entry i names slot i of the Slot enum, so the two lists must change together: entry 4,
// "u_texture_unit", belongs to U_TEXTURE_UNIT.
constexpr std::array<const char*, ShaderProgram::SLOT_COUNT> slot_names = {"u_model_matrix", "u_projection_matrix",
                                                                           "u_view_matrix",  "u_view_projection_matrix",
                                                                           "u_texture_unit", "u_use_texture",
                                                                           "u_viewport",     "u_perspective",
                                                                           "u_scale",        "u_normal_matrix",
                                                                           "ambient",        "specular",
                                                                           "emissive",       "shininess",
                                                                           "lightCount",     "lightPosition",
                                                                           "lightNormal",    "lightAmbient",
                                                                           "lightDiffuse",   "lightSpecular",
                                                                           "lightFalloff",   "lightSpot"};
}  // namespace

ShaderProgram::ShaderProgram() {
    for (int i = 0; i < SLOT_COUNT; ++i) uniforms[i].name = slot_names[i];
}

// GL answers -1, the value of NOT_FOUND, for a name that is no active uniform.
int32_t ShaderProgram::lookup_uniform_location(const char* name) const { return glGetUniformLocation(id, name); }

}  // namespace ostrel
