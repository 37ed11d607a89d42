/*
 * Exercises shaders through the graphics context, from loading and selecting them to full-screen
 * passes, pixel uploads and presenting to a window target. Images are handed in with the top row
 * first, while read_framebuffer returns the bottom row first, so three differently coloured rows
 * reveal a flip at any step. Direct framebuffer binds go past the state cache, so the tests that
 * build a context on a window target reset the cache before using that context.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/PGraphicsOpenGL_3.h"
#include "graphics/opengl/PShader.h"
#include "runtime/OstrelSettings.h"
#include "tests/graphics/opengl/gl_fixture_support.h"
#include "tests/support/log_capture.h"

namespace ostrel {
namespace {

// Red sits in the lowest byte and alpha in the highest, so the shader colour (0, 1, 0, 1) reads
// back as 0xff00ff00.
constexpr uint32_t RED = 0xff0000ffu;
constexpr uint32_t GREEN = 0xff00ff00u;
constexpr uint32_t BLUE = 0xffff0000u;

// Builds its corners from gl_VertexID and needs no vertex data. IDs 0, 1 and 2 give (-1, -1), (3,
// -1) and (-1, 3), a single triangle that covers the whole -1 to 1 square.
const char* const FULLSCREEN_VERTEX = R"(#version 330 core
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    gl_Position = vec4(p, 0.0, 1.0);
})";

const char* const SOLID_FRAGMENT = R"(#version 330 core
uniform vec4 u_color;
out vec4 FragColor;
void main() { FragColor = u_color; })";

class ShaderSlots : public GLContextTest {
  protected:
    LogCapture log;
};

TEST_F(ShaderSlots, FailedProgramIsReportedWithItsThreeSources) {
    auto c = make_sampled(4, 4, 4);
    // Drops whatever creating the context logged, so that the errors below belong to loadShader.
    log.clear();
    PShader* s = c->loadShader(FULLSCREEN_VERTEX, "#version 330 core\nvoid main() { broken }", "");
    EXPECT_EQ(s, nullptr);
    ASSERT_FALSE(log.errors().empty());
    // The stage errors of the shader come first; the summary with the sources is the last entry.
    const std::string last = log.errors().back();
    EXPECT_EQ(last.rfind("'loadShader' :: failed to load shader: \n\n", 0), 0u) << last;
    EXPECT_NE(last.find(std::string(FULLSCREEN_VERTEX) + "\n\n#version 330 core\nvoid main() { broken }\n\n"),
              std::string::npos);
}

TEST_F(ShaderSlots, ShaderSelectionGoesThroughTheCache) {
    auto c = make_sampled(4, 4, 4);
    // The caller owns the loaded shader. It is declared after the context and so is destroyed
    // before it.
    std::unique_ptr<PShader> s(c->loadShader(FULLSCREEN_VERTEX, SOLID_FRAGMENT, ""));
    ASSERT_NE(s, nullptr);
    c->shader(s.get());
    EXPECT_EQ(c->custom_shader, s.get());
    EXPECT_EQ(gl_get_int(GL_CURRENT_PROGRAM), static_cast<GLint>(s->program.id));
    c->shader(nullptr);
    EXPECT_EQ(c->custom_shader, nullptr);
    EXPECT_EQ(gl_get_int(GL_CURRENT_PROGRAM), 0);
}

TEST_F(ShaderSlots, FullScreenPassFillsTheCanvasAndCountsAsAChange) {
    auto c = make_sampled(4, 4, 1);
    std::unique_ptr<PShader> s(c->loadShader(FULLSCREEN_VERTEX, SOLID_FRAGMENT, ""));
    ASSERT_NE(s, nullptr);
    s->use();
    s->set_uniform("u_color", std::array<float, 4>{0, 1, 0, 1});
    const uint64_t before = framebuffer_change_counter;
    // A null shader draws nothing, so the change counter must stay where it was.
    c->apply_shader_pass(nullptr);
    EXPECT_EQ(framebuffer_change_counter, before);
    c->apply_shader_pass(s.get());
    EXPECT_EQ(framebuffer_change_counter, before + 1);
    std::vector<uint32_t> pixels;
    c->read_framebuffer(pixels);
    EXPECT_EQ(pixels, rows(4, {GREEN, GREEN, GREEN, GREEN}));
}

TEST_F(ShaderSlots, MultisampledUploadIsDrawnUprightAndResolvedOutsideAFrame) {
    auto c = make_sampled(4, 3, 4);
    ASSERT_TRUE(c->framebuffer.msaa);
    ASSERT_NE(c->texture_quad_shader, nullptr);
    std::vector<uint32_t> image = rows(4, {RED, GREEN, BLUE});
    // Called with no beginDraw, so the upload itself has to resolve the samples before texture_id
    // can show the new image.
    c->upload_colorbuffer(image.data());
    EXPECT_EQ(c->texture_id, static_cast<int>(c->gl_framebuffer.resolve_target.texture));
    std::vector<uint32_t> gl_rows;
    c->read_framebuffer(gl_rows);
    EXPECT_EQ(gl_rows, rows(4, {BLUE, GREEN, RED}));
    // Twelve entries for 4 by 3 pixels. The download returns rows in the order of the upload,
    // unlike read_framebuffer above.
    std::vector<uint32_t> down(12, 0);
    c->download_colorbuffer(down.data(), true);
    EXPECT_EQ(down, image);
}

TEST_F(ShaderSlots, PresentingWithAndWithoutBlitShowsTheFrameUpright) {
    for (int samples : {1, 4}) {
        for (bool blit : {true, false}) {
            SCOPED_TRACE(testing::Message() << (blit ? "blit, " : "texture quad, ") << samples << " samples");
            GLTestTarget window(4, 3);
            // The context is created while the window target is bound, and 0 is bound straight
            // afterwards. The frame must still arrive in the window target, so presenting cannot
            // rely on the current binding.
            glBindFramebuffer(GL_FRAMEBUFFER, window.fbo);
            auto c = make_sampled(4, 3, samples);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            reset_gl_state_cache_full();
            std::vector<uint32_t> image = rows(4, {RED, GREEN, BLUE});
            c->upload_colorbuffer(image.data());
            c->present_framebuffer(blit);
            EXPECT_TRUE(gl_take_errors().empty());
            // GL counts rows from the bottom, so in a target three pixels high the top row is y =
            // 2.
            EXPECT_EQ(window.pixel(0, 2), RED) << "top row";
            EXPECT_EQ(window.pixel(0, 0), BLUE) << "bottom row";
            EXPECT_EQ(bound_graphics, nullptr);
        }
    }
}

// The last argument of make_sampled is false here, and the window target stays bound throughout.
// The upload between beginDraw and endDraw has to land in it with no present step.
TEST_F(ShaderSlots, WindowModeUploadDrawsIntoTheBoundFramebuffer) {
    GLTestTarget window(4, 3);
    glBindFramebuffer(GL_FRAMEBUFFER, window.fbo);
    auto c = make_sampled(4, 3, 4, false);
    reset_gl_state_cache_full();
    c->beginDraw();
    std::vector<uint32_t> image = rows(4, {RED, GREEN, BLUE});
    c->upload_colorbuffer(image.data());
    c->endDraw();
    EXPECT_EQ(window.pixel(0, 2), RED);
    EXPECT_EQ(window.pixel(0, 0), BLUE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace
}  // namespace ostrel
