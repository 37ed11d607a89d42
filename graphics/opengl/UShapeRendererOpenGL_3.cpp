/*
 * Sets up and tears down the GL objects a shape renderer draws with, and keeps the program, depth
 * and blend state between draws. init stores the program list, set_up_roles looks up each role's
 * uniform locations, and create_gpu_objects then builds the streams, vertex arrays and instance
 * meshes. Shapes collect in submit_shape, which asks the context to flush early once enough
 * vertices are held. select_program and set_transparent_state compare with the state last set and
 * return when nothing changes, so reset_program_state has to run wherever that memory no longer
 * holds. These calls and the destructor need the GL context to be current.
 */
#include "graphics/opengl/UShapeRendererOpenGL_3.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

#include "graphics/PGraphics.h"
#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/OGL_diagnostics.h"
#include "graphics/opengl/PShader.h"
#include "graphics/opengl/gl_api.h"
#include "runtime/logging.h"

namespace ostrel {

namespace {

using Slot = ShaderProgram::Slot;

// What set_up_roles has to do for one shader role.
struct RoleSetup {
    std::vector<Slot> uniforms;
    // True for programs that read model matrices from the "Transforms" uniform block; the two
    // instanced roles have none bound.
    bool binds_transforms;
    // Whether uniforms that were not found are reported with a warning. It is off for the geometry
    // and instanced roles, whose lookups stay silent.
    bool checked;
};

// The uniforms that the two lit roles have on top of their own matrices and texture unit.
const std::vector<Slot> light_slots{
    ShaderProgram::AMBIENT,        ShaderProgram::SPECULAR,      ShaderProgram::EMISSIVE,
    ShaderProgram::SHININESS,      ShaderProgram::LIGHT_COUNT,   ShaderProgram::LIGHT_POSITION,
    ShaderProgram::LIGHT_NORMAL,   ShaderProgram::LIGHT_AMBIENT, ShaderProgram::LIGHT_DIFFUSE,
    ShaderProgram::LIGHT_SPECULAR, ShaderProgram::LIGHT_FALLOFF, ShaderProgram::LIGHT_SPOT};

// Takes the list by value, so the caller's slots come first and the shared light slots are
// appended to the copy.
std::vector<Slot> with_lights(std::vector<Slot> slots) {
    slots.insert(slots.end(), light_slots.begin(), light_slots.end());
    return slots;
}

// The table is indexed by ShaderRole, so its rows must stay in the order of that enum, from
// SHADER_ROLE_COLOR at 0 to SHADER_ROLE_INSTANCED_TEXTURE at 10. The index is not checked: role
// must be below SHADER_ROLE_COUNT. The table is built on the first call and reused after that.
const RoleSetup& role_setup(uint32_t role) {
    static const RoleSetup setups[SHADER_ROLE_COUNT] = {
        {{ShaderProgram::U_MODEL_MATRIX, ShaderProgram::U_VIEW_PROJECTION_MATRIX}, true, true},
        {{ShaderProgram::U_MODEL_MATRIX, ShaderProgram::U_VIEW_PROJECTION_MATRIX, ShaderProgram::U_TEXTURE_UNIT},
         true,
         true},
        {with_lights(
             {ShaderProgram::U_MODEL_MATRIX, ShaderProgram::U_VIEW_PROJECTION_MATRIX, ShaderProgram::U_VIEW_MATRIX}),
         true, true},
        {with_lights({ShaderProgram::U_MODEL_MATRIX, ShaderProgram::U_TEXTURE_UNIT,
                      ShaderProgram::U_VIEW_PROJECTION_MATRIX, ShaderProgram::U_VIEW_MATRIX}),
         true, true},
        {{ShaderProgram::U_MODEL_MATRIX, ShaderProgram::U_PROJECTION_MATRIX, ShaderProgram::U_VIEW_MATRIX,
          ShaderProgram::U_VIEWPORT, ShaderProgram::U_PERSPECTIVE, ShaderProgram::U_TEXTURE_UNIT,
          ShaderProgram::U_USE_TEXTURE},
         true,
         true},
        {{ShaderProgram::U_MODEL_MATRIX, ShaderProgram::U_PROJECTION_MATRIX, ShaderProgram::U_VIEW_MATRIX,
          ShaderProgram::U_VIEWPORT, ShaderProgram::U_PERSPECTIVE, ShaderProgram::U_SCALE},
         true,
         true},
        {{ShaderProgram::U_MODEL_MATRIX, ShaderProgram::U_PROJECTION_MATRIX, ShaderProgram::U_VIEW_MATRIX,
          ShaderProgram::U_VIEWPORT, ShaderProgram::U_PERSPECTIVE, ShaderProgram::U_SCALE},
         true,
         true},
        {{ShaderProgram::U_MODEL_MATRIX, ShaderProgram::U_PROJECTION_MATRIX, ShaderProgram::U_VIEW_MATRIX,
          ShaderProgram::U_VIEWPORT},
         true,
         false},
        {{ShaderProgram::U_MODEL_MATRIX, ShaderProgram::U_PROJECTION_MATRIX, ShaderProgram::U_VIEW_MATRIX,
          ShaderProgram::U_VIEWPORT},
         true,
         false},
        {{ShaderProgram::U_VIEW_PROJECTION_MATRIX}, false, false},
        {{ShaderProgram::U_VIEW_PROJECTION_MATRIX, ShaderProgram::U_TEXTURE_UNIT}, false, false},
    };
    return setups[role];
}

// The order in which the roles are set up.
constexpr uint32_t setup_order[SHADER_ROLE_COUNT] = {SHADER_ROLE_POINT,
                                                     SHADER_ROLE_LINE,
                                                     SHADER_ROLE_LINE_BARYCENTRIC,
                                                     SHADER_ROLE_LINE_GEOMETRY,
                                                     SHADER_ROLE_POINT_GEOMETRY,
                                                     SHADER_ROLE_COLOR,
                                                     SHADER_ROLE_TEXTURE,
                                                     SHADER_ROLE_COLOR_LIGHTS,
                                                     SHADER_ROLE_TEXTURE_LIGHTS,
                                                     SHADER_ROLE_INSTANCED_COLOR,
                                                     SHADER_ROLE_INSTANCED_TEXTURE};

// DrawProgram code to shader role.
constexpr uint32_t program_roles[DRAW_PROGRAM_NONE] = {SHADER_ROLE_INSTANCED_COLOR,
                                                       SHADER_ROLE_INSTANCED_TEXTURE,
                                                       SHADER_ROLE_COLOR,
                                                       SHADER_ROLE_TEXTURE,
                                                       SHADER_ROLE_COLOR_LIGHTS,
                                                       SHADER_ROLE_TEXTURE_LIGHTS,
                                                       SHADER_ROLE_POINT,
                                                       SHADER_ROLE_POINT_GEOMETRY,
                                                       SHADER_ROLE_LINE,
                                                       SHADER_ROLE_LINE_BARYCENTRIC,
                                                       SHADER_ROLE_LINE_GEOMETRY};

// Shared by all renderers in the process, so a null program passed to set_shader_program is warned
// about once and ignored silently afterwards.
bool warned_null_program = false;

}  // namespace

// The names stand in ShaderRole order and appear in the warnings of set_up_roles. A role out of
// range gives an empty string, not null.
const char* shader_role_name(uint32_t role) {
    static constexpr const char* names[SHADER_ROLE_COUNT] = {
        "color",         "texture",        "color_lights",    "texture_lights",   "point", "line", "line_barycentric",
        "line_geometry", "point_geometry", "instanced_color", "instanced_texture"};
    return role < SHADER_ROLE_COUNT ? names[role] : "";
}

// An offset given to glBindBufferRange must be a multiple of the context's alignment, so blocks
// are spaced by this stride and not by their plain size. With alignment 256, (16384 + 255) / 256
// is 64 and the stride stays 16384; with 20000 the quotient is 1 and the stride becomes 20000.
uint32_t transforms_block_stride_for(int32_t alignment) {
    constexpr uint32_t block_bytes = 256 * 64;
    // A zero or negative alignment would divide by zero or wrap when made unsigned, so the plain
    // block size is returned.
    if (alignment <= 0) return block_bytes;
    const uint32_t a = static_cast<uint32_t>(alignment);
    return (block_bytes + a - 1) / a * a;
}

// Makes no GL calls for buffers or programs; those wait for init. The frame clock starts here, so
// the first frame's time is measured from construction.
UShapeRendererOpenGL_3::UShapeRendererOpenGL_3() : last_frame_time(steady_clock_nanoseconds()) {
    quad_mesh.gl_mode = GL_TRIANGLE_STRIP;
    circle_mesh.gl_mode = GL_TRIANGLE_STRIP;
    // The upload writes the flush's outlines from the processor's store.
    shape_processor.store_outlines = true;
    reset_program_state();
    for (ShaderProgram& r : roles) r.id = 0;
}

// Deletes the programs the renderer owns, both the role list and the two-matrix pair, and then the
// GL names. Buffers and vertex arrays are deleted through the state cache so that it does not go
// on treating a dead name as bound.
UShapeRendererOpenGL_3::~UShapeRendererOpenGL_3() {
    for (PShader* p : shader_programs) delete p;
    shader_programs.clear();
    for (TwoMatrixProgram& two : two_matrix_programs) delete two.shader;
    point_shapes = {};
    line_shapes = {};
    triangle_shapes = {};
    transforms = {};
    batches = {};
    draw_items = {};
    shapes = {};
    for (InstanceMesh* mesh : {&circle_mesh, &quad_mesh}) {
        gl_state_cache.delete_buffer(mesh->buffer);
        gl_state_cache.delete_vertex_array(mesh->vertex_array);
    }
    if (white_texture != 0) {
        glDeleteTextures(1, &white_texture);
        // GL may hand out a deleted texture name again, so the cache has to drop it or it could
        // take a new texture for the one already bound.
        gl_state_cache.forget_texture(static_cast<int32_t>(white_texture));
    }
    gl_state_cache.delete_vertex_array(vertex_array);
    gl_state_cache.delete_vertex_array(flat_vertex_array);
    gl_state_cache.delete_buffer(no_move_buffer);
    // The streams delete their fences and buffers as members.
}

// Roles are set up before the GPU objects are made.
void UShapeRendererOpenGL_3::init(PGraphics* g, const std::vector<PShader*>& programs) {
    graphics = g;
    shape_processor.graphics = g;
    // The renderer's own list may be passed back in to make the GL objects again. It is then
    // neither copied onto itself nor are the marks of replaced roles cleared; a different list
    // counts as a fresh set in which no role is replaced.
    if (&programs != &shader_programs) {
        shader_programs = programs;
        replaced_roles.fill(false);
    }
    set_up_roles();
    create_gpu_objects();
}

// Runs from init and again after each replaced program. It needs a full list: one null or absent
// entry ends it before any role is touched, leaving ids and locations as they were.
void UShapeRendererOpenGL_3::set_up_roles() {
    for (uint32_t r = 0; r < SHADER_ROLE_COUNT; ++r) {
        if (r >= shader_programs.size() || shader_programs[r] == nullptr) {
            error("shader_programms[", r, "] is 'nullptr' shaders are not configured ... abort");
            return;
        }
    }
    // Made once and kept over later calls. It is a single opaque white texel, and both filters are
    // GL_NEAREST because the default minifying filter expects mipmaps, without which the texture
    // would be incomplete.
    if (white_texture == 0) {
        glGenTextures(1, &white_texture);
        gl_state_cache.bind_texture_2d(0, white_texture);
        const uint32_t white = 0xFFFFFFFFu;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl_state_cache.bind_texture_2d(0, 0);
    }
    // Ids go in first, since the uniform block query below asks by role.id.
    for (uint32_t r = 0; r < SHADER_ROLE_COUNT; ++r) roles[r].id = shader_programs[r]->program.id;
    for (uint32_t r : setup_order) {
        ShaderProgram& role = roles[r];
        const RoleSetup& setup = role_setup(r);
        for (Slot s : setup.uniforms) role.slot(s).location = role.lookup_uniform_location(role.slot(s).name);
        // The link from a block to its binding point is state of the program, so it is made once
        // here for every program that reads the block. All of them use point 0, and one bound
        // buffer range then serves them all.
        if (setup.binds_transforms) {
            const GLuint block = glGetUniformBlockIndex(role.id, "Transforms");
            if (block == GL_INVALID_INDEX) {
                warning(shader_role_name(r), ": block uniform 'Transforms' not found");
            } else {
                glUniformBlockBinding(role.id, block, 0);
            }
        }
        if (setup.checked && !check_shader_uniforms(shader_role_name(r), role)) {
            warning("shader_", shader_role_name(r), ": some uniforms not found");
        }
    }
}

// Also used to start over with a stream that already has a buffer: the old one is deleted first.
// The stream's element_size must be right before the call, because capacity is counted in
// elements.
void UShapeRendererOpenGL_3::renew_stream(StreamBuffer& stream, uint32_t capacity, uint64_t byte_limit) {
    gl_state_cache.delete_buffer(stream.buffer);
    glGenBuffers(1, &stream.buffer);
    stream.reallocate(capacity);
    stream.byte_limit = byte_limit;
}

// Builds the vertex array for a shape drawn many times. The input holds four floats a vertex, so
// 16 floats make a vertex_count of 4.
void UShapeRendererOpenGL_3::create_instance_mesh(InstanceMesh& mesh, const std::vector<float>& vertices,
                                                  uint32_t gl_mode) {
    gl_state_cache.delete_buffer(mesh.buffer);
    gl_state_cache.delete_vertex_array(mesh.vertex_array);
    glGenBuffers(1, &mesh.buffer);
    gl_state_cache.bind_array_buffer(mesh.buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glGenVertexArrays(1, &mesh.vertex_array);
    gl_state_cache.bind_vertex_array(mesh.vertex_array);
    glEnableVertexAttribArray(0);
    // Each vertex takes 16 bytes: x and y at offset 0, u and v at offset 8.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
    // Attributes 2 to 7 step once per instance, not per vertex. They get no pointer here, so one
    // has to be set for the instance records before the mesh is drawn.
    for (GLuint a = 2; a <= 7; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    mesh.vertex_count = static_cast<uint32_t>(vertices.size() / 4);
    mesh.gl_mode = gl_mode;
    gl_state_cache.bind_vertex_array(0);
}

namespace {

// The attributes of records V over the array buffer bound. The last word is two 16-bit
// integers: transform id and user data. A record without a normal leaves attribute 1 disabled,
// at its constant value.
template <typename V>
void set_vertex_layout() {
    // Vertex attribute pointers capture the array buffer bound at the time and are stored in the
    // bound vertex array, so both must be bound before this runs.
    constexpr GLsizei stride = sizeof(V);
    const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    for (GLuint a = 0; a <= 5; ++a) {
        if (a != 1 || std::is_same_v<V, Vertex>) glEnableVertexAttribArray(a);
    }
    // A flat record's position has no w and its texture coordinates no third: the attributes
    // give them as 1 and 0.
    constexpr GLint position_size = sizeof(V::position) / sizeof(float);
    constexpr GLint tex_coord_size = sizeof(V::tex_coord) / sizeof(float);
    glVertexAttribPointer(0, position_size, GL_FLOAT, GL_FALSE, stride, at(offsetof(V, position)));
    if constexpr (std::is_same_v<V, Vertex>) {
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(V, normal)));
    }
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(V, color)));
    glVertexAttribPointer(3, tex_coord_size, GL_FLOAT, GL_FALSE, stride, at(offsetof(V, tex_coord)));
    // The integer form of the call hands the shader whole numbers; the plain form would convert
    // them to floats. The user data sits two bytes after the transform id.
    glVertexAttribIPointer(4, 1, GL_UNSIGNED_SHORT, stride, at(offsetof(V, transform_id)));
    glVertexAttribIPointer(5, 1, GL_UNSIGNED_SHORT, stride, at(offsetof(V, transform_id) + 2));
}

