#include "graphics/opengl/GLFramebuffer.h"

#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/gl_api.h"
#include "runtime/logging.h"

namespace ostrel {

ResolveTarget::~ResolveTarget() { release(); }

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
    if (fbo != 0 && new_width == width && new_height == height) return;
    release();
    glGenTextures(1, &texture);
    gl_state_cache.bind_texture_2d(0, texture, true);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, new_width, new_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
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

GLFramebuffer::~GLFramebuffer() {
    resolve_target.release();
    if (depth_stencil_renderbuffer != 0) glDeleteRenderbuffers(1, &depth_stencil_renderbuffer);
}

void GLFramebuffer::create(OffscreenFramebuffer& fb, uint32_t color_internal_format, int32_t samples) {
    if (fb.id == 0) glGenFramebuffers(1, &fb.id);
    gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, fb.id);
    if (fb.texture_id != 0 && fb.texture_id == texture_made && texture_made_msaa != fb.msaa) {
        glDeleteTextures(1, &fb.texture_id);
        gl_state_cache.forget_texture(static_cast<int32_t>(fb.texture_id));
        fb.texture_id = 0;
    }
    if (fb.texture_id == 0) glGenTextures(1, &fb.texture_id);
    texture_made = fb.texture_id;
    texture_made_msaa = fb.msaa;

    if (depth_stencil_renderbuffer != 0) glDeleteRenderbuffers(1, &depth_stencil_renderbuffer);
    glGenRenderbuffers(1, &depth_stencil_renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_stencil_renderbuffer);

    if (fb.msaa) {
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, fb.texture_id);
        glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, color_internal_format, fb.width, fb.height,
                                GL_TRUE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, fb.texture_id, 0);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, fb.width, fb.height);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    } else {
        gl_state_cache.bind_texture_2d(0, fb.texture_id, true);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(color_internal_format), fb.width, fb.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fb.texture_id, 0);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, fb.width, fb.height);
        gl_state_cache.bind_texture_2d(0, 0);
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_stencil_renderbuffer);

    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error("'create' :: framebuffer is not complete: ", framebuffer_status_text(status),
              " :: rendering will be broken (typically a black window).");
    }
    gl_state_cache.set_viewport(0, 0, fb.width, fb.height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, 0);
    resolve_stale = true;
}

bool GLFramebuffer::is_resolved(const OffscreenFramebuffer& fb) const {
    return fb.msaa && !resolve_stale && resolve_target.fbo != 0 && resolve_target.width == fb.width &&
           resolve_target.height == fb.height;
}

uint32_t GLFramebuffer::resolve(const OffscreenFramebuffer& fb) {
    if (!fb.msaa) return fb.id;
    if (is_resolved(fb)) return resolve_target.fbo;
    resolve_target.ensure(fb.width, fb.height);
    gl_state_cache.bind_framebuffer(GL_READ_FRAMEBUFFER, fb.id);
    gl_state_cache.bind_framebuffer(GL_DRAW_FRAMEBUFFER, resolve_target.fbo);
    glBlitFramebuffer(0, 0, fb.width, fb.height, 0, 0, fb.width, fb.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return resolve_target.fbo;
}

}  // namespace ostrel
