/*
 * Checks how an image's pending filter and wrap settings reach its GL texture, and how that
 * texture is created, bound, refused and deleted. Most tests call the context, then read the
 * result back from GL and from the image's own fields. Binds go through gl_state_cache, which
 * skips a bind it believes is already in place, so raw GL calls here can leave it out of date.
 * Some tests invalidate the cache after such calls; others leave it stale on purpose to see
 * whether a bind reached GL.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "graphics/PImage.h"
#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/OGL_textures.h"
#include "tests/graphics/opengl/gl_fixture_support.h"
#include "tests/support/log_capture.h"

using namespace ostrel;

namespace {

// Reads one parameter through a raw bind on unit 0. The cache knows nothing of that bind, so its
// entry is marked invalid; otherwise the next cached bind of the texture it still remembers would
// be skipped and the wrong one would stay bound.
GLint texture_parameter(GLuint id, GLenum name) {
    GLint v = 0;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, id);
    glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
    gl_state_cache.texture_2d[0].valid = 0;
    return v;
}

// Same raw bind as texture_parameter, with the same need to invalidate the cache entry afterwards.
std::array<float, 4> border_color(GLuint id) {
    std::array<float, 4> c{};
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, id);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, c.data());
    gl_state_cache.texture_2d[0].valid = 0;
    return c;
}

// A 2 x 2 image with its own pixels; its texture is deleted with the fixture's context.
struct TestImage : PImage {
    TestImage() : PImage(2, 2) {
        // The four pixels are opaque with low bytes 0x00, 0x40, 0x80 and 0xc0, so a swapped
        // channel or a shifted texel is visible on readback.
        for (int i = 0; i < 4; ++i) pixels[i] = 0xff000000u | static_cast<uint32_t>(0x40 * i);
    }
};

class TexturesTest : public GLTest {
  protected:
    void TearDown() override {
        // Must come before the base TearDown, while GL calls can still be made. An image that
        // never got a texture has id -1, and deleting it is harmless.
        context.delete_texture(&image);
        GLTest::TearDown();
    }
    // The context is built from the target, so the target has to be declared first.
    GLTestTarget target{4, 4};
    GLTestContext context{target};
    TestImage image;
};

}  // namespace

TEST_F(TexturesTest, FirstBindCreatesTheTextureAndAppliesThePendingSettings) {
    // Set directly on the image before it has a texture, so the first bind has to create the
    // texture and apply both modes.
    image.texture_filter_mode = 192;
    image.texture_wrap_mode = 208;
    const int id = context.texture_update_and_bind(&image);
    ASSERT_GT(id, 0);
    EXPECT_EQ(image.texture_id, id);
    EXPECT_FALSE(image.texture_filter_changed);
    EXPECT_FALSE(image.texture_wrap_changed);
    EXPECT_EQ(gl_get_int(GL_TEXTURE_BINDING_2D), id);
    EXPECT_EQ(gl_get_int(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    const GLuint name = static_cast<GLuint>(id);
    EXPECT_EQ(texture_parameter(name, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texture_parameter(name, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(texture_parameter(name, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(texture_parameter(name, GL_TEXTURE_WRAP_T), GL_REPEAT);
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 2);
    // Read as RGBA bytes, the low byte of a little-endian word is red, so the words match the
    // image's pixels unchanged.
    std::vector<uint32_t> texels(4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels, (std::vector<uint32_t>{0xff000000u, 0xff000040u, 0xff000080u, 0xff0000c0u}));

    // Nothing pending: the repeat bind is absorbed by the cache.
    context.texture_update_and_bind(&image);
    // Unbinds behind the cache's back. The next call still returns the id, but the GL binding
    // stays 0, which shows that no GL bind was issued.
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(context.texture_update_and_bind(&image), id);
    EXPECT_EQ(gl_get_int(GL_TEXTURE_BINDING_2D), 0);
    // A pending change binds for real.
    image.texture_filter_changed = true;
    EXPECT_EQ(context.texture_update_and_bind(&image), id);
    EXPECT_EQ(gl_get_int(GL_TEXTURE_BINDING_2D), id);
}

TEST_F(TexturesTest, MipmappedImagesKeepMipmapsOnlyWithTheMipmapFilter) {
    // With 193 the mipmaps are still built but not sampled; 194 samples them as well.
    const std::pair<int, GLint> cases[] = {{193, GL_LINEAR}, {194, GL_LINEAR_MIPMAP_LINEAR}};
    for (const auto& [filter, expected] : cases) {
        TestImage img;
        img.generate_mipmaps = true;
        img.texture_filter_mode = filter;
        const int id = context.texture_update_and_bind(&img);
        ASSERT_GT(id, 0);
        EXPECT_EQ(texture_parameter(static_cast<GLuint>(id), GL_TEXTURE_MIN_FILTER), expected) << filter;
        // Level 1 of a 2 x 2 image is 1 x 1. A level that was never built would report width 0.
        GLint level1 = 0;
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(id));
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
        EXPECT_EQ(level1, 1) << "mipmaps were built";
        context.delete_texture(&img);
    }
}

TEST_F(TexturesTest, ImagesThatCannotHaveATextureReportEveryBind) {
    LogCapture log;
    // It has a size but no pixel data, so it is the missing data that is reported.
    PImage no_pixels;
    no_pixels.width = 4;
    no_pixels.height = 4;
    GLuint other = 0;
    glGenTextures(1, &other);
    for (int bind = 0; bind < 2; ++bind) {
        // Another texture is bound and the cache entry dropped on each pass, so a binding of 0
        // afterwards proves that the failed call unbound it.
        glBindTexture(GL_TEXTURE_2D, other);
        gl_state_cache.texture_2d[0].valid = 0;
        EXPECT_EQ(context.texture_update_and_bind(&no_pixels), 0);
        EXPECT_EQ(no_pixels.texture_id, -1);
        EXPECT_EQ(gl_get_int(GL_TEXTURE_BINDING_2D), 0);
    }
    const std::vector<std::string> pair = {"'OGL_generate_and_upload_image_as_texture' :: pixel data is nullptr",
                                           "'texture_update_and_bind' :: cannot create texture from image."};
    // The id stays -1 after a failure, so the second bind tries again and logs the same two
    // messages.
    std::vector<std::string> expected = pair;
    expected.insert(expected.end(), pair.begin(), pair.end());
    EXPECT_EQ(log.errors(), expected);
    glDeleteTextures(1, &other);

    log.clear();
    PImage empty;
    EXPECT_EQ(context.texture_update_and_bind(&empty), 0);
    EXPECT_FALSE(OGL_generate_and_upload_image_as_texture(nullptr));
    EXPECT_EQ(log.errors(), (std::vector<std::string>{
                                "'OGL_generate_and_upload_image_as_texture' :: pixel data is nullptr",
                                "'texture_update_and_bind' :: cannot create texture from image.",
                                "'OGL_generate_and_upload_image_as_texture' :: image is nullptr",
                            }));

    log.clear();
    // This one has pixels but no width, which gets past the pixel data check and reaches the size
    // check.
    TestImage sizeless;
    sizeless.width = 0;
    EXPECT_EQ(context.texture_update_and_bind(&sizeless), 0);
    EXPECT_EQ(log.errors().front(), "'OGL_generate_and_upload_image_as_texture' :: invalid width or height");

    EXPECT_EQ(context.texture_update_and_bind(nullptr), 0);
    EXPECT_EQ(gl_get_int(GL_TEXTURE_BINDING_2D), 0);
}

TEST_F(TexturesTest, FilterOfTheCurrentImageIsAppliedEvenWhenUnchanged) {
    context.texture(&image);
    context.texture_filter(193);
    const GLuint name = static_cast<GLuint>(image.texture_id);
    glBindTexture(GL_TEXTURE_2D, name);
    // Changes the parameter without the image's knowledge. Setting 193 again leaves the image's
    // mode as it was, so GL_LINEAR can return only if the filter is written again.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    context.texture_filter(193);
    EXPECT_EQ(texture_parameter(name, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_FALSE(image.texture_filter_changed);

    LogCapture log;
    // An unknown mode is logged and still stored on the image with its changed flag cleared, while
    // the GL parameters keep their last valid value.
    context.texture_filter(195);
    EXPECT_EQ(log.errors(), std::vector<std::string>{"'OGL_texture_filter' :: unknown texture filter type"});
    EXPECT_EQ(image.texture_filter_mode, 195);
    EXPECT_FALSE(image.texture_filter_changed);
    EXPECT_EQ(texture_parameter(name, GL_TEXTURE_MIN_FILTER), GL_LINEAR);

    context.texture_filter(192);
    EXPECT_EQ(texture_parameter(name, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    // With no current texture the filter call has no image to act on, so the mode stays at 192.
    context.texture(nullptr);
    context.texture_filter(193);
    EXPECT_EQ(image.texture_filter_mode, 192);
}

TEST_F(TexturesTest, WrapModesAndBorders) {
    context.texture(&image);
    const std::pair<int, GLint> cases[] = {{208, GL_REPEAT}, {211, GL_MIRRORED_REPEAT}, {209, GL_CLAMP_TO_EDGE}};
    for (const auto& [wrap, expected] : cases) {
        context.texture_wrap(wrap, std::array<float, 4>{0, 0, 0, 0});
        EXPECT_EQ(texture_parameter(static_cast<GLuint>(image.texture_id), GL_TEXTURE_WRAP_S), expected) << wrap;
        EXPECT_EQ(texture_parameter(static_cast<GLuint>(image.texture_id), GL_TEXTURE_WRAP_T), expected) << wrap;
        EXPECT_EQ(image.texture_wrap_mode, wrap);
    }
    const GLuint name = static_cast<GLuint>(image.texture_id);
    // The packed colour has red in its low byte and alpha in its high byte: 0xff0000ff becomes 1,
    // 0, 0, 1.
    context.texture_wrap(210, 0xff0000ffu);
    EXPECT_EQ(texture_parameter(name, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_BORDER);
    EXPECT_EQ(border_color(name), (std::array<float, 4>{1, 0, 0, 1}));

    // Set on the image by other means: the next bind borders with the stroke colour.
    context.stroke_color = {0, 1, 0, 1};
    image.texture_wrap_mode = 210;
    image.texture_wrap_changed = true;
    context.texture_update_and_bind(&image);
    EXPECT_EQ(border_color(name), (std::array<float, 4>{0, 1, 0, 1}));

    LogCapture log;
    // The unknown mode leaves the border clamping of the previous step in place.
    context.texture_wrap(212, 0u);
    EXPECT_EQ(log.errors(), std::vector<std::string>{"'OGL_texture_wrap' :: unknown texture wrap type"});
    EXPECT_EQ(texture_parameter(name, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_BORDER);
}

TEST_F(TexturesTest, DeletionForgetsTheTextureEverywhere) {
    // Deleting an image that has no texture must leave its id at -1.
    PImage untextured;
    context.delete_texture(&untextured);
    EXPECT_EQ(untextured.texture_id, -1);

    const int id = context.texture_update_and_bind(&image);
    ASSERT_GT(id, 0);
    EXPECT_EQ(gl_state_cache.texture_2d[0].value, static_cast<uint32_t>(id));
    context.delete_texture(&image);
    EXPECT_EQ(image.texture_id, -1);
    EXPECT_FALSE(glIsTexture(static_cast<GLuint>(id)));
    // GL itself falls back to texture 0 when a bound texture is deleted, so the entry is valid
    // with value 0. A stale id would be harmful because GL may hand the same name out again, and
    // its first bind would then be skipped.
    EXPECT_EQ(gl_state_cache.texture_2d[0].valid, 1);
    EXPECT_EQ(gl_state_cache.texture_2d[0].value, 0u);

    // Ids queued by other threads are deleted at the context's next flush.
    const int queued = context.texture_update_and_bind(&image);
    context.queue_texture_deletion(queued);
    context.flush();
    EXPECT_FALSE(glIsTexture(static_cast<GLuint>(queued)));
    // The queue was given the id and not the image, so the image still holds a dead name. It is
    // cleared by hand to keep TearDown from deleting that name again.
    image.texture_id = -1;
}
