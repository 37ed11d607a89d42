/*
 * Copies, blends, filters, masks and resizes the pixels of images on the CPU. Copy and blend share
 * one path: region_between rejects unusable rectangles and loads both buffers, clip_copy_region
 * turns the scaled rectangles into whole-pixel regions inside both images, and copy_region_pixels
 * moves or resamples them. Each pixel is one 32-bit word with red in the low byte and alpha in the
 * high one. After changing pixels, the operations call updatePixels with the changed area in
 * buffer pixels; resize instead replaces the buffer and the texture itself.
 */
#include "graphics/image_operations.h"

#include <stb/stb_image_resize2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include "graphics/PGraphics.h"
#include "graphics/PImage.h"
#include "graphics/drawing_constants.h"
#include "runtime/Subsystem.h"
#include "runtime/logging.h"

namespace ostrel {

namespace {

// Clips one axis of a scaled copy: what is cut off one side is cut off the other in proportion.
// Source -10 to 90 of 100 pixels onto destination 0 to 200 of 150 pixels has k = 2, so the 10
// missing source pixels move the destination start to 20. The 50 destination pixels past the end
// then take 25 off the source at k2 = 0.5. The result is source 0, length 65, onto destination 20,
// length 130.
bool clip_axis(double s0, double s1, double d0, double d1, int source_size, int destination_size, int& source_at,
               int& source_length, int& destination_at, int& destination_length) {
    // Empty or reversed ranges stop here, which also keeps the division for k away from zero.
    if (s0 >= s1 || d0 >= d1) return false;
    const double cs0 = std::max(0.0, s0);
    const double cs1 = std::min(static_cast<double>(source_size), s1);
    if (cs0 >= cs1) return false;
    const double k = (d1 - d0) / (s1 - s0);
    const double cd0 = s0 < 0 ? d0 + (0 - s0) * k : d0;
    const double cd1 = source_size < s1 ? d1 - (s1 - source_size) * k : d1;
    if (cd0 >= cd1) return false;
    // The ratio is taken again from the clipped ranges, now as source pixels per destination
    // pixel, for the cut at the destination's edges.
    const double k2 = (cs1 - cs0) / (cd1 - cd0);
    const double fs0 = cd0 < 0 ? cs0 + (0 - cd0) * k2 : cs0;
    const double fs1 = destination_size < cd1 ? cs1 - (cd1 - destination_size) * k2 : cs1;
    // Written as a negated comparison so that NaN is rejected too.
    if (!(fs1 > fs0)) return false;
    const double fd0 = std::max(0.0, cd0);
    const double fd1 = std::min(static_cast<double>(destination_size), cd1);
    if (!(fd1 > fd0)) return false;
    // std::round rounds halves away from zero.
    source_at = static_cast<int>(std::round(fs0));
    // The length is the difference of the rounded ends, so regions that meet at an edge still meet
    // after rounding. It can become 0: 0.6 to 1.4 rounds to 1 and 1. clip_copy_region rejects that
    // case.
    source_length = static_cast<int>(std::round(fs1)) - source_at;
    destination_at = static_cast<int>(std::round(fd0));
    destination_length = static_cast<int>(std::round(fd1)) - destination_at;
    // Rounding can put a start on the size itself, such as 99.6 of 100 becoming 100, so the starts
    // are held to the last pixel and the lengths to what remains.
    source_at = std::max(0, std::min(source_at, source_size - 1));
    source_length = std::min(source_length, source_size - source_at);
    destination_at = std::max(0, std::min(destination_at, destination_size - 1));
    destination_length = std::min(destination_length, destination_size - destination_at);
    return true;
}

// Turns a 0 to 1 channel into a byte, clamping both ends; 0.5 gives 127.5 and rounds to 128. With
// this argument order std::max returns 0 for NaN, so the conversion stays defined.
uint8_t channel_byte(float x) { return static_cast<uint8_t>(lroundf(x > 1 ? 255.0f : std::max(0.0f, x) * 255.0f)); }

// Integer brightness from 0 to 255. The weights add up to 256, so the shift by 8 maps white to
// exactly 255. Alpha plays no part.
int luminance(uint32_t c) {
    const int r = static_cast<int>(c & 0xff);
    const int gr = static_cast<int>((c >> 8) & 0xff);
    const int b = static_cast<int>((c >> 16) & 0xff);
    return (77 * r + 151 * gr + 28 * b) >> 8;
}

// The side is cut to a whole number before the density is applied: 10.7 at density 2 gives 20
// pixels, not 21. Row strides depend on this, so buffer sizes here must be worked out the same
// way.
int pixel_size(const PImage& image, float side) { return image.get_density() * static_cast<int>(side); }

// Each of copy, get and blend reports its first degenerate rectangle only.
bool degenerate_once(bool& flag, const char* label, const char* text, int w1, int h1, int w2, int h2) {
    // Returns true for every degenerate call, but warns only while the flag is unset, so a sketch
    // repeating the mistake each frame does not flood the log.
    if (w1 > 0 && h1 > 0 && w2 > 0 && h2 > 0) return false;
    if (!flag) {
        flag = true;
        warning("'", label, "' :: ", text);
    }
    return true;
}

// Densities, pixel sizes and clipping of copy and blend; false when nothing is to be done.
bool clip_between(const PImage& src, const PImage& dst, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh,
                  int& sw_px, int& dw_px, CopyRegion& r) {
    // Rectangles are multiplied by their own image's density: x = 10 at density 2 starts at buffer
    // pixel 20. Between unlike densities, rectangles of equal size therefore differ in pixels and
    // get resampled.
    const double ds = src.get_density();
    const double dd = dst.get_density();
    sw_px = pixel_size(src, src.width);
    const int sh_px = pixel_size(src, src.height);
    dw_px = pixel_size(dst, dst.width);
    const int dh_px = pixel_size(dst, dst.height);
    if (sw_px <= 0 || sh_px <= 0 || dw_px <= 0 || dh_px <= 0) return false;
    return clip_copy_region(sx * ds, sy * ds, sw * ds, sh * ds, dx * dd, dy * dd, dw * dd, dh * dd, sw_px, sh_px, dw_px,
                            dh_px, r);
}

// What copy and blend check before they touch a pixel: rectangles with an area, pixels on both
// sides and something left after clipping; false, after a warning or an error, when not.
bool region_between(bool& warned, const char* operation, PImage& src, PImage& dst, int sx, int sy, int sw, int sh,
                    int dx, int dy, int dw, int dh, int& sw_px, int& dw_px, CopyRegion& r) {
    if (degenerate_once(warned, operation, "degenerate rectangle ( width or height <= 0 ), ignoring", sw, sh, dw, dh)) {
        return false;
    }
    // Both buffers must be loaded before the callers use the pixels pointers. A region that is
    // clipped away entirely returns false further down without a message.
    if (!src.loadPixels() || !dst.loadPixels()) {
        error("'", operation, "' :: pixel buffer not initialized");
        return false;
    }
    return clip_between(src, dst, sx, sy, sw, sh, dx, dy, dw, dh, sw_px, dw_px, r);
}

// These flags are shared by all images, and nothing here resets them.
bool copy_warned = false;
bool get_warned = false;
bool blend_warned = false;

// Blurs in two passes, rows from p into t and then columns from t back into pixels, so the cost
// per pixel grows with the radius and not with its square. Sigma must be above zero, as it is a
// divisor in the weights; sigma 1 gives radius 3 and seven weights.
void gaussian_blur(uint32_t* pixels, int w, int h, float sigma) {
    const int radius = std::max(1, static_cast<int>(std::ceil(2.5f * sigma)));
    std::vector<float> weights(static_cast<size_t>(2 * radius + 1));
    float sum = 0;
    for (int k = 0; k <= 2 * radius; ++k) {
        const float d = static_cast<float>(k - radius);
        weights[static_cast<size_t>(k)] = std::exp(-(d * d) / (2 * sigma * sigma));
        sum += weights[static_cast<size_t>(k)];
    }
    // Scaled to a sum of 1, so that an evenly coloured area keeps its brightness.
    for (float& weight : weights) weight /= sum;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<float> p(4 * n), t(4 * n);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = pixels[i];
        // Colours are multiplied by alpha before averaging, so that the hidden colour of
        // transparent pixels does not bleed into their neighbours. The second pass divides by
        // alpha again.
        const float a = static_cast<float>(c >> 24) / 255.0f;
        p[4 * i + 0] = static_cast<float>(c & 0xff) / 255.0f * a;
        p[4 * i + 1] = static_cast<float>((c >> 8) & 0xff) / 255.0f * a;
        p[4 * i + 2] = static_cast<float>((c >> 16) & 0xff) / 255.0f * a;
        p[4 * i + 3] = a;
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int k = 0; k <= 2 * radius; ++k) {
                // Samples beyond the border repeat the edge pixel, so the weights still add up to
                // 1 there.
                const int sx = std::clamp(x + k - radius, 0, w - 1);
                const float* q = &p[4 * (static_cast<size_t>(y) * w + sx)];
                for (int c = 0; c < 4; ++c) acc[c] += weights[static_cast<size_t>(k)] * q[c];
            }
            std::copy(acc, acc + 4, &t[4 * (static_cast<size_t>(y) * w + x)]);
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int k = 0; k <= 2 * radius; ++k) {
                const int sy = std::clamp(y + k - radius, 0, h - 1);
                const float* q = &t[4 * (static_cast<size_t>(sy) * w + x)];
                for (int c = 0; c < 4; ++c) acc[c] += weights[static_cast<size_t>(k)] * q[c];
            }
            // Rounding in the sums can carry alpha slightly above 1, which would overflow its byte
            // below. Zero alpha has no colour to recover and would divide by zero, so it is
            // written as 0.
            const float a = std::min(1.0f, acc[3]);
            uint32_t& out = pixels[static_cast<size_t>(y) * w + x];
            if (a <= 0) {
                out = 0;
                continue;
            }
            out = static_cast<uint32_t>(channel_byte(acc[0] / a)) |
                  static_cast<uint32_t>(channel_byte(acc[1] / a)) << 8 |
                  static_cast<uint32_t>(channel_byte(acc[2] / a)) << 16 |
                  static_cast<uint32_t>(lroundf(a * 255.0f)) << 24;
        }
    }
}

