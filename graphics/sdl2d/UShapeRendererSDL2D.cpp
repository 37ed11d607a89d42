/*
 * Queues the shapes of a frame and, on flush, turns them into SDL triangles, lines and points.
 * Each shape is first reduced to a form SDL can draw: fills become triangles and unfilled
 * primitives become lines. Its vertices are then taken through the matrices on the CPU, since
 * SDL's renderer accepts only 2D positions. Shapes are drawn in the order they were submitted,
 * with no depth test, so later ones cover earlier ones. One blend mode applies to a whole flush,
 * which is why the context flushes before changing it. The work buffers are members reused from
 * shape to shape and trimmed once the flush is over.
 */
#include "graphics/sdl2d/UShapeRendererSDL2D.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "graphics/PGraphics.h"
#include "graphics/drawing_constants.h"
#include "graphics/primitive_conversions.h"
#include "graphics/sdl2d/SDLTextureCache.h"
#include "graphics/stroke_outline.h"
#include "graphics/tessellation.h"
#include "runtime/logging.h"

namespace ostrel {

namespace {

// These flags outlive the renderer objects, so rebuilding the renderer does not repeat a message.
bool warned_shape_limit = false;
bool warned_vertex_limit = false;
bool warned_not_triangles = false;
bool warned_unsupported_kind = false;
// Each mode a run meets is told once: a sketch that tries several hears of every one.
std::vector<int> warned_blend_modes;

// SDL's form of a drawing blend mode, as the OpenGL renderer blends it. The image-blending modes
// have no fixed-function form; like OpenGL they replace.
SDL_BlendMode sdl_blend_mode(int mode) {
    switch (mode) {
        case ADDITIVE:
            return SDL_BLENDMODE_ADD;
        case SUBTRACTIVE:
            // The result is the target minus the source colour times its alpha: a target of 0.8
            // with source 0.5 at alpha 0.5 becomes 0.55. Alpha is still added, so that drawing
            // dark over something does not make it transparent.
            return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE,
                                              SDL_BLENDOPERATION_REV_SUBTRACT, SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE,
                                              SDL_BLENDOPERATION_ADD);
        case LIGHTEN:
            return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_MAXIMUM,
                                              SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
        case DARKEN:
            return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_MINIMUM,
                                              SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
        case MULTIPLY:
            return SDL_BLENDMODE_MOD;
        case SCREEN:
            // This computes source times (1 - target) plus target: 0.5 over 0.5 gives 0.75, so the
            // result is never darker than the target.
            return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR, SDL_BLENDFACTOR_ONE,
                                              SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE,
                                              SDL_BLENDOPERATION_ADD);
        case EXCLUSION:
            // Both colours are weighted by the inverse of the other: 0.5 over 0.5 stays 0.5, while
            // 1 over 1 gives 0.
            return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR,
                                              SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE,
                                              SDL_BLENDOPERATION_ADD);
        case OVERWRITE:
        case DIFFERENCE:
        case OVERLAY:
        case HARD_LIGHT:
        case SOFT_LIGHT:
        case COLOR_DODGE:
        case COLOR_BURN:
            return SDL_BLENDMODE_NONE;
        case MULTIPLY_ALPHA:
            return SDL_BLENDMODE_MUL;
        default:
            return SDL_BLENDMODE_BLEND;
    }
}

// `replaces`: the mode is drawn without blending (as OpenGL draws it), else with alpha blending.
void warn_blend_mode_unsupported(int mode, bool replaces) {
    if (std::find(warned_blend_modes.begin(), warned_blend_modes.end(), mode) != warned_blend_modes.end()) return;
    warned_blend_modes.push_back(mode);
    warning("'", "flush", "' :: ", "blend mode ", mode,
            replaces ? " is not supported by this SDL renderer :: drawing without blending instead"
                     : " is not supported by this SDL renderer :: using alpha blending instead");
}

// Empties a buffer but keeps its memory for the next frame, unless one busy frame left it far too
// large. With room for 10000 and 1000 in use, which is under a quarter, it shrinks to about 1000
// first; up to 4096 elements are kept regardless. The shrink comes before the clear, since
// shrinking an empty list could give up all its memory.
template <class T>
void release_spare(std::vector<T>& list, size_t used) {
    if (list.capacity() > 4096 && used < list.capacity() / 4) {
        list.resize(used);
        list.shrink_to_fit();
    }
    list.clear();
}

}  // namespace