// Whether the context draws lists of commands that each name their first instance record:
// desktop GL 4.3 or its extension.
bool draws_commands() {
    // The answer decides in create_gpu_objects whether the kept copies are made.
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // OpenGL ES is turned down by the prefix of its version string, before its version numbers
    // could be compared with those of desktop GL.
    if (version == nullptr || std::strncmp(version, "OpenGL ES", 9) == 0) return false;
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major > 4 || (major == 4 && minor >= 3)) return true;
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    // Reached below 4.3, for example on 4.1. Extensions are read one by one because a core profile
    // no longer offers them as a single string.
    for (GLint i = 0; i < extensions; ++i) {
        const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name != nullptr && std::strcmp(name, "GL_ARB_multi_draw_indirect") == 0) return true;
    }
    return false;
}

}  // namespace

// Makes every buffer and vertex array anew, deleting the earlier ones, so it can run more than
// once. Order matters: a vertex array and its buffer are bound before the layout is set, and the
// move stream exists before the kept copies that take its buffer.
void UShapeRendererOpenGL_3::create_gpu_objects() {
    // Clockwise triangles count as front faces, the reverse of GL's default.
    glFrontFace(GL_CW);
    gl_state_cache.delete_vertex_array(vertex_array);
    gl_state_cache.delete_vertex_array(flat_vertex_array);
    // A vertex array over its own stream of records; the flat items' records, for programs that
    // read no normal, are drawn with the same indices.
    const auto create_vertex_array = [&](uint32_t& array, StreamBuffer& stream, void (*set_layout)()) {
        glGenVertexArrays(1, &array);
        gl_state_cache.bind_vertex_array(array);
        renew_stream(stream, 0, stream_limit_bytes);
        gl_state_cache.bind_array_buffer(stream.buffer);
        set_layout();
    };
    create_vertex_array(flat_vertex_array, flat_stream, set_vertex_layout<FlatVertex>);
    create_vertex_array(vertex_array, vertex_stream, set_vertex_layout<Vertex>);
    // The index stream is bound to the vertex arrays (the binding is an array's state).
    renew_stream(index_stream, 0, stream_limit_bytes);
    // The element buffer binding belongs to whichever vertex array is bound, so the flat array has
    // to be bound while the index buffer is attached to it.
    gl_state_cache.bind_vertex_array(flat_vertex_array);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_stream.buffer);

    // The starting value stays in place if the query fails, since glGetIntegerv then writes
    // nothing.
    GLint alignment = 256;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    transforms_block_stride = transforms_block_stride_for(alignment);
    // The element is one whole block of matrices, so its size must be set before renew_stream
    // allocates room for four of them.
    transforms_stream.element_size = transforms_block_stride;
    renew_stream(transforms_stream, 4, 0);
    // Binds the first block: 256 matrices of 64 bytes, 16384 in all. The padding that the stride
    // may add is not part of the range.
    gl_state_cache.bind_uniform_buffer_range(transforms_stream.buffer, 0, 256 * 64);

    renew_stream(instance_stream, 0, stream_limit_bytes);

    renew_stream(move_stream, 0, stream_limit_bytes);
    renew_stream(command_stream, 0, stream_limit_bytes);
    // The waits kept for earlier flushes refer to streams that have just been replaced.
    flushes_in_flight.clear();
    has_draw_commands = draws_commands();
    kept_copies.destroy();
    if (has_draw_commands) kept_copies.create(set_vertex_layout<FlatVertex>, move_stream.buffer);
    // The other arrays give the colour and texture programs no move, from one record of zeros
    // read as the copies' moves are, so that the driver's vertex stages of the flat records and
    // of the copies are one (compiled once).
    gl_state_cache.delete_buffer(no_move_buffer);
    glGenBuffers(1, &no_move_buffer);
    gl_state_cache.bind_array_buffer(no_move_buffer);
    const float zeros[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glBufferData(GL_ARRAY_BUFFER, sizeof zeros, zeros, GL_STATIC_DRAW);
    // A vertex buffer's own array leaves the attribute to this value.
    glVertexAttrib4f(6, 0.0f, 0.0f, 0.0f, 0.0f);
    for (const uint32_t array : {flat_vertex_array, vertex_array}) {
        gl_state_cache.bind_vertex_array(array);
        gl_state_cache.bind_array_buffer(no_move_buffer);
        glEnableVertexAttribArray(6);
        glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
        // With a divisor of 1, a draw that is not instanced reads record 0 for all its vertices.
        // One record of 16 bytes is therefore enough however many vertices are drawn.
        glVertexAttribDivisor(6, 1);
    }

    // Unbinds the array so that a later element buffer binding cannot change it by accident.
    gl_state_cache.bind_vertex_array(0);

    // A unit square as a strip of four corners, (0,0), (1,0), (0,1) and (1,1), with texture
    // coordinates equal to the positions.
    create_instance_mesh(quad_mesh, {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1}, GL_TRIANGLE_STRIP);
    // A fan of radius 1: the centre, then points on the rim. Texture coordinates map -1..1 to
    // 0..1, so the centre gets 0.5 and the point (1, 0) gets (1, 0.5).
    std::vector<float> circle{0, 0, 0.5f, 0.5f};
    // The step is ten degrees in radians. Counting to 36 inclusive gives 37 rim points, the last
    // falling on the first to close the circle, so the mesh has 38 vertices.
    for (int i = 0; i <= 36; ++i) {
        const float a = static_cast<float>(i) * 0.17453294f;
        const float c = std::cos(a);
        const float s = std::sin(a);
        circle.insert(circle.end(), {c, s, (c + 1) * 0.5f, (s + 1) * 0.5f});
    }
    create_instance_mesh(circle_mesh, circle, GL_TRIANGLE_FAN);
}

