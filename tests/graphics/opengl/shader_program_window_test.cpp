/*
 * Drives PShader against a live OpenGL context and reads results back with glGet calls, so what
 * the program holds is checked beside the object's own fields. The usual path is load, which fills
 * program.id and the slot locations, then use, then setters or update_matrices, and unuse last.
 * The setters act on the program in use, which is why use comes before them. Several tests write
 * to GL directly, leaving PShader's cached values or the texture binding cache out of step, and
 * then see whether the next call uploads or is skipped.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/PShader.h"
#include "tests/graphics/opengl/gl_fixture_support.h"
#include "tests/support/log_capture.h"

using namespace ostrel;

namespace {

// The three matrices are multiplied into gl_Position so that the linker keeps them active. A
// uniform that does not affect the output may be dropped and would then have no location.
const char* const vertex_source = R"(#version 330 core
layout(location = 0) in vec4 a_position;
uniform mat4 u_model_matrix;
uniform mat4 u_view_matrix;
uniform mat4 u_projection_matrix;
void main() { gl_Position = u_projection_matrix * u_view_matrix * u_model_matrix * a_position; }
)";

// u_alpha and u_offset are not in the slot table, so they can be reached by name only. Both feed
// the output colour, which keeps them active for the setter tests.
const char* const fragment_source = R"(#version 330 core
uniform sampler2D u_texture_unit;
uniform float u_alpha;
uniform vec2 u_offset;
out vec4 frag_color;
void main() { frag_color = texture(u_texture_unit, vec2(0.5)) * u_alpha + vec4(u_offset, 0.0, 0.0); }
)";

// Has no model matrix; the view and projection matrices are still uploaded.
const char* const viewless_vertex_source = R"(#version 330 core
layout(location = 0) in vec4 a_position;
uniform mat4 u_view_matrix;
uniform mat4 u_projection_matrix;
void main() { gl_Position = u_projection_matrix * u_view_matrix * a_position; }
)";

// Passes each triangle through unchanged. It is here to show that load accepts a third stage
// between the other two.
const char* const geometry_source = R"(#version 330 core
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
void main() {
    for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; EmitVertex(); }
    EndPrimitive();
}
)";

// Compared as a whole string, so a change to the wording of the warning in PShader has to be
// repeated here.
const std::string missing_warning =
    "shader uniform 'u_missing' was not found or is not used. this might be intentional or maybe the uniform name "
    "is misspelled.";

// Asks GL for the value stored in the program instead of looking at the matrix cached in PShader.
// That lets a test tell an upload that happened from one that was merely recorded. The location
// must be that of an active mat4.
mat4 uniform_matrix(const PShader& s, int32_t location) {
    mat4 m{};
    glGetUniformfv(s.program.id, location, m.data());
    return m;
}

// Gives matrices that are easy to tell apart: scaled(2) has 2, 2, 2, 1 on its diagonal and zeros
// elsewhere. Element 3 therefore stays 0, which the NaN checks below depend on.
mat4 scaled(float f) {
    mat4 m = MAT4_IDENTITY;
    m[0] = m[5] = m[10] = f;
    return m;
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

using ShaderProgramTest = GLTest;

// Needs no GL context, since a ShaderProgram that has just been built holds only names and start
// values. A location of -2 means not looked up yet, while -1 means looked up and absent. The order
// of the names matters because Slot values index this table.
TEST(ShaderProgramTable, HasTheTwentyTwoSlotsInOrderNotLookedUp) {
    const ShaderProgram p;
    const char* const names[] = {"u_model_matrix", "u_projection_matrix",
                                 "u_view_matrix",  "u_view_projection_matrix",
                                 "u_texture_unit", "u_use_texture",
                                 "u_viewport",     "u_perspective",
                                 "u_scale",        "u_normal_matrix",
                                 "ambient",        "specular",
                                 "emissive",       "shininess",
                                 "lightCount",     "lightPosition",
                                 "lightNormal",    "lightAmbient",
                                 "lightDiffuse",   "lightSpecular",
                                 "lightFalloff",   "lightSpot"};
    // Stops the test here on a wrong size, as the loop below indexes 22 entries.
    ASSERT_EQ(p.uniforms.size(), 22u);
    EXPECT_EQ(p.id, 0u);
    for (size_t i = 0; i < 22; ++i) {
        EXPECT_STREQ(p.uniforms[i].name, names[i]);
        EXPECT_EQ(p.uniforms[i].location, -2);
    }
}

TEST_F(ShaderProgramTest, LoadLinksAndLooksUpTheMatrixAndTextureSlots) {
    PShader s("<shader name>");
    ASSERT_TRUE(s.load(vertex_source, fragment_source, ""));
    EXPECT_NE(s.program.id, 0u);
    EXPECT_TRUE(glIsProgram(s.program.id));
    for (ShaderProgram::Slot slot : {ShaderProgram::U_MODEL_MATRIX, ShaderProgram::U_VIEW_MATRIX,
                                     ShaderProgram::U_PROJECTION_MATRIX, ShaderProgram::U_TEXTURE_UNIT}) {
        EXPECT_GE(s.program.slot(slot).location, 0) << s.program.slot(slot).name;
    }
    // Load leaves these two slots at -2 instead of -1, so they have not been searched for,
    // although the sources lack them as well.
    EXPECT_EQ(s.program.slot(ShaderProgram::U_VIEW_PROJECTION_MATRIX).location, -2);
    EXPECT_EQ(s.program.slot(ShaderProgram::LIGHT_SPOT).location, -2);

    PShader with_geometry("geo");
    EXPECT_TRUE(with_geometry.load(vertex_source, fragment_source, geometry_source));
}

// The first case breaks the vertex stage and the second the geometry stage. 35633 and 36313 are
// the decimal values of GL_VERTEX_SHADER and GL_GEOMETRY_SHADER, as they appear in the message.
TEST_F(ShaderProgramTest, FailedStagesAreReportedAndLeaveAHarmlessShader) {
    struct Case {
        const char* vertex;
        const char* geometry;
        const char* stage_type;
    };
    const Case cases[] = {
        {"#version 330 core\nvoid main() { gl_Position = vec4(1) }\n", "", "35633"},
        {vertex_source, "#version 330 core\nlayout(triangles) in;\nvoid main() { nonsense; }\n", "36313"}};
    for (const Case& c : cases) {
        LogCapture log;
        PShader s("broken");
        EXPECT_FALSE(s.load(c.vertex, fragment_source, c.geometry));
        EXPECT_EQ(s.program.id, 0u);
        const std::vector<std::string> errors = log.errors();
        // A failed stage does not end the load: linking is still tried and reports its own error,
        // so one broken stage gives two entries, compilation first.
        ASSERT_EQ(errors.size(), 2u) << c.stage_type;
        EXPECT_TRUE(starts_with(errors[0], std::string("Shader Compilation Error (Type: ") + c.stage_type + ")\n"))
            << errors[0];
        EXPECT_TRUE(starts_with(errors[1], "Shader Linking Error\n")) << errors[1];

        s.use();
        EXPECT_FALSE(s.in_use);
        // Without a program the lookup answers 0, not the -1 of a missing name, and it does so
        // without a warning. A caller cannot take 0 as proof that the uniform exists; has_uniform
        // gives false here.
        EXPECT_EQ(s.get_uniform_location("u_alpha"), 0);
        EXPECT_FALSE(s.has_uniform("u_alpha"));
        s.set_uniform("u_alpha", 1.0f);
        // With no program to upload to, the call still records its arguments, so the cache becomes
        // valid and holds unit 3.
        s.update_matrices(scaled(2), MAT4_IDENTITY, MAT4_IDENTITY, 3);
        EXPECT_TRUE(s.matrix_cache_valid);
        EXPECT_EQ(s.cached_texture_unit, 3);
        EXPECT_TRUE(log.warnings().empty());
    }
}

TEST_F(ShaderProgramTest, MissingUniformsWarnOncePerNameForLookupsAndOnEveryCallForSetters) {
    PShader s("s");
    ASSERT_TRUE(s.load(vertex_source, fragment_source, ""));
    s.use();
    EXPECT_TRUE(s.in_use);
    EXPECT_EQ(gl_get_int(GL_CURRENT_PROGRAM), static_cast<GLint>(s.program.id));
    LogCapture log;
    // The second lookup gives -1 again but adds no warning, leaving one entry for two calls.
    EXPECT_EQ(s.get_uniform_location("u_missing"), -1);
    EXPECT_EQ(s.get_uniform_location("u_missing"), -1);
    EXPECT_EQ(log.warnings(), std::vector<std::string>{missing_warning});

    log.clear();
    s.set_uniform("u_missing", 1.0f);
    s.set_uniform("u_missing", 2);
    EXPECT_FALSE(s.has_uniform("u_missing"));
    // Two setter calls and one has_uniform call make three warnings, even though the name was
    // already reported by the lookups above.
    EXPECT_EQ(log.warnings().size(), 3u);
    EXPECT_TRUE(s.has_uniform("u_alpha"));

    log.clear();
    // Silences both the setters and has_uniform; their results stay the same.
    s.warn_missing_uniforms = false;
    s.set_uniform("u_missing", 1.0f);
    EXPECT_FALSE(s.has_uniform("u_missing"));
    EXPECT_TRUE(log.warnings().empty());
    s.unuse();
    EXPECT_FALSE(s.in_use);
    EXPECT_EQ(gl_get_int(GL_CURRENT_PROGRAM), 0);
}

TEST_F(ShaderProgramTest, SettersReachTheCurrentProgram) {
    PShader s("s");
    ASSERT_TRUE(s.load(vertex_source, fragment_source, ""));
    s.use();
    s.set_uniform("u_alpha", 0.25f);
    // The array overload and the two-float overload further down write the same vec2, so the
    // second value of offset goes from 0.75 to 2.
    s.set_uniform("u_offset", std::array<float, 2>{0.5f, 0.75f});
    float alpha = 0;
    float offset[2] = {};
    glGetUniformfv(s.program.id, s.get_uniform_location("u_alpha"), &alpha);
    glGetUniformfv(s.program.id, s.get_uniform_location("u_offset"), offset);
    EXPECT_FLOAT_EQ(alpha, 0.25f);
    EXPECT_FLOAT_EQ(offset[0], 0.5f);
    EXPECT_FLOAT_EQ(offset[1], 0.75f);
    s.set_uniform("u_offset", 1.0f, 2.0f);
    glGetUniformfv(s.program.id, s.get_uniform_location("u_offset"), offset);
    EXPECT_FLOAT_EQ(offset[1], 2.0f);
    s.unuse();
}

TEST_F(ShaderProgramTest, UpdateMatricesUploadsOnlyWhatChanged) {
    PShader s("s");
    ASSERT_TRUE(s.load(vertex_source, fragment_source, ""));
    s.use();
    const int32_t model = s.program.slot(ShaderProgram::U_MODEL_MATRIX).location;
    const int32_t unit = s.program.slot(ShaderProgram::U_TEXTURE_UNIT).location;
    s.update_matrices(scaled(2), scaled(3), scaled(4), 1);
    EXPECT_EQ(uniform_matrix(s, model), scaled(2));

    // Overwritten behind the cache: an identical update must not upload again.
    glUniformMatrix4fv(model, 1, GL_FALSE, scaled(9).data());
    // The 9 written directly must survive, which proves that the matching arguments were compared
    // with the cache and skipped.
    s.update_matrices(scaled(2), scaled(3), scaled(4), 1);
    EXPECT_EQ(uniform_matrix(s, model), scaled(9));

    // A changed matrix goes up; so does everything after a 4x4 or int setter.
    s.update_matrices(scaled(5), scaled(3), scaled(4), 1);
    EXPECT_EQ(uniform_matrix(s, model), scaled(5));
    glUniformMatrix4fv(model, 1, GL_FALSE, scaled(9).data());
    glUniform1i(unit, 7);
    // Sets only the view matrix, and to the value it already has, yet the whole cache is dropped.
    // The next update therefore replaces the 9 in the model matrix with 5 and the 7 in the texture
    // unit with 1, though its arguments are unchanged.
    s.set_uniform("u_view_matrix", scaled(3));
    EXPECT_FALSE(s.matrix_cache_valid);
    s.update_matrices(scaled(5), scaled(3), scaled(4), 1);
    EXPECT_EQ(uniform_matrix(s, model), scaled(5));
    GLint unit_value = -1;
    glGetUniformiv(s.program.id, unit, &unit_value);
    EXPECT_EQ(unit_value, 1);

    // A NaN never equals the cache, so it is uploaded every time.
    mat4 with_nan = scaled(5);
    // Element 3 is 0 in any scaled matrix, so a NaN read back there can only have come from this
    // one.
    with_nan[3] = std::nanf("");
    s.update_matrices(with_nan, scaled(3), scaled(4), 1);
    glUniformMatrix4fv(model, 1, GL_FALSE, scaled(9).data());
    s.update_matrices(with_nan, scaled(3), scaled(4), 1);
    EXPECT_TRUE(std::isnan(uniform_matrix(s, model)[3]));

    // With the flag off the call returns without touching the program or the cache. Had scaled(6)
    // reached either, element 3 would be 0 instead of NaN.
    s.auto_update_matrices = false;
    s.update_matrices(scaled(6), scaled(3), scaled(4), 1);
    EXPECT_TRUE(std::isnan(uniform_matrix(s, model)[3]));
    EXPECT_TRUE(std::isnan(s.cached_model_matrix[3]));
    s.unuse();
}

TEST_F(ShaderProgramTest, ProgramWithoutAModelMatrixStillGetsTheOthers) {
    PShader s("s");
    ASSERT_TRUE(s.load(viewless_vertex_source, fragment_source, ""));
    // This slot was looked up and not found, hence -1 and not -2. The update below has to pass
    // over it and go on to the other matrices.
    EXPECT_EQ(s.program.slot(ShaderProgram::U_MODEL_MATRIX).location, -1);
    s.use();
    s.update_matrices(scaled(2), scaled(3), scaled(4), 0);
    EXPECT_EQ(uniform_matrix(s, s.program.slot(ShaderProgram::U_VIEW_MATRIX).location), scaled(3));
    EXPECT_EQ(uniform_matrix(s, s.program.slot(ShaderProgram::U_PROJECTION_MATRIX).location), scaled(4));
    s.unuse();
}

TEST_F(ShaderProgramTest, TextureSetterBindsThroughTheCacheUpToUnitFifteen) {
    PShader s("s");
    ASSERT_TRUE(s.load(vertex_source, fragment_source, ""));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    s.use();
    // One unit on each side of the cache's limit of 16 units, numbered 0 to 15.
    for (int32_t unit : {3, 20}) {
        s.set_uniform_texture("u_texture_unit", texture, unit);
        EXPECT_EQ(gl_get_int(GL_ACTIVE_TEXTURE), static_cast<GLint>(GL_TEXTURE0 + unit));
        EXPECT_EQ(gl_get_int(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture));
        GLint sampler = -1;
        glGetUniformiv(s.program.id, s.get_uniform_location("u_texture_unit"), &sampler);
        EXPECT_EQ(sampler, unit);
        // Unbinds behind the cache on the unit that is still active. For unit 3 the cache goes on
        // believing the texture is bound, so the repeated setter leaves the binding at 0; for unit
        // 20 it binds again.
        glBindTexture(GL_TEXTURE_2D, 0);
        s.set_uniform_texture("u_texture_unit", texture, unit);
        // Unit 3 has a cache entry that absorbs the repeat; unit 20 binds every time.
        EXPECT_EQ(gl_get_int(GL_TEXTURE_BINDING_2D), unit < 16 ? 0 : static_cast<GLint>(texture)) << unit;
    }
    s.unuse();
    glDeleteTextures(1, &texture);
    // GL may hand out a deleted texture name again. An entry left in the shared cache would then
    // make the first bind of the new texture look like a repeat and skip it.
    gl_state_cache.forget_texture(static_cast<int32_t>(texture));
}
