// Style and colour of the drawing context: fill, stroke, tint, colour modes, background and the
// style stack.

#include <algorithm>
#include <atomic>
#include <cmath>

#include "graphics/PGraphics.h"
#include "runtime/logging.h"
#include "util/colors.h"

namespace ostrel {

namespace {

// Holds the drawing style: colours with their on/off flags, stroke settings, placement modes and a
// stack that saves part of them. Colours are kept as four float channels and arrive by three
// routes: the _f forms store them as given after a range check, the plain float forms convert them
// by colour mode and maxima, and packed values are unpacked. Setting a fill, stroke or tint colour
// also switches it on. Settings are stored here and read by the drawing calls later.
bool out_of_range(float v) { return v > 1 || v < 0; }

// Each float colour operation warns at its first call with a value outside [0, 1], once per
// process; NaN passes. True for the call that is to warn.
bool first_out_of_range(std::atomic<bool>& warned, float r, float g, float b, float a) {
    // A cheap way out: once the warning has been given, the values are no longer tested.
    if (warned.load(std::memory_order_relaxed)) return false;
    if (!(out_of_range(r) || out_of_range(g) || out_of_range(b) || out_of_range(a))) return false;
    // Several threads may get this far together; exchange lets exactly one of them see false and
    // warn.
    return !warned.exchange(true);
}

void check_range(std::atomic<bool>& warned, const char* operation, float r, float g, float b, float a) {
    if (first_out_of_range(warned, r, g, b, a)) warning("'", operation, "' :: values should be in range [0, 1].");
}

// The gray form of fill_f goes through the four-channel form and shares this flag. stroke_f and
// tint_f have a second flag for gray, so each of their two forms can warn once.
std::atomic<bool> fill_warned{false};
std::atomic<bool> stroke_warned{false};
std::atomic<bool> stroke_gray_warned{false};
std::atomic<bool> tint_warned{false};
std::atomic<bool> tint_gray_warned{false};
std::atomic<bool> background_warned{false};

// The float forms of the style take 0..1 channels as they are.
void set_unit_color(color4& color, bool& enabled, std::atomic<bool>& warned, const char* operation, float r, float g,
                    float b, float a) {
    check_range(warned, operation, r, g, b, a);
    // The check only warns: values outside the range are stored unclamped.
    color = {r, g, b, a};
    enabled = true;
}

std::array<float, 3> hsb_of(uint32_t c) {
    const color4 u = color_unpack_f(c);
    std::array<float, 3> hsb{0, 0, 0};
    rgb_to_hsb(u[0], u[1], u[2], hsb[0], hsb[1], hsb[2]);
    return hsb;
}

// One int given to fill, stroke, background or tint: a gray level or a packed colour.
template <class Apply>
void as_gray_or_packed(int value, float gray_max, Apply&& apply) {
    // The type of the argument picks the overload inside the caller's generic lambda: a float
    // reaches the gray form, a uint32_t the packed form. Without the casts, an int would lead back
    // to the int form and recurse without end.
    if (is_gray_level(value, gray_max)) {
        apply(static_cast<float>(value));
    } else {
        apply(static_cast<uint32_t>(value));
    }
}

}  // namespace

// Accepts only the modes listed here; for any other it returns false and leaves out untouched, so
// callers must test the result before reading it.
bool PGraphics::convert_color(float c1, float c2, float c3, float a, color4& out) const {
    if (color_mode != 0 && color_mode != 1 && color_mode != HSB) return false;
    out = color_or_rgb(c1, c2, c3, a);
    return true;
}

color4 PGraphics::color_or_rgb(float c1, float c2, float c3, float a) const {
    return mode_channels(c1, c2, c3, a, color_max, color_mode == HSB);
}

void PGraphics::set_style_color(color4& color, bool& enabled, float c1, float c2, float c3, float a) {
    color4 c;
    // In a mode without a conversion the old colour stays, but the fill, stroke or tint is still
    // switched on.
    if (convert_color(c1, c2, c3, a, c)) color = c;
    enabled = true;
}

void PGraphics::fill_f(float r, float g, float b, float a) {
    set_unit_color(fill_color, fill_enabled, fill_warned, "fill_f", r, g, b, a);
}

void PGraphics::fill_f(float gray, float alpha) { fill_f(gray, gray, gray, alpha); }
void PGraphics::fill(uint32_t c) {
    fill_color = color_unpack_f(c);
    fill_enabled = true;
}

void PGraphics::stroke_f(float r, float g, float b, float a) {
    set_unit_color(stroke_color, stroke_enabled, stroke_warned, "stroke_f", r, g, b, a);
}

void PGraphics::stroke_f(float gray, float alpha) {
    set_unit_color(stroke_color, stroke_enabled, stroke_gray_warned, "stroke_f", gray, gray, gray, alpha);
}

void PGraphics::stroke(uint32_t c) {
    stroke_color = color_unpack_f(c);
    stroke_enabled = true;
}

void PGraphics::tint_f(float r, float g, float b, float a) {
    set_unit_color(tint_color, tint_enabled, tint_warned, "tint_f", r, g, b, a);
}

void PGraphics::tint_f(float gray, float alpha) {
    set_unit_color(tint_color, tint_enabled, tint_gray_warned, "tint_f", gray, gray, gray, alpha);
}

void PGraphics::tint(uint32_t c) {
    tint_color = color_unpack_f(c);
    tint_enabled = true;
}

// A missing alpha becomes color_max[3], the top of the alpha range set by colorMode, and not a
// fixed 1 or 255. The fill, stroke, color and background forms do the same.
void PGraphics::tint(float gray) { tint(gray, gray, gray, color_max[3]); }
void PGraphics::tint(int value) {
    as_gray_or_packed(value, color_max[0], [this](auto c) { tint(c); });
}
// Without this form a double literal such as tint(0.5) would be ambiguous between the float, int
// and uint32_t forms.
void PGraphics::tint(double gray) { tint(static_cast<float>(gray)); }
void PGraphics::tint(float gray, float alpha) { tint(gray, gray, gray, alpha); }
void PGraphics::tint(float r, float g, float b) { tint(r, g, b, color_max[3]); }

void PGraphics::tint(float r, float g, float b, float a) { set_style_color(tint_color, tint_enabled, r, g, b, a); }

void PGraphics::fill(float gray) { fill(gray, gray, gray, color_max[3]); }
void PGraphics::fill(int value) {
    as_gray_or_packed(value, color_max[0], [this](auto c) { fill(c); });
}
void PGraphics::fill(float gray, float alpha) { fill(gray, gray, gray, alpha); }
void PGraphics::fill(float r, float g, float b) { fill(r, g, b, color_max[3]); }

void PGraphics::fill(float r, float g, float b, float a) { set_style_color(fill_color, fill_enabled, r, g, b, a); }

void PGraphics::stroke(float gray) { stroke(gray, gray, gray, color_max[3]); }
void PGraphics::stroke(int value) {
    as_gray_or_packed(value, color_max[0], [this](auto c) { stroke(c); });
}
void PGraphics::stroke(float gray, float alpha) { stroke(gray, gray, gray, alpha); }
void PGraphics::stroke(float r, float g, float b) { stroke(r, g, b, color_max[3]); }

void PGraphics::stroke(float r, float g, float b, float a) {
    set_style_color(stroke_color, stroke_enabled, r, g, b, a);
}

void PGraphics::noFill() { fill_enabled = false; }
void PGraphics::noStroke() { stroke_enabled = false; }
void PGraphics::noTint() { tint_enabled = false; }

void PGraphics::colorMode(int mode, float max) { colorMode(mode, max, max, max, max); }

void PGraphics::colorMode(int mode, float max1, float max2, float max3) {
    // The maximum for alpha is kept from the previous call.
    colorMode(mode, max1, max2, max3, color_max[3]);
}

void PGraphics::colorMode(int mode, float max1, float max2, float max3, float max_alpha) {
    color_mode = mode;
    // Affects later conversions only; colours already set are stored as converted channels and
    // keep their look.
    color_max = {max1, max2, max3, max_alpha};
}

// Colour modes without a conversion of their own pack as RGB.
uint32_t PGraphics::color(float r, float g, float b, float a) const {
    const color4 c = color_or_rgb(r, g, b, a);
    return color_pack_f(c[0], c[1], c[2], c[3]);
}

uint32_t PGraphics::color(float gray) const { return color(gray, gray, gray, color_max[3]); }
uint32_t PGraphics::color(float gray, float alpha) const { return color(gray, gray, gray, alpha); }
uint32_t PGraphics::color(float r, float g, float b) const { return color(r, g, b, color_max[3]); }

uint32_t PGraphics::color_f(float gray, float alpha) { return color_pack_f(gray, gray, gray, alpha); }
uint32_t PGraphics::color_f(float r, float g, float b) { return color_pack_f(r, g, b, 1); }
uint32_t PGraphics::color_f(float r, float g, float b, float a) { return color_pack_f(r, g, b, a); }

// Red sits in the lowest byte and alpha in the highest. For 0x80FF0040 the bytes are red 64, green
// 0, blue 255 and alpha 128; with a maximum of 100, red() returns 64 / 255 * 100, about 25.1.
float PGraphics::red(uint32_t c) const { return static_cast<float>(c & 0xFFu) / 255.0f * color_max[0]; }
float PGraphics::green(uint32_t c) const { return static_cast<float>((c >> 8) & 0xFFu) / 255.0f * color_max[1]; }
float PGraphics::blue(uint32_t c) const { return static_cast<float>((c >> 16) & 0xFFu) / 255.0f * color_max[2]; }
float PGraphics::alpha(uint32_t c) const { return static_cast<float>((c >> 24) & 0xFFu) / 255.0f * color_max[3]; }

// The hue from hsb_of is in degrees: 120 with a maximum of 255 gives 120 / 360 * 255 = 85.
// Saturation and brightness are scaled by their maxima directly.
float PGraphics::hue(uint32_t c) const { return hsb_of(c)[0] / 360.0f * color_max[0]; }

float PGraphics::saturation(uint32_t c) const { return hsb_of(c)[1] * color_max[1]; }

float PGraphics::brightness(uint32_t c) const { return hsb_of(c)[2] * color_max[2]; }

// out must have room for four floats. On a null pointer or a mode that convert_color refuses,
// nothing is written, so the caller's old values remain.
void PGraphics::normalize_color(float* out, float a, float b, float c, float d) const {
    color4 v;
    if (out == nullptr || !convert_color(a, b, c, d, v)) return;
    std::copy(v.begin(), v.end(), out);
}

uint32_t PGraphics::lerpColor(uint32_t c1, uint32_t c2, float amount) {
    const color4 a = color_unpack_f(c1);
    const color4 b = color_unpack_f(c2);
    // Clamping keeps the result between the two colours: an amount of 1.5 returns the second
    // colour, not a value beyond it.
    const float t = std::clamp(amount, 0.0f, 1.0f);
    color4 m;
    // Alpha is blended like the other channels, so mixing an opaque and a fully transparent colour
    // at 0.25 gives an alpha of 0.75 or 0.25, depending on which comes first.
    for (int i = 0; i < 4; ++i) m[i] = (1 - t) * a[i] + t * b[i];
    return color_pack_f(m[0], m[1], m[2], m[3]);
}

void PGraphics::background_f(float r, float g, float b, float a) {
    if (first_out_of_range(background_warned, r, g, b, a))
        warning("`background_f()` values should be in range [0, 1].");
}

void PGraphics::background_f(float gray) { background_f(gray, gray, gray, 1); }

void PGraphics::background(uint32_t c) {
    const color4 u = color_unpack_f(c);
    background_f(u[0], u[1], u[2], u[3]);
}

void PGraphics::background(float gray) { background(gray, gray, gray, color_max[3]); }
void PGraphics::background(int value) {
    as_gray_or_packed(value, color_max[0], [this](auto c) { background(c); });
}
void PGraphics::background(float gray, float alpha) { background(gray, gray, gray, alpha); }
void PGraphics::background(float r, float g, float b) { background(r, g, b, color_max[3]); }

void PGraphics::background(float r, float g, float b, float a) {
    // color_or_rgb has no failure case, so a background is set in every colour mode, whereas fill,
    // stroke and tint keep their old colour in an unknown one.
    const color4 c = color_or_rgb(r, g, b, a);
    background_f(c[0], c[1], c[2], c[3]);
}

// The unsigned literal selects the packed form, where 0 means all four channels are zero, alpha
// included. A plain 0 would go to the int form and be sorted into gray or packed first.
void PGraphics::clear() { background(0u); }
void PGraphics::clear(uint32_t c) { background(c); }

void PGraphics::background(PImage* img) {
    if (img == nullptr) return;
    clear();
    // fill_f below changes the colour and also switches the fill on, so both are saved and put
    // back once the image is drawn.
    fill_save_stack.push_back({fill_color, fill_enabled});
    fill_f(1, 1);
    image(img, 0, 0, static_cast<float>(framebuffer_width), static_cast<float>(framebuffer_height));
    fill_color = fill_save_stack.back().color;
    fill_enabled = fill_save_stack.back().enabled;
    fill_save_stack.pop_back();
}

void PGraphics::strokeWeight(float weight) {
    stroke_weight = weight;
    // Points take their size from the stroke weight; a separate point size has to be set after
    // this call or it is overwritten.
    pointSize(weight);
}

void PGraphics::strokeJoin(int join) { stroke_join = join; }
void PGraphics::strokeCap(int cap) { stroke_cap = cap; }
void PGraphics::pointSize(float size) { point_size = size; }
// The modes are stored unchecked and compared when a shape is drawn. rect treats an unknown mode
// as corner plus size, and ellipse treats one as centre plus size.
void PGraphics::rectMode(int mode) { rect_mode = mode; }
void PGraphics::imageMode(int mode) { image_mode = mode; }
void PGraphics::shapeMode(int mode) { shape_mode = mode; }
void PGraphics::ellipseMode(int mode) { ellipse_mode = mode; }

void PGraphics::stroke_properties(float join_resolution, float cap_resolution, float miter_limit) {
    if (join_resolution <= 0 || cap_resolution <= 0) {
        warning("'stroke_properties' :: round join/cap resolution must be > 0; clamping non-positive value(s).");
    }
    // Each value is judged by itself and a non-positive one is replaced by the default: (0, 8, m)
    // stores the default for joins and 8 for caps. The miter limit is stored as given.
    join_round_resolution = join_resolution > 0 ? join_resolution : DEFAULT_ROUND_RESOLUTION;
    cap_round_resolution = cap_resolution > 0 ? cap_resolution : DEFAULT_ROUND_RESOLUTION;
    miter_angle_limit = miter_limit;
}

void PGraphics::ellipseDetail(int detail) {
    // Fewer than three sides enclose no area, so such a request is ignored and the old detail
    // stays. An unchanged detail skips the rebuild.
    if (detail < 3 || detail == ellipse_detail) return;
    ellipse_detail = detail;
    rebuild_ellipse_points();
}

// Fills the table of unit circle points that ellipse() scales. It holds one more entry than the
// detail, the last repeating the first up to rounding: a detail of 4 gives (1, 0), (0, 1), (-1,
// 0), (0, -1) and (1, 0). record_ellipse_points indexes it directly, so the table must be rebuilt
// whenever the detail changes.
void PGraphics::rebuild_ellipse_points() {
    if (ellipse_detail < 3) return;
    constexpr double TWO_PI = 6.283185307179586;
    ellipse_points.clear();
    ellipse_points.reserve(static_cast<size_t>(ellipse_detail) + 1);
    for (int i = 0; i <= ellipse_detail; ++i) {
        const double angle = TWO_PI * i / ellipse_detail;
        ellipse_points.emplace_back(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
    }
}

void PGraphics::pushStyle() {
    // Saves these five values and nothing else; tint, colour mode, joins, caps and placement modes
    // carry through a push and pop unchanged. The order has to match the members of StyleState.
    style_stack.push_back({stroke_color, stroke_enabled, fill_color, fill_enabled, stroke_weight});
}

void PGraphics::popStyle() {
    // A pop without a matching push is ignored and leaves the style as it is.
    if (style_stack.empty()) return;
    const StyleState& s = style_stack.back();
    stroke_color = s.stroke_color;
    stroke_enabled = s.stroke_enabled;
    fill_color = s.fill_color;
    fill_enabled = s.fill_enabled;
    stroke_weight = s.stroke_weight;
    // Comes last because s refers to the entry on the stack, which this call destroys.
    style_stack.pop_back();
}

}  // namespace ostrel
