/*
 * Builds the GLSL text of the built-in programs and lists it in one table of vertex, fragment and
 * optional geometry sources. Macros hold the parts that several programs share, and the compiler
 * joins them with the raw strings into single literals, so nothing is assembled at run time.
 * Declarations must come before their use in GLSL, which fixes the order of the parts: inputs,
 * then the model matrix function, then the body that calls it. Stages are linked by the names of
 * their outputs and inputs, so renaming one means changing each program that shares the source.
 * The strings assembled here carry no #version line; the code that compiles them has to put it in
 * front.
 */
#include "graphics/opengl/builtin_shaders.h"

#include "graphics/opengl/line_point_shaders.h"
#include "graphics/opengl/model_matrix_glsl.h"

namespace ostrel {

namespace {

// Locations 0 to 5 are the ones VertexBuffer fills, so a change here needs the same change there.
// The two uint inputs must be fed by glVertexAttribIPointer; the plain call would convert the
// values to floats, and the shader would read undefined numbers.
#define OSTREL_MESH_ATTRIBUTES                       \
    "layout(location = 0) in vec4 a_position;\n"     \
    "layout(location = 1) in vec4 a_normal;\n"       \
    "layout(location = 2) in vec4 a_color;\n"        \
    "layout(location = 3) in vec3 a_tex_coord;\n"    \
    "layout(location = 4) in uint a_transform_id;\n" \
    "layout(location = 5) in uint a_user_data;\n"    \
    "uniform mat4 u_view_projection_matrix;\n"

// Adds a model_matrix() without arguments that looks up the vertex's own transform id. The lit
// programs call this form, while the colour and texture programs pass an id of their own making to
// the version with an argument.
#define OSTREL_MESH_INPUTS                       \
    OSTREL_MESH_ATTRIBUTES                       \
    OSTREL_GLSL_MODEL_MATRIX                     \
    "mat4 model_matrix() {\n"                    \
    "    return model_matrix(a_transform_id);\n" \
    "}\n"

// Entries 12 and 13 take the model matrix of a draw whose vertices use at most two from two
// uniforms: the same values in the same arithmetic, without a load from the block for every
// vertex, which a software rasteriser's vertex stage pays per lane.
#define OSTREL_TWO_MATRIX_INPUTS                                                \
    OSTREL_MESH_ATTRIBUTES                                                      \
    "uniform mat4 u_first_model;\n"                                             \
    "uniform mat4 u_second_model;\n"                                            \
    "uniform uint u_first_transform_id;\n"                                      \
    "mat4 model_matrix(uint id) {\n"                                            \
    "    return id == u_first_transform_id ? u_first_model : u_second_model;\n" \
    "}\n"

// The colour and texture programs also draw kept triangles that the renderer holds on its side:
// a draw of them gives their move and transform id once, as its instance's attribute (x, y and z
// the move, w the id; zero for the other draws, whose vertices carry their own ids and places).
// The move is the same float add of position and move that writing the vertices moved does.
#define OSTREL_MOVED_POSITION                                                                          \
    "layout(location = 6) in vec4 a_move;\n"                                                           \
    "vec4 moved_position() {\n"                                                                        \
    "    mat4 model = model_matrix(a_transform_id + uint(a_move.w));\n"                                \
    "    return u_view_projection_matrix * model * vec4(a_position.xyz + a_move.xyz, a_position.w);\n" \
    "}\n"

// Works after either set of inputs, since both provide model_matrix(uint). With a_move at zero, a
// vertex with id 3 keeps matrix 3 and its place; with (10, 0, 0, 5), a vertex with id 0 uses
// matrix 5 and moves by 10 in x. If no array feeds location 6, GL supplies the current attribute
// value, which starts as (0, 0, 0, 1) and would turn id 3 into 4, so it has to be set to zero for
// such draws.
#define OSTREL_COLOR_VERTEX_MAIN            \
    OSTREL_MOVED_POSITION                   \
    "out vec4 v_color;\n"                   \
    "void main() {\n"                       \
    "    gl_Position = moved_position();\n" \
    "    v_color = a_color;\n"              \
    "}\n"

// Repeats the colour body and also passes on the first two texture coordinates; the third
// component is dropped because the fragment stage samples a 2D texture.
#define OSTREL_TEXTURE_VERTEX_MAIN          \
    OSTREL_MOVED_POSITION                   \
    "out vec4 v_color;\n"                   \
    "out vec2 v_tex_coord;\n"               \
    "void main() {\n"                       \
    "    gl_Position = moved_position();\n" \
    "    v_color = a_color;\n"              \
    "    v_tex_coord = a_tex_coord.xy;\n"   \
    "}\n"

const char color_vertex_source[] = OSTREL_MESH_INPUTS OSTREL_COLOR_VERTEX_MAIN;
// Each id other than u_first_transform_id gets the second matrix without a check. With a first id
// of 4, both 9 and 12 would be placed by u_second_model, so a draw may use this program only if
// its vertices hold at most two ids. The id compared is the sum that includes a_move.w.
const char color_two_matrix_vertex_source[] = OSTREL_TWO_MATRIX_INPUTS OSTREL_COLOR_VERTEX_MAIN;
const char texture_vertex_source[] = OSTREL_MESH_INPUTS OSTREL_TEXTURE_VERTEX_MAIN;
const char texture_two_matrix_vertex_source[] = OSTREL_TWO_MATRIX_INPUTS OSTREL_TEXTURE_VERTEX_MAIN;

#undef OSTREL_TEXTURE_VERTEX_MAIN
#undef OSTREL_COLOR_VERTEX_MAIN
#undef OSTREL_MOVED_POSITION
#undef OSTREL_TWO_MATRIX_INPUTS

// Shared by the plain, line, instanced and two-matrix colour programs, so each of their vertex
// stages has to write a vec4 named v_color. Alpha passes through unchanged for blending.
const char color_fragment_source[] = R"(
in vec4 v_color;

out vec4 v_frag_color;

void main() {
    v_frag_color = v_color;
}
)";

// The input is named g_color because a geometry stage runs before it: that stage already takes its
// own inputs and needs a different name for what it emits.
const char geometry_color_fragment_source[] = R"(
in vec4 g_color;

out vec4 v_frag_color;

void main() {
    v_frag_color = g_color;
}
)";