// Puts a program in a role's place and sets up all roles again, as the new program has uniform
// locations of its own. An invalid role or a null program changes nothing.
void UShapeRendererOpenGL_3::set_shader_program(PShader* program, unsigned role) {
    if (role >= SHADER_ROLE_COUNT) {
        error("'set_shader_program' :: invalid shader role");
        return;
    }
    if (program == nullptr) {
        if (!warned_null_program) {
            warned_null_program = true;
            warning("'set_shader_program' :: cannot set shader program, shader is nullptr");
        }
        return;
    }
    // The list may still be short if init was not given a full one. The gaps are filled with null,
    // and set_up_roles then stops at the first of them.
    if (shader_programs.size() < SHADER_ROLE_COUNT) shader_programs.resize(SHADER_ROLE_COUNT, nullptr);
    shader_programs[role] = program;
    // Notes that the role no longer has its built-in program, whose vertex inputs and matrices
    // other drawing paths rely on.
    replaced_roles[role] = true;
    set_up_roles();
}

// Index 0 is the colour program and 1 the texture program. The programs held before are deleted
// first, and a null argument leaves that entry empty.
void UShapeRendererOpenGL_3::set_two_matrix_programs(PShader* colour, PShader* texture) {
    const std::array<PShader*, 2> given{colour, texture};
    for (size_t k = 0; k < given.size(); ++k) {
        TwoMatrixProgram& two = two_matrix_programs[k];
        delete two.shader;
        two = TwoMatrixProgram{};
        if (given[k] == nullptr) continue;
        two.shader = given[k];
        ShaderProgram& p = two.program;
        p.id = given[k]->program.id;
        for (ShaderProgram::Slot s : {ShaderProgram::U_VIEW_PROJECTION_MATRIX, ShaderProgram::U_TEXTURE_UNIT})
            p.slot(s).location = p.lookup_uniform_location(p.slot(s).name);
        two.first_model = p.lookup_uniform_location("u_first_model");
        two.second_model = p.lookup_uniform_location("u_second_model");
        two.first_id = p.lookup_uniform_location("u_first_transform_id");
        // A program without its uniforms cannot place the vertices: the block's program draws.
        if (two.first_model < 0 || two.second_model < 0 || two.first_id < 0 ||
            p.slot(ShaderProgram::U_VIEW_PROJECTION_MATRIX).location < 0) {
            warning("shader_", k == 0 ? "color" : "texture", "_two_matrix: some uniforms not found");
            // Id 0 marks the entry as unusable, while the shader pointer stays so that it is still
            // deleted later. U_TEXTURE_UNIT is not among the required uniforms, as a colour
            // program has no use for one.
            two.program.id = 0;
        }
    }
}