// Erode keeps the darkest of a pixel and its four neighbours, dilate the brightest; on equal
// luminance the earlier candidate wins.
void morphology(uint32_t* pixels, int w, int h, bool brightest) {
    // Candidates are read from a copy; reading pixels in place would let already changed
    // neighbours spread the effect across the image in one call.
    const std::vector<uint32_t> source(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h));
    const int dx[5] = {0, -1, 1, 0, 0};
    const int dy[5] = {0, 0, 0, -1, 1};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t best = source[static_cast<size_t>(y) * w + x];
            int best_l = luminance(best);
            for (int k = 1; k < 5; ++k) {
                const int nx = x + dx[k];
                const int ny = y + dy[k];
                // Neighbours outside the image are skipped, so an edge pixel chooses among fewer
                // candidates.
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const uint32_t c = source[static_cast<size_t>(ny) * w + nx];
                const int l = luminance(c);
                if (brightest ? l > best_l : l < best_l) {
                    best = c;
                    best_l = l;
                }
            }
            pixels[static_cast<size_t>(y) * w + x] = best;
        }
    }
}

}  // namespace

// Clips the two axes independently, as a copy has no rotation. out is written only on success; on
// false it keeps its former contents.
bool clip_copy_region(double sx, double sy, double sw, double sh, double dx, double dy, double dw, double dh,
                      int source_width, int source_height, int destination_width, int destination_height,
                      CopyRegion& out) {
    CopyRegion r;
    if (!clip_axis(sx, sx + sw, dx, dx + dw, source_width, destination_width, r.source_x, r.source_width,
                   r.destination_x, r.destination_width)) {
        return false;
    }
    if (!clip_axis(sy, sy + sh, dy, dy + dh, source_height, destination_height, r.source_y, r.source_height,
                   r.destination_y, r.destination_height)) {
        return false;
    }
    if (r.source_width < 1 || r.source_height < 1 || r.destination_width < 1 || r.destination_height < 1) return false;
    out = r;
    return true;
}