// The three pointers are borrowed. The owning context deletes this renderer before its texture
// cache, so the cache outlives every use here.
UShapeRendererSDL2D::UShapeRendererSDL2D(SDL_Renderer* r, SDLTextureCache* cache, PGraphics* g)
    : graphics(g), renderer(r), texture_cache(cache) {
    shapes.reserve(256);
    processed_shapes.reserve(256);
}

// Only the context is replaced, and the shader list is ignored because this renderer draws without
// shaders. A null context leaves the present one in place.
void UShapeRendererSDL2D::init(PGraphics* g, const std::vector<PShader*>&) {
    if (g == nullptr) return;
    graphics = g;
    shapes.reserve(256);
    processed_shapes.reserve(256);
}

void UShapeRendererSDL2D::submit_shape(UShape&& shape) {
    if (renderer == nullptr || shape.vertices.empty()) return;
    // Shapes beyond the limit are only counted, and flush reports the total. Both counters restart
    // at each flush, so a blend mode change in the middle of a frame starts a new allowance.
    if (shape_count >= max_shapes_per_frame) {
        ++dropped_shapes;
        return;
    }
    if (shape.vertices.size() > max_vertices_per_shape) {
        if (!warned_vertex_limit) {
            warned_vertex_limit = true;
            warning("'", "submit_shape", "' :: ", "shape vertex count (", shape.vertices.size(), ") exceeds limit (",
                    max_vertices_per_shape, "), truncating");
        }
        shape.vertices.resize(max_vertices_per_shape);
    }
    ++shape_count;
    shapes.push_back(std::move(shape));
}

void UShapeRendererSDL2D::flush(const mat4& view_matrix, const mat4& projection_matrix) {
    view = view_matrix;
    projection = projection_matrix;
    // Told at the end of the frame, when the number dropped in it is known.
    if (dropped_shapes > 0 && !warned_shape_limit) {
        warned_shape_limit = true;
        warning("'", "submit_shape", "' :: ", "max shapes per frame exceeded (", max_shapes_per_frame, "), dropped ",
                dropped_shapes, " shapes in this frame");
    }
    if (!shapes.empty() && graphics != nullptr) {
        // The mode is read once for the whole queue and must be set before any shape is drawn,
        // because render_shape also copies it to textures.
        apply_blend_mode();
        processed_shapes.clear();
        processed_shapes.reserve(shapes.size());
        process_shapes_submission_order(processed_shapes);
        for (const UShape& shape : processed_shapes) render_shape(shape);
    }
    // This runs even when nothing could be drawn; otherwise the shapes and the counters would
    // carry over into the next flush.
    reset_frame();
}

void UShapeRendererSDL2D::apply_blend_mode() {
    const int mode = graphics->get_blend_mode();
    blend_mode = sdl_blend_mode(mode);
    // SDL back-ends may refuse a composed mode. The stored mode is then changed as well, so that
    // textured shapes fall back in the same way as untextured ones.
    if (!SDL_SetRenderDrawBlendMode(renderer, blend_mode)) {
        warn_blend_mode_unsupported(mode, false);
        blend_mode = SDL_BLENDMODE_BLEND;
        SDL_SetRenderDrawBlendMode(renderer, blend_mode);
    }
    // The range test relies on the order of the mode constants. These modes were accepted by SDL
    // as plain replacement, so the failure branch above does not report them.
    if (mode >= DIFFERENCE && mode <= COLOR_BURN) warn_blend_mode_unsupported(mode, true);
}

void UShapeRendererSDL2D::process_shapes_submission_order(std::vector<UShape>& out) {
    if (shapes.empty() || graphics == nullptr) return;
    for (UShape& shape : shapes) {
        if (shape.filled) {
            convert_fill_shape_to_triangles(shape, graphics->polygon_triangulation_mode);
            // A shape that carries a vertex buffer is exempt from the check. Others are expected
            // to be triangle lists by now, and whatever mode they have is still passed on to
            // render_shape.
            if (shape.vertex_buffer == nullptr && shape.mode != TRIANGLES && !warned_not_triangles) {
                warned_not_triangles = true;
                warning("'", "process_shapes_submission_order",
                        "' :: ", "shape mode should be of type TRIANGLES. this should never happen ...");
            }
            // The callback runs after the conversion, so it receives the shape with its final
            // triangles.
            if (graphics->fill_triangles_callback != nullptr) graphics->emit_shape_fill_triangles(shape);
        } else {
            switch (shape.mode) {
                case TRIANGLES:
                case TRIANGLE_STRIP:
                case TRIANGLE_FAN:
                case QUADS:
                case QUAD_STRIP:
                    // An unfilled triangle or quad shape is drawn as its edges, so it leaves here
                    // as LINES and render_shape meets no strips or fans from it.
                    convert_shape_vertices_to_primitives(shape);
                    break;
                case POINTS:
                case LINES:
                case LINE_STRIP:
                case LINE_LOOP:
                    break;
                default:
                    shape.mode = shape.closed ? LINE_LOOP : LINE_STRIP;
                    break;
            }
        }
        // The shape is moved out, but its emptied element stays in the source list, whose size
        // reset_frame still uses as the number of shapes drawn.
        out.push_back(std::move(shape));
    }
}

