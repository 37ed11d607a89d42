/*
 * Holds the GLSL text that widens points and strokes on screen, pieced together from string macros
 * so that the stages share their inputs and scale functions. The work is split in two ways: the
 * point and line vertex stages move vertices that already carry their own offset, while the
 * geometry programs pass an extent along and build four corners from it. Either way the offset is
 * added after projection, in clip space.
 */
#include "graphics/opengl/line_point_shaders.h"

#include "graphics/opengl/model_matrix_glsl.h"

namespace ostrel {

// Widths are in pixels: a clip-space offset of o * (w / half viewport) moves a vertex by o
// pixels after the division by w.
#define OSTREL_PIXEL_SIZE                     \
    "uniform vec4 u_viewport;\n"              \
    "vec2 pixel_size(float w) {\n"            \
    "    return w / (0.5 * u_viewport.zw);\n" \
    "}\n"

// The inputs of every vertex stage here; the normal's w is a stroke's width or a point's size.
#define OSTREL_WIDENED_INPUTS                        \
    OSTREL_GLSL_MODEL_MATRIX                         \
    "layout(location = 0) in vec4 a_position;\n"     \
    "layout(location = 1) in vec4 a_normal;\n"       \
    "layout(location = 2) in vec4 a_color;\n"        \
    "layout(location = 4) in uint a_transform_id;\n" \
    "uniform mat4 u_view_matrix;\n"                  \
    "uniform mat4 u_projection_matrix;\n"            \
    "out vec4 v_color;\n"

// The scale of an offset made in the vertex stage: pixels, or with u_perspective the
// projection's own, so that it shrinks with distance.
#define OSTREL_OFFSET_SCALE                                                                \
    OSTREL_PIXEL_SIZE                                                                      \
    "uniform int u_perspective;\n"                                                         \
    "vec2 offset_scale(float w) {\n"                                                       \
    "    vec2 perspective_scale = (u_projection_matrix * vec4(1.0, -1.0, 0.0, 0.0)).xy;\n" \
    "    return u_perspective > 0 ? perspective_scale : pixel_size(w);\n"                  \
    "}\n"

// Corners share a centre in a_position and differ in a_normal.xy, so the point faces the screen
// however the model is turned. In pixel mode with a viewport 800 wide and w = 2, an offset of 10
// adds 10 * 2 / 400 = 0.05, which the division by w makes 0.025, or 10 pixels.
const char point_vertex_source[] = OSTREL_WIDENED_INPUTS OSTREL_OFFSET_SCALE R"(
layout(location = 3) in vec3 a_tex_coord;

out vec2 v_tex_coord;

void main() {
    mat4 M = model_matrix(a_transform_id);
    vec4 view_position = (u_view_matrix * M) * a_position;
    vec4 clip = u_projection_matrix * view_position;
    clip.xy += a_normal.xy * offset_scale(clip.w);
    gl_Position = clip;
    v_color = a_color;
    v_tex_coord = a_tex_coord.xy;
}
)";

// The texel multiplies the vertex colour, so a white vertex shows the texture unchanged.
const char point_fragment_source[] = R"(
in vec4 v_color;
in vec2 v_tex_coord;

uniform sampler2D u_texture_unit;
uniform bool u_use_texture;

out vec4 v_frag_color;

void main() {
    v_frag_color = u_use_texture ? v_color * texture(u_texture_unit, v_tex_coord) : v_color;
}
)";

// a_normal.xyz leads from the vertex to a second point along the stroke, and the sign of
// a_normal.w picks the side. Cross-multiplying by w gives the screen direction without dividing,
// and the viewport factor corrects for its aspect. With p = (0, 0), q = (0.5, 0), both w 1, and a
// viewport of 800 by 600, t becomes (1, 0), and a width of 3 moves the vertex 3 / 300 = 0.01 in y,
// 3 pixels. Where both points coincide on screen, t stays zero and the vertex is not moved.
#define OSTREL_LINE_VERTEX_BODY                                     \
    OSTREL_WIDENED_INPUTS                                           \
    OSTREL_OFFSET_SCALE                                             \
    "uniform vec3 u_scale;\n"                                       \
    "vec4 line_position() {\n"                                      \
    "    mat4 MV = u_view_matrix * model_matrix(a_transform_id);\n" \
    "    vec4 p_v = MV * a_position;\n"                             \
    "    vec4 q_v = MV * (a_position + vec4(a_normal.xyz, 0.0));\n" \
    "    p_v.xyz *= u_scale;\n"                                     \
    "    q_v.xyz *= u_scale;\n"                                     \
    "    vec4 p = u_projection_matrix * p_v;\n"                     \
    "    vec4 q = u_projection_matrix * q_v;\n"                     \
    "    vec2 t = (q.xy * p.w - p.xy * q.w) * u_viewport.zw;\n"     \
    "    if (length(t) > 0.0) t = normalize(t);\n"                  \
    "    vec2 offset = vec2(-t.y, t.x) * a_normal.w;\n"             \
    "    return vec4(p.xy + offset * offset_scale(p.w), p.zw);\n"   \
    "}\n"