// Regions of equal size are copied row by row, bit for bit; others go through the resizer, which
// treats colours as sRGB. The widths passed in are those of the whole buffers, since they give the
// step from row to row. Source and destination memory must not overlap, which is why copying or
// blending an image onto itself goes through a temporary buffer.
void copy_region_pixels(const uint32_t* source, int source_width, const CopyRegion& region, uint32_t* destination,
                        int destination_width, int resize_filter) {
    const uint32_t* from = source + static_cast<size_t>(region.source_y) * source_width + region.source_x;
    uint32_t* to = destination + static_cast<size_t>(region.destination_y) * destination_width + region.destination_x;
    if (region.source_width == region.destination_width && region.source_height == region.destination_height) {
        for (int r = 0; r < region.source_height; ++r) {
            const uint32_t* row = from + static_cast<size_t>(r) * source_width;
            std::copy(row, row + region.source_width, to + static_cast<size_t>(r) * destination_width);
        }
        return;
    }
    // A filter number outside 1 to 6 falls back to the default instead of being cast to an unknown
    // enum value.
    const int filter = resize_filter >= 1 && resize_filter <= 6 ? resize_filter : RESIZE_FILTER_DEFAULT;
    stbir_resize(from, region.source_width, region.source_height, source_width * 4, to, region.destination_width,
                 region.destination_height, destination_width * 4, STBIR_RGBA, STBIR_TYPE_UINT8_SRGB, STBIR_EDGE_CLAMP,
                 static_cast<stbir_filter>(filter));
}

