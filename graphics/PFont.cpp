/*
 * Loads a font from a file or from memory, builds its glyph atlases on demand, and draws, measures
 * or traces text with them. The metric, width, drawing and outline methods all go through
 * glyph_atlas, which answers null when no face was loaded or the size is unusable; checking for
 * null also keeps them from dividing by a zero size. Atlas values are in pixels at one density, so
 * results are divided by that density and scaled by text_size / size. Changing text_size therefore
 * stretches an existing atlas and builds no new one.
 */
#include "graphics/PFont.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include <hb-ft.h>
#include FT_OUTLINE_H

#include "graphics/FontFace.h"
#include "graphics/PGraphics.h"
#include "runtime/Subsystem.h"
#include "runtime/logging.h"
#include "util/paths.h"

namespace ostrel {

namespace {

using Contours = std::vector<std::vector<std::array<float, 2>>>;

// Handed to the outline callbacks through FreeType's untyped user pointer. It borrows the caller's
// contours.
struct OutlineWalk {
    Contours* contours;
    float scale;
};

// Converts 1/64 pixel to pixels, applies the scale and flips y, since FreeType's y points up:
// (640, 320) at scale 2 becomes (20, -10).
void append_point(OutlineWalk& walk, const FT_Vector* p) {
    if (walk.contours->empty()) walk.contours->emplace_back();
    walk.contours->back().push_back(
        {static_cast<float>(p->x) / 64.0f * walk.scale, -static_cast<float>(p->y) / 64.0f * walk.scale});
}

// Each move starts a new contour. Returning 0 tells FreeType to go on; any other value would stop
// the walk.
int outline_move_to(const FT_Vector* to, void* user) {
    auto& walk = *static_cast<OutlineWalk*>(user);
    walk.contours->emplace_back();
    append_point(walk, to);
    return 0;
}

int outline_line_to(const FT_Vector* to, void* user) {
    append_point(*static_cast<OutlineWalk*>(user), to);
    return 0;
}

// The control point is dropped, so a curve becomes a straight segment to its end point; the cubic
// callback does the same.
int outline_conic_to(const FT_Vector*, const FT_Vector* to, void* user) {
    append_point(*static_cast<OutlineWalk*>(user), to);
    return 0;
}

int outline_cubic_to(const FT_Vector*, const FT_Vector*, const FT_Vector* to, void* user) {
    append_point(*static_cast<OutlineWalk*>(user), to);
    return 0;
}

// The lines of a text as repeated getline makes them: no line for an empty text and none after
// a final newline; a carriage return stays in its line.
std::vector<std::string> split_text_lines(const std::string& text) {
    // Blank lines in the middle are kept: a, two newlines and b give three lines, the second
    // empty, which still takes up a line's distance in draw.
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// Entries 12 and 13, the x and y shift, are free. Scaling, rotation or a z shift makes this false,
// and draw then leaves positions unrounded.
bool is_2d_translation(const mat4& m) {
    return m[0] == 1 && m[1] == 0 && m[2] == 0 && m[4] == 0 && m[5] == 1 && m[6] == 0 && m[8] == 0 && m[9] == 0 &&
           m[10] == 1 && m[14] == 0;
}

}  // namespace

PFont::PFont(const uint8_t* data, size_t length, float size_, const std::string& charset_)
    : size(size_), charset(charset_) {
    // The empty path makes load take the bytes.
    load("", data, length);
}

PFont::PFont(const uint8_t* data, size_t length, float size_) : PFont(data, length, size_, DEFAULT_FONT_CHARSET) {}

PFont::PFont(const std::string& path, float size_, const std::string& charset_) : size(size_), charset(charset_) {
    // An empty path falls through to "no source": there is no data either.
    load(path, nullptr, 0);
}

PFont::PFont(const std::string& path, float size_) : PFont(path, size_, DEFAULT_FONT_CHARSET) {}

PFont::~PFont() = default;

void PFont::load(const std::string& path, const uint8_t* data, size_t length) {
    face = std::make_unique<FontFace>();
    if (FT_Init_FreeType(&face->library) != 0) {
        // Cleared so that the FontFace destructor does not release a library that never started.
        face->library = nullptr;
        error("PFont / FT_Init_FreeType failed");
        return;
    }
    face->buffer = hb_buffer_create();
    if (!path.empty()) {
        if (!file_exists(path)) {
            error("PFont / file not found: '", path, "'");
            return;
        }
        if (FT_New_Face(face->library, path.c_str(), 0, &face->ft_face) != 0) {
            face->ft_face = nullptr;
            error("PFont / FT_New_Face failed: ", path);
            return;
        }
    } else {
        if (data == nullptr || length == 0) {
            error("PFont / No font source provided");
            return;
        }
        // FreeType does not copy memory fonts, so the bytes are kept beside the face and must stay
        // unchanged for as long as it lives.
        face->font_bytes.assign(data, data + length);
        // FT_Long is signed and only 32 bits wide on some platforms, so a larger length must not
        // reach the cast.
        const bool fits = length <= static_cast<size_t>(std::numeric_limits<FT_Long>::max());
        if (!fits || FT_New_Memory_Face(face->library, face->font_bytes.data(), static_cast<FT_Long>(length), 0,
                                        &face->ft_face) != 0) {
            face->ft_face = nullptr;
            error("PFont / FT_New_Memory_Face failed");
            return;
        }
    }
    // Reached only when a face was loaded. A size of 16 gives a leading of 19.2.
    text_size = size;
    leading = size * 1.2f;
}

// The override wins over the caller's request, which wins over the graphics density; 1 is the last
// resort.
int PFont::resolve_density(int requested) const {
    if (density_override > 0) return density_override;
    if (requested > 0) return requested;
    if (g != nullptr) return std::max(1, static_cast<int>(g->get_pixel_density()));
    return 1;
}

// Zero or a negative value removes the override, since resolve_density takes only positive ones.
void PFont::set_pixel_density(int value) { density_override = std::max(0, value); }

// Returns the atlas for density d, building it on first use, and leaves its FreeType size active,
// which text_outline relies on when it loads glyphs. The pointer stays owned by the face. A
// failure is not remembered, so the next call tries again.
GlyphAtlas* PFont::glyph_atlas(int d) {
    // A size that is not a positive number (NaN included) has no atlas.
    if (face == nullptr || face->ft_face == nullptr || !(size > 0)) return nullptr;
    const auto found = face->atlases.find(d);
    if (found != face->atlases.end()) {
        FT_Activate_Size(found->second->ft_size);
        return found->second.get();
    }
    // Whole pixels, rounded down: density 2 and size 13.7 give 27. An infinite size fails the
    // range test below.
    const double pixels = std::trunc(static_cast<double>(d) * static_cast<double>(size));
    // FreeType takes pixel sizes as 16-bit values; a size outside them cannot be rendered.
    if (!(pixels >= 1 && pixels <= 0xFFFF)) return nullptr;
    auto atlas = std::make_unique<GlyphAtlas>();
    atlas->density = d;
    if (FT_New_Size(face->ft_face, &atlas->ft_size) != 0) {
        error("PFont / FT_New_Size failed");
        return nullptr;
    }
    FT_Activate_Size(atlas->ft_size);
    if (FT_Set_Pixel_Sizes(face->ft_face, 0, static_cast<FT_UInt>(pixels)) != 0) {
        // GlyphAtlas does not release its handles itself, and the FontFace destructor sees only
        // stored atlases, so the size is freed here.
        FT_Done_Size(atlas->ft_size);
        return nullptr;
    }
    // Must follow the size calls, because HarfBuzz takes its scale from the face's active size.
    // The null callback leaves the face's ownership with FontFace.
    atlas->hb_font = hb_ft_font_create(face->ft_face, nullptr);
    face->build_atlas(*atlas, charset);
    atlas->image = std::make_unique<PImage>(atlas->width, atlas->height);
    atlas->image->generate_mipmaps = true;
    if (atlas->image->pixels != nullptr) {
        for (size_t i = 0; i < atlas->coverage.size(); ++i) {
            // Coverage becomes alpha over white, so 128 gives 0x80FFFFFF. Empty pixels are white
            // too, which keeps filtering from darkening glyph edges.
            atlas->image->pixels[i] = 0x00FFFFFFu | (static_cast<uint32_t>(atlas->coverage[i]) << 24);
        }
    }
    GlyphAtlas* made = atlas.get();
    face->atlases.emplace(d, std::move(atlas));
    return made;
}

float PFont::ascent(int density) {
    const int d = resolve_density(density);
    const GlyphAtlas* atlas = glyph_atlas(d);
    if (atlas == nullptr) return 0;
    // With size 16, text_size 32, density 2 and an atlas ascent of 30 this gives 2 * 15 = 30.
    return (text_size / size) * (static_cast<float>(atlas->ascent) / static_cast<float>(d));
}

float PFont::descent(int density) {
    const int d = resolve_density(density);
    const GlyphAtlas* atlas = glyph_atlas(d);
    if (atlas == nullptr) return 0;
    return (text_size / size) * (static_cast<float>(atlas->descent) / static_cast<float>(d));
}

float PFont::cap_height(int density) {
    const int d = resolve_density(density);
    const GlyphAtlas* atlas = glyph_atlas(d);
    if (atlas == nullptr) return 0;
    return (text_size / size) * (atlas->cap_height / static_cast<float>(d));
}

// Measures the text as one line; unlike draw, it does not split at newlines.
float PFont::text_width(const std::string& text, int density) {
    if (text.empty()) return 0;
    const int d = resolve_density(density);
    GlyphAtlas* atlas = glyph_atlas(d);
    if (atlas == nullptr) return 0;
    return (text_size / size) * (face->shaped_line(*atlas, text).width / static_cast<float>(d));
}

PImage* PFont::atlas_image(int density) {
    GlyphAtlas* atlas = glyph_atlas(resolve_density(density));
    return atlas != nullptr ? atlas->image.get() : nullptr;
}

void PFont::draw(PGraphics* ctx, const std::string& text, float x, float y, float z) {
    if (ctx == nullptr || size == 0) return;
    const int d = resolve_density(ctx->get_pixel_density());
    GlyphAtlas* atlas = glyph_atlas(d);
    if (atlas == nullptr) return;

    // The split lines and their quads are reused until the text, text size or density changes.
    if (text != cached_text || text_size != cached_text_size || d != cached_density) {
        cached_text = text;
        cached_text_size = text_size;
        cached_density = d;
        lines = split_text_lines(text);
        line_quads.assign(lines.size(), {});
        line_widths.assign(lines.size(), 0);
        for (size_t i = 0; i < lines.size(); ++i) {
            const ShapedLine& shaped = face->shaped_line(*atlas, lines[i]);
            // Copied, because shaping a later line may empty the atlas's line cache and end the
            // life of this reference.
            line_quads[i] = shaped.quads;
            line_widths[i] = shaped.width;
        }
    }

    const float n = static_cast<float>(lines.size());
    const float ascent_px = static_cast<float>(atlas->ascent);
    const float descent_px = static_cast<float>(atlas->descent);
    // Multiplied by the density because the scale set further down divides by it again.
    const float line_distance = leading * static_cast<float>(d);
    // The vertical shift of the first line's top, in atlas pixels. The default puts the baseline
    // at y, 176 puts the line's top there, and 0 centres the block: two lines at distance 38.4
    // give -38.4.
    float e;
    switch (align_y) {
        case 0:
            e = -(n * line_distance) / 2;
            break;
        case 176:
            e = 0;
            break;
        case 177:
            e = -ascent_px - (n * line_distance - descent_px);
            break;
        default:
            e = -ascent_px;
            break;
    }

    const mat4& m = ctx->model_matrix;
    const bool snap = z == 0 && pixel_snap && is_2d_translation(m);
    if (snap) {
        const float p = static_cast<float>(std::max(1, static_cast<int>(ctx->get_pixel_density())));
        const float tx = m[12];
        const float ty = m[13];
        // Rounds the final position, matrix shift included, to a device pixel and takes the shift
        // off again: at density 2 with no shift, 10.3 becomes 21 / 2 = 10.5.
        x = std::round((x + tx) * p) / p - tx;
        y = std::round((y + ty) * p) / p - ty;
        e = std::round(e);
    }

    ctx->pushMatrix();
    ctx->translate(x, y, z);
    const float s = text_size / size / static_cast<float>(d);
    ctx->scale(s, s, 1);
    // Comes after the scale, so e counts in atlas pixels, as the quads do.
    ctx->translate(0, e, 0);

    // There is one slot for a saved texture, not a stack, so an occupied slot is reported and not
    // overwritten. The stroke slot works the same way.
    if (ctx->texture_image_pushed) {
        warning("unbalanced texture id *push*/pop");
    } else {
        ctx->saved_texture_image = ctx->texture_image;
        ctx->texture_image_pushed = true;
    }
    ctx->saved_force_transparent = ctx->force_transparent;
    ctx->force_transparent = true;
    if (ctx->stroke_pushed) {
        warning("unbalanced stroke stack *push*/pop");
    } else {
        ctx->saved_stroke_color = ctx->stroke_color;
        ctx->saved_stroke_enabled = ctx->stroke_enabled;
        ctx->stroke_pushed = true;
    }
    ctx->noStroke();
    ctx->texture(atlas->image.get());

    for (size_t i = 0; i < lines.size(); ++i) {
        const float w = line_widths[i];
        // 79 ends the line at x, 0 centres it, and anything else starts it there. A centred width
        // of 101 gives -50.5, which snapping rounds to -51.
        float hx = align_x == 79 ? -w : align_x == 0 ? -w / 2 : 0;
        if (snap) hx = std::round(hx);
        ctx->pushMatrix();
        ctx->translate(hx, static_cast<float>(i) * line_distance, 0);
        ctx->beginShape(TRIANGLES);
        for (const GlyphQuad& q : line_quads[i]) {
            // Two triangles that share the diagonal from top left to bottom right.
            for (const int corner : {0, 1, 2, 0, 2, 3}) {
                const GlyphCorner& c = q.corners[corner];
                ctx->vertex(c.x, c.y, 0, c.u, c.v);
            }
        }
        ctx->endShape(true);
        ctx->popMatrix();
    }

    if (ctx->texture_image_pushed) {
        ctx->texture_image = ctx->saved_texture_image;
        ctx->saved_texture_image = nullptr;
        ctx->texture_image_pushed = false;
    } else {
        warning("unbalanced texture id push/*pop*");
    }
    ctx->force_transparent = ctx->saved_force_transparent;
    if (ctx->stroke_pushed) {
        ctx->stroke_color = ctx->saved_stroke_color;
        ctx->stroke_enabled = ctx->saved_stroke_enabled;
        ctx->stroke_pushed = false;
    }
    ctx->popMatrix();
}

// Appends to the given contours without clearing them. Outlines come from the font itself, so
// characters outside the atlas's set are traced too.
void PFont::text_outline(const std::string& text, Contours& contours) {
    GlyphAtlas* atlas = glyph_atlas(1);
    if (atlas == nullptr || text.empty()) return;
    hb_buffer_t* buffer = face->buffer;
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, text.c_str(), -1, 0, -1);
    // Here direction and script are guessed from the text, whereas FontFace::shape fixes them.
    hb_buffer_guess_segment_properties(buffer);
    static const hb_feature_t no_ligatures[4] = {
        {HB_TAG('l', 'i', 'g', 'a'), 0, 0, HB_FEATURE_GLOBAL_END},
        {HB_TAG('c', 'l', 'i', 'g'), 0, 0, HB_FEATURE_GLOBAL_END},
        {HB_TAG('d', 'l', 'i', 'g'), 0, 0, HB_FEATURE_GLOBAL_END},
        {HB_TAG('c', 'a', 'l', 't'), 0, 0, HB_FEATURE_GLOBAL_END},
    };
    hb_shape(atlas->hb_font, buffer, no_ligatures, 4);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);

    FT_Outline_Funcs funcs{};
    funcs.move_to = outline_move_to;
    funcs.line_to = outline_line_to;
    funcs.conic_to = outline_conic_to;
    funcs.cubic_to = outline_cubic_to;
    OutlineWalk walk{&contours, text_size / size};
    float pen_x = 0;
    float pen_y = 0;
    FT_Face ft = face->ft_face;
    for (unsigned i = 0; i < count; ++i) {
        if (FT_Load_Glyph(ft, infos[i].codepoint, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0 &&
            ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_Matrix identity{0x10000, 0, 0, 0x10000};
            FT_Outline_Transform(&ft->glyph->outline, &identity);
            FT_Outline_Translate(&ft->glyph->outline, static_cast<FT_Pos>(pen_x), static_cast<FT_Pos>(pen_y));
            FT_Outline_Decompose(&ft->glyph->outline, &funcs, &walk);
        }
        // The pen stays in 1/64 pixel, the outline's own unit; append_point does the division. It
        // also moves past glyphs without an outline.
        pen_x += static_cast<float>(positions[i].x_advance);
        pen_y += static_cast<float>(positions[i].y_advance);
    }
}

}  // namespace ostrel