// Forgets what was last set. The id matches no real program, not even a role whose id is still 0,
// so the next select_program binds its program and sends its uniforms. The values of -1 likewise
// mark the light states and the transforms block as not yet set.
void UShapeRendererOpenGL_3::reset_program_state() {
    current_program = ShaderProgram{};
    current_program.id = 0xFFFFFFFFu;
    transparent_state = false;
    uploaded_light_state = {-1, -1};
    bound_transforms_block = -1;
}

void UShapeRendererOpenGL_3::set_uniform_matrix(int32_t location, const mat4& m) {
    // GL silently ignores location -1, but -2 would raise an error, so just that value is held
    // back here.
    if (location == -2) return;
    glUniformMatrix4fv(location, 1, GL_FALSE, m.data());
}

// glUniform calls write to the program in use, so program must already be bound. The three flags
// choose the further uniforms a kind of program takes; any that were not found are skipped.
void UShapeRendererOpenGL_3::set_view_uniforms(const ShaderProgram& program, const mat4& view, const mat4& projection,
                                               bool viewport, bool perspective, bool scale) {
    const int32_t view_at = program.slot(ShaderProgram::U_VIEW_MATRIX).location;
    const int32_t projection_at = program.slot(ShaderProgram::U_PROJECTION_MATRIX).location;
    if (UniformSlot::found(view_at)) glUniformMatrix4fv(view_at, 1, GL_FALSE, view.data());
    if (UniformSlot::found(projection_at)) glUniformMatrix4fv(projection_at, 1, GL_FALSE, projection.data());
    if (viewport) {
        const int32_t at = program.slot(ShaderProgram::U_VIEWPORT).location;
        // Without a context the viewport is sent with zero width and height.
        const float w = graphics != nullptr ? graphics->width : 0.0f;
        const float h = graphics != nullptr ? graphics->height : 0.0f;
        if (UniformSlot::found(at)) glUniform4f(at, 0, 0, w, h);
    }
    if (perspective) {
        const int32_t at = program.slot(ShaderProgram::U_PERSPECTIVE).location;
        if (UniformSlot::found(at)) glUniform1i(at, 0);
    }
    if (scale) {
        const int32_t at = program.slot(ShaderProgram::U_SCALE).location;
        if (UniformSlot::found(at)) glUniform3f(at, 0.99f, 0.99f, 0.99f);
    }
}