// The product includes alpha, so a texel of 0.5 under a vertex colour of 0.8 gives 0.4 in each
// channel, and a white opaque texel leaves the vertex colour as it is.
const char texture_fragment_source[] = R"(
in vec4 v_color;
in vec2 v_tex_coord;

uniform sampler2D u_texture_unit;

out vec4 FragColor;

void main() {
    FragColor = texture(u_texture_unit, v_tex_coord) * v_color;
}
)";

// Moves normal and position to eye space, where the lighting is computed. The inverse transpose
// keeps normals perpendicular under uneven scaling: a scale of (2, 1, 1) turns the normal (1, 1,
// 0) into (0.5, 1, 0), while the plain matrix would give (2, 1, 0). The length is not restored
// here, since interpolation would change it again and the fragment stage normalises. a_move is not
// read, so a draw that relies on it cannot use the lit programs.
#define OSTREL_LIT_VERTEX_BODY                                       \
    "uniform mat4 u_view_matrix;\n"                                  \
    "out vec4 v_color;\n"                                            \
    "out vec3 v_normal;\n"                                           \
    "out vec3 v_position;\n"                                         \
    "void place_lit_vertex() {\n"                                    \
    "    mat4 M = model_matrix();\n"                                 \
    "    mat4 MV = u_view_matrix * M;\n"                             \
    "    gl_Position = u_view_projection_matrix * M * a_position;\n" \
    "    v_normal = transpose(inverse(mat3(MV))) * a_normal.xyz;\n"  \
    "    v_position = (MV * a_position).xyz;\n"                      \
    "    v_color = a_color;\n"                                       \
    "}\n"

const char color_lights_vertex_source[] = OSTREL_MESH_INPUTS OSTREL_LIT_VERTEX_BODY R"(
void main() {
    place_lit_vertex();
}
)";

// The coordinate is declared after the shared body because only this variant has it; its fragment
// partner declares the matching input.
const char texture_lights_vertex_source[] = OSTREL_MESH_INPUTS OSTREL_LIT_VERTEX_BODY R"(
out vec2 v_tex_coord;

void main() {
    place_lit_vertex();
    v_tex_coord = a_tex_coord.xy;
}
)";

#undef OSTREL_LIT_VERTEX_BODY
#undef OSTREL_MESH_INPUTS
#undef OSTREL_MESH_ATTRIBUTES

