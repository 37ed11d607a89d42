/*
 * Turns light and material settings into the numbers of the context's LightState, with colours
 * passed through normalize_color and positions and directions through the view matrix. Each light
 * claims an entry from next_light, then fills the fields its type needs and leaves the rest
 * cleared. Falloff and specular are current values copied into a light as it is defined, so they
 * must be set before it. The material setters overwrite one shared set of values instead of adding
 * entries.
 */
#include "graphics/opengl/lights.h"

#include <algorithm>
#include <cmath>

#include "graphics/PGraphics.h"

namespace ostrel::lighting {

namespace {

struct RGB {
    float r, g, b;
};

// Alpha is given as the mode's maximum so that it comes out 1; only the colour is kept.
RGB convert(const PGraphics& g, float r, float gr, float b) {
    float out[4] = {0, 0, 0, 1};
    g.normalize_color(out, r, gr, b, g.color_max[3]);
    return {out[0], out[1], out[2]};
}

// The matrix is stored column by column, so v[12 + r] is the translation, which a point takes in
// full (an implied w of 1).
void view_point(const PGraphics& g, float x, float y, float z, float* out) {
    const mat4& v = g.view_matrix;
    for (int r = 0; r < 4; ++r) out[r] = v[r] * x + v[4 + r] * y + v[8 + r] * z + v[12 + r];
}

void view_direction(const PGraphics& g, float nx, float ny, float nz, float* out) {
    // Written as a negation so that a NaN component lands here too: like a zero direction, it
    // cannot be normalized and is handed on unchanged.
    if (!(nx * nx + ny * ny + nz * nz > 0)) {
        out[0] = nx;
        out[1] = ny;
        out[2] = nz;
        return;
    }
    const mat4& v = g.view_matrix;
    float d[3];
    // The translation is left out, since moving the camera does not turn a direction. Under an
    // identity view (0, 0, -2) comes out as (0, 0, -1).
    for (int r = 0; r < 3; ++r) d[r] = v[r] * nx + v[4 + r] * ny + v[8 + r] * nz;
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int r = 0; r < 3; ++r) out[r] = length > 0 ? d[r] / length : d[r];
}

void set3(float* out, float a, float b, float c) {
    out[0] = a;
    out[1] = b;
    out[2] = c;
}

void set3(float* out, const float* in) { std::copy(in, in + 3, out); }

// Claims the next free light entry, cleared and of the given type; -1 once all eight are in use.
int next_light(PGraphics& g, LightType type) {
    // Set before the count is checked, so a light that finds no free entry still switches lighting
    // on.
    g.lights_enabled = true;
    LightState& s = g.light_state;
    if (s.light_count >= LightState::MAX_LIGHTS) return -1;
    const int i = s.light_count++;
    s.light_type[i] = type;
    // no_lights only resets the count, so the entry may still hold an earlier light's values;
    // whatever the new type does not write has to be cleared here.
    std::fill(s.light_position[i], s.light_position[i] + 4, 0.0f);
    set3(s.light_normal[i], 0, 0, 0);
    set3(s.light_ambient[i], 0, 0, 0);
    set3(s.light_diffuse[i], 0, 0, 0);
    set3(s.light_specular[i], 0, 0, 0);
    set3(s.light_falloff[i], 0, 0, 0);
    // The lowest value a cosine can take; spot_light alone replaces it.
    s.light_spot[i][0] = -1;
    s.light_spot[i][1] = 0;
    return i;
}

// A light that shines on surfaces: its colour is diffuse, its specular the current one.
void set_shining_colour(PGraphics& g, int i, float r, float gr, float b) {
    LightState& s = g.light_state;
    const RGB c = convert(g, r, gr, b);
    set3(s.light_diffuse[i], c.r, c.g, c.b);
    set3(s.light_specular[i], s.current_light_specular);
}

// A light that shines from a place, with the current falloff; its entry, or -1 as next_light.
int place_light(PGraphics& g, LightType type, float r, float gr, float b, float x, float y, float z) {
    const int i = next_light(g, type);
    if (i < 0) return -1;
    LightState& s = g.light_state;
    view_point(g, x, y, z, s.light_position[i]);
    set_shining_colour(g, i, r, gr, b);
    set3(s.light_falloff[i], s.current_light_falloff);
    return i;
}

}  // namespace

// Falloff and specular come first because the two lights copy them. The lights are added to those
// already defined, so a second call without no_lights claims two more entries.
void lights(PGraphics& g) {
    g.lights_enabled = true;
    light_falloff(g, 1, 0, 0);
    light_specular(g, 0, 0, 0);
    ambient_light(g, 128, 128, 128, 0, 0, 0);
    directional_light(g, 128, 128, 128, 0, 0, -1);
}

void no_lights(PGraphics& g) {
    g.lights_enabled = false;
    LightState& s = g.light_state;
    s.light_count = 0;
    set3(s.current_light_specular, 0, 0, 0);
    set3(s.current_light_falloff, 1, 0, 0);
}

void ambient_light(PGraphics& g, float r, float gr, float b, float x, float y, float z) {
    const int i = next_light(g, AMBIENT);
    if (i < 0) return;
    LightState& s = g.light_state;
    const RGB c = convert(g, r, gr, b);
    view_point(g, x, y, z, s.light_position[i]);
    set3(s.light_ambient[i], c.r, c.g, c.b);
    set3(s.light_falloff[i], s.current_light_falloff);
}

void directional_light(PGraphics& g, float r, float gr, float b, float nx, float ny, float nz) {
    const int i = next_light(g, DIRECTIONAL);
    if (i < 0) return;
    LightState& s = g.light_state;
    view_direction(g, nx, ny, nz, s.light_normal[i]);
    set_shining_colour(g, i, r, gr, b);
    // A direction has no distance to fade over, so the current falloff is not used.
    set3(s.light_falloff[i], 1, 0, 0);
}

void point_light(PGraphics& g, float r, float gr, float b, float x, float y, float z) {
    place_light(g, POINT, r, gr, b, x, y, z);
}

void spot_light(PGraphics& g, float r, float gr, float b, float x, float y, float z, float nx, float ny, float nz,
                float angle, float concentration) {
    const int i = place_light(g, SPOT, r, gr, b, x, y, z);
    if (i < 0) return;
    LightState& s = g.light_state;
    view_direction(g, nx, ny, nz, s.light_normal[i]);
    // The angle is in radians and kept as its cosine: pi / 3 gives 0.5. Past a quarter turn the
    // cosine would be negative and is held at 0.
    s.light_spot[i][0] = std::max(std::cos(angle), 0.0f);
    s.light_spot[i][1] = concentration;
}

void light_falloff(PGraphics& g, float constant, float linear, float quadratic) {
    set3(g.light_state.current_light_falloff, constant, linear, quadratic);
}

void light_specular(PGraphics& g, float r, float gr, float b) {
    const RGB c = convert(g, r, gr, b);
    set3(g.light_state.current_light_specular, c.r, c.g, c.b);
}

namespace {
void set_material(float* out, const RGB& c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = 1;
}
}  // namespace

void ambient(PGraphics& g, float r, float gr, float b) {
    set_material(g.light_state.material_ambient, convert(g, r, gr, b));
}

void specular(PGraphics& g, float r, float gr, float b) {
    set_material(g.light_state.material_specular, convert(g, r, gr, b));
}

void emissive(PGraphics& g, float r, float gr, float b) {
    set_material(g.light_state.material_emissive, convert(g, r, gr, b));
}

void shininess(PGraphics& g, float shine) { g.light_state.material_shininess = shine; }

}  // namespace ostrel::lighting