// Projection, view and the shape's own model matrix are combined once per shape. They are read
// column by column, so elements 12 to 15 hold the translation column.
void UShapeRendererSDL2D::render_shape(const UShape& shape) {
    if (graphics == nullptr) return;
    mat4 m;
    mat4_multiply(m, projection, view);
    mat4_multiply(m, m, shape.model_matrix);
    const float w_size = graphics->width;
    const float h_size = graphics->height;
    const auto to_pixel = [&](const Vertex& v) {
        const float x = v.position[0];
        const float y = v.position[1];
        const float z = v.position[2];
        const float w = m[3] * x + m[7] * y + m[11] * z + m[15];
        // A w of zero cannot be divided by, so the untransformed position is used instead of an
        // infinite one.
        if (w == 0.0f) return SDL_FPoint{x, y};
        const float cx = (m[0] * x + m[4] * y + m[8] * z + m[12]) / w;
        const float cy = (m[1] * x + m[5] * y + m[9] * z + m[13]) / w;
        // Clip coordinates from -1 to 1 become 0 to 1, and y is turned over because SDL counts
        // rows downwards. In an 800 x 600 context the clip point (0, 0.5) lands at pixel (400,
        // 150).
        const float sx = cx * 0.5f + 0.5f;
        const float sy = cy * 0.5f + 0.5f;
        return SDL_FPoint{sx * w_size, (1.0f - sy) * h_size};
    };
    const std::vector<Vertex>& vertices = shape.vertices;
    const bool line = shape.mode == LINES || shape.mode == LINE_STRIP || shape.mode == LINE_LOOP;
    // Strokes up to one pixel wide use SDL's own line calls below. A single vertex has no
    // direction to widen, so it goes that way too.
    if (line && shape.stroke_weight > 1.0f && vertices.size() >= 2) {
        render_wide_stroke(shape, to_pixel);
        return;
    }
    switch (shape.mode) {
        case TRIANGLES: {
            if (vertices.empty()) return;
            geometry_vertices.resize(vertices.size());
            for (size_t i = 0; i < vertices.size(); ++i) {
                const Vertex& v = vertices[i];
                geometry_vertices[i].position = to_pixel(v);
                geometry_vertices[i].color = SDL_FColor{v.color[0], v.color[1], v.color[2], v.color[3]};
                geometry_vertices[i].tex_coord = SDL_FPoint{v.tex_coord[0], v.tex_coord[1]};
            }
            SDL_Texture* texture = nullptr;
            // Id 0 means no texture. An id whose entry has been evicted gives null, and the
            // triangles are then drawn in their vertex colours alone. The lookup also marks the
            // texture as recently used.
            if (shape.texture_id != 0 && texture_cache != nullptr) texture = texture_cache->lookup(shape.texture_id);
            // SDL keeps a blend mode on each texture apart from the one for plain drawing, and
            // textured geometry follows the texture's, so it is set again for each draw.
            if (texture != nullptr && !SDL_SetTextureBlendMode(texture, blend_mode)) {
                SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            }
            SDL_RenderGeometry(renderer, texture, geometry_vertices.data(), static_cast<int>(geometry_vertices.size()),
                               nullptr, 0);
            return;
        }
        case POINTS: {
            if (vertices.empty()) return;
            line_points.resize(vertices.size());
            for (size_t i = 0; i < vertices.size(); ++i) {
                const SDL_FPoint p = to_pixel(vertices[i]);
                // Whole numbers name the pixel: SDL's own back-ends move points to pixel centres.
                line_points[i] = SDL_FPoint{std::round(p.x), std::round(p.y)};
            }
            // All points go out in one call with one draw colour, so the first vertex decides the
            // colour of the whole shape.
            const float* c = vertices[0].color;
            SDL_SetRenderDrawColorFloat(renderer, c[0], c[1], c[2], c[3]);
            SDL_RenderPoints(renderer, line_points.data(), static_cast<int>(line_points.size()));
            return;
        }
        case LINES:
            // Each pair takes the colour of its first vertex. An unpaired last vertex is skipped:
            // 5 vertices give 2 lines.
            for (size_t i = 0; i + 1 < vertices.size(); i += 2) {
                const SDL_FPoint a = to_pixel(vertices[i]);
                const SDL_FPoint b = to_pixel(vertices[i + 1]);
                const float* c = vertices[i].color;
                SDL_SetRenderDrawColorFloat(renderer, c[0], c[1], c[2], c[3]);
                SDL_RenderLine(renderer, a.x, a.y, b.x, b.y);
            }
            return;
        case LINE_STRIP:
        case LINE_LOOP: {
            if (vertices.empty()) return;
            line_points.clear();
            for (const Vertex& v : vertices) line_points.push_back(to_pixel(v));
            // SDL_RenderLines does not close a path itself. Repeating the first point makes 4
            // corners into 5 points and so 4 lines.
            if (shape.closed) line_points.push_back(line_points.front());
            const float* c = vertices[0].color;
            SDL_SetRenderDrawColorFloat(renderer, c[0], c[1], c[2], c[3]);
            SDL_RenderLines(renderer, line_points.data(), static_cast<int>(line_points.size()));
            return;
        }
        default:
            if (!warned_unsupported_kind) {
                warned_unsupported_kind = true;
                warning("'", "render_shape", "' :: ", "unsupported shape mode: ", shape.mode);
            }
            return;
    }
}