// Gives the blended colour of one channel, with s the source and d the destination, both from 0 to
// 1. Source alpha is not applied here; PImage::blend mixes the result in afterwards.
float blend_channel(int mode, float s, float d) {
    switch (mode) {
        case ADDITIVE:
            return std::min(1.0f, s + d);
        case SUBTRACTIVE:
            return std::max(0.0f, d - s);
        case LIGHTEN:
            return std::max(s, d);
        case DARKEN:
            return std::min(s, d);
        case MULTIPLY:
        case MULTIPLY_ALPHA:
            return s * d;
        case SCREEN:
            return 1 - (1 - s) * (1 - d);
        case EXCLUSION:
            return s + d - 2 * s * d;
        case DIFFERENCE:
            return std::abs(d - s);
        case OVERLAY:
            // Darkens or lightens by the destination: with s = 0.8, d = 0.25 gives 0.4 and d =
            // 0.75 gives 0.9. HARD_LIGHT is the same formula with the choice made by s.
            return d < 0.5f ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
        case HARD_LIGHT:
            return s < 0.5f ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
        case SOFT_LIGHT:
            return 2 * s * d + (1 - 2 * s) * d * d;
        case COLOR_DODGE:
            // The test on s avoids dividing by zero, as does the one in COLOR_BURN. With s = 0.5,
            // a d of 0.25 is dodged to 0.5, and a d of 0.75 is burned to 0.5.
            return s >= 1 ? 1.0f : std::min(1.0f, d / (1 - s));
        case COLOR_BURN:
            return s <= 0 ? 0.0f : 1 - std::min(1.0f, (1 - d) / s);
        default:
            // ALPHA_BLEND ends here, as does any unlisted mode: the plain source colour, which the
            // caller then weights by source alpha.
            return s;
    }
}

void PImage::copy(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
    copy(nullptr, sx, sy, sw, sh, dx, dy, dw, dh);
}

// A null source means this image itself. Coordinates are in image units; the region r is in buffer
// pixels.
void PImage::copy(PImage* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
    PImage* src = source != nullptr ? source : this;
    int sw_px = 0;
    int dw_px = 0;
    CopyRegion r;
    if (!region_between(copy_warned, "copy", *src, *this, sx, sy, sw, sh, dx, dy, dw, dh, sw_px, dw_px, r)) return;
    if (src == this) {
        // Overlapping regions of one image copy from an untouched copy of the source region.
        std::vector<uint32_t> temp(static_cast<size_t>(r.source_width) * r.source_height);
        for (int row = 0; row < r.source_height; ++row) {
            const uint32_t* from = pixels + static_cast<size_t>(r.source_y + row) * sw_px + r.source_x;
            std::copy(from, from + r.source_width, temp.begin() + static_cast<ptrdiff_t>(row) * r.source_width);
        }
        // temp holds nothing but the region, so its source origin becomes 0 and its row length is
        // the region's width instead of the image's.
        CopyRegion local = r;
        local.source_x = 0;
        local.source_y = 0;
        copy_region_pixels(temp.data(), r.source_width, local, pixels, dw_px, resize_filter);
    } else {
        copy_region_pixels(src->pixels, sw_px, r, pixels, dw_px, resize_filter);
    }
    updatePixels(r.destination_x, r.destination_y, r.destination_width, r.destination_height);
}

