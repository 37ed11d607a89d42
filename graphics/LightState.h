#pragma once
// The light and material parameters that lit shapes carry. Only 4-byte members, so the record
// has no padding and two states can be compared byte for byte.

#include <cstdint>
#include <cstring>

namespace ostrel {

struct LightState {
    static constexpr int MAX_LIGHTS = 8;

    int32_t light_type[MAX_LIGHTS] = {};
    float light_position[MAX_LIGHTS][4] = {};
    float light_normal[MAX_LIGHTS][3] = {};
    float light_ambient[MAX_LIGHTS][3] = {};
    float light_diffuse[MAX_LIGHTS][3] = {};
    float light_specular[MAX_LIGHTS][3] = {};
    float light_falloff[MAX_LIGHTS][3] = {};
    float light_spot[MAX_LIGHTS][2] = {};
    float current_light_specular[3] = {0, 0, 0};
    float current_light_falloff[3] = {1, 0, 0};
    int32_t light_count = 0;
    float normal_matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float material_ambient[4] = {0.5f, 0.5f, 0.5f, 1};
    float material_specular[4] = {0.5f, 0.5f, 0.5f, 1};
    float material_emissive[4] = {0.1f, 0.1f, 0.1f, 1};
    float material_shininess = 64;

    bool same_bytes(const LightState& other) const { return std::memcmp(this, &other, sizeof(LightState)) == 0; }
};

static_assert(sizeof(LightState) % 4 == 0, "LightState holds 4-byte members only");

}  // namespace ostrel