// SDL draws lines one pixel wide; a wider stroke is outlined in pixels with the joins and caps
// the OpenGL renderer gives it, and drawn as triangles.
template <typename ToPixel>
void UShapeRendererSDL2D::render_wide_stroke(const UShape& shape, const ToPixel& to_pixel) {
    // Points are taken to pixels before they are outlined, so the stroke weight is in the
    // context's pixel units and is not changed by the model matrix.
    const std::vector<Vertex>& vertices = shape.vertices;
    std::vector<StrokePoint> points;
    std::vector<StrokePoint> outline;
    const auto outline_piece = [&](size_t first, size_t count, bool closed) {
        points.clear();
        for (size_t i = first; i < first + count; ++i) {
            const SDL_FPoint p = to_pixel(vertices[i]);
            points.push_back({p.x, p.y});
        }
        build_stroke_outline(points, closed, shape.stroke_weight, shape.stroke_join, shape.stroke_cap,
                             shape.join_round_resolution, shape.cap_round_resolution, shape.miter_angle_limit, outline);
    };
    if (shape.mode == LINES) {
        // Every pair is outlined as an open piece of its own, so the line from vertex 0 to 1 gets
        // no join with the one from 2 to 3.
        for (size_t i = 0; i + 1 < vertices.size(); i += 2) outline_piece(i, 2, false);
    } else {
        outline_piece(0, vertices.size(), shape.closed);
    }
    if (outline.empty()) return;
    // The whole stroke takes the first vertex's colour, since outline points carry only a
    // position.
    const float* c = vertices[0].color;
    geometry_vertices.resize(outline.size());
    for (size_t i = 0; i < outline.size(); ++i) {
        geometry_vertices[i].position = SDL_FPoint{outline[i].x, outline[i].y};
        geometry_vertices[i].color = SDL_FColor{c[0], c[1], c[2], c[3]};
        geometry_vertices[i].tex_coord = SDL_FPoint{0, 0};
    }
    SDL_RenderGeometry(renderer, nullptr, geometry_vertices.data(), static_cast<int>(geometry_vertices.size()), nullptr,
                       0);
}

void UShapeRendererSDL2D::reset_frame() {
    // The count has to be read before the list is emptied, because it sets both the trimming and
    // the reservation for the next frame.
    const size_t used = shapes.size();
    release_spare(shapes, used);
    release_spare(processed_shapes, processed_shapes.size());
    release_spare(geometry_vertices, geometry_vertices.size());
    release_spare(line_points, line_points.size());
    // Room is kept for twice the last count, and for at least 64: after 100 shapes it is 200,
    // after 10 it is 64. Memory already held beyond that stays, as reserve does not shrink.
    shapes.reserve(std::max<size_t>(64, 2 * used));
    shape_count = 0;
    dropped_shapes = 0;
}

}  // namespace ostrel
