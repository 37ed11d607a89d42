#pragma once
// The region operations shared by every image: clipping a copy to both images, copying or
// scaling the clipped pixels, and the per-channel blend modes.

#include <cstdint>

namespace ostrel {

// A clipped copy, in pixel units.
struct CopyRegion {
    int32_t source_x = 0;
    int32_t source_y = 0;
    int32_t source_width = 0;
    int32_t source_height = 0;
    int32_t destination_x = 0;
    int32_t destination_y = 0;
    int32_t destination_width = 0;
    int32_t destination_height = 0;
};

// Clips the source rectangle to the source image and the destination rectangle to the
// destination image, moving the other rectangle's edges by the same share; false when nothing
// of at least one pixel is left.
bool clip_copy_region(double sx, double sy, double sw, double sh, double dx, double dy, double dw, double dh,
                      int source_width, int source_height, int destination_width, int destination_height,
                      CopyRegion& out);

// Copies rows when the sizes match, otherwise scales with the given resize filter (1..6; other
// values act as the Mitchell filter).
void copy_region_pixels(const uint32_t* source, int source_width, const CopyRegion& region, uint32_t* destination,
                        int destination_width, int resize_filter);

// One blend mode applied to a channel; values in 0..1.
float blend_channel(int mode, float s, float d);

}  // namespace ostrel

namespace ostrel {

// FilterMode.
constexpr int THRESHOLD = 224;
constexpr int GRAYSCALE = 225;
constexpr int OPAQUE = 226;
constexpr int INVERT = 227;
constexpr int POSTERIZE = 228;
constexpr int GAUSSIAN_BLUR = 229;
constexpr int ERODE = 230;
constexpr int DILATE = 231;

}  // namespace ostrel