// The lighting model, in eye space; ambient, specular and emissive add no alpha.
#define OSTREL_LIGHTING_BODY                                                                   \
    "in vec4 v_color;\n"                                                                       \
    "in vec3 v_normal;\n"                                                                      \
    "in vec3 v_position;\n"                                                                    \
    "uniform vec4 ambient;\n"                                                                  \
    "uniform vec4 specular;\n"                                                                 \
    "uniform vec4 emissive;\n"                                                                 \
    "uniform float shininess;\n"                                                               \
    "uniform int lightCount;\n"                                                                \
    "uniform vec4 lightPosition[8];\n"                                                         \
    "uniform vec3 lightNormal[8];\n"                                                           \
    "uniform vec3 lightAmbient[8];\n"                                                          \
    "uniform vec3 lightDiffuse[8];\n"                                                          \
    "uniform vec3 lightSpecular[8];\n"                                                         \
    "uniform vec3 lightFalloff[8];\n"                                                          \
    "uniform vec2 lightSpot[8];\n"                                                             \
    "out vec4 FragColor;\n"                                                                    \
    "vec4 lit_color() {\n"                                                                     \
    "    vec3 n = gl_FrontFacing ? normalize(v_normal) : -normalize(v_normal);\n"              \
    "    vec3 A = vec3(0.0);\n"                                                                \
    "    vec3 D = vec3(0.0);\n"                                                                \
    "    vec3 S = vec3(0.0);\n"                                                                \
    "    for (int i = 0; i < 8; ++i) {\n"                                                      \
    "        if (i >= lightCount) break;\n"                                                    \
    "        vec3 P = lightPosition[i].xyz;\n"                                                 \
    "        vec3 to_light = P - v_position;\n"                                                \
    "        vec3 L;\n"                                                                        \
    "        float f;\n"                                                                       \
    "        if (lightPosition[i].w < 1.0) {\n"                                                \
    "            L = -lightNormal[i];\n"                                                       \
    "            f = 1.0;\n"                                                                   \
    "        } else {\n"                                                                       \
    "            L = normalize(to_light);\n"                                                   \
    "            vec3 c = lightFalloff[i];\n"                                                  \
    "            float d = length(to_light);\n"                                                \
    "            f = 1.0 / (c.x + c.y * d + c.z * dot(to_light, to_light));\n"                 \
    "        }\n"                                                                              \
    "        float s = 1.0;\n"                                                                 \
    "        if (lightSpot[i].y > 0.0) {\n"                                                    \
    "            float k = dot(-lightNormal[i], normalize(to_light));\n"                       \
    "            s = k <= lightSpot[i].x ? 0.0 : pow(k, lightSpot[i].y);\n"                    \
    "        }\n"                                                                              \
    "        if (any(greaterThan(lightAmbient[i], vec3(0.0)))) A += lightAmbient[i] * f;\n"    \
    "        if (any(greaterThan(lightDiffuse[i], vec3(0.0))))\n"                              \
    "            D += lightDiffuse[i] * f * s * max(0.0, dot(L, n));\n"                        \
    "        if (any(greaterThan(lightSpecular[i], vec3(0.0)))) {\n"                           \
    "            vec3 h = normalize(L - normalize(v_position));\n"                             \
    "            S += lightSpecular[i] * f * s * pow(max(0.0, dot(h, n)), shininess);\n"       \
    "        }\n"                                                                              \
    "    }\n"                                                                                  \
    "    return vec4(A, 0.0) * ambient + vec4(D, 1.0) * v_color + vec4(S, 0.0) * specular +\n" \
    "           vec4(emissive.rgb, 0.0);\n"                                                    \
    "}\n"

// A light position with w below 1 is directional: it shines along lightNormal without falloff.
// Otherwise brightness drops with distance, so falloff (1, 0, 0.01) at distance 10 gives 1 / (1 +
// 0 + 1) = 0.5. A spot exponent above 0 turns on the cone, whose x is the cosine of its edge: with
// (0.5, 2), a cosine of 0.8 gives 0.64 and one of 0.5 or less gives 0. Back faces use the flipped
// normal, so both sides are lit. At most eight lights count, whatever lightCount says.
const char color_lights_fragment_source[] = OSTREL_LIGHTING_BODY R"(
void main() {
    FragColor = lit_color();
}
)";

// The texture multiplies the finished sum, so it tints specular and emissive light as well as
// diffuse. Alpha is the vertex alpha times the texel alpha, because the diffuse term is the only
// one that carries any.
const char texture_lights_fragment_source[] = OSTREL_LIGHTING_BODY R"(
in vec2 v_tex_coord;
uniform sampler2D u_texture_unit;

void main() {
    FragColor = lit_color() * texture(u_texture_unit, v_tex_coord);
}
)";

#undef OSTREL_LIGHTING_BODY

