/*
 * Turns SVG files into PShape trees or pixel images. Both loaders read the file, rewrite its
 * gradient coordinates, parse it with nanosvg and refuse drawings with too many path points.
 * load_svg_shape makes a child of each visible shape that has paths, then reads the same text
 * again as XML, because nanosvg ignores text elements, and adds these as glyph outlines. The image
 * route hides shapes too large for the rasteriser before drawing. A loaded shape keeps its
 * resolved path, from which PShape::rasterize parses the file afresh. The default font and the
 * outline hook are shared by all loads and affect only text converted after they are set.
 */
#include "graphics/svg_loading.h"

#include "graphics/PFont.h"

#include <nanosvg/nanosvg.h>
#include <nanosvg/nanosvgrast.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "documents/XML.h"
#include "graphics/PImage.h"
#include "graphics/PShape.h"
#include "runtime/logging.h"
#include "util/colors.h"
#include "util/files.h"
#include "util/formatting.h"
#include "util/paths.h"

namespace ostrel {

namespace {

using rgba = std::array<float, 4>;
// Column by column: (m0 m1 m2) (m3 m4 m5) (m6 m7 m8).
using mat3 = std::array<float, 9>;
constexpr mat3 MAT3_IDENTITY{1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr int SVG_CURVE_DETAIL = 12;
// Larger drawings are refused rather than rasterised into a buffer that cannot be addressed.
constexpr int64_t MAX_RASTER_BYTES = int64_t{1} << 28;

// Empty until set_svg_default_font is called. Used as a path exactly as given, whereas font-family
// names are looked up through dataPath.
std::string svg_default_font;
// The font subsystem's outlines: the font file at 64 px, drawn at the element's size.
SvgTextContours font_text_outline(const std::string& font_path, float size, const std::string& text) {
    PFont font(font_path, 64);
    font.text_size = size;
    SvgTextContours contours;
    font.text_outline(text, contours);
    return contours;
}

// Never null: the setter puts font_text_outline back when it is handed null, so svg_text_to_shape
// calls it without a test.
SvgTextOutlineHook text_outline_hook = font_text_outline;

// The product a x b, for column vectors, so b acts on a point first and a second. With a =
// translate(10, 0) and b = scale(2), x = 3 becomes 6 and then 16; the other order would give 26.
mat3 multiply(const mat3& a, const mat3& b) {
    mat3 out{};
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            float sum = 0;
            for (int k = 0; k < 3; ++k) sum += a[3 * k + r] * b[3 * c + k];
            out[3 * c + r] = sum;
        }
    }
    return out;
}

// Opacity scales the alpha alone. The colour channels stay as they are, not premultiplied.
rgba unpack_svg(unsigned int c, float opacity) {
    rgba out = color_unpack_f(c);
    out[3] *= opacity;
    return out;
}

uint32_t pack(const rgba& c) { return color_pack_f(c[0], c[1], c[2], c[3]); }

// Colour at position t along the gradient, with the end colours continued beyond the first and
// last stops. Between stops at 0 and 0.5, t = 0.25 gives an even mix of the two. The shape's
// opacity is not included; shape_from_svg multiplies it in afterwards. A gradient without stops
// comes out opaque white.
rgba gradient_color(const NSVGgradient* gradient, float t) {
    // The order of the arguments matters for a NaN: max(0, NaN) yields 0 here, so every comparison
    // below works on a real number.
    t = std::min(1.0f, std::max(0.0f, t));
    const int n = gradient->nstops;
    if (n <= 0) return {1, 1, 1, 1};
    const NSVGgradientStop* stops = gradient->stops;
    if (t <= stops[0].offset) return unpack_svg(stops[0].color, 1);
    if (t >= stops[n - 1].offset) return unpack_svg(stops[n - 1].color, 1);
    for (int j = 0; j + 1 < n; ++j) {
        if (stops[j].offset <= t && t <= stops[j + 1].offset) {
            const float span = stops[j + 1].offset - stops[j].offset;
            // A pair of stops at one offset has no span, and the earlier colour is taken instead
            // of dividing by zero.
            const float mix = span > 0 ? (t - stops[j].offset) / span : 0;
            const rgba a = unpack_svg(stops[j].color, 1);
            const rgba b = unpack_svg(stops[j + 1].color, 1);
            rgba out;
            for (int c = 0; c < 4; ++c) out[c] = (1 - mix) * a[c] + mix * b[c];
            return out;
        }
    }
    // Reached only when the offsets do not ascend; with sorted stops the loop always finds a pair
    // around t.
    return unpack_svg(stops[n - 1].color, 1);
}

// Takes a point in the drawing's coordinates through the gradient's matrix, which nanosvg has
// already inverted. A linear gradient runs along the second transformed coordinate, so the first
// is not computed; a radial one is measured by the distance from the origin. With xf[1] = 0.01 and
// xf[3] = xf[5] = 0, x = 25 gives 0.25. The result is not limited to 0..1; gradient_color clamps
// it.
float gradient_parameter(const NSVGpaint& paint, float x, float y) {
    const float* xf = paint.gradient->xform;
    if (paint.type == NSVG_PAINT_LINEAR_GRADIENT) return xf[1] * x + xf[3] * y + xf[5];
    const float gx = xf[0] * x + xf[2] * y + xf[4];
    const float gy = xf[1] * x + xf[3] * y + xf[5];
    return std::sqrt(gx * gx + gy * gy);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A plain decimal number (sign, digits, point, exponent) and nothing else: the form that the
// parser reads as user units.
bool plain_number(const std::string& text, double& value) {
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) ++digits;
    if (i < n && text[i] == '.') {
        for (++i; i < n && text[i] >= '0' && text[i] <= '9'; ++i) ++digits;
    }
    // Digits may stand on either side of the point, so "5." and ".5" pass, while "." or a lone
    // sign does not.
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponent_digits = 0;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    // Anything left over, such as the sign in "50%" or the unit in "3px", makes this no plain
    // number, and the caller then leaves the attribute as written.
    if (i != n) return false;
    value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value);
}

