// Text and images in the drawing context. Fonts draw themselves; without one the context draws
// with its built-in debug font.

#include <sstream>
#include <utility>

#include "graphics/PFont.h"
#include "graphics/PGraphics.h"
#include "graphics/debug_font.h"
#include "runtime/logging.h"

namespace ostrel {

// The context keeps only the pointer, so the font must outlive its use here. Size, alignment and
// leading are stored in the font itself, so contexts that share a font share these settings. A
// null font switches text back to the debug font.
void PGraphics::textFont(PFont* font) { current_font = font; }

void PGraphics::textSize(float size) {
    if (current_font != nullptr) current_font->text_size = size;
}

void PGraphics::textAlign(int horizontal, int vertical) {
    if (current_font == nullptr) return;
    current_font->align_x = horizontal;
    current_font->align_y = vertical;
}

void PGraphics::textLeading(float leading) {
    if (current_font != nullptr) current_font->leading = leading;
}

float PGraphics::textWidth(const std::string& s) {
    return current_font != nullptr ? current_font->text_width(s, get_pixel_density()) : 0;
}

float PGraphics::textAscent() { return current_font != nullptr ? current_font->ascent(get_pixel_density()) : 0; }
float PGraphics::textDescent() { return current_font != nullptr ? current_font->descent(get_pixel_density()) : 0; }
float PGraphics::textCapHeight() { return current_font != nullptr ? current_font->cap_height(get_pixel_density()) : 0; }

// The debug font ignores the fill switch, so that diagnostics show even with noFill.
void PGraphics::text(const std::string& s, float x, float y, float z) {
    if (current_font == nullptr) {
        debug_text(s, x, y);
    } else if (fill_enabled) {
        current_font->draw(this, s, x, y, z);
    }
}

// The explicit std::string picks the other overload; passing s on would call this one again
// without end. A null string draws nothing, since building a std::string from null is undefined.
void PGraphics::text(const char* s, float x, float y, float z) {
    if (s != nullptr) text(std::string(s), x, y, z);
}

// Greedy word wrap: words join a line until the next would exceed w, then the line is drawn
// through the string overload. Whitespace, line breaks included, only separates words, and a word
// is never split, so one wider than w runs past the box width. Debug text ignores the box.
void PGraphics::text(const char* s, float x, float y, float w, float h, float z) {
    if (s == nullptr) return;
    if (current_font == nullptr) {
        debug_text(s, x, y);
        return;
    }
    if (!fill_enabled) return;
    const float a = textAscent();
    const float d = textDescent();
    const float line_height = a + d == 0 ? 28.8f : 1.2f * (a + d);
    float baseline = y + a;
    std::istringstream words(s);
    std::string word;
    std::string line;
    while (words >> word) {
        // A word that does not fit even alone takes the empty line instead of pushing it down.
        if (line.empty()) {
            line = word;
            continue;
        }
        std::string candidate = line + " " + word;
        if (textWidth(candidate) > w) {
            text(line, x, baseline, z);
            line = word;
            // The limit is tested on the baseline, not on the descent below it. With y = 0, h =
            // 50, ascent 15 and spacing 24, baselines 15 and 39 fit and 63 does not, so the words
            // that remain are dropped after two lines.
            if (y + h < baseline + line_height) return;
            baseline += line_height;
        } else {
            line = std::move(candidate);
        }
    }
    if (!line.empty() && y + h >= baseline) text(line, x, baseline, z);
}

// Each code point takes one cell of fixed size. A renderer with instanced shapes gets one shape
// per glyph, another gets a single batch with two triangles per glyph; both sample the same atlas.
void PGraphics::debug_text(const std::string& s, float x, float y) {
    if (shape_renderer == nullptr || debug_font_atlas == nullptr) return;
    const int texture = texture_update_and_bind(debug_font_atlas.get());
    const std::vector<uint32_t> code_points = decode_utf8_lenient(s);
    const bool instanced = shape_renderer->supports_instanced_shapes();
    UShape batch;
    if (!instanced) batch.vertices.reserve(s.size() * 6);
    float px = x;
    float py = y;
    for (const uint32_t code_point : code_points) {
        if (code_point == '\n') {
            px = x;
            py += DEBUG_FONT_LINE_HEIGHT;
            continue;
        }
        const std::array<float, 4> uv = debug_font_uv_rect(debug_font_glyph(code_point));
        if (instanced) {
            // Columns lie one after the other in memory: this scales the shape to one cell and
            // moves it to (px, py), before the model matrix acts on it.
            const mat4 placed{DEBUG_FONT_ADVANCE, 0, 0, 0, 0, DEBUG_FONT_LINE_HEIGHT, 0, 0, 0, 0, 1, 0, px, py, 0, 1};
            mat4 transform;
            mat4_multiply(transform, model_matrix, placed);
            UShape glyph = instance_shape(3, transform, uv);
            glyph.texture_id = texture;
            shape_renderer->submit_shape(std::move(glyph));
        } else {
            const float right = px + DEBUG_FONT_ADVANCE;
            const float bottom = py + DEBUG_FONT_LINE_HEIGHT;
            const float corners[6][4] = {
                {px, py, uv[0], uv[1]}, {right, py, uv[2], uv[1]},     {right, bottom, uv[2], uv[3]},
                {px, py, uv[0], uv[1]}, {right, bottom, uv[2], uv[3]}, {px, bottom, uv[0], uv[3]},
            };
            for (const auto& c : corners) {
                Vertex v{};
                v.position[0] = c[0];
                v.position[1] = c[1];
                v.position[3] = 1;
                for (int i = 0; i < 4; ++i) v.color[i] = fill_color[i];
                v.tex_coord[0] = c[2];
                v.tex_coord[1] = c[3];
                batch.vertices.push_back(v);
            }
        }
        px += DEBUG_FONT_ADVANCE;
    }
    if (!instanced && !batch.vertices.empty()) {
        batch.mode = TRIANGLES;
        batch.filled = true;
        batch.transparent = true;
        batch.closed = false;
        batch.model_matrix = model_matrix;
        batch.texture_id = texture;
        shape_renderer->submit_shape(std::move(batch));
    }
    if (shape_render_mode == SHAPE_RENDER_MODE_IMMEDIATE) flush();
}

void PGraphics::texture(PImage* img) { texture_image = img; }

// The image is a textured rectangle; its fill is the tint, or white, and it always counts as
// transparent.
void PGraphics::image(PImage* img, float x, float y, float w, float h) { image_part(img, x, y, w, h, 0, 0, 1, 1); }

void PGraphics::image_part(PImage* img, float x, float y, float w, float h, float u0, float v0, float u1, float v1) {
    if (img == nullptr) {
        error("'image' :: image is null");
        return;
    }
    // A negative size stands for the image's own. This comes before the mode is applied, so that
    // CENTER halves the real size: a 200 wide image at x = 100 with w = -1 starts at 0.
    if (w < 0) w = img->width;
    if (h < 0) h = img->height;
    if (image_mode == CENTER) {
        x -= w / 2;
        y -= h / 2;
    } else if (image_mode == CORNERS) {
        // In CORNERS mode w and h hold the opposite corner: x = 10 and w = 60 give a width of 50.
        w -= x;
        h -= y;
    }
    // Fill and stroke are borrowed for the tint, so the caller's settings are saved here, once the
    // null check has passed, and put back at the end.
    const bool stroke_was = stroke_enabled;
    const color4 fill_was = fill_color;
    const bool fill_enabled_was = fill_enabled;
    noStroke();
    if (tint_enabled) {
        fill_f(tint_color[0], tint_color[1], tint_color[2], tint_color[3]);
    } else {
        fill_f(1, 1, 1, 1);
    }
    if (texture_image_pushed) {
        warning("unbalanced texture id *push*/pop");
    } else {
        // There is one slot and not a stack, so a nested save must not overwrite the texture that
        // the outer one will restore.
        saved_texture_image = texture_image;
        texture_image_pushed = true;
    }
    saved_force_transparent = force_transparent;
    force_transparent = true;
    texture(img);
    // What rect() draws for a transparent textured rectangle, one quad, recorded as the two
    // triangles a fill's quad is cut into, (0, 1, 2) and (2, 3, 0): the same triangles, without
    // the renderer making a list of them from a list of the quad's corners.
    const float top = img->flip_vertically ? v1 : v0;
    const float bottom = img->flip_vertically ? v0 : v1;
    beginShape(TRIANGLES);
    const float corners[4][4] = {
        {x, y, u0, top}, {x + w, y, u1, top}, {x + w, y + h, u1, bottom}, {x, y + h, u0, bottom}};
    constexpr int triangle_corners[6] = {0, 1, 2, 2, 3, 0};
    // append_recorded hands out room in up to two vertex lists; each gets the same six vertices,
    // with only x, y and the texture coordinates set here.
    Vertex* first[2];
    const int lists = append_recorded(6, first);
    for (int l = 0; l < lists; ++l) {
        for (int i = 0; i < 6; ++i) {
            const float* corner = corners[triangle_corners[i]];
            first[l][i].position[0] = corner[0];
            first[l][i].position[1] = corner[1];
            first[l][i].tex_coord[0] = corner[2];
            first[l][i].tex_coord[1] = corner[3];
        }
    }
    // The shape must end before the state below goes back, so that it is recorded with the tint,
    // the image and forced transparency.
    endShape(false);
    if (texture_image_pushed) {
        texture_image = saved_texture_image;
        saved_texture_image = nullptr;
        texture_image_pushed = false;
    } else {
        warning("unbalanced texture id push/*pop*");
    }
    force_transparent = saved_force_transparent;
    fill_enabled = fill_enabled_was;
    fill_color = fill_was;
    stroke_enabled = stroke_was;
}

void PGraphics::image(PImage* img, float x, float y) {
    if (img == nullptr) return;
    image(img, x, y, img->width, img->height);
}

}  // namespace ostrel