// Returns an image made with new, which nothing here keeps or frees. A size of zero or less gives
// an empty image and not null.
PImage* PImage::get(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) {
        // Called for its one-time warning only; the size is known to be degenerate, so the result
        // is ignored.
        degenerate_once(get_warned, "get", "degenerate rectangle ( width or height <= 0 ), returning empty image", w, h,
                        w, h);
        return new PImage();
    }
    auto* out = new PImage(w, h);
    out->PImage::copy(this, x, y, w, h, 0, 0, w, h);
    return out;
}

// Places the source unscaled in image units, with its top left corner at x, y. A source without
// area is passed over before copy could warn about it.
void PImage::set(int x, int y, PImage* source) {
    if (source == nullptr) {
        warning("'set' :: source image is null ( note: `set(x, y, 0)` resolves to this overload )");
        return;
    }
    const int w = static_cast<int>(source->width);
    const int h = static_cast<int>(source->height);
    if (w > 0 && h > 0) copy(source, 0, 0, w, h, x, y, w, h);
}

void PImage::blend(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh, int mode) {
    blend(nullptr, sx, sy, sw, sh, dx, dy, dw, dh, mode);
}

void PImage::blend(PImage* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh, int mode) {
    PImage* src = source != nullptr ? source : this;
    int sw_px = 0;
    int dw_px = 0;
    CopyRegion r;
    if (!region_between(blend_warned, "blend", *src, *this, sx, sy, sw, sh, dx, dy, dw, dh, sw_px, dw_px, r)) return;
    // The source region is taken out first, so blending an image onto itself reads no pixel twice.
    std::vector<uint32_t> t(static_cast<size_t>(r.destination_width) * r.destination_height);
    // The source is brought to the destination's size in t first, so the loop below pairs pixels
    // one to one. Only the destination origin changes, because t starts at the region's corner.
    CopyRegion into = r;
    into.destination_x = 0;
    into.destination_y = 0;
    copy_region_pixels(src->pixels, sw_px, into, t.data(), r.destination_width, resize_filter);
    for (int row = 0; row < r.destination_height; ++row) {
        uint32_t* out = pixels + static_cast<size_t>(r.destination_y + row) * dw_px + r.destination_x;
        const uint32_t* in = t.data() + static_cast<size_t>(row) * r.destination_width;
        // Replaces alpha along with the colour, without any mixing.
        if (mode == OVERWRITE) {
            std::copy(in, in + r.destination_width, out);
            continue;
        }
        for (int col = 0; col < r.destination_width; ++col) {
            const uint32_t s = in[col];
            const uint32_t d = out[col];
            const float sa = static_cast<float>(s >> 24) / 255.0f;
            uint32_t result = 0;
            for (int c = 0; c < 3; ++c) {
                const float sc = static_cast<float>((s >> (8 * c)) & 0xff) / 255.0f;
                const float dc = static_cast<float>((d >> (8 * c)) & 0xff) / 255.0f;
                const float f = blend_channel(mode, sc, dc);
                // Source alpha decides how far the channel moves from its old value to the blended
                // one. MULTIPLY with s = 0.5, d = 0.8 and alpha 0.5 gives f = 0.4 and a result of
                // 0.6.
                result |= static_cast<uint32_t>(channel_byte((f - dc) * sa + dc)) << (8 * c);
            }
            const float da = static_cast<float>(d >> 24) / 255.0f;
            // Only ALPHA_BLEND builds up coverage: 0.5 over 0.5 gives 0.75. The other modes that
            // reach this line keep the destination's alpha.
            const float oa = mode == ALPHA_BLEND ? da * (1 - sa) + sa : da;
            out[col] = result | static_cast<uint32_t>(channel_byte(oa)) << 24;
        }
    }
    updatePixels(r.destination_x, r.destination_y, r.destination_width, r.destination_height);
}