// Binds a draw program and sends its uniforms only when the program changes. flush_view and
// flush_projection must be set beforehand, because a program that stays current keeps the matrices
// it was given. A code out of range falls back to the colour role.
void UShapeRendererOpenGL_3::select_program(uint32_t draw_program) {
    const uint32_t role = draw_program < DRAW_PROGRAM_NONE ? program_roles[draw_program] : SHADER_ROLE_COLOR;
    if (roles[role].id == current_program.id) return;
    // This is a copy of the role's slots, so changes made to roles later do not reach it.
    current_program = roles[role];
    gl_state_cache.use_program(current_program.id);
    const ShaderProgram& p = current_program;
    switch (draw_program) {
        case DRAW_PROGRAM_INSTANCED_COLOR:
        case DRAW_PROGRAM_INSTANCED_TEXTURE: {
            mat4 vp;
            // Projection and view are combined once here, since the instanced programs take them
            // as a single matrix.
            mat4_multiply(vp, flush_projection, flush_view);
            set_uniform_matrix(p.slot(ShaderProgram::U_VIEW_PROJECTION_MATRIX).location, vp);
            if (draw_program == DRAW_PROGRAM_INSTANCED_TEXTURE) {
                const int32_t at = p.slot(ShaderProgram::U_TEXTURE_UNIT).location;
                if (at != -2) glUniform1i(at, 0);
            }
            break;
        }
        case DRAW_PROGRAM_POINT: {
            set_view_uniforms(p, flush_view, flush_projection, true, true, false);
            const int32_t at = p.slot(ShaderProgram::U_TEXTURE_UNIT).location;
            if (UniformSlot::found(at)) glUniform1i(at, 0);
            break;
        }
        case DRAW_PROGRAM_POINT_GEOMETRY:
        case DRAW_PROGRAM_LINE_GEOMETRY:
            set_view_uniforms(p, flush_view, flush_projection, true, false, false);
            break;
        case DRAW_PROGRAM_LINE:
        case DRAW_PROGRAM_LINE_BARYCENTRIC:
            set_view_uniforms(p, flush_view, flush_projection, true, true, true);
            break;
        default:
            break;  // the fill programs get their uniforms once per flush
    }
}

