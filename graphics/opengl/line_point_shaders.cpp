#include "graphics/opengl/line_point_shaders.h"

namespace ostrel {

// Widths are in pixels: a clip-space offset of o * (w / half viewport) moves a vertex by o
// pixels after the division by w.

const char point_vertex_source[] = R"(
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec3 a_tex_coord;
layout(location = 4) in uint a_transform_id;

uniform mat4 u_model_matrix;
uniform mat4 u_view_matrix;
uniform mat4 u_projection_matrix;
uniform vec4 u_viewport;
uniform int u_perspective;

layout(std140) uniform Transforms {
    mat4 uModel[256];
};

out vec4 v_color;
out vec2 v_tex_coord;

void main() {
    mat4 M = a_transform_id == 0u ? u_model_matrix : uModel[a_transform_id - 1u];
    vec4 view_position = (u_view_matrix * M) * a_position;
    vec4 clip = u_projection_matrix * view_position;
    vec2 half_size = 0.5 * u_viewport.zw;
    vec2 perspective_scale = (u_projection_matrix * vec4(1.0, -1.0, 0.0, 0.0)).xy;
    vec2 pixel_scale = vec2(clip.w) / half_size;
    clip.xy += a_normal.xy * (u_perspective > 0 ? perspective_scale : pixel_scale);
    gl_Position = clip;
    v_color = a_color;
    v_tex_coord = a_tex_coord.xy;
}
)";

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

#define OSTREL_LINE_VERTEX_BODY                                                            \
    "layout(location = 0) in vec4 a_position;\n"                                           \
    "layout(location = 1) in vec4 a_normal;\n"                                             \
    "layout(location = 2) in vec4 a_color;\n"                                              \
    "layout(location = 4) in uint a_transform_id;\n"                                       \
    "uniform mat4 u_model_matrix;\n"                                                       \
    "uniform mat4 u_view_matrix;\n"                                                        \
    "uniform mat4 u_projection_matrix;\n"                                                  \
    "uniform vec4 u_viewport;\n"                                                           \
    "uniform int u_perspective;\n"                                                         \
    "uniform vec3 u_scale;\n"                                                              \
    "layout(std140) uniform Transforms {\n"                                                \
    "    mat4 uModel[256];\n"                                                              \
    "};\n"                                                                                 \
    "out vec4 v_color;\n"                                                                  \
    "vec4 line_position() {\n"                                                             \
    "    mat4 M = a_transform_id == 0u ? u_model_matrix : uModel[a_transform_id - 1u];\n"  \
    "    mat4 MV = u_view_matrix * M;\n"                                                   \
    "    vec4 p_v = MV * a_position;\n"                                                    \
    "    vec4 q_v = MV * (a_position + vec4(a_normal.xyz, 0.0));\n"                        \
    "    p_v.xyz *= u_scale;\n"                                                            \
    "    q_v.xyz *= u_scale;\n"                                                            \
    "    vec4 p = u_projection_matrix * p_v;\n"                                            \
    "    vec4 q = u_projection_matrix * q_v;\n"                                            \
    "    vec2 t = (q.xy * p.w - p.xy * q.w) * u_viewport.zw;\n"                            \
    "    if (length(t) > 0.0) t = normalize(t);\n"                                         \
    "    vec2 offset = vec2(-t.y, t.x) * a_normal.w;\n"                                    \
    "    vec2 half_size = 0.5 * u_viewport.zw;\n"                                          \
    "    vec2 perspective_scale = (u_projection_matrix * vec4(1.0, -1.0, 0.0, 0.0)).xy;\n" \
    "    vec2 scale = u_perspective > 0 ? perspective_scale : vec2(p.w) / half_size;\n"    \
    "    return vec4(p.xy + offset * scale, p.zw);\n"                                      \
    "}\n"

const char line_vertex_source[] = OSTREL_LINE_VERTEX_BODY R"(
void main() {
    gl_Position = line_position();
    v_color = a_color;
}
)";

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

const char line_geometry_vertex_source[] = R"(
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 4) in uint a_transform_id;

uniform mat4 u_model_matrix;
uniform mat4 u_view_matrix;
uniform mat4 u_projection_matrix;

layout(std140) uniform Transforms {
    mat4 uModel[256];
};

out vec4 v_color;
out float v_width;

void main() {
    mat4 M = a_transform_id == 0u ? u_model_matrix : uModel[a_transform_id - 1u];
    gl_Position = u_projection_matrix * u_view_matrix * M * a_position;
    v_color = a_color;
    v_width = a_normal.w;
}
)";

const char line_geometry_geometry_source[] = R"(
layout(lines) in;
layout(triangle_strip, max_vertices = 4) out;

in vec4 v_color[];
in float v_width[];

uniform vec4 u_viewport;

out vec4 g_color;

void main() {
    vec4 p0 = gl_in[0].gl_Position;
    vec4 p1 = gl_in[1].gl_Position;
    vec2 t = (p1.xy * p0.w - p0.xy * p1.w) * u_viewport.zw;
    if (length(t) > 0.0) t = normalize(t);
    vec2 n = vec2(-t.y, t.x);
    vec2 half_size = 0.5 * u_viewport.zw;
    vec2 off0 = n * v_width[0] * (p0.w / half_size);
    vec2 off1 = n * v_width[1] * (p1.w / half_size);
    g_color = v_color[0];
    gl_Position = vec4(p0.xy + off0, p0.zw);
    EmitVertex();
    g_color = v_color[0];
    gl_Position = vec4(p0.xy - off0, p0.zw);
    EmitVertex();
    g_color = v_color[1];
    gl_Position = vec4(p1.xy + off1, p1.zw);
    EmitVertex();
    g_color = v_color[1];
    gl_Position = vec4(p1.xy - off1, p1.zw);
    EmitVertex();
    EndPrimitive();
}
)";

const char point_geometry_vertex_source[] = R"(
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 4) in uint a_transform_id;

uniform mat4 u_model_matrix;
uniform mat4 u_view_matrix;
uniform mat4 u_projection_matrix;

layout(std140) uniform Transforms {
    mat4 uModel[256];
};

out vec4 v_color;
out float v_size;

void main() {
    mat4 M = a_transform_id == 0u ? u_model_matrix : uModel[a_transform_id - 1u];
    gl_Position = u_projection_matrix * u_view_matrix * M * a_position;
    v_color = a_color;
    v_size = a_normal.w;
}
)";

const char point_geometry_geometry_source[] = R"(
layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

in vec4 v_color[];
in float v_size[];

uniform vec4 u_viewport;

out vec4 g_color;

void main() {
    vec4 p = gl_in[0].gl_Position;
    vec2 half_extent = (0.5 * v_size[0]) * (p.w / (0.5 * u_viewport.zw));
    g_color = v_color[0];
    gl_Position = vec4(p.x - half_extent.x, p.y - half_extent.y, p.z, p.w);
    EmitVertex();
    g_color = v_color[0];
    gl_Position = vec4(p.x + half_extent.x, p.y - half_extent.y, p.z, p.w);
    EmitVertex();
    g_color = v_color[0];
    gl_Position = vec4(p.x - half_extent.x, p.y + half_extent.y, p.z, p.w);
    EmitVertex();
    g_color = v_color[0];
    gl_Position = vec4(p.x + half_extent.x, p.y + half_extent.y, p.z, p.w);
    EmitVertex();
    EndPrimitive();
}
)";

}  // namespace ostrel
