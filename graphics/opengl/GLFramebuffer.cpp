/*
 * Builds the framebuffer a drawing context renders into and, when it is multisampled, copies its
 * colour to a single-sample target for reading. create makes the colour attachment and drops the
 * old depth and stencil buffer; ensure_depth_stencil adds a new one later, using the sample count
 * create recorded. resolve picks the framebuffer to read from and copies only when is_resolved
 * says the last copy no longer serves. resolve_stale links these steps: create sets it, and the
 * owner has to maintain it between frames.
 */
#include "graphics/opengl/GLFramebuffer.h"
#include "graphics/driver_time.h"

#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/gl_api.h"
#include "runtime/logging.h"

namespace ostrel {

ResolveTarget::~ResolveTarget() { release(); }

// The names are forgotten in the cache as well as deleted, because GL may hand out the same number
// again and a stale entry would then skip a bind that is needed. Zeroing the fields makes a second
// call harmless, such as the one from the destructor.
void ResolveTarget::release() {
    if (fbo != 0) {
        glDeleteFramebuffers(1, &fbo);
        gl_state_cache.forget_framebuffer(fbo);
        fbo = 0;
    }
    if (texture != 0) {
        glDeleteTextures(1, &texture);
        gl_state_cache.forget_texture(static_cast<int32_t>(texture));
        texture = 0;
    }
    width = 0;
    height = 0;
}

void ResolveTarget::ensure(int32_t new_width, int32_t new_height) {
    // Same size, nothing to do; any other size rebuilds both objects, since the texture's storage
    // is allocated for one size.
    if (fbo != 0 && new_width == width && new_height == height) return;
    release();
    glGenTextures(1, &texture);
    // Forced, so that the bind reaches GL whatever the cache holds: the storage and parameter
    // calls below act on the texture that is really bound.
    gl_state_cache.bind_texture_2d(0, texture, true);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, new_width, new_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The texture has only level 0. GL's default minifying filter expects mipmaps and would leave
    // it incomplete for sampling.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_state_cache.bind_texture_2d(0, 0);
    glGenFramebuffers(1, &fbo);
    gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    width = new_width;
    height = new_height;
}

std::string framebuffer_status_text(uint32_t status) {
    switch (status) {
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
            return "INCOMPLETE_ATTACHMENT (an attachment is unusable :: check texture/renderbuffer format)";
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
            return "INCOMPLETE_MISSING_ATTACHMENT (no image attached)";
        case GL_FRAMEBUFFER_UNSUPPORTED:
            return "UNSUPPORTED (the requested attachment format combination is not supported by this driver)";
        case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
            return "INCOMPLETE_MULTISAMPLE (mismatched sample counts :: likely too many MSAA samples requested)";
        default:
            return "unknown status";
    }
}

// Deletes GL objects, so the GL context must still be current here. The resolve target's own
// destructor runs afterwards and finds its names already 0.
GLFramebuffer::~GLFramebuffer() {
    resolve_target.release();
    release_depth_stencil();
}

void GLFramebuffer::release_depth_stencil() {
    if (depth_stencil_renderbuffer == 0) return;
    glDeleteRenderbuffers(1, &depth_stencil_renderbuffer);
    depth_stencil_renderbuffer = 0;
}

void GLFramebuffer::create(OffscreenFramebuffer& fb, uint32_t color_internal_format, int32_t samples) {
    if (fb.id == 0) glGenFramebuffers(1, &fb.id);
    gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, fb.id);
    // Only a texture made by the last create is replaced, and only when its kind changes. If
    // texture 5 was made single-sample and msaa is now on, 5 is deleted and a fresh name
    // generated; with msaa unchanged, 5 stays and just gets new storage.
    if (fb.texture_id != 0 && fb.texture_id == texture_made && texture_made_msaa != fb.msaa) {
        glDeleteTextures(1, &fb.texture_id);
        gl_state_cache.forget_texture(static_cast<int32_t>(fb.texture_id));
        fb.texture_id = 0;
    }
    if (fb.texture_id == 0) glGenTextures(1, &fb.texture_id);
    texture_made = fb.texture_id;
    texture_made_msaa = fb.msaa;

