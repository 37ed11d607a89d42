#pragma once
// The twelve GLSL programs the OpenGL 3.3 context draws with. Entries 0 to 10 are the shape
// renderer's shader roles, in role order; entry 11 is the context's texture-quad program.

#include <cstddef>

#include "graphics/ShaderSource.h"

namespace ostrel {

constexpr size_t BUILTIN_SHADER_COUNT = 12;
constexpr size_t BUILTIN_SHADER_ROLE_COUNT = 11;

extern const ShaderSource builtin_shader_sources[BUILTIN_SHADER_COUNT];

}  // namespace ostrel
