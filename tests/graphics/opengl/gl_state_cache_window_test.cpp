// The state cache and the frame baseline against a real context. To see whether a call reached
// the driver, a test changes the GL state behind the cache's back: a setter that the cache
// absorbs leaves that state as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/PGraphicsOpenGL.h"
#include "tests/graphics/opengl/gl_fixture_support.h"
#include "tests/support/log_capture.h"

using namespace ostrel;

namespace {

// The member order matters: current_blend and the case table fill this by position, and since the
// six members have one type, a reordering would compile and compare the wrong values.
struct BlendState {
    GLint equation_rgb, equation_alpha, src_rgb, dst_rgb, src_alpha, dst_alpha;
};

// Asks the driver and not the cache, so a test sees what OpenGL really holds even when the two
// disagree.
BlendState current_blend() {
    return {gl_get_int(GL_BLEND_EQUATION_RGB), gl_get_int(GL_BLEND_EQUATION_ALPHA), gl_get_int(GL_BLEND_SRC_RGB),
            gl_get_int(GL_BLEND_DST_RGB),      gl_get_int(GL_BLEND_SRC_ALPHA),      gl_get_int(GL_BLEND_DST_ALPHA)};
}

}  // namespace

using GLStateCacheTest = GLTest;

// Sends each mode from a forgotten cache and compares the driver's state with the table. 127 and
// 200 expect the same row as 128, so a mode without a row of its own ends as ordinary alpha
// blending.
TEST_F(GLStateCacheTest, BlendModesReachOpenGLAsTheirEquationsAndFactors) {
    struct Case {
        int mode;
        BlendState expected;
    };
    // Columns follow BlendState: colour equation, alpha equation, then source and destination
    // factors for colour and for alpha. Row 130, for example, yields destination minus source
    // times source alpha for colour, while alpha is still added. In rows 131 and 132 the colour
    // factors have no effect, because GL_MAX and GL_MIN ignore them.
    const Case cases[] = {
        {128, {GL_FUNC_ADD, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE}},
        {129, {GL_FUNC_ADD, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE}},
        {130, {GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE}},
        {131, {GL_MAX, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_ONE, GL_ONE}},
        {132, {GL_MIN, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_ONE, GL_ONE}},
        {133, {GL_FUNC_ADD, GL_FUNC_ADD, GL_ZERO, GL_SRC_COLOR, GL_ONE, GL_ONE}},
        {134, {GL_FUNC_ADD, GL_FUNC_ADD, GL_ONE_MINUS_DST_COLOR, GL_ONE, GL_ONE, GL_ONE}},
        {135, {GL_FUNC_ADD, GL_FUNC_ADD, GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_ONE}},
        {136, {GL_FUNC_ADD, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_ONE, GL_ZERO}},
        {137, {GL_FUNC_ADD, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_ONE, GL_ZERO}},
        {142, {GL_FUNC_ADD, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_ONE, GL_ZERO}},
        {143, {GL_FUNC_ADD, GL_FUNC_ADD, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA}},
        {200, {GL_FUNC_ADD, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE}},
        {127, {GL_FUNC_ADD, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE}},
    };
    for (const Case& c : cases) {
        glDisable(GL_BLEND);
        // Has to follow the raw glDisable: a cache that still held blending as enabled would
        // absorb the enable. It also makes equal neighbours such as 136 and 137 send their factors
        // again, so a row cannot pass on what the previous one left.
        reset_gl_state_cache_full();
        OGL_set_blend_mode(c.mode);
        const BlendState s = current_blend();
        EXPECT_TRUE(glIsEnabled(GL_BLEND)) << c.mode;
        EXPECT_EQ(s.equation_rgb, c.expected.equation_rgb) << c.mode;
        EXPECT_EQ(s.equation_alpha, c.expected.equation_alpha) << c.mode;
        EXPECT_EQ(s.src_rgb, c.expected.src_rgb) << c.mode;
        EXPECT_EQ(s.dst_rgb, c.expected.dst_rgb) << c.mode;
        EXPECT_EQ(s.src_alpha, c.expected.src_alpha) << c.mode;
        EXPECT_EQ(s.dst_alpha, c.expected.dst_alpha) << c.mode;
    }
}

