#pragma once
// A linked GL program with its fixed table of the uniforms the renderer knows by name. The slot
// order is shared by every user of the table.

#include <array>
#include <cstdint>

namespace ostrel {

struct UniformSlot {
    static constexpr int32_t NOT_LOOKED_UP = -2;
    static constexpr int32_t NOT_FOUND = -1;
    // A location that was looked up and found.
    static constexpr bool found(int32_t location) { return location != NOT_FOUND && location != NOT_LOOKED_UP; }

    int32_t location = NOT_LOOKED_UP;
    const char* name = nullptr;
};

struct ShaderProgram {
    enum Slot : int {
        U_MODEL_MATRIX,
        U_PROJECTION_MATRIX,
        U_VIEW_MATRIX,
        U_VIEW_PROJECTION_MATRIX,
        U_TEXTURE_UNIT,
        U_USE_TEXTURE,
        U_VIEWPORT,
        U_PERSPECTIVE,
        U_SCALE,
        U_NORMAL_MATRIX,
        AMBIENT,
        SPECULAR,
        EMISSIVE,
        SHININESS,
        LIGHT_COUNT,
        LIGHT_POSITION,
        LIGHT_NORMAL,
        LIGHT_AMBIENT,
        LIGHT_DIFFUSE,
        LIGHT_SPECULAR,
        LIGHT_FALLOFF,
        LIGHT_SPOT,
        SLOT_COUNT
    };

    ShaderProgram();

    // glGetUniformLocation on the program, uncached and silent.
    int32_t lookup_uniform_location(const char* name) const;
    UniformSlot& slot(Slot s) { return uniforms[s]; }
    const UniformSlot& slot(Slot s) const { return uniforms[s]; }

    uint32_t id = 0;
    std::array<UniformSlot, SLOT_COUNT> uniforms;
};

}  // namespace ostrel
