// The built-in programs compile and link on a real 3.3 core context and expose the inputs,
// uniforms and block the renderer addresses by name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/opengl/builtin_shaders.h"
#include "tests/graphics/opengl/gl_fixture_support.h"

using namespace ostrel;

namespace {

// Returns the shader even when it does not compile. The failure then shows up at linking, and the
// messages gathered in log explain it.
GLuint compile_stage(GLenum kind, const std::string& source, std::string& log) {
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    // A null length array means the text ends at its terminating zero. OpenGL copies the text, so
    // the pointer need not outlive the call.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buffer[1024] = {};
        glGetShaderInfoLog(shader, sizeof(buffer), nullptr, buffer);
        log += buffer;
    }
    return shader;
}

// Links one table entry; 0 with the driver's messages in log on failure.
GLuint link_entry(const ShaderSource& source, std::string& log) {
    // The braces evaluate left to right, so messages of the vertex stage come before those of the
    // fragment stage in log.
    std::vector<GLuint> stages{compile_stage(GL_VERTEX_SHADER, source.get_vertex_source(), log),
                               compile_stage(GL_FRAGMENT_SHADER, source.get_fragment_source(), log)};
    // An empty geometry source means that the program has no such stage; compiling the empty text
    // would break the link.
    if (!source.get_geometry_source().empty())
        stages.push_back(compile_stage(GL_GEOMETRY_SHADER, source.get_geometry_source(), log));
    GLuint program = glCreateProgram();
    for (GLuint s : stages) glAttachShader(program, s);
    glLinkProgram(program);
    // Deleting an attached shader only marks it. It goes away together with the program, so
    // callers have a single object to release.
    for (GLuint s : stages) glDeleteShader(s);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buffer[1024] = {};
        glGetProgramInfoLog(program, sizeof(buffer), nullptr, buffer);
        log += buffer;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// What one program must expose: uniforms that have to be active, whether it uses the Transforms
// block, and the fixed location of each listed input. An empty list means nothing is checked, not
// that nothing may exist.
struct Expected {
    std::vector<const char*> uniforms;
    bool transforms_block;
    std::vector<std::pair<const char*, int>> inputs;
};

const std::vector<const char*> light_uniforms{"ambient",      "specular",      "emissive",     "shininess",
                                              "lightCount",   "lightPosition", "lightNormal",  "lightAmbient",
                                              "lightDiffuse", "lightSpecular", "lightFalloff", "lightSpot"};

// Works on its own copy of the list, so the names given for one program do not leak into another.
std::vector<const char*> plus_lights(std::vector<const char*> u) {
    u.insert(u.end(), light_uniforms.begin(), light_uniforms.end());
    return u;
}

}  // namespace

// The base fixture makes the context current before each test and reports GL errors left behind
// after it.
class BuiltinShaders : public GLTest {};

TEST_F(BuiltinShaders, EveryEntryLinksWithItsUniformsInputsAndBlock) {
    const std::vector<std::pair<const char*, int>> mesh_inputs{{"a_position", 0}, {"a_color", 2}};
    // Rows match builtin_shader_sources by index, so a new program needs its row at the same
    // position. A row missing at the end would be value-initialised and then expect no uniforms
    // and no block.
    const Expected expected[BUILTIN_SHADER_COUNT] = {
        {{"u_model_matrix", "u_view_projection_matrix"}, true, mesh_inputs},
        {{"u_model_matrix", "u_view_projection_matrix", "u_texture_unit"}, true, {{"a_tex_coord", 3}}},
        {plus_lights({"u_model_matrix", "u_view_projection_matrix", "u_view_matrix"}), true, {{"a_normal", 1}}},
        {plus_lights({"u_model_matrix", "u_view_projection_matrix", "u_view_matrix", "u_texture_unit"}), true, {}},
        {{"u_model_matrix", "u_projection_matrix", "u_view_matrix", "u_viewport", "u_perspective", "u_texture_unit",
          "u_use_texture"},
         true,
         {{"a_transform_id", 4}}},
        {{"u_model_matrix", "u_projection_matrix", "u_view_matrix", "u_viewport", "u_perspective", "u_scale"},
         true,
         {}},
        {{"u_model_matrix", "u_projection_matrix", "u_view_matrix", "u_viewport", "u_perspective", "u_scale"},
         true,
         {{"a_tex_coord", 3}}},
        {{"u_model_matrix", "u_projection_matrix", "u_view_matrix", "u_viewport"}, true, {}},
        {{"u_model_matrix", "u_projection_matrix", "u_view_matrix", "u_viewport"}, true, {}},
        {{"u_view_projection_matrix"}, false, {{"a_pos", 0}, {"a_transform_c0", 2}, {"a_color", 6}}},
        {{"u_view_projection_matrix", "u_texture_unit"}, false, {{"a_uv", 1}, {"a_uv_rect", 7}}},
        {{"u_texture_unit", "u_flip_y"}, false, {}},
        {{"u_view_projection_matrix", "u_first_model", "u_second_model", "u_first_transform_id"},
         false,
         {{"a_position", 0}, {"a_color", 2}, {"a_transform_id", 4}}},
        {{"u_view_projection_matrix", "u_first_model", "u_second_model", "u_first_transform_id", "u_texture_unit"},
         false,
         {{"a_tex_coord", 3}, {"a_transform_id", 4}}},
    };
    for (size_t i = 0; i < BUILTIN_SHADER_COUNT; ++i) {
        SCOPED_TRACE(i);
        const ShaderSource& source = builtin_shader_sources[i];
        // Entries 7 and 8 must have a geometry stage and the others must not.
        EXPECT_EQ(source.get_geometry_source().empty(), i != 7 && i != 8);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix check. GLSL wants #version ahead of everything but white space and comments.
        EXPECT_EQ(source.get_vertex_source().rfind("#version 330 core\n        \n", 0), 0u);
        std::string log;
        const GLuint program = link_entry(source, log);
        // Stops the test here, since the queries below need a linked program.
        ASSERT_NE(program, 0u) << log;
        // A location of -1 is also what a declared but unused uniform gives, so each name must
        // really take part in the program's result.
        for (const char* u : expected[i].uniforms) EXPECT_GE(glGetUniformLocation(program, u), 0) << u;
        // Input locations are compared exactly, because vertex attributes are set up by number and
        // a shifted one would feed the wrong data.
        for (const auto& [name, location] : expected[i].inputs) EXPECT_EQ(glGetAttribLocation(program, name), location);
        const GLuint block = glGetUniformBlockIndex(program, "Transforms");
        if (expected[i].transforms_block) {
            ASSERT_NE(block, GL_INVALID_INDEX);
            GLint size = 0;
            glGetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            // 16384 bytes is also the smallest block size limit that OpenGL 3.3 allows an
            // implementation, so a larger block might not link everywhere.
            EXPECT_EQ(size, 16384);
        } else {
            EXPECT_EQ(block, GL_INVALID_INDEX);
        }
        glDeleteProgram(program);
    }
}