// Locations 0 and 1 describe a corner, while 2 to 7 describe an instance and must advance once per
// instance. The matrix arrives as four columns, since one attribute holds at most four components.
// The numbering clashes with the mesh layout, where location 2 is the colour and 6 the move, so
// these programs need a vertex array of their own. Corners lie in the plane z = 0 before the
// transform.
#define OSTREL_INSTANCE_INPUTS                                                             \
    "layout(location = 0) in vec2 a_pos;\n"                                                \
    "layout(location = 1) in vec2 a_uv;\n"                                                 \
    "layout(location = 2) in vec4 a_transform_c0;\n"                                       \
    "layout(location = 3) in vec4 a_transform_c1;\n"                                       \
    "layout(location = 4) in vec4 a_transform_c2;\n"                                       \
    "layout(location = 5) in vec4 a_transform_c3;\n"                                       \
    "layout(location = 6) in vec4 a_color;\n"                                              \
    "layout(location = 7) in vec4 a_uv_rect;\n"                                            \
    "uniform mat4 u_view_projection_matrix;\n"                                             \
    "out vec4 v_color;\n"                                                                  \
    "void place_instance() {\n"                                                            \
    "    mat4 M = mat4(a_transform_c0, a_transform_c1, a_transform_c2, a_transform_c3);\n" \
    "    gl_Position = u_view_projection_matrix * M * vec4(a_pos, 0.0, 1.0);\n"            \
    "    v_color = a_color;\n"                                                             \
    "}\n"

const char instanced_color_vertex_source[] = OSTREL_INSTANCE_INPUTS R"(
void main() {
    place_instance();
}
)";

// Maps the corner's 0 to 1 coordinates into the instance's rectangle, given as two opposite
// corners. With (0.25, 0.5, 0.75, 1.0), the centre (0.5, 0.5) becomes (0.5, 0.75). Swapping the
// two x or y values mirrors the image without another shader.
const char instanced_texture_vertex_source[] = OSTREL_INSTANCE_INPUTS R"(
out vec2 v_tex_coord;

void main() {
    place_instance();
    v_tex_coord = a_uv_rect.xy + a_uv * (a_uv_rect.zw - a_uv_rect.xy);
}
)";

#undef OSTREL_INSTANCE_INPUTS

// Does the same multiplication as texture_fragment_source; only the name of the output differs.
const char instanced_texture_fragment_source[] = R"(
in vec4 v_color;
in vec2 v_tex_coord;

uniform sampler2D u_texture_unit;

out vec4 v_frag_color;

void main() {
    v_frag_color = texture(u_texture_unit, v_tex_coord) * v_color;
}
)";

// One triangle that covers the viewport, drawn from three vertex ids without a vertex buffer.
const char texture_quad_vertex_source[] = R"(
uniform float u_flip_y;

out vec2 v_tex_coord;

void main() {
    vec2 p = gl_VertexID == 0 ? vec2(-1.0, -1.0) : (gl_VertexID == 1 ? vec2(3.0, -1.0) : vec2(-1.0, 3.0));
    gl_Position = vec4(p, 0.0, 1.0);
    v_tex_coord = p * 0.5 + 0.5;
    if (u_flip_y > 0.5) v_tex_coord.y = 1.0 - v_tex_coord.y;
}
)";

// Copies the texel with no tint. The vertex stage's three corners have texture coordinates (0, 0),
// (2, 0) and (0, 2); clipping to the viewport leaves exactly 0 to 1, so the texture fills it once.
// A flip turns y = 0.25 into 0.75. A core profile still needs some vertex array bound for this
// draw, although no attribute is read.
const char texture_quad_fragment_source[] = R"(
in vec2 v_tex_coord;

uniform sampler2D u_texture_unit;

out vec4 FragColor;

void main() {
    FragColor = texture(u_texture_unit, v_tex_coord);
}
)";

}  // namespace

// A program is identified by its position, so entries may not be reordered on their own. Among the
// first four, texture adds 1 and lighting adds 2, the same steps that render_shape adds to
// DRAW_PROGRAM_COLOR. A null third source means the program has no geometry stage.
const ShaderSource builtin_shader_sources[BUILTIN_SHADER_COUNT] = {
    {color_vertex_source, color_fragment_source, nullptr},
    {texture_vertex_source, texture_fragment_source, nullptr},
    {color_lights_vertex_source, color_lights_fragment_source, nullptr},
    {texture_lights_vertex_source, texture_lights_fragment_source, nullptr},
    {point_vertex_source, point_fragment_source, nullptr},
    {line_vertex_source, color_fragment_source, nullptr},
    {line_barycentric_vertex_source, line_barycentric_fragment_source, nullptr},
    {extent_vertex_source, geometry_color_fragment_source, line_geometry_geometry_source},
    {extent_vertex_source, geometry_color_fragment_source, point_geometry_geometry_source},
    {instanced_color_vertex_source, color_fragment_source, nullptr},
    {instanced_texture_vertex_source, instanced_texture_fragment_source, nullptr},
    {texture_quad_vertex_source, texture_quad_fragment_source, nullptr},
    {color_two_matrix_vertex_source, color_fragment_source, nullptr},
    {texture_two_matrix_vertex_source, texture_fragment_source, nullptr},
};

}  // namespace ostrel
