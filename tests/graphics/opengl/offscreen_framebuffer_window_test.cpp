/*
 * Builds, rebuilds and resolves off-screen framebuffers on a real context and reads the results
 * back from the driver. An OffscreenFramebuffer describes size and sampling and carries the names
 * of the framebuffer and its colour texture, while GLFramebuffer holds the depth buffer, the
 * resolved copy and the stale flag. The tests therefore close the scope of the GLFramebuffer first
 * and delete the description's names afterwards. The helpers that bind framebuffers with raw calls
 * reset the state cache, so that later cached binds are not wrongly skipped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/opengl/GLFramebuffer.h"
#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/PixelReadback.h"
#include "tests/graphics/opengl/gl_fixture_support.h"
#include "tests/support/log_capture.h"

using namespace ostrel;

namespace {

// Needs a single-sample framebuffer, since glReadPixels cannot read a multisampled one;
// multisampled content is read through its resolved copy.
uint32_t pixel_of(GLuint fbo, int x, int y) {
    uint32_t p = 0;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    reset_gl_state_cache();
    return p;
}

// Paints behind the back of GLFramebuffer: resolve_stale is not touched, so a test decides itself
// whether the new content counts as changed.
void clear_framebuffer(GLuint fbo, float r, float g, float b) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    reset_gl_state_cache();
}

// Leaves the renderbuffer bound, which a later query of its sample count relies on.
GLint renderbuffer_width(GLuint renderbuffer) {
    GLint w = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
    return w;
}

// The description's names belong to the drawing context; the tests delete them themselves.
void delete_description(OffscreenFramebuffer& fb) {
    glDeleteFramebuffers(1, &fb.id);
    glDeleteTextures(1, &fb.texture_id);
    // The full reset keeps the cache from holding names that OpenGL may hand out again.
    reset_gl_state_cache_full();
}

}  // namespace

using OffscreenFramebufferTest = GLTest;

TEST_F(OffscreenFramebufferTest, CreateBuildsAClearedSingleSampleFramebufferAndRebuildsInPlace) {
    OffscreenFramebuffer fb{0, 0, 8, 4, false};
    {
        GLFramebuffer gl;
        LogCapture log;
        // The sample count of 4 has no effect here because the description does not ask for
        // multisampling.
        gl.create(fb, GL_RGBA8, 4);
        EXPECT_TRUE(log.errors().empty());
        ASSERT_NE(fb.id, 0u);
        ASSERT_NE(fb.texture_id, 0u);
        EXPECT_TRUE(gl.resolve_stale);
        EXPECT_EQ(gl_get_int(GL_DRAW_FRAMEBUFFER_BINDING), 0);
        EXPECT_EQ(gl_viewport(), (std::vector<GLint>{0, 0, 8, 4}));
        // The far corner of the 8 x 4 area is transparent black, so the new texture was cleared up
        // to its edge.
        EXPECT_EQ(pixel_of(fb.id, 7, 3), 0u);
        EXPECT_EQ(gl.depth_stencil_renderbuffer, 0u) << "made when depth testing needs it";
        EXPECT_EQ(gl.resolve(fb), fb.id);
        EXPECT_FALSE(gl.is_resolved(fb));
        EXPECT_EQ(gl.resolve_target.fbo, 0u) << "nothing copied";

        const uint32_t id = fb.id;
        const uint32_t texture = fb.texture_id;
        // Lowered by hand, and the old content painted red below, so that the rebuild has to raise
        // the flag and clear the pixels itself.
        gl.resolve_stale = false;
        fb.width = 16;
        fb.height = 2;
        clear_framebuffer(fb.id, 1, 0, 0);
        gl.create(fb, GL_RGBA8, 4);
        EXPECT_EQ(fb.id, id);
        EXPECT_EQ(fb.texture_id, texture);
        EXPECT_TRUE(gl.resolve_stale);
        // Column 15 lies outside the old width of 8, so this checks the new size as well as the
        // clear.
        EXPECT_EQ(pixel_of(fb.id, 15, 1), 0u);
        EXPECT_EQ(gl_state_cache.texture_2d[0].value, 0u);
    }
    delete_description(fb);
}

// The depth and stencil buffer is attached on demand at the colour buffer's size and samples,
// cleared, with the bindings left as they were; a rebuild drops it until it is needed again.
TEST_F(OffscreenFramebufferTest, DepthStencilIsAttachedOnDemandAndDroppedByARebuild) {
    for (const bool msaa : {false, true}) {
        SCOPED_TRACE(msaa);
        OffscreenFramebuffer fb{0, 0, 8, 4, msaa};
        {
            GLFramebuffer gl;
            gl.create(fb, GL_RGBA8, 4);
            GLTestTarget other(2, 2);
            // Another framebuffer is bound so that a binding changed by ensure_depth_stencil and
            // not put back would show.
            glBindFramebuffer(GL_FRAMEBUFFER, other.fbo);
            gl.ensure_depth_stencil(fb);
            EXPECT_EQ(gl_get_int(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(other.fbo));
            EXPECT_EQ(gl_get_int(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(other.fbo));
            const uint32_t made = gl.depth_stencil_renderbuffer;
            ASSERT_NE(made, 0u);
            EXPECT_EQ(renderbuffer_width(made), 8);
            GLint samples = -1;
            // Queries the renderbuffer that renderbuffer_width left bound.
            glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
            EXPECT_EQ(samples, msaa ? 4 : 0);
            glBindFramebuffer(GL_FRAMEBUFFER, fb.id);
            // Completeness also requires equal sample counts on colour and depth, so a mismatch in
            // the multisampled pass would fail here.
            EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
            GLint depth_bits = 0;
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                                  GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth_bits);
            EXPECT_EQ(depth_bits, 24);
            // Depth values can be read directly only from the single-sample framebuffer.
            if (!msaa) {
                float depth = 0;
                glReadPixels(3, 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
                EXPECT_FLOAT_EQ(depth, 1.0f);
            }
            // The raw binds above went past the cache, so it has to forget its bindings before the
            // next cached call.
            reset_gl_state_cache();
            gl.ensure_depth_stencil(fb);
            EXPECT_EQ(gl.depth_stencil_renderbuffer, made) << "one is enough";

            fb.width = 16;
            gl.create(fb, GL_RGBA8, 4);
            // The old buffer was 8 pixels wide and no longer fits the 16 of the colour buffer; it
            // is replaced at the next request, not during the rebuild.
            EXPECT_EQ(gl.depth_stencil_renderbuffer, 0u);
            gl.ensure_depth_stencil(fb);
            EXPECT_EQ(renderbuffer_width(gl.depth_stencil_renderbuffer), 16);
            EXPECT_TRUE(gl_take_errors().empty());
        }
        delete_description(fb);
    }
}

// Each clear uses a new colour, so the colour found in the copy tells which clear was the last to
// be resolved.
TEST_F(OffscreenFramebufferTest, MultisampledContentIsResolvedOnlyWhenStaleOrResized) {
    OffscreenFramebuffer fb{0, 0, 8, 8, true};
    {
        GLFramebuffer gl;
        gl.create(fb, GL_RGBA8, 4);
        glBindFramebuffer(GL_FRAMEBUFFER, fb.id);
        EXPECT_EQ(gl_get_int(GL_SAMPLES), 4);
        clear_framebuffer(fb.id, 1, 0, 0);

        // For multisampled content resolve returns the framebuffer of a single-sample copy and not
        // the drawing framebuffer.
        const uint32_t resolved = gl.resolve(fb);
        ASSERT_NE(resolved, fb.id);
        EXPECT_EQ(resolved, gl.resolve_target.fbo);
        EXPECT_EQ(pixel_of(resolved, 3, 3), 0xff0000ffu);
        EXPECT_FALSE(gl.is_resolved(fb)) << "stale until the owner clears it";

        // Still stale: copies again.
        clear_framebuffer(fb.id, 0, 1, 0);
        gl.resolve(fb);
        EXPECT_EQ(pixel_of(resolved, 3, 3), 0xff00ff00u);

        gl.resolve_stale = false;
        EXPECT_TRUE(gl.is_resolved(fb));
        // Blue goes in with the flag still lowered, so the copy has to stay green.
        clear_framebuffer(fb.id, 0, 0, 1);
        EXPECT_EQ(gl.resolve(fb), resolved);
        EXPECT_EQ(pixel_of(resolved, 3, 3), 0xff00ff00u) << "an up-to-date copy is not copied again";

        fb.width = 4;
        gl.create(fb, GL_RGBA8, 4);
        // The flag alone does not make the copy current: it is still 8 wide while the framebuffer
        // is now 4, so the next resolve remakes and fills it.
        gl.resolve_stale = false;
        EXPECT_FALSE(gl.is_resolved(fb));
        clear_framebuffer(fb.id, 1, 1, 1);
        gl.resolve(fb);
        EXPECT_EQ(gl.resolve_target.width, 4);
        EXPECT_EQ(pixel_of(gl.resolve_target.fbo, 3, 3), 0xffffffffu);

        // Switching to a single-sample colour buffer needs a texture of the other kind.
        fb.msaa = false;
        gl.create(fb, GL_RGBA8, 4);
        // A texture name keeps the target of its first bind, so reusing the multisample name as a
        // plain 2D texture would have raised an error.
        EXPECT_TRUE(gl_take_errors().empty());
        clear_framebuffer(fb.id, 1, 0, 0);
        EXPECT_EQ(pixel_of(fb.id, 1, 1), 0xff0000ffu);
    }
    delete_description(fb);
}

TEST_F(OffscreenFramebufferTest, AnIncompleteFramebufferIsReportedAndTheStepsGoOn) {
    // A size of 0 x 0 makes the colour attachment unusable, which gives an incomplete framebuffer
    // on purpose.
    OffscreenFramebuffer fb{0, 0, 0, 0, false};
    {
        GLFramebuffer gl;
        LogCapture log;
        gl.create(fb, GL_RGBA8, 4);
        gl_take_errors();  // the clear of an incomplete framebuffer
        ASSERT_EQ(log.errors().size(), 1u);
        const std::string message = log.errors()[0];
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(message.rfind("'create' :: framebuffer is not complete: ", 0), 0u) << message;
        EXPECT_NE(message.find(" :: rendering will be broken (typically a black window)."), std::string::npos);
        // create does not stop at the error: viewport, binding and stale flag end up as they do
        // after a success.
        EXPECT_EQ(gl_viewport(), (std::vector<GLint>{0, 0, 0, 0}));
        EXPECT_EQ(gl_get_int(GL_DRAW_FRAMEBUFFER_BINDING), 0);
        EXPECT_TRUE(gl.resolve_stale);
    }
    delete_description(fb);

    // The last status is a real one without a text of its own and shows the fallback.
    const std::pair<GLenum, const char*> statuses[] = {
        {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT,
         "INCOMPLETE_ATTACHMENT (an attachment is unusable :: check texture/renderbuffer format)"},
        {GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT, "INCOMPLETE_MISSING_ATTACHMENT (no image attached)"},
        {GL_FRAMEBUFFER_UNSUPPORTED,
         "UNSUPPORTED (the requested attachment format combination is not supported by this driver)"},
        {GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE,
         "INCOMPLETE_MULTISAMPLE (mismatched sample counts :: likely too many MSAA samples requested)"},
        {GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER, "unknown status"},
    };
    for (const auto& [status, text] : statuses) EXPECT_EQ(framebuffer_status_text(status), text) << status;
}

// ensure keeps its objects while the size is unchanged; a change in width alone is enough to
// replace them.
TEST_F(OffscreenFramebufferTest, AResolveTargetIsRemadeOnlyForANewSize) {
    GLuint fbo = 0;
    GLuint texture = 0;
    {
        ResolveTarget t;
        t.ensure(4, 4);
        fbo = t.fbo;
        texture = t.texture;
        EXPECT_EQ(gl_get_int(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(fbo));
        t.ensure(4, 4);
        EXPECT_EQ(t.fbo, fbo);
        EXPECT_EQ(t.texture, texture);
        // Binds the target's own framebuffer through the cache, so that the remake has to cope
        // with replacing the one currently bound.
        gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, fbo);
        t.ensure(2, 4);
        EXPECT_EQ(t.width, 2);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        // Takes the names of the second build, which are the ones the destructor has to delete at
        // the end of the block.
        fbo = t.fbo;
        texture = t.texture;
    }
    EXPECT_FALSE(glIsFramebuffer(fbo));
    EXPECT_FALSE(glIsTexture(texture));
    // Deleting the bound framebuffer makes OpenGL fall back to 0, and the cache has to agree or a
    // later bind could be skipped.
    EXPECT_EQ(gl_state_cache.draw_framebuffer.value, 0u);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