// The value is held as the half-open range of its characters in the scanned text, quotes excluded,
// so that the caller can replace it in place.
struct Attribute {
    std::string name;
    size_t value_begin;
    size_t value_end;
};

// The attributes of the start tag beginning at `at` (just after its name); `end` becomes the
// position of its closing '>' or the text's end.
std::vector<Attribute> tag_attributes(const std::string& text, size_t at, size_t& end) {
    std::vector<Attribute> attributes;
    const size_t n = text.size();
    // Each pass consumes at least one character, so the loop ends on malformed tags too. A name
    // without a quoted value is passed over and not recorded.
    while (at < n) {
        while (at < n && (is_space(text[at]) || text[at] == '/')) ++at;
        if (at >= n || text[at] == '>') break;
        const size_t name_begin = at;
        while (at < n && !is_space(text[at]) && text[at] != '=' && text[at] != '>' && text[at] != '/') ++at;
        std::string name = text.substr(name_begin, at - name_begin);
        while (at < n && is_space(text[at])) ++at;
        if (at >= n || text[at] != '=') continue;
        ++at;
        while (at < n && is_space(text[at])) ++at;
        if (at >= n || (text[at] != '"' && text[at] != '\'')) continue;
        // The value runs to the same kind of quote that opened it, so a '>' or the other quote
        // inside it does not end the tag. Without a closing quote it runs to the end of the text.
        const char quote = text[at++];
        const size_t value_begin = at;
        while (at < n && text[at] != quote) ++at;
        attributes.push_back({std::move(name), value_begin, at});
        if (at < n) ++at;
    }
    end = at;
    return attributes;
}

