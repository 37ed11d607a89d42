#pragma once
// The description of a drawing context's offscreen framebuffer: its GL names and its size.

#include <cstdint>

namespace ostrel {

struct OffscreenFramebuffer {
    uint32_t id = 0;
    uint32_t texture_id = 0;
    int32_t width = 0;
    int32_t height = 0;
    // The colour attachment is a multisample texture.
    bool msaa = false;
};

}  // namespace ostrel