const char line_vertex_source[] = OSTREL_LINE_VERTEX_BODY R"(
void main() {
    gl_Position = line_position();
    v_color = a_color;
}
)";

// The edge coordinate is interpolated across the stroke for line_barycentric_fragment_source,
// which reads only its x.
const char line_barycentric_vertex_source[] = OSTREL_LINE_VERTEX_BODY R"(
layout(location = 3) in vec3 a_tex_coord;
out vec2 v_edge;

void main() {
    gl_Position = line_position();
    v_color = a_color;
    v_edge = a_tex_coord.xy;
}
)";

#undef OSTREL_LINE_VERTEX_BODY
#undef OSTREL_OFFSET_SCALE

// The stroke is opaque until one pixel's change of d before the edge at 1, then fades out, which
// shows only with blending on. With w = 0.25, d = 0.75 gives alpha 1, 0.875 gives 0.5 and 1 gives
// 0.
const char line_barycentric_fragment_source[] = R"(
in vec4 v_color;
in vec2 v_edge;

out vec4 v_frag_color;

void main() {
    float d = abs(v_edge.x);
    float w = fwidth(d);
    float alpha = 1.0 - smoothstep(1.0 - w, 1.0, d);
    v_frag_color = vec4(v_color.rgb, v_color.a * alpha);
}
)";

// The vertex stage of both geometry programs, which widen in their geometry stage: a stroke's
// width or a point's size, in pixels, goes on as the extent.
const char extent_vertex_source[] = OSTREL_WIDENED_INPUTS R"(
out float v_extent;

void main() {
    mat4 M = model_matrix(a_transform_id);
    gl_Position = u_projection_matrix * u_view_matrix * M * a_position;
    v_color = a_color;
    v_extent = a_normal.w;
}
)";

#undef OSTREL_WIDENED_INPUTS

// The geometry stages take what extent_vertex_source hands on and emit one strip of four corners.
#define OSTREL_STRIP_OF_FOUR                          \
    OSTREL_PIXEL_SIZE                                 \
    "layout(triangle_strip, max_vertices = 4) out;\n" \
    "in vec4 v_color[];\n"                            \
    "in float v_extent[];\n"                          \
    "out vec4 g_color;\n"                             \
    "void emit(vec4 color, vec4 position) {\n"        \
    "    g_color = color;\n"                          \
    "    gl_Position = position;\n"                   \
    "    EmitVertex();\n"                             \
    "}\n"

// Corners go out side by side at one end, then at the other, so the strip's two triangles fill the
// stroke. Each end uses its own extent and w, and the extent is the distance to either side of the
// centre line. Ends that coincide on screen give a zero normal and a strip without area.
const char line_geometry_geometry_source[] = "layout(lines) in;\n" OSTREL_STRIP_OF_FOUR R"(
void main() {
    vec4 p0 = gl_in[0].gl_Position;
    vec4 p1 = gl_in[1].gl_Position;
    vec2 t = (p1.xy * p0.w - p0.xy * p1.w) * u_viewport.zw;
    if (length(t) > 0.0) t = normalize(t);
    vec2 n = vec2(-t.y, t.x);
    vec2 off0 = n * v_extent[0] * pixel_size(p0.w);
    vec2 off1 = n * v_extent[1] * pixel_size(p1.w);
    emit(v_color[0], vec4(p0.xy + off0, p0.zw));
    emit(v_color[0], vec4(p0.xy - off0, p0.zw));
    emit(v_color[1], vec4(p1.xy + off1, p1.zw));
    emit(v_color[1], vec4(p1.xy - off1, p1.zw));
    EndPrimitive();
}
)";

// Here the extent is the full size, so 10 reaches 5 pixels each way. Scaling by w cancels the
// later division, which keeps the square the same size at every distance. The corners zigzag, row
// by row, as a strip needs.
const char point_geometry_geometry_source[] = "layout(points) in;\n" OSTREL_STRIP_OF_FOUR R"(
void main() {
    vec4 p = gl_in[0].gl_Position;
    vec2 half_extent = (0.5 * v_extent[0]) * pixel_size(p.w);
    emit(v_color[0], vec4(p.x - half_extent.x, p.y - half_extent.y, p.z, p.w));
    emit(v_color[0], vec4(p.x + half_extent.x, p.y - half_extent.y, p.z, p.w));
    emit(v_color[0], vec4(p.x - half_extent.x, p.y + half_extent.y, p.z, p.w));
    emit(v_color[0], vec4(p.x + half_extent.x, p.y + half_extent.y, p.z, p.w));
    EndPrimitive();
}
)";

#undef OSTREL_STRIP_OF_FOUR
#undef OSTREL_PIXEL_SIZE

}  // namespace ostrel