// Opaque drawing writes depth with blending off; translucent drawing blends and writes no depth.
// The depth test hint and the blend mode are read only when the state switches, so a call that
// repeats the current state does not pick up new values.
void UShapeRendererOpenGL_3::set_transparent_state(bool transparent) {
    if (transparent == transparent_state) return;
    transparent_state = transparent;
    if (graphics != nullptr && graphics->hint_depth_test) {
        OGL_enable_depth_test();
    } else {
        OGL_disable_depth_test();
    }
    if (transparent) {
        OGL_disable_depth_write();
        if (graphics != nullptr) OGL_set_blend_mode(graphics->get_blend_mode());
    } else {
        OGL_enable_depth_write();
        gl_state_cache.set_blend_enabled(false);
    }
}

// The role's program must be in use, as the values go to the current program. Uniforms the program
// does not have are skipped.
void UShapeRendererOpenGL_3::upload_light_state(uint32_t role, const LightState& state) {
    const ShaderProgram& p = roles[role];
    auto at = [&](Slot s) { return p.slot(s).location; };
    auto vec4s = [&](Slot s, int count, const float* v) {
        if (UniformSlot::found(at(s))) glUniform4fv(at(s), count, v);
    };
    auto vec3s = [&](Slot s, int count, const float* v) {
        if (UniformSlot::found(at(s))) glUniform3fv(at(s), count, v);
    };
    vec4s(ShaderProgram::AMBIENT, 1, state.material_ambient);
    vec4s(ShaderProgram::SPECULAR, 1, state.material_specular);
    vec4s(ShaderProgram::EMISSIVE, 1, state.material_emissive);
    if (UniformSlot::found(at(ShaderProgram::SHININESS)))
        glUniform1f(at(ShaderProgram::SHININESS), state.material_shininess);
    // Keeps the count within the fixed arrays of LightState: -1 becomes 0, and anything above
    // MAX_LIGHTS is cut to it.
    const int32_t n = std::clamp(state.light_count, 0, LightState::MAX_LIGHTS);
    if (UniformSlot::found(at(ShaderProgram::LIGHT_COUNT))) glUniform1i(at(ShaderProgram::LIGHT_COUNT), n);
    // The count has already been sent as 0, so the light arrays can keep their old contents.
    if (n < 1) return;
    vec4s(ShaderProgram::LIGHT_POSITION, n, &state.light_position[0][0]);
    vec3s(ShaderProgram::LIGHT_NORMAL, n, &state.light_normal[0][0]);
    vec3s(ShaderProgram::LIGHT_AMBIENT, n, &state.light_ambient[0][0]);
    vec3s(ShaderProgram::LIGHT_DIFFUSE, n, &state.light_diffuse[0][0]);
    vec3s(ShaderProgram::LIGHT_SPECULAR, n, &state.light_specular[0][0]);
    vec3s(ShaderProgram::LIGHT_FALLOFF, n, &state.light_falloff[0][0]);
    if (UniformSlot::found(at(ShaderProgram::LIGHT_SPOT)))
        glUniform2fv(at(ShaderProgram::LIGHT_SPOT), n, &state.light_spot[0][0]);
}

