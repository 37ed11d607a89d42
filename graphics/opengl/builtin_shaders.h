#pragma once
// The fourteen GLSL programs the OpenGL 3.3 context draws with. Entries 0 to 10 are the shape
// renderer's shader roles, in role order; entry 11 is the context's texture-quad program; 12 and
// 13 are the colour and texture programs for draws of at most two model matrices.

#include <cstddef>

#include "graphics/ShaderSource.h"

namespace ostrel {

constexpr size_t BUILTIN_SHADER_COUNT = 14;
constexpr size_t BUILTIN_SHADER_TWO_MATRIX_COLOR = 12;
constexpr size_t BUILTIN_SHADER_TWO_MATRIX_TEXTURE = 13;
constexpr size_t BUILTIN_SHADER_ROLE_COUNT = 11;

extern const ShaderSource builtin_shader_sources[BUILTIN_SHADER_COUNT];

}  // namespace ostrel