// Supplies a parameter for the three modes that use one; the rest are passed 0, which they ignore.
void PImage::filter(int mode) {
    float param = 0;
    if (mode == THRESHOLD) param = 0.5f;
    if (mode == POSTERIZE) param = 4.0f;
    if (mode == GAUSSIAN_BLUR) param = 1.0f;
    filter(mode, param);
}

void PImage::filter(int mode, float param) {
    if (!loadPixels()) {
        error("'filter' :: pixel buffer not initialized");
        return;
    }
    const int w = pixel_size(*this, width);
    const int h = pixel_size(*this, height);
    if (w <= 0 || h <= 0) return;
    // Modes are checked as one range because the default case of the switch takes what has no case
    // of its own as erode or dilate.
    if (mode < THRESHOLD || mode > DILATE) {
        warning("'filter' :: unknown filter mode: ", mode);
        return;
    }
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    switch (mode) {
        case THRESHOLD: {
            // The cut is made in whole bytes: 0.5 becomes 128, so a pixel whose largest channel is
            // 128 turns white and one at 127 turns black. Alpha is kept.
            const long t = lroundf(std::clamp(param, 0.0f, 1.0f) * 255.0f);
            for (size_t i = 0; i < n; ++i) {
                const uint32_t c = pixels[i];
                const long m = std::max({c & 0xffu, (c >> 8) & 0xffu, (c >> 16) & 0xffu});
                pixels[i] = (c & 0xff000000u) | (m >= t ? 0x00ffffffu : 0u);
            }
            break;
        }
        case GRAYSCALE:
            for (size_t i = 0; i < n; ++i) {
                const uint32_t v = static_cast<uint32_t>(luminance(pixels[i]));
                pixels[i] = (pixels[i] & 0xff000000u) | v | v << 8 | v << 16;
            }
            break;
        case OPAQUE:
            for (size_t i = 0; i < n; ++i) pixels[i] |= 0xff000000u;
            break;
        case INVERT:
            for (size_t i = 0; i < n; ++i) pixels[i] ^= 0x00ffffffu;
            break;
        case POSTERIZE: {
            // At least two levels are needed, as levels - 1 is a divisor below.
            const uint32_t levels = static_cast<uint32_t>(std::clamp(lroundf(param), 2L, 255L));
            for (size_t i = 0; i < n; ++i) {
                uint32_t out = pixels[i] & 0xff000000u;
                for (int c = 0; c < 3; ++c) {
                    const uint32_t v = (pixels[i] >> (8 * c)) & 0xff;
                    // Sorts the byte into a level, then spreads the levels over 0 to 255. With 4
                    // levels, 100 falls into level 1 and becomes 85, while 255 falls into level 3
                    // and stays 255.
                    out |= (((v * levels) >> 8) * 255 / (levels - 1)) << (8 * c);
                }
                pixels[i] = out;
            }
            break;
        }
        case GAUSSIAN_BLUR: {
            const float sigma = std::max(0.0f, param);
            // NaN falls through here as well: a blur that does nothing announces nothing.
            if (!(sigma > 0)) return;
            gaussian_blur(pixels, w, h, sigma);
            break;
        }
        default:
            morphology(pixels, w, h, mode == DILATE);
            break;
    }
    updatePixels(0, 0, w, h);
}