// In bounding-box units a gradient's coordinates are fractions of the shape's box, but the
// parser reads a bare number as user units (only percentages as fractions of the box): a
// gradient from x1="0" to x2="1" would end one pixel into the shape. Bare numbers of such
// gradients are rewritten as the percentages they stand for.
std::string with_box_fractions_as_percentages(const std::string& text) {
    static const char* const coordinates[] = {"x1", "y1", "x2", "y2", "cx", "cy", "r", "fx", "fy"};
    std::string out;
    out.reserve(text.size());
    // Everything before this position is already in out. Attributes are visited in text order, so
    // it only moves forward, and whatever lies between two rewritten values is copied over
    // unchanged.
    size_t copied = 0;
    size_t at = 0;
    while ((at = text.find('<', at)) != std::string::npos) {
        ++at;
        const size_t name_begin = at;
        while (at < text.size() && !is_space(text[at]) && text[at] != '>' && text[at] != '/') ++at;
        const std::string name = text.substr(name_begin, at - name_begin);
        // A closing tag gives an empty name here, because the scan stops at its slash, and so is
        // skipped as well.
        if (name != "linearGradient" && name != "radialGradient") continue;
        size_t end = at;
        const std::vector<Attribute> attributes = tag_attributes(text, at, end);
        // Box units are the SVG default, so a gradient without a gradientUnits attribute is
        // rewritten too. The attributes are all scanned for the units first, since gradientUnits
        // may come after the coordinates.
        bool box_units = true;
        for (const Attribute& a : attributes) {
            if (a.name == "gradientUnits") {
                box_units = text.compare(a.value_begin, a.value_end - a.value_begin, "objectBoundingBox") == 0;
            }
        }
        if (box_units) {
            for (const Attribute& a : attributes) {
                if (std::find(std::begin(coordinates), std::end(coordinates), a.name) == std::end(coordinates)) {
                    continue;
                }
                std::string value = text.substr(a.value_begin, a.value_end - a.value_begin);
                const size_t first = value.find_first_not_of(" \t\n\r");
                const size_t last = value.find_last_not_of(" \t\n\r");
                value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
                double fraction = 0;
                // The product is tested as well as the number: 1e307 is finite, but a hundred
                // times it is not.
                if (!plain_number(value, fraction) || !std::isfinite(fraction * 100)) continue;
                char percent[40];
                std::snprintf(percent, sizeof(percent), "%.9g%%", fraction * 100);
                // For x2="0.25" this copies up to and including the opening quote, then "25%" is
                // added. The closing quote follows with the next copy, as copied stops just before
                // it.
                out.append(text, copied, a.value_begin - copied);
                out += percent;
                copied = a.value_end;
            }
        }
        at = end;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

// Reads an SVG file into text and parses it, gradients in box units as the shapes use them.
NSVGimage* parse_svg_file(const std::string& resolved, std::string& text) {
    // Lines are appended, so text has to come in empty. It keeps the file as it was read, for the
    // later XML pass; only the copy is rewritten and handed to nanosvg.
    for (const std::string& line : loadStrings(resolved)) text += line + "\n";
    std::string parsed = with_box_fractions_as_percentages(text);
    // The parser writes into the text it reads.
    return nsvgParse(parsed.data(), "px", 96);
}

// The points of the paths that the parser read, beyond the most a drawing may have; 0 within it.
uint64_t points_beyond_limit(const NSVGimage& image) {
    uint64_t points = 0;
    for (const NSVGshape* shape = image.shapes; shape != nullptr; shape = shape->next)
        for (const NSVGpath* path = shape->paths; path != nullptr; path = path->next)
            points += static_cast<uint64_t>(std::max(path->npts, 0));
    // The full count is returned, not the excess, so that the error message can name it.
    return points > max_svg_points ? points : 0;
}

// The parsed drawing, or null after an error naming the loader and the file: not found, not
// parsed, or with more path points than a drawing may have.
NSVGimage* parse_svg_within_limits(const char* loader, const std::string& path, const std::string& resolved,
                                   std::string& text) {
    if (!file_exists(resolved)) {
        error(loader, "() file not found: '", escape_control_bytes(path), "' (resolved: '",
              escape_control_bytes(resolved), "')");
        return nullptr;
    }
    NSVGimage* image = parse_svg_file(resolved, text);
    if (image == nullptr) {
        error(loader, "() failed to parse SVG: ", escape_control_bytes(path));
        return nullptr;
    }
    if (const uint64_t points = points_beyond_limit(*image)) {
        // The count was taken before this, as the message below still needs it after the drawing
        // is gone. On this path the caller gets null and has nothing to free.
        nsvgDelete(image);
        error("'", loader, "' :: '", escape_control_bytes(path), "' has ", points, " path points, more than the ",
              max_svg_points, " a drawing may have. not loading it.");
        return nullptr;
    }
    return image;
}

// Flattens one nanosvg shape into a polygon: the first usable path becomes the outline and each
// later one a contour inside it. Colours are set after endShape, when the vertices that a gradient
// is sampled at exist. The caller receives a new PShape.
PShape* shape_from_svg(const NSVGshape* svg) {
    auto* child = new PShape(ShapeFamily::DEFAULT);
    child->name = svg->id;
    child->beginShape(POLYGON);
    bool first = true;
    bool first_closed = true;
    for (const NSVGpath* path = svg->paths; path != nullptr; path = path->next) {
        if (path->npts < 1) continue;
        std::vector<point3> points{{path->pts[0], path->pts[1], 0}};
        // A path is a start point followed by three points per cubic, each curve starting where
        // the last one ended. With npts = 7 the loop runs for i = 0 and i = 3; coordinates come in
        // pairs, hence the 2 * i.
        for (int i = 0; i + 3 < path->npts; i += 3) {
            const float* p = path->pts + 2 * i;
            const auto curve =
                bezier_points({p[0], p[1], 0}, {p[2], p[3], 0}, {p[4], p[5], 0}, {p[6], p[7], 0}, SVG_CURVE_DETAIL);
            points.insert(points.end(), curve.begin(), curve.end());
        }
        if (points.size() < 2) continue;
        if (first) {
            for (const point3& p : points) child->vertex(p[0], p[1]);
            // The first path's closing is remembered because endShape is only called after the
            // contours of the later paths.
            first_closed = path->closed != 0;
            first = false;
        } else {
            child->beginContour();
            for (const point3& p : points) child->vertex(p[0], p[1]);
            child->endContour(path->closed != 0);
        }
    }
    child->endShape(first_closed);
    const NSVGpaint& fill = svg->fill;
    if (fill.type == NSVG_PAINT_COLOR) {
        child->setFill(pack(unpack_svg(fill.color, svg->opacity)));
    } else if ((fill.type == NSVG_PAINT_LINEAR_GRADIENT || fill.type == NSVG_PAINT_RADIAL_GRADIENT) &&
               fill.gradient != nullptr) {
        // A gradient becomes one colour per vertex, worked out at that vertex's position.
        child->setFill(true);
        for (int i = 0; i < child->getVertexCount(); ++i) {
            rgba c =
                gradient_color(fill.gradient, gradient_parameter(fill, child->getVertexX(i), child->getVertexY(i)));
            c[3] *= svg->opacity;
            child->setFill(i, pack(c));
        }
    } else {
        child->setFill(false);
    }
    if (svg->stroke.type == NSVG_PAINT_COLOR) {
        child->setStroke(pack(unpack_svg(svg->stroke.color, svg->opacity)));
        child->setStrokeWeight(svg->strokeWidth);
    } else {
        child->setStroke(false);
    }
    return child;
}

// Reads a transform attribute into a matrix, with a to f in SVG's order: x' = a x + c y + e and y'
// = b x + d y + f. scale(2) uses 2 for both axes, and translate(5) moves x alone. An empty
// attribute, or one without parentheses, gives the identity.
mat3 element_matrix(const std::string& transform) {
    const size_t open = transform.find('(');
    const size_t close = transform.find(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return MAT3_IDENTITY;
    const std::string function = transform.substr(0, open);
    std::string args = transform.substr(open + 1, close - open - 1);
    // strtod skips leading spaces but stops at a comma, so commas are turned into spaces first.
    // The loop below ends when strtod consumes nothing.
    std::replace(args.begin(), args.end(), ',', ' ');
    std::vector<float> numbers;
    const char* at = args.c_str();
    for (;;) {
        char* end = nullptr;
        const double v = std::strtod(at, &end);
        if (end == at) break;
        numbers.push_back(static_cast<float>(v));
        at = end;
    }
    const auto abcdef = [](float a, float b, float c, float d, float e, float f) {
        return mat3{a, b, 0, c, d, 0, e, f, 1};
    };
    if (function.find("translate") != std::string::npos && !numbers.empty()) {
        return abcdef(1, 0, 0, 1, numbers[0], numbers.size() > 1 ? numbers[1] : 0);
    }
    if (function.find("scale") != std::string::npos && !numbers.empty()) {
        return abcdef(numbers[0], 0, 0, numbers.size() > 1 ? numbers[1] : numbers[0], 0, 0);
    }
    if (function.find("matrix") != std::string::npos && numbers.size() >= 6) {
        return abcdef(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]);
    }
    return MAT3_IDENTITY;
}

// Outlines one run of text as a filled polygon without a stroke. The hook's points are first moved
// to (x, y) and then taken through e, so the vertices already hold the element's transform and the
// shape needs no matrix. Returns null for empty text or an empty outline, and both callers then
// add no child.
PShape* svg_text_to_shape(const std::string& font_path, float size, const std::string& text, float x, float y,
                          const mat3& e, const rgba& colour) {
    if (text.empty()) return nullptr;
    const SvgTextContours outline = text_outline_hook(font_path, size, text);
    if (outline.empty()) return nullptr;
    auto* shape = new PShape();
    shape->beginShape(POLYGON);
    bool first = true;
    for (const auto& contour : outline) {
        if (contour.size() < 2) continue;
        if (!first) shape->beginContour();
        for (const auto& point : contour) {
            const float sx = point[0] + x;
            const float sy = point[1] + y;
            shape->vertex(e[0] * sx + e[3] * sy + e[6], e[1] * sx + e[4] * sy + e[7]);
        }
        if (!first) shape->endContour();
        // Cleared only after a contour that was drawn, so contours with fewer than two points at
        // the start do not take the place of the outer one.
        first = false;
    }
    shape->endShape(true);
    shape->setFill(pack(colour));
    shape->noStroke();
    return shape;
}

// The first file that exists wins: the family name as given, then with .ttf, then with .otf, and
// last the default font. An empty result means none was found, and convert_text then warns and
// skips the element.
std::string resolve_font(const std::string& family) {
    if (!family.empty()) {
        for (const std::string& candidate : {family, family + ".ttf", family + ".otf"}) {
            const std::string resolved = dataPath(candidate);
            if (file_exists(resolved)) return resolved;
        }
    }
    if (!svg_default_font.empty() && file_exists(svg_default_font)) return svg_default_font;
    return "";
}

float font_size(const std::string& text, float fallback) {
    return text.empty() ? fallback : std::strtof(text.c_str(), nullptr);
}

// Adds one shape per tspan, or one for the element itself when it has no tspan. A tspan takes
// position, size and colour from its parent wherever it lacks its own; all of them share the
// parent's font and matrix.
void convert_text(const XML& element, const mat3& e, const std::string& fill, PShape* root) {
    const std::string size_text = element.getString("font-size", "16");
    const float size = font_size(size_text, 16);
    const std::string family = element.getString("font-family", "");
    const rgba colour = parse_svg_color(fill, {0, 0, 0, 1});
    const std::string font = resolve_font(family);
    if (font.empty()) {
        warning("load_svg_shape(): <text> found but no font resolved (font-family='", escape_control_bytes(family),
                "'); call set_svg_default_font() or place the font in data/ :: skipping text");
        return;
    }
    const float x = element.getFloat("x", 0);
    const float y = element.getFloat("y", 0);
    bool had_tspan = false;
    for (const XML& child : element.getChildren()) {
        if (child.getName() != "tspan") continue;
        had_tspan = true;
        const float tx = child.getFloat("x", x);
        const float ty = child.getFloat("y", y);
        const float span_size = font_size(child.getString("font-size", size_text), size);
        const rgba span_colour = parse_svg_color(child.getString("fill", fill), colour);
        if (PShape* s = svg_text_to_shape(font, span_size, child.getContent(""), tx, ty, e, span_colour)) {
            root->addChild(s);
        }
    }
    if (!had_tspan) {
        if (PShape* s = svg_text_to_shape(font, size, element.getContent(""), x, y, e, colour)) root->addChild(s);
    }
}

// Walks the XML tree and passes the combined matrix and the fill text down; only text elements add
// shapes to root. The fill travels as its attribute text and is turned into a colour in
// convert_text.
void convert_svg_element(const XML& element, const mat3& parent, const std::string& inherited_fill, PShape* root,
                         int depth) {
    // Deeply nested documents end the walk instead of the stack.
    if (depth > 256) return;
    // The parent's matrix goes on the left, so that the element's own transform acts on its points
    // first and the ancestors' transforms after it.
    const mat3 e = multiply(parent, element_matrix(element.getString("transform", "")));
    const std::string fill = element.getString("fill", inherited_fill);
    if (element.getName() == "text") {
        convert_text(element, e, fill, root);
        return;
    }
    for (const XML& child : element.getChildren()) {
        if (!child.getName().empty()) convert_svg_element(child, e, fill, root, depth + 1);
    }
}

// The rasteriser walks edges in 22.10 fixed point, so an edge beyond about two million pixels
// overflows its integers; half of that leaves room for joins and rounding.
constexpr double MAX_RASTER_COORDINATE = double{1 << 20};
// Gradient lookups multiply pixel positions by the gradient's matrix in float; below this they
// stay finite, so no NaN reaches the colour table's index.
constexpr double MAX_GRADIENT_PRODUCT = 1e30;

// Bounds the largest value that the gradient's matrix can give for coordinates up to reach. Solid
// and absent paints have no matrix and pass at once.
bool paint_fits(const NSVGpaint& paint, double reach) {
    if (paint.type != NSVG_PAINT_LINEAR_GRADIENT && paint.type != NSVG_PAINT_RADIAL_GRADIENT) return true;
    const float* t = paint.gradient->xform;
    for (int i = 0; i < 6; ++i) {
        if (!std::isfinite(t[i])) return false;
    }
    const double scale = std::max({std::fabs(t[0]), std::fabs(t[1]), std::fabs(t[2]), std::fabs(t[3])});
    return scale * reach + std::max(std::fabs(t[4]), std::fabs(t[5])) < MAX_GRADIENT_PRODUCT;
}

// Whether the rasteriser's integer code can hold a shape drawn at this scale and offset: every
// path point (control points bound their curves) plus the stroke's reach, and its gradients.
bool shape_fits_raster(const NSVGshape& shape, double scale, double tx, double ty, double user_reach) {
    const bool stroked = shape.stroke.type != NSVG_PAINT_NONE;
    double margin = 1;
    if (stroked) {
        if (!std::isfinite(shape.strokeWidth) || !std::isfinite(shape.miterLimit)) return false;
        // The longest miter join reaches out by the width times the miter limit. Width 2 at scale
        // 3 with limit 4 gives 1 + 24 = 25 pixels, the 1 being slack that is kept without a stroke
        // too.
        margin += std::fabs(shape.strokeWidth) * scale * std::max(1.0f, shape.miterLimit);
    }
    for (const NSVGpath* path = shape.paths; path != nullptr; path = path->next) {
        for (int i = 0; i < path->npts; ++i) {
            const double x = path->pts[2 * i] * scale + tx;
            const double y = path->pts[2 * i + 1] * scale + ty;
            // Written as a negated "fits" so that a NaN coordinate, for which each comparison is
            // false, is refused as well.
            if (!(std::fabs(x) + margin <= MAX_RASTER_COORDINATE && std::fabs(y) + margin <= MAX_RASTER_COORDINATE))
                return false;
        }
    }
    return (shape.fill.type == NSVG_PAINT_NONE || paint_fits(shape.fill, user_reach)) &&
           (!stroked || paint_fits(shape.stroke, user_reach));
}

// Draws the image at the given scale and offset into a new RGBA picture, or returns null for an
// empty or too large size or when no rasteriser can be made. An 8192 by 8192 picture takes exactly
// the allowed bytes and passes. Shapes that do not fit lose their visible flag in image itself, so
// it is changed by the call; both callers delete it right afterwards.
PImage* rasterize_svg(NSVGimage* image, int w, int h, float scale, float tx, float ty) {
    if (w <= 0 || h <= 0 || int64_t{w} * h * 4 > MAX_RASTER_BYTES) return nullptr;
    // Shapes the rasteriser cannot hold are left out; the rest of the drawing is unchanged.
    const bool placement_usable = std::isfinite(scale) && scale > 0 && std::isfinite(tx) && std::isfinite(ty);
    // How far from the origin, in the drawing's own units, a pixel of the picture can lie, since a
    // pixel p comes from (p - t) / scale. A 200 by 100 picture at scale 2 without offset gives
    // 100. With an unusable scale the value means nothing, which is why placement_usable is tested
    // before it is used.
    const double user_reach = (std::max(std::fabs(double{tx}), std::fabs(double{ty})) + std::max(w, h)) / scale;
    for (NSVGshape* shape = image->shapes; shape != nullptr; shape = shape->next) {
        if (!placement_usable || !shape_fits_raster(*shape, scale, tx, ty, user_reach))
            shape->flags &= static_cast<unsigned char>(~NSVG_FLAGS_VISIBLE);
    }
    NSVGrasterizer* rasterizer = nsvgCreateRasterizer();
    if (rasterizer == nullptr) return nullptr;
    std::vector<unsigned char> buffer(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    nsvgRasterize(rasterizer, image, tx, ty, scale, buffer.data(), w, h, w * 4);
    nsvgDeleteRasterizer(rasterizer);
    return new PImage(buffer.data(), w, h, 4);
}

// ceil of a drawing side at a scale, or 0 when it is not a usable size.
int raster_side(float side, float scale) {
    // 33 units at scale 1.5 make 49.5 and so 50 pixels. A NaN fails both comparisons below and
    // gives 0, which rasterize_svg refuses.
    const double v = std::ceil(static_cast<double>(side) * scale);
    return v >= 1 && v <= INT_MAX ? static_cast<int>(v) : 0;
}

}  // namespace

void set_svg_default_font(const std::string& path) { svg_default_font = path; }

// Replaces the source of glyph outlines for later text; null restores the built-in one.
void set_svg_text_outline_hook(SvgTextOutlineHook hook) {
    text_outline_hook = hook != nullptr ? hook : font_text_outline;
}

// Reads #rrggbb, #rgb and five colour names, with alpha 1; other text gives the fallback. The long
// form has to be tested first, because its length also satisfies the test for the short one.
// Characters that are not hex digits count as 0.
std::array<float, 4> parse_svg_color(const std::string& text, const std::array<float, 4>& fallback) {
    if (text.empty() || text == "none") return fallback;
    const auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return 0;
    };
    if (text[0] == '#' && text.size() >= 7) {
        rgba out{0, 0, 0, 1};
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<float>(hex(text[1 + 2 * c]) * 16 + hex(text[2 + 2 * c])) / 255.0f;
        return out;
    }
    if (text[0] == '#' && text.size() >= 4) {
        rgba out{0, 0, 0, 1};
        // One digit stands for itself doubled: 8 becomes 0x88 = 136, which is 8 * 17.
        for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(hex(text[1 + c]) * 17) / 255.0f;
        return out;
    }
    if (text == "red") return {1, 0, 0, 1};
    if (text == "black") return {0, 0, 0, 1};
    if (text == "white") return {1, 1, 1, 1};
    if (text == "green") return {0, 0.5f, 0, 1};
    if (text == "blue") return {0, 0, 1, 1};
    return fallback;
}

PShape* load_svg_shape(const std::string& path) {
    const std::string resolved = dataPath(path);
    std::string text;
    // Both pointers are declared outside the try block so that the handler can release whatever
    // had been made when memory ran out.
    NSVGimage* image = nullptr;
    PShape* root = nullptr;
    // Within the limits, memory may still run short; that ends the loading, not the program.
    try {
        image = parse_svg_within_limits("load_svg_shape", path, resolved, text);
        if (image == nullptr) return nullptr;
        root = new PShape(GROUP);
        root->source_path = resolved;
        for (const NSVGshape* s = image->shapes; s != nullptr; s = s->next) {
            if ((s->flags & NSVG_FLAGS_VISIBLE) == 0 || s->paths == nullptr) continue;
            root->addChild(shape_from_svg(s));
        }
        nsvgDelete(image);
        // Cleared because the XML pass below can still run out of memory, and the handler would
        // otherwise delete the drawing a second time.
        image = nullptr;
        // Text shapes are appended after all path shapes. If the XML cannot be read, the shape is
        // still returned, without its text.
        const XML document = XML::parse(text, path);
        if (document.isValid() && !document.getName().empty())
            convert_svg_element(document, MAT3_IDENTITY, "", root, 0);
        return root;
    } catch (const std::bad_alloc&) {
        if (image != nullptr) nsvgDelete(image);
        delete root;
        error("load_svg_shape() not enough memory to load '", escape_control_bytes(path), "'");
        return nullptr;
    }
}

PImage* loadSVGImage(const std::string& path, float scale) {
    const std::string resolved = dataPath(path);
    std::string text;
    NSVGimage* image = nullptr;
    try {
        image = parse_svg_within_limits("loadSVGImage", path, resolved, text);
        if (image == nullptr) return nullptr;
        // The negated test also catches NaN, which scale <= 0 would let through.
        if (!(scale > 0)) scale = 1;
        PImage* out =
            rasterize_svg(image, raster_side(image->width, scale), raster_side(image->height, scale), scale, 0, 0);
        nsvgDelete(image);
        if (out == nullptr) error("loadSVGImage() rasterization failed: ", escape_control_bytes(path));
        return out;
    } catch (const std::bad_alloc&) {
        if (image != nullptr) nsvgDelete(image);
        error("loadSVGImage() not enough memory to load '", escape_control_bytes(path), "'");
        return nullptr;
    }
}

// Draws the source file again at w by h pixels, so the picture shows the file as it is now, not
// changes made to this shape. The caller gets a new image, or null; a size of zero or less gives
// null from rasterize_svg.
PImage* PShape::rasterize(int w, int h) const {
    if (source_path.empty()) {
        warning("PShape::rasterize() is only supported on SVG-sourced shapes (loadShape(\".svg\"))");
        return nullptr;
    }
    std::string text;
    NSVGimage* image = parse_svg_file(source_path, text);
    if (image == nullptr) {
        error("PShape::rasterize() failed to re-parse source SVG: ", escape_control_bytes(source_path));
        return nullptr;
    }
    const float dw = image->width;
    const float dh = image->height;
    // The smaller ratio keeps the proportions and fits the whole drawing, and the offsets centre
    // it. A 100 by 50 drawing in 300 by 300 gets s = min(3, 6) = 3, tx = 0 and ty = (300 - 150) /
    // 2 = 75. The tests on dw and dh keep the divisions away from zero.
    const float s =
        w > 0 && h > 0 && dw > 0 && dh > 0 ? std::min(static_cast<float>(w) / dw, static_cast<float>(h) / dh) : 1.0f;
    const float tx = (static_cast<float>(w) - dw * s) / 2;
    const float ty = (static_cast<float>(h) - dh * s) / 2;
    PImage* out = rasterize_svg(image, w, h, s, tx, ty);
    nsvgDelete(image);
    return out;
}

}  // namespace ostrel