// Takes over the shape. Its counts and weight are read before the move, because nothing can be
// relied on in it afterwards.
void UShapeRendererOpenGL_3::submit_shape(UShape&& shape) {
    count_submitted_shape(counters, shape);
    held_vertices += shape.flush_weight();
    shapes.push_back(std::move(shape));
    // A frame of many thousand strokes is drawn in parts: the stream buffer, the driver's copy
    // of it and the converted outlines then hold one part instead of the whole frame.
    if (held_vertices >= flush_part_vertices && graphics != nullptr &&
        graphics->shape_render_mode == SHAPE_RENDER_MODE_SUBMISSION_ORDER)
        graphics->flush();
}

void UShapeRendererOpenGL_3::end_frame_statistics() {
    // The namespace has to be spelled out: inside the class the member of the same name hides the
    // free function. The free function also gets last_frame_time and the current time, from which
    // the frame's duration follows.
    statistics = ostrel::end_frame_statistics(counters, last_frame_time, steady_clock_nanoseconds(),
                                              vertex_stream.allocated_bytes + flat_stream.allocated_bytes +
                                                  index_stream.allocated_bytes + instance_stream.allocated_bytes +
                                                  move_stream.allocated_bytes + command_stream.allocated_bytes +
                                                  kept_copies.allocated_bytes());
}

void UShapeRendererOpenGL_3::print_frame_info() const {
    // Qualified for the same reason as in end_frame_statistics; without it the call would look up
    // this member and not compile.
    ostrel::print_frame_info(counters, point_shapes.size(), line_shapes.size(), triangle_shapes.size(), draw_calls);
}

}  // namespace ostrel
