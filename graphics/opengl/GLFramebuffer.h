#pragma once
// The offscreen framebuffer a drawing context renders into (a colour texture, multisampled or
// not, and a depth and stencil renderbuffer once depth testing needs one) and the single-sample
// copy of a multisampled colour buffer that presenting and reading use. Main (GL) thread only; bindings with a state-cache
// entry go through the cache.

#include <cstdint>
#include <string>

#include "graphics/opengl/OffscreenFramebuffer.h"

namespace ostrel {

// A single-sample colour framebuffer; it owns its GL objects.
struct ResolveTarget {
    ResolveTarget() = default;
    ~ResolveTarget();
    ResolveTarget(const ResolveTarget&) = delete;
    ResolveTarget& operator=(const ResolveTarget&) = delete;

    // Makes the target exist at that size; a new target is left bound to GL_FRAMEBUFFER.
    void ensure(int32_t new_width, int32_t new_height);
    void release();

    uint32_t fbo = 0;
    uint32_t texture = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Owns what the description does not name: the depth and stencil renderbuffer and the resolve
// target. The description's framebuffer and texture belong to the drawing context.
struct GLFramebuffer {
    GLFramebuffer() = default;
    ~GLFramebuffer();
    GLFramebuffer(const GLFramebuffer&) = delete;
    GLFramebuffer& operator=(const GLFramebuffer&) = delete;

    // Builds or rebuilds the framebuffer at the description's size, filling in its GL names. It
    // has no depth and stencil buffer: 2D drawing never tests depth, and a multisampled one at
    // the window's size is as large as the colour buffer.
    void create(OffscreenFramebuffer& fb, uint32_t color_internal_format, int32_t samples);
    // Attaches the depth and stencil buffer if there is none yet, cleared to depth 1 and stencil
    // 0 (what it would hold, as nothing tested depth before). GL bindings are left as they were.
    void ensure_depth_stencil(const OffscreenFramebuffer& fb);
    bool is_resolved(const OffscreenFramebuffer& fb) const;
    // The framebuffer to read single-sample colour from, copied into the resolve target first
    // when the multisampled content is newer than the copy.
    uint32_t resolve(const OffscreenFramebuffer& fb);

    uint32_t depth_stencil_renderbuffer = 0;
    ResolveTarget resolve_target;
    // The copy does not match the multisampled content; the owner sets it whenever that content
    // may have changed and clears it after its end-of-frame resolve.
    bool resolve_stale = true;

  private:
    void release_depth_stencil();

    // Samples of the colour buffer made by the last create, which a depth buffer must match.
    int32_t samples_made = 0;
    // The kind of colour texture the description's texture name was made as: a texture keeps
    // the target it was first bound to, so a change of kind needs a new name.
    uint32_t texture_made = 0;
    bool texture_made_msaa = false;
};

std::string framebuffer_status_text(uint32_t status);

}  // namespace ostrel