void PImage::mask(PImage* mask_image) {
    if (mask_image == nullptr) {
        error("'mask' :: mask image is null");
        return;
    }
    if (!mask_image->loadPixels() || !loadPixels()) {
        error("'mask' :: pixel buffer not initialized");
        return;
    }
    const int mw = pixel_size(*mask_image, mask_image->width);
    const int mh = pixel_size(*mask_image, mask_image->height);
    const int iw = pixel_size(*this, width);
    const int ih = pixel_size(*this, height);
    // Sizes are compared in buffer pixels, so images of equal width and height but different
    // density do not match. The loop below relies on both buffers having the same length.
    if (mw != iw || mh != ih) {
        error("'mask' :: mask dimensions (", mw, "x", mh, ") must match image dimensions (", iw, "x", ih, ")");
        return;
    }
    if (mw <= 0 || mh <= 0) return;
    const size_t n = static_cast<size_t>(mw) * static_cast<size_t>(mh);
    for (size_t i = 0; i < n; ++i) {
        // The mask's blue byte becomes the alpha and the colour stays: a white mask pixel makes
        // this one opaque, a black one makes it transparent. The old alpha is dropped, not
        // multiplied.
        pixels[i] = (pixels[i] & 0x00ffffffu) | ((mask_image->pixels[i] >> 16) & 0xffu) << 24;
    }
    updatePixels(0, 0, mw, mh);
}

// Needs one value per buffer pixel, so a 100 by 50 image at density 2 takes 20000. Each value is
// read like a mask pixel, from bits 16 to 23. The product is formed in 64 bits so that it cannot
// overflow an int.
void PImage::mask(const std::vector<uint32_t>& values) {
    const int iw = pixel_size(*this, width);
    const int ih = pixel_size(*this, height);
    const int64_t expected = int64_t{iw} * ih;
    if (static_cast<int64_t>(values.size()) != expected) {
        error("'mask' :: mask length (", values.size(), ") must match image length (", expected, ")");
        return;
    }
    PImage wrapper;
    // Borrowed, never written: the wrapper only lends the values to the image mask.
    wrapper.init(const_cast<uint32_t*>(values.data()), iw, ih, false);
    mask(&wrapper);
}

void PImage::resize(int w, int h, PGraphics* graphics) {
    if (w <= 0 && h <= 0) {
        warning("'resize' :: invalid dimensions for resize: width=", w, ", height=", h, ". one must be greater than 0");
        return;
    }
    if (w == static_cast<int>(width) && h == static_cast<int>(height)) return;
    if (!(width > 0) || pixels == nullptr || !(height > 0)) {
        warning("'resize' :: cannot resize an image with no pixels or zero source dimensions.");
        return;
    }
    float new_width = static_cast<float>(w);
    float new_height = static_cast<float>(h);
    // A side of zero or less follows from the other by the old proportions: 200 by 100 resized to
    // w = 50, h = 0 becomes 50 by 25. Both formulas read the old width and height, so the fields
    // are not changed until later.
    if (w <= 0) new_width = width * (static_cast<float>(h) / height);
    if (h <= 0) new_height = static_cast<float>(w) / width * height;
    const int nw = static_cast<int>(new_width);
    const int nh = static_cast<int>(new_height);
    uint32_t* resized = nullptr;
    if (nw > 0 && nh > 0) {
        // If the allocation fails, the function returns with the image as it was, since the old
        // buffer has not been released yet.
        resized = new (std::nothrow) uint32_t[static_cast<size_t>(nw) * static_cast<size_t>(nh)]();
        if (resized == nullptr) return;
        const int ow = static_cast<int>(width);
        const int oh = static_cast<int>(height);
        stbir_resize(pixels, ow, oh, ow * 4, resized, nw, nh, nw * 4, STBIR_RGBA, STBIR_TYPE_UINT8_SRGB,
                     STBIR_EDGE_CLAMP,
                     static_cast<stbir_filter>(resize_filter >= 1 && resize_filter <= 6 ? resize_filter
                                                                                        : RESIZE_FILTER_DEFAULT));
    }
    // The old buffer may go only now, after the resizer has read from it. The new one came from
    // new[] here, so the image is marked as its owner.
    release_pixels();
    pixels = resized;
    owns_pixels = true;
    width = new_width;
    height = new_height;
    PGraphics* context = graphics != nullptr ? graphics : g;
    if (context == nullptr) {
        texture_id = -1;
        return;
    }
    // The old texture belongs to the old size, so it is deleted before the new pixels are
    // uploaded. A side that was cut to zero leaves no buffer, and then nothing is uploaded.
    context->delete_texture(this);
    if (pixels != nullptr) context->upload_texture(this, pixels, nw, nh, 0, 0);
}

}  // namespace ostrel