// Tells two savings apart: repeating a mode costs neither a flush nor a GL call, while moving
// between two modes with equal factors still flushes but sends nothing.
TEST_F(GLStateCacheTest, RepeatedBlendModeNeitherFlushesNorCallsOpenGL) {
    GLTestTarget target(8, 8);
    GLTestContext c(target);
    c.blendMode(ADDITIVE);
    // Taken after the first change, so the flush counts below are relative to a context already in
    // additive mode.
    const int flushes = c.renderer.flushes;
    // Behind the cache: if the repeat reached GL, these factors would be overwritten.
    glBlendFuncSeparate(GL_ZERO, GL_ZERO, GL_ZERO, GL_ZERO);
    c.blendMode(ADDITIVE);
    EXPECT_EQ(c.renderer.flushes, flushes);
    // Zero is the marker written by the raw call; additive blending would have put GL_SRC_ALPHA
    // here.
    EXPECT_EQ(gl_get_int(GL_BLEND_SRC_RGB), GL_ZERO);

    // 136 and 140 share one row: the switch flushes, the factors are not sent again.
    c.blendMode(OVERWRITE);
    // The row of OVERWRITE has GL_ONE as its source factor, so a zero surviving the next switch
    // shows that the factors were not sent.
    glBlendFuncSeparate(GL_ZERO, GL_ZERO, GL_ZERO, GL_ZERO);
    c.blendMode(SOFT_LIGHT);
    // One flush for the switch to OVERWRITE and one for SOFT_LIGHT; the repeated ADDITIVE added
    // none.
    EXPECT_EQ(c.renderer.flushes, flushes + 2);
    EXPECT_EQ(gl_get_int(GL_BLEND_SRC_RGB), GL_ZERO);
    // The context remembers the mode it was given, even where its blend state equals that of
    // another mode.
    EXPECT_EQ(c.get_blend_mode(), SOFT_LIGHT);

    // An unlisted mode is stored as it is, but OpenGL gets the alpha blending factors. They differ
    // from the cached GL_ONE and GL_ZERO, so this time the call reaches the driver and replaces
    // the markers.
    c.blendMode(200);
    EXPECT_EQ(c.get_blend_mode(), 200);
    EXPECT_EQ(gl_get_int(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(gl_get_int(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
}

// Both frames start from GL state spoiled by raw calls that the cache did not see. On the second
// pass the cache may also hold values from the first frame, so a beginDraw that relied on them
// would skip needed calls and fail here.
TEST_F(GLStateCacheTest, BeginDrawSetsTheWholeBaselineEveryFrame) {
    GLTestTarget target(16, 8);
    GLTestContext c(target);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    for (int frame = 0; frame < 2; ++frame) {
        // Whatever the last frame or outside code left behind.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(1, 2, 3, 4);
        glEnable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_SCISSOR_TEST);
        glEnable(GL_STENCIL_TEST);
        glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_FALSE);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Leaves unit 3 active while the texture sits on unit 0, so the baseline has to select
        // unit 0 and also empty it.
        glActiveTexture(GL_TEXTURE3);
        const uint64_t counter = framebuffer_change_counter;

        c.beginDraw();
        EXPECT_EQ(bound_graphics, &c);
        EXPECT_GT(framebuffer_change_counter, counter);
        EXPECT_EQ(gl_get_int(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(target.fbo));
        EXPECT_EQ(gl_get_int(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(target.fbo));
        // The target's full 16 x 8 size, in place of the 1, 2, 3, 4 set above.
        EXPECT_EQ(gl_viewport(), (std::vector<GLint>{0, 0, 16, 8}));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
        GLboolean mask[4] = {};
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
        EXPECT_EQ(gl_get_int(GL_DEPTH_WRITEMASK), GL_TRUE);
        EXPECT_EQ(gl_get_int(GL_CURRENT_PROGRAM), 0);
        EXPECT_EQ(gl_get_int(GL_VERTEX_ARRAY_BINDING), 0);
        EXPECT_EQ(gl_get_int(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
        // This query reads the active unit, so it speaks for unit 0 only together with the check
        // before it.
        EXPECT_EQ(gl_get_int(GL_TEXTURE_BINDING_2D), 0);
        // Entries the baseline leaves for their first use.
        EXPECT_EQ(gl_state_cache.blend_factors.valid, 0);
        EXPECT_EQ(gl_state_cache.cull_face_enabled.valid, 0);
        EXPECT_EQ(gl_state_cache.array_buffer.valid, 0);
        c.endDraw();
        EXPECT_EQ(bound_graphics, nullptr);
    }
    // One restore and one end hook per frame. Both depend on rendering off-screen; the on-screen
    // test further down expects zero of each.
    EXPECT_EQ(c.restored, 2);
    EXPECT_EQ(c.end_hooks, 2);
    glDeleteTextures(1, &texture);
}

// Uses a wrong viewport as a marker: binding a context sets the viewport to its full size, so 1,
// 1, 2, 2 survives exactly when no binding took place.
TEST_F(GLStateCacheTest, FlushRebindsOnlyAnotherContext) {
    GLTestTarget first_target(8, 8);
    GLTestTarget second_target(4, 2);
    GLTestContext first(first_target);
    GLTestContext second(second_target);
    // Makes first the bound context; without this its flush below would bind it and overwrite the
    // marker.
    first.ensure_bound();
    glViewport(1, 1, 2, 2);
    first.flush();
    EXPECT_EQ(gl_viewport(), (std::vector<GLint>{1, 1, 2, 2})) << "the bound context rebinds nothing";

    second.flush();
    EXPECT_EQ(bound_graphics, &second);
    EXPECT_EQ(gl_get_int(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(second_target.fbo));
    EXPECT_EQ(gl_viewport(), (std::vector<GLint>{0, 0, 4, 2}));

    glViewport(1, 1, 2, 2);
    // Also clears bound_graphics, which is what makes ensure_bound do its work again for a context
    // that was already bound.
    reset_gl_state_cache();
    EXPECT_EQ(bound_graphics, nullptr);
    second.ensure_bound();
    EXPECT_EQ(gl_viewport(), (std::vector<GLint>{0, 0, 4, 2})) << "a reset cache binds the same context again";
}

// glClear obeys the depth write mask, so background has to turn depth writes on for its clear and
// then return to the state the cache knew.
TEST_F(GLStateCacheTest, BackgroundClearsDepthAndKeepsKnownDepthWritesOff) {
    GLTestTarget target(4, 4, true);
    GLTestContext c(target);
    c.beginDraw();
    // Fills the buffer with 0.25 and then sets the clear value back to 1.0. The 1.0 read below can
    // therefore come only from a clear made by background.
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    OGL_disable_depth_write();
    const uint64_t counter = framebuffer_change_counter;
    c.background_f(1, 0, 0, 1);
    EXPECT_FLOAT_EQ(target.depth(1, 1), 1.0f);
    // Opaque red: the red byte is the lowest and alpha the highest.
    EXPECT_EQ(target.pixel(1, 1), 0xff0000ffu);
    EXPECT_EQ(gl_get_int(GL_DEPTH_WRITEMASK), GL_FALSE);
    EXPECT_EQ(framebuffer_change_counter, counter + 1);

    // Unknown depth writes count as on and stay on.
    glDepthMask(GL_FALSE);
    // The driver's mask is really off at this point and just the cache's knowledge of it is
    // dropped, so GL_TRUE afterwards shows that background switched writes on.
    gl_state_cache.depth_write.valid = 0;
    c.background_f(0, 0, 1, 1);
    EXPECT_EQ(gl_get_int(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_EQ(target.pixel(2, 2), 0xffff0000u);
    c.endDraw();
}

TEST_F(GLStateCacheTest, SetDefaultStateClearsToDarkGrayWithAlphaBlending) {
    GLTestTarget target(4, 4);
    GLTestContext c(target);
    c.beginDraw();
    c.set_default_state();
    // Each colour channel is 0x20, which is 32 of 255, with full alpha.
    EXPECT_EQ(target.pixel(0, 0), 0xff202020u);
    EXPECT_EQ(c.get_blend_mode(), ALPHA_BLEND);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    c.endDraw();
}

// OpenGL may hand a deleted name out again. If the cache still held it, binding the new texture
// would look like a repeat and be skipped, leaving nothing bound.
TEST_F(GLStateCacheTest, DeletedTexturesAreForgottenSoTheirNamesBindAgain) {
    GLuint first = 0;
    glGenTextures(1, &first);
    OGL_bind_texture(first, false);
    // The binding queries below read the active unit, so unit 0 has to be selected.
    glActiveTexture(GL_TEXTURE0);
    glDeleteTextures(1, &first);
    gl_state_cache.forget_texture(static_cast<int32_t>(first));
    // The entry becomes a known zero and not an unknown one, since deleting a bound texture makes
    // OpenGL bind 0 in its place.
    EXPECT_EQ(gl_state_cache.texture_2d[0].valid, 1);
    EXPECT_EQ(gl_state_cache.texture_2d[0].value, 0u);

    GLuint second = 0;  // often the recycled name of the first
    glGenTextures(1, &second);
    OGL_bind_texture(second, false);
    EXPECT_EQ(gl_get_int(GL_TEXTURE_BINDING_2D), static_cast<GLint>(second));

    // Force binds although the cache holds the id.
    glBindTexture(GL_TEXTURE_2D, 0);
    // Absorbed, because the cache still holds this id; the raw unbind before it therefore stays
    // visible.
    OGL_bind_texture(second, false);
    EXPECT_EQ(gl_get_int(GL_TEXTURE_BINDING_2D), 0);
    OGL_bind_texture(second, true);
    EXPECT_EQ(gl_get_int(GL_TEXTURE_BINDING_2D), static_cast<GLint>(second));
    glDeleteTextures(1, &second);
    gl_state_cache.forget_texture(static_cast<int32_t>(second));
}

// The three resets differ in reach. invalidate_gl_pipeline_state forgets the depth entries but
// keeps viewport and framebuffer, reset_gl_state_cache does the opposite, and the full reset drops
// the depth test too and raises the framebuffer counter by one.
TEST_F(GLStateCacheTest, ResetsForgetWhatTheyName) {
    OGL_enable_depth_test();
    gl_state_cache.set_viewport(0, 0, 4, 4);
    gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, 0);
    invalidate_gl_pipeline_state();
    EXPECT_EQ(gl_state_cache.depth_test_enabled.valid, 0);
    EXPECT_EQ(gl_state_cache.depth_function.valid, 0);
    EXPECT_EQ(gl_state_cache.viewport.valid, 1);
    EXPECT_EQ(gl_state_cache.draw_framebuffer.valid, 1);

    // Makes the depth entries known again; otherwise the check that the next reset keeps them
    // would have nothing to find.
    OGL_enable_depth_test();
    EXPECT_EQ(gl_get_int(GL_DEPTH_FUNC), GL_LEQUAL);
    reset_gl_state_cache();
    EXPECT_EQ(gl_state_cache.depth_test_enabled.valid, 1);
    EXPECT_EQ(gl_state_cache.viewport.valid, 0);
    EXPECT_EQ(gl_state_cache.read_framebuffer.valid, 0);

    const uint64_t counter = framebuffer_change_counter;
    reset_gl_state_cache_full();
    EXPECT_EQ(gl_state_cache.depth_test_enabled.valid, 0);
    EXPECT_EQ(framebuffer_change_counter, counter + 1);
    // A raw call is enough here because the full reset has already made the cache forget the depth
    // test.
    glDisable(GL_DEPTH_TEST);
}

// Needs no context: the mapping issues no GL call.
TEST(GLDrawModes, MapShapeKindsAndWarnForTheUndrawable) {
    // The last pair shows that an unknown kind passes through unchanged and without a warning.
    const std::pair<int, int> kinds[] = {{TRIANGLES, GL_TRIANGLES},
                                         {TRIANGLE_STRIP, GL_TRIANGLE_STRIP},
                                         {TRIANGLE_FAN, GL_TRIANGLE_FAN},
                                         {POINTS, GL_POINTS},
                                         {LINES, GL_LINES},
                                         {LINE_STRIP, GL_LINE_STRIP},
                                         {LINE_LOOP, GL_LINE_LOOP},
                                         {99, 99}};
    LogCapture log;
    for (const auto& [kind, primitive] : kinds) EXPECT_EQ(OGL_get_draw_mode(kind), primitive) << kind;
    EXPECT_TRUE(log.warnings().empty());

    // Five calls give four warnings: the second QUADS call adds none, while POLYGON warns both
    // times. The kind itself is returned in each case.
    EXPECT_EQ(OGL_get_draw_mode(QUADS), QUADS);
    EXPECT_EQ(OGL_get_draw_mode(QUADS), QUADS);
    EXPECT_EQ(OGL_get_draw_mode(POLYGON), POLYGON);
    EXPECT_EQ(OGL_get_draw_mode(POLYGON), POLYGON);
    EXPECT_EQ(OGL_get_draw_mode(QUAD_STRIP), QUAD_STRIP);
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{
                                  "'OGL_get_draw_mode' :: QUADS not supported in this OpenGL version",
                                  "'OGL_get_draw_mode' :: POLYGON not supported in this OpenGL version",
                                  "'OGL_get_draw_mode' :: POLYGON not supported in this OpenGL version",
                                  "'OGL_get_draw_mode' :: QUAD_STRIP not supported in this OpenGL version",
                              }));
}

// The target's framebuffer id stays stored in the context, yet with render_to_offscreen off
// framebuffer_id() answers 0, the window's own framebuffer.
TEST_F(GLStateCacheTest, AnOnScreenContextBindsTheDefaultFramebufferAndRestoresNothing) {
    GLTestTarget target(4, 4);
    GLTestContext c(target);
    c.render_to_offscreen = false;
    EXPECT_EQ(c.framebuffer_id(), 0u);
    // Binds something other than 0 first, so that finding 0 afterwards is the work of beginDraw.
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    c.beginDraw();
    EXPECT_EQ(gl_get_int(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    // Counted after beginDraw, so that just the flushes of endDraw are measured.
    const int flushes = c.renderer.flushes;
    c.endDraw();
    EXPECT_EQ(c.restored, 0);
    EXPECT_EQ(c.end_hooks, 0);
    EXPECT_GT(c.renderer.flushes, flushes) << "endDraw flushes";
    EXPECT_EQ(bound_graphics, nullptr);
}
