#include "graphics/PGraphics.h"

#include <cstddef>
#include <new>

#include "runtime/Subsystem.h"

namespace ostrel {

PGraphics::PGraphics() = default;
PGraphics::~PGraphics() = default;

void PGraphics::set_default_state() {}

void PGraphics::pixelDensity(int density) { pixel_density_ = static_cast<uint8_t>(density >= 1 ? density : 1); }

bool PGraphics::ensure_pixel_buffer() {
    const int64_t d = pixel_density_;
    const int64_t n = static_cast<int64_t>(width) * static_cast<int64_t>(height) * d * d;
    if (n <= 0) return false;
    if (pixels != nullptr && pixel_buffer_length_ == n) return true;
    uint32_t* buffer = new (std::nothrow) uint32_t[static_cast<size_t>(n)]();
    if (buffer == nullptr) return false;
    release_pixels();
    pixels = buffer;
    owns_pixels_ = true;
    pixel_buffer_length_ = n;
    return true;
}

void PGraphics::beginDraw() {}
void PGraphics::endDraw() {}
void PGraphics::flush() {}
void PGraphics::hint(int) {}
bool PGraphics::read_framebuffer(std::vector<uint32_t>&, bool) { return false; }

void flush() {
    if (g != nullptr) g->flush();
}

}  // namespace ostrel