    // Deleting the renderbuffer detaches it from the bound framebuffer; a new one is made when
    // depth testing first needs it.
    release_depth_stencil();
    // 0 stands for a single-sample colour buffer and selects plain renderbuffer storage in
    // ensure_depth_stencil.
    samples_made = fb.msaa ? samples : 0;

    if (fb.msaa) {
        // Bound straight through GL because the cache tracks only the GL_TEXTURE_2D target. No
        // filters are set in this branch: multisample textures have no sampler state, and setting
        // it is a GL error.
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, fb.texture_id);
        glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, color_internal_format, fb.width, fb.height,
                                GL_TRUE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, fb.texture_id, 0);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    } else {
        gl_state_cache.bind_texture_2d(0, fb.texture_id, true);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(color_internal_format), fb.width, fb.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fb.texture_id, 0);
        gl_state_cache.bind_texture_2d(0, 0);
    }

    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // An incomplete framebuffer is only logged; the names stay in fb and the steps below still
    // run.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error("'create' :: framebuffer is not complete: ", framebuffer_status_text(status),
              " :: rendering will be broken (typically a black window).");
    }
    gl_state_cache.set_viewport(0, 0, fb.width, fb.height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Framebuffer 0 is bound on return, while the viewport keeps the new size, so the caller must
    // bind fb.id before drawing into it.
    gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, 0);
    resolve_stale = true;
}

void GLFramebuffer::ensure_depth_stencil(const OffscreenFramebuffer& fb) {
    if (depth_stencil_renderbuffer != 0 || fb.id == 0 || fb.width < 1 || fb.height < 1) return;
    // The bindings are read from GL and changed around the cache. Because they are put back at the
    // end, the cache's entries hold true again without being touched.
    GLint draw_binding = 0;
    GLint read_binding = 0;
    GLint renderbuffer_binding = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_binding);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_binding);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer_binding);
    glGenRenderbuffers(1, &depth_stencil_renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_stencil_renderbuffer);
    // The sample count has to equal the colour buffer's, or the framebuffer becomes incomplete.
    if (samples_made > 0) {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_made, GL_DEPTH24_STENCIL8, fb.width, fb.height);
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, fb.width, fb.height);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb.id);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              depth_stencil_renderbuffer);
    // Until now no depth test ran here, so no drawing wrote depth: every clear since left depth
    // at 1 and stencil at 0, which the new buffer starts from. Scissor and masks must not cut
    // the clear short.
    GLboolean depth_mask = GL_TRUE;
    GLint stencil_mask = 0;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencil_mask);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glStencilMask(0xff);
    glClearBufferfi(GL_DEPTH_STENCIL, 0, 1.0f, 0);
    glDepthMask(depth_mask);
    glStencilMask(static_cast<GLuint>(stencil_mask));
    if (scissor == GL_TRUE) glEnable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_binding));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_binding));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer_binding));
}

bool GLFramebuffer::is_resolved(const OffscreenFramebuffer& fb) const {
    // False for a single-sample framebuffer too, which has no copy; resolve handles that case
    // before asking.
    return fb.msaa && !resolve_stale && resolve_target.fbo != 0 && resolve_target.width == fb.width &&
           resolve_target.height == fb.height;
}

uint32_t GLFramebuffer::resolve(const OffscreenFramebuffer& fb) {
    DriverCall call;
    if (!fb.msaa) return fb.id;
    if (is_resolved(fb)) return resolve_target.fbo;
    resolve_target.ensure(fb.width, fb.height);
    // Leaves fb.id bound for reading and the resolve target for drawing, so callers must bind
    // again before they draw. The two rectangles have the same size, as GL requires when the
    // source is multisampled. resolve_stale is not cleared here: until the owner clears it, a
    // further call copies again.
    gl_state_cache.bind_framebuffer(GL_READ_FRAMEBUFFER, fb.id);
    gl_state_cache.bind_framebuffer(GL_DRAW_FRAMEBUFFER, resolve_target.fbo);
    glBlitFramebuffer(0, 0, fb.width, fb.height, 0, 0, fb.width, fb.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return resolve_target.fbo;
}

}  // namespace ostrel
