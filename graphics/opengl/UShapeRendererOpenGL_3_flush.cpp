// Submission, upload and the flush of the OpenGL 3.3 shape renderer.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "audio/dsp_vectors.h"
#include "graphics/PGraphics.h"
#include "graphics/driver_time.h"
#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/OGL_textures.h"
#include "graphics/opengl/PGraphicsOpenGL_3.h"
#include "graphics/opengl/UShapeRendererOpenGL_3.h"
#include "graphics/opengl/UShapeRendererOpenGL_3_counts.h"
#include "graphics/opengl/batch_order.h"
#include "graphics/opengl/gl_api.h"
#include "graphics/vertex_streaming.h"

namespace ostrel {

namespace {

// The normalised depth (clip z / clip w) of a point under a matrix.
float ndc_depth(const mat4& m, float x, float y, float z) {
    const float clip_z = m[2] * x + m[6] * y + m[10] * z + m[14];
    const float clip_w = m[3] * x + m[7] * y + m[11] * z + m[15];
    return clip_z / clip_w;
}

void set_up_instanced_item(DrawItem& item, const UShape& shape, const mat4& view_projection, bool sorted) {
    item.program = shape.texture_id != 0 ? DRAW_PROGRAM_INSTANCED_TEXTURE : DRAW_PROGRAM_INSTANCED_COLOR;
    item.texture = static_cast<uint32_t>(shape.texture_id);
    item.gl_mode = shape.instance_kind == 2 ? GL_TRIANGLE_FAN : GL_TRIANGLE_STRIP;
    item.transparent = shape.instance_kind == 3 ? 1 : 0;
    item.count = 1;
    item.batchable = 1;
    if (sorted && shape.instance_kind == 3) {
        mat4 m;
        mat4_multiply(m, view_projection, shape.instance_transform);
        item.pass = DRAW_PASS_TRANSPARENT;
        item.depth = ndc_depth(m, 0.5f, 0.5f, 0);
    }
}

}  // namespace

void UShapeRendererOpenGL_3::flush(const mat4& view_matrix, const mat4& projection_matrix) {
    const int64_t start = steady_clock_nanoseconds();
    if (!shapes.empty() && graphics != nullptr) {
        invalidate_gl_pipeline_state();
        reset_program_state();
        flush_view = view_matrix;
        flush_projection = projection_matrix;
        const int32_t mode = graphics->shape_render_mode;
        if (mode == SHAPE_RENDER_MODE_SUBMISSION_ORDER || mode == SHAPE_RENDER_MODE_IMMEDIATE) {
            triangle_shapes.clear();
            triangle_shapes.reserve(shapes.size());
            shape_processor.process_shapes_submission_order(shapes, triangle_shapes);
            draw_submission_order(triangle_shapes, view_matrix, projection_matrix);
        } else if (mode == SHAPE_RENDER_MODE_SORTED) {
            for (std::vector<UShape>* list : {&point_shapes, &line_shapes, &triangle_shapes}) {
                list->clear();
                list->reserve(shapes.size());
            }
            shape_processor.process_shapes(shapes, point_shapes, line_shapes, triangle_shapes);
            draw_sorted(point_shapes, line_shapes, triangle_shapes, view_matrix, projection_matrix);
        }
    }
    if (draw_calls != 0) ++framebuffer_change_counter;
    counters.draw_calls += static_cast<uint32_t>(draw_calls);
    draw_calls = 0;
    const size_t held = shapes.size();
    held_vertices = 0;
    if (graphics != nullptr) {
        // Backwards, so that the next flush's first shape takes the list of this one's first.
        for (std::vector<UShape>* list : {&triangle_shapes, &point_shapes, &line_shapes, &shapes}) {
            for (auto s = list->rbegin(); s != list->rend(); ++s) {
                // Most shapes (the kept ones, and those moved out into the next list) hold none.
                if (s->vertices.capacity() != 0) graphics->keep_spare_vertices(std::move(s->vertices));
            }
        }
    }
    shapes.clear();
    shapes.reserve(held);
    counters.flush_time += static_cast<double>(steady_clock_nanoseconds() - start) / 1000.0;
}

void UShapeRendererOpenGL_3::draw_sorted(std::vector<UShape>& points, std::vector<UShape>& lines,
                                         std::vector<UShape>& triangles, const mat4& view, const mat4& projection) {
    if (points.empty() && lines.empty() && triangles.empty()) return;
    mat4 vp;
    mat4_multiply(vp, projection, view);
    draw_items.clear();

    for (UShape& shape : triangles) {
        DrawItem item(&shape);
        if (shape.instance_kind != 0) {
            set_up_instanced_item(item, shape, vp, true);
            draw_items.push_back(item);
        } else if (shape.transparent) {
            const std::array<float, 3> c = ShapeProcessor::vertex_center(shape.vertices, depth_center_mode);
            std::copy(c.begin(), c.end(), shape.center);
            mat4 m;
            mat4_multiply(m, vp, shape.model_matrix);
            shape.depth = ndc_depth(m, c[0], c[1], c[2]);
            const bool classified = classify_shape(item, shape);
            item.pass = DRAW_PASS_TRANSPARENT;
            item.depth = shape.depth;
            if (classified && graphics->hint_depth_sort && item.gl_mode == GL_TRIANGLES) {
                // Each triangle sorts on its own.
                for (uint32_t i = 0; i + 2 < item.count; i += 3) {
                    DrawItem part = item;
                    part.count = 3;
                    part.first = i;
                    part.batchable = 1;
                    const Vertex* v = &shape.vertices[i];
                    part.depth = ndc_depth(m, (v[0].position[0] + v[1].position[0] + v[2].position[0]) / 3.0f,
                                           (v[0].position[1] + v[1].position[1] + v[2].position[1]) / 3.0f,
                                           (v[0].position[2] + v[1].position[2] + v[2].position[2]) / 3.0f);
                    draw_items.push_back(part);
                }
            } else {
                draw_items.push_back(item);
            }
        } else {
            if (shape.shader == nullptr && shape.vertex_buffer == nullptr) {
                const bool textured = shape.texture_id != 0;
                item.texture = static_cast<uint32_t>(shape.texture_id);
                if (shape.lighting) {
                    item.program = textured ? DRAW_PROGRAM_TEXTURE_LIGHTS : DRAW_PROGRAM_COLOR_LIGHTS;
                    item.light_state = static_cast<uint32_t>(shape.light_state_index);
                } else {
                    item.program = textured ? DRAW_PROGRAM_TEXTURE : DRAW_PROGRAM_COLOR;
                }
                item.gl_mode = GL_TRIANGLES;
                item.count = round_down(item.count, 3);
                item.batchable = 1;
            }
            draw_items.push_back(item);
        }
    }
    // Converted points and strokes are drawn by their programs, native ones by render_shape.
    const auto add_points_or_lines = [&](std::vector<UShape>& shapes, uint8_t pass) {
        for (UShape& shape : shapes) {
            DrawItem item(&shape);
            item.pass = pass;
            if (const ConvertedDraw* converted = converted_draw(shape.shader_conversion)) {
                // Of these programs only the point program draws a texture.
                if (converted->program == DRAW_PROGRAM_POINT) item.texture = static_cast<uint32_t>(shape.texture_id);
                item.count = round_down(item.count, converted->primitive_size);
                item.gl_mode = converted->gl_mode;
                item.program = converted->program;
                item.batchable = 1;
            }
            draw_items.push_back(item);
        }
    };
    add_points_or_lines(points, DRAW_PASS_POINTS);
    add_points_or_lines(lines, DRAW_PASS_LINES);

    sort_draw_items(draw_items);
    upload_geometry(vp);
    build_batches();
    DriverCall call;
    gl_state_cache.bind_vertex_array(vertex_array);
    set_frame_uniforms(vp, view);
    draw_sorted_passes(view, projection);
    fence_streams();
    gl_state_cache.bind_vertex_array(0);
}

bool UShapeRendererOpenGL_3::opaque_colour_blends_to_itself() const {
    // Without the depth test nothing is written to depth, so the two states differ only in the
    // blend. The alpha blend takes an opaque colour (alpha 1) to itself: colour x 1 + what is
    // there x 0, and alpha 1 + what is there, which channels of 8 bits clamp to 1 (a float
    // framebuffer would not).
    if (!join_opaque_colour || graphics == nullptr || graphics->hint_depth_test ||
        graphics->get_blend_mode() != ALPHA_BLEND)
        return false;
    const auto* context = dynamic_cast<const PGraphicsOpenGL_3*>(graphics);
    if (context == nullptr) return false;
    return !context->render_to_offscreen || (context->colorbuffer_format != 1 && context->colorbuffer_format != 2);
}

void UShapeRendererOpenGL_3::draw_submission_order(std::vector<UShape>& list, const mat4& view,
                                                   const mat4& projection) {
    if (list.empty()) return;
    mat4 vp;
    mat4_multiply(vp, projection, view);
    draw_items.clear();
    const bool opaque_blends_to_itself = opaque_colour_blends_to_itself();
    for (UShape& shape : list) {
        DrawItem item(&shape);
        if (shape.instance_kind != 0) {
            set_up_instanced_item(item, shape, vp, false);
        } else {
            classify_shape(item, shape);
            // Drawn in its translucent neighbours' state, it joins their batches.
            if (opaque_blends_to_itself && item.program == DRAW_PROGRAM_COLOR) item.transparent = 1;
        }
        draw_items.push_back(item);
    }
    draw_fills_through_white_texels();
    upload_geometry(vp);
    build_batches();
    DriverCall call;
    gl_state_cache.bind_vertex_array(vertex_array);
    OGL_disable_depth_test();
    OGL_disable_depth_write();
    set_frame_uniforms(vp, view);
    for (const DrawBatch& batch : batches) draw_batch(batch, true);
    fence_streams();
    gl_state_cache.bind_vertex_array(0);
}

void UShapeRendererOpenGL_3::draw_fills_through_white_texels() {
    // Only the built-in programs are known to draw a fill alike: another in either role might not.
    if (!join_fills_into_texture || replaced_roles[SHADER_ROLE_COLOR] || replaced_roles[SHADER_ROLE_TEXTURE]) return;
    uint32_t looked_up = 0;
    bool has_texel = false;
    std::array<float, 2> texel{};
    const auto through_white_texel = [&](const DrawItem& item) {
        if (item.program != DRAW_PROGRAM_TEXTURE || !item.batchable || item.texture == 0) return false;
        if (item.texture != looked_up) {
            looked_up = item.texture;
            has_texel = OGL_white_texel(item.texture, texel);
        }
        return has_texel;
    };
    const auto fill = [](const DrawItem& item) { return item.program == DRAW_PROGRAM_COLOR && item.batchable; };
    // Runs of fills and shapes of one such texture, in one state: where a run holds a textured
    // shape, its fills join it. A run without one is drawn by the colour program, which samples
    // no texture.
    const size_t n = draw_items.size();
    size_t begin = 0;
    while (begin < n) {
        const DrawItem& first = draw_items[begin];
        uint32_t texture = 0;
        std::array<float, 2> run_texel{};
        size_t end = begin;
        for (; end < n; ++end) {
            const DrawItem& item = draw_items[end];
            if (item.transparent != first.transparent || item.pass != first.pass) break;
            if (fill(item)) continue;
            if (!through_white_texel(item) || (texture != 0 && item.texture != texture)) break;
            if (texture == 0) {
                texture = item.texture;
                run_texel = texel;
            }
        }
        if (texture != 0) {
            for (size_t j = begin; j < end; ++j) {
                DrawItem& item = draw_items[j];
                if (!fill(item)) continue;
                item.program = DRAW_PROGRAM_TEXTURE;
                item.texture = texture;
                item.through_white_texel = 1;
                item.white_texel[0] = run_texel[0];
                item.white_texel[1] = run_texel[1];
            }
        }
        begin = std::max(end, begin + 1);
    }
}

ViewportEdges::Reach UShapeRendererOpenGL_3::find_reach(const DrawItem& item, uint8_t* edges) {
    constexpr uint32_t BOX_VERTICES = ViewportEdges::RUN_VERTICES;
    const UShape& shape = *item.shape;
    const uint32_t count = item.count;
    const uint32_t runs = (count + BOX_VERTICES - 1) / BOX_VERTICES;
    // Bounds and edges of the positions point(i) reads, a loop of its own for each source.
    const auto reach_of = [&](auto point, bool kept) {
        // An outline's corners are bounded here, other vertices as a kept list is where it is kept.
        const auto bound_runs = [&](ViewportEdges::Box* boxes) {
            for (uint32_t run = 0; run < runs; ++run) {
                // The four coordinates at once, in locals (which the positions read cannot alias).
                floats4 low = splat4(INFINITY);
                floats4 high = splat4(-INFINITY);
                const uint32_t end = std::min(count, (run + 1) * BOX_VERTICES);
                for (uint32_t i = run * BOX_VERTICES; i < end; ++i) {
                    const floats4 p = point(i);
                    low = lesser4(p, low);
                    high = greater4(p, high);
                }
                store4(boxes[run].low, low);
                store4(boxes[run].high, high);
            }
        };
        // A kept list's runs, and their whole box, were bounded where it was kept.
        const ViewportEdges::Box* boxes = nullptr;
        ViewportEdges::Box whole;
        if (kept && item.first == 0 && shape.kept->bounds.runs.size() == runs) {
            boxes = shape.kept->bounds.runs.data();
            whole = shape.kept->bounds.whole;
        } else {
            run_boxes.resize(runs);
            bound_runs(run_boxes.data());
            boxes = run_boxes.data();
            for (uint32_t run = 0; run < runs; ++run) whole.extend(boxes[run]);
        }
        // Kept vertices are written moved, and their bounds with them.
        const float* shift = kept ? shape.kept_shift : nullptr;
        const auto placed = [&](const ViewportEdges::Box& box) { return shift != nullptr ? box.moved(shift) : box; };
        const ViewportEdges::Reach reach = viewport_edges.classify(placed(whole));
        if (reach != ViewportEdges::REACH_STRADDLES) return reach;
        for (uint32_t run = 0; run < runs; ++run) {
            const uint32_t begin = run * BOX_VERTICES;
            const uint32_t end = std::min(count, begin + BOX_VERTICES);
            uint8_t beyond = 0;
            const ViewportEdges::Reach run_reach = viewport_edges.classify_part(placed(boxes[run]), &beyond);
            if (run_reach != ViewportEdges::REACH_STRADDLES) {
                std::fill(edges + begin, edges + end, beyond);
            } else if (shift != nullptr) {
                for (uint32_t i = begin; i < end; ++i) {
                    const floats4 p = point(i);
                    edges[i] = viewport_edges.edges(p[0] + shift[0], p[1] + shift[1], p[2] + shift[2], p[3]);
                }
            } else {
                for (uint32_t i = begin; i < end; ++i) {
                    const floats4 p = point(i);
                    edges[i] = viewport_edges.edges(p[0], p[1], p[2], p[3]);
                }
            }
        }
        return reach;
    };
    // The positions: an outline's corners (w 1), a kept list's or the vertices' own.
    if (shape.stored_outline >= 0) {
        const std::array<float, 3>* corners =
            shape_processor.outlines.positions.data() + stored_outline(shape).first_corner;
        return reach_of(
            [corners](uint32_t i) {
                return floats4{corners[i][0], corners[i][1], corners[i][2], 1.0f};
            },
            false);
    }
    if (shape.kept) {
        const float* positions = shape.kept->vertices.positions[item.first].data();
        return reach_of([positions](uint32_t i) { return load4(positions + 4 * i); }, true);
    }
    const float* positions = shape.vertices[item.first].position;
    constexpr size_t stride = sizeof(Vertex) / sizeof(float);
    return reach_of([positions](uint32_t i) { return load4(positions + i * stride); }, false);
}

void UShapeRendererOpenGL_3::upload_geometry(const mat4& view_projection) {
    transforms.clear();
    // The few matrices last used in the current block: strokes (drawn with the identity, their
    // outlines being in the world already) and the fills between them take turns, and each
    // finds its own again instead of adding a copy and splitting the batches at every block.
    std::array<uint32_t, 4> recent{};
    size_t recent_count = 0;
    const auto matrix_index = [&](const mat4& m) {
        const size_t block = transforms.empty() ? 0 : (transforms.size() - 1) / matrices_per_block;
        for (size_t k = 0; k < recent_count; ++k) {
            const uint32_t at = recent[k];
            if (at / matrices_per_block == block && mat4_same_bits(transforms[at], m)) return at;
        }
        transforms.push_back(m);
        const uint32_t at = static_cast<uint32_t>(transforms.size() - 1);
        if (recent_count < recent.size()) ++recent_count;
        std::copy_backward(recent.begin(), recent.begin() + static_cast<std::ptrdiff_t>(recent_count - 1),
                           recent.begin() + static_cast<std::ptrdiff_t>(recent_count));
        recent[0] = at;
        return at;
    };
    // First the matrices and where each item lies, so that what lies beyond the viewport takes
    // no room in the stream.
    uint64_t vertex_total = 0;
    uint64_t flat_total = 0;
    uint64_t instance_total = 0;
    uint32_t copied = 0;
    int64_t edges_matrix = -1;
    // The edges of the matrix tested before the present one.
    ViewportEdges spare_edges;
    int64_t spare_edges_matrix = -1;
    const bool from_copies = draw_kept_from_copies && has_draw_commands;
    if (from_copies) kept_copies.begin();
    command_ranges.clear();
    for (DrawItem& item : draw_items) {
        item.transforms_block = -1;
        item.reach = ViewportEdges::REACH_INSIDE;
        item.copy = nullptr;
        if (item.program < DRAW_PROGRAM_COLOR) {
            instance_total += item.count;
            continue;
        }
        const UShape& shape = *item.shape;
        const uint64_t edges_first = vertex_total + flat_total;
        item.edges_first = static_cast<uint32_t>(edges_first);
        if (item.count != 0 && shape.shader == nullptr) {
            const uint32_t index = matrix_index(shape.model_matrix);
            item.transforms_block = static_cast<int32_t>(index / matrices_per_block);
            item.transform_id = index % matrices_per_block + 1;
            // Kept geometry found inside the viewport where it was kept, under this camera, is
            // not tested again.
            const bool known_inside = shape.kept && shape.kept_reach == ViewportEdges::REACH_INSIDE &&
                                      mat4_same_bits(shape.kept->bounds.view_projection, view_projection);
            const bool tested =
                cull_beyond_viewport && !known_inside && item.batchable && item.program <= DRAW_PROGRAM_TEXTURE_LIGHTS;
            if (tested && edges_matrix != index) {
                // Strokes (in the world) and fills (under the canvas's matrix) take turns: the
                // edges of the matrix before are kept aside rather than made again.
                std::swap(viewport_edges, spare_edges);
                std::swap(edges_matrix, spare_edges_matrix);
                if (edges_matrix != index) {
                    viewport_edges.set_matrices(view_projection, transforms[index]);
                    edges_matrix = index;
                }
            }
            if (from_copies && shape.kept && draws_flat(item) && item.first == 0 &&
                item.count == shape.kept->vertices.size()) {
                // Drawn from its copy, a kept shape is drawn whole: the driver leaves out its
                // triangles beyond the viewport as the upload would have, and one wholly beyond
                // is left out here.
                const ViewportEdges::Reach reach =
                    tested ? viewport_edges.classify(shape.kept->bounds.whole.moved(shape.kept_shift))
                           : ViewportEdges::REACH_INSIDE;
                if (reach == ViewportEdges::REACH_BEYOND) {
                    item.reach = reach;
                    item.count = 0;
                } else {
                    const float* texel = item.through_white_texel ? item.white_texel : nullptr;
                    item.copy = kept_copies.use(*shape.kept, {shape.fan_indexed, texel});
                    if (item.copy != nullptr) choose_ranges(item, reach);
                }
            }
            if (tested && item.copy == nullptr && item.count != 0) {
                if (vertex_edges.size() < edges_first + item.count) vertex_edges.resize(edges_first + item.count);
                item.reach = find_reach(item, vertex_edges.data() + edges_first);
                // No index will refer to its vertices: they are not written.
                if (item.reach == ViewportEdges::REACH_BEYOND) item.count = 0;
            }
        }
        item.flat = draws_flat(item) ? 1 : 0;
        if (item.copy != nullptr) {
            // It takes no room in the upload.
            ++copied;
            continue;
        }
        (item.flat ? flat_total : vertex_total) += item.count;
    }
    const uint32_t v_count = static_cast<uint32_t>(vertex_total);
    const uint32_t f_count = static_cast<uint32_t>(flat_total);
    const uint32_t i_count = static_cast<uint32_t>(instance_total);

    Vertex* vertex_out = nullptr;
    FlatVertex* flat_out = nullptr;
    uint32_t first_vertex = 0;
    uint32_t first_flat = 0;
    if (v_count > 0) {
        const auto [pointer, first] = vertex_stream.map(v_count);
        vertex_out = static_cast<Vertex*>(pointer);
        first_vertex = first;
    }
    if (f_count > 0) {
        const auto [pointer, first] = flat_stream.map(f_count);
        flat_out = static_cast<FlatVertex*>(pointer);
        first_flat = first;
    }
    const bool streamed = vertex_out != nullptr && can_stream_to(vertex_out);
    // The flat items' records lie one after another in the order of the items: one writer
    // pairs them across items, and streams the pairs it finds aligned.
    FlatVertexWriter flat_writer(flat_out);
    uint32_t r = first_vertex;
    uint32_t rf = first_flat;
    uint32_t k = 0;
    const auto put = [&](auto& out, const VertexParts& v) {
        if constexpr (std::is_same_v<std::decay_t<decltype(out)>, FlatVertexWriter>) {
            out.put(v);
        } else {
            put_vertex(out++, v, streamed);
        }
    };
    // An item's vertices, of either record (out a Vertex* or the flat writer), each written
    // once, in one pass, in registers.
    const auto write_item = [&](const DrawItem& item, auto& out) {
        const UShape& shape = *item.shape;
        const uint32_t id = item.transform_id;
        if (shape.stored_outline >= 0) {
            // Outlines are written here once, from their compact form.
            const float* texel = item.through_white_texel ? item.white_texel : nullptr;
            write_outline_vertices(shape_processor.outlines, stored_outline(shape), {id, texel, streamed}, out);
            return;
        }
        const uint32_t count = item.count;
        // Kept vertices moved (x, y and z; w as it is), those drawn through a white texel with
        // its coordinates, and the lower half of the transform word set (the upper half, user
        // data, kept).
        const floats4 shift{shape.kept_shift[0], shape.kept_shift[1], shape.kept_shift[2], 0.0f};
        const floats4 texel{item.white_texel[0], item.white_texel[1], 0.0f, 0.0f};
        const ints4 xyz{-1, -1, -1, 0};
        const ints4 first_two{-1, -1, 0, 0};
        const ints4 kept_word{-1, -1, -1, static_cast<int32_t>(0xFFFF0000u)};
        const ints4 id_word{0, 0, 0, static_cast<int32_t>(id)};
        const auto finish = [&](VertexParts& v, auto through_texel) {
            if constexpr (through_texel) v.part[3] = select4(first_two, texel, v.part[3]);
            v.part[3] = (floats4)(((ints4)v.part[3] & kept_word) | id_word);
        };
        if (shape.kept) {
            // From the kept form: each run's look once, each position moved.
            const KeptVertices& kept = shape.kept->vertices;
            const auto write_kept = [&](auto through_texel) {
                const uint32_t end = item.first + count;
                uint32_t i = item.first;
                for (const KeptVertices::Run& run : kept.runs) {
                    if (run.end <= i) continue;
                    VertexParts v;
                    for (int p = 0; p < 3; ++p) v.part[p + 1] = load4(kept.looks[run.look].data() + 4 * p);
                    finish(v, through_texel);
                    const uint32_t run_end = std::min(run.end, end);
                    const std::array<float, 4>* positions = kept.positions.data() + i;
                    const auto moved = [&](uint32_t k) {
                        const floats4 p = load4(positions[k].data());
                        return select4(xyz, p + shift, p);
                    };
                    if constexpr (std::is_same_v<std::decay_t<decltype(out)>, FlatVertexWriter>) {
                        // A flat record takes no w: nothing to keep of it.
                        out.put_run(run_end - i, v.part[2], v.part[3],
                                    [&](uint32_t k) { return load4(positions[k].data()) + shift; });
                        i = run_end;
                    } else {
                        for (uint32_t k = 0; i < run_end; ++i, ++k) {
                            v.part[0] = moved(k);
                            put(out, v);
                        }
                    }
                    if (i == end) break;
                }
            };
            if (item.through_white_texel) {
                write_kept(std::true_type{});
            } else {
                write_kept(std::false_type{});
            }
            return;
        }
        const Vertex* in = shape.vertices.data() + item.first;
        const auto write = [&](auto through_texel) {
            for (uint32_t i = 0; i < count; ++i) {
                VertexParts v = load_vertex(in[i]);
                finish(v, through_texel);
                put(out, v);
            }
        };
        if (item.through_white_texel) {
            write(std::true_type{});
        } else {
            write(std::false_type{});
        }
    };
    for (DrawItem& item : draw_items) {
        if (item.program < DRAW_PROGRAM_COLOR) {
            item.base = k++;
            continue;
        }
        if (item.copy != nullptr) continue;
        if (item.flat) {
            item.base = rf;
            if (item.count != 0) write_item(item, flat_writer);
            rf += item.count;
            continue;
        }
        item.base = r;
        if (item.count == 0) continue;
        Vertex* out = vertex_out + (r - first_vertex);
        if (item.shape->shader != nullptr) {
            std::memcpy(out, item.shape->vertices.data() + item.first, item.count * sizeof(Vertex));
        } else {
            write_item(item, out);
        }
        r += item.count;
    }
    flat_writer.finish();
    if (streamed || f_count > 0) end_streaming();
    if (v_count > 0) {
        vertex_stream.unmap();
        counters.uploaded_bytes += static_cast<uint64_t>(v_count) * sizeof(Vertex);
    }
    if (f_count > 0) {
        flat_stream.unmap();
        counters.uploaded_bytes += static_cast<uint64_t>(f_count) * sizeof(FlatVertex);
    }
    if (i_count > 0) {
        const auto [pointer, first_instance] = instance_stream.map(i_count);
        uint8_t* out = static_cast<uint8_t*>(pointer);
        for (DrawItem& item : draw_items) {
            if (item.program >= DRAW_PROGRAM_COLOR) continue;
            const UShape& shape = *item.shape;
            uint8_t* record = out + static_cast<size_t>(item.base) * 96;
            std::memcpy(record, shape.instance_transform.data(), 64);
            std::memcpy(record + 64, shape.instance_color.data(), 16);
            std::memcpy(record + 80, shape.instance_uv_rect.data(), 16);
            item.base += first_instance;
        }
        instance_stream.unmap();
        counters.uploaded_bytes += static_cast<uint64_t>(i_count) * 96;
    }
    upload_indices();
    if (copied > 0) place_copied_items(copied);
    const uint32_t first_block = upload_transforms();
    first_transforms_block = first_block;
    for (DrawItem& item : draw_items) {
        if (item.transforms_block != -1) item.transforms_block += static_cast<int32_t>(first_block);
    }
}

void UShapeRendererOpenGL_3::choose_ranges(DrawItem& item, ViewportEdges::Reach reach) {
    item.first_range = static_cast<uint32_t>(command_ranges.size());
    const std::vector<ViewportEdges::Box>& groups = kept_copies.groups_of(item.copy);
    const uint32_t indices = 3 * KeptCopies::GROUP_TRIANGLES;
    const uint32_t end = kept_copies.index_count_of(item.copy);
    if (reach != ViewportEdges::REACH_STRADDLES) {
        command_ranges.push_back({0, end});
    } else {
        // The groups not wholly beyond an edge (whose triangles would all lie beyond it), in
        // runs, in their order. A span's bounds hold its groups' bounds, and each edge's least
        // and greatest value over a box within another lie within those over the other (the
        // products and sums round monotonically): a span inside or beyond takes its groups
        // with it, and only the groups of a span that straddles are tested.
        const std::vector<ViewportEdges::Box>& spans = kept_copies.spans_of(item.copy);
        const float* shift = item.shape->kept_shift;
        bool open = false;
        const auto take = [&](uint32_t first_group, uint32_t group_end) {
            if (open) {
                command_ranges.back()[1] = std::min(end, group_end * indices);
            } else {
                command_ranges.push_back({first_group * indices, std::min(end, group_end * indices)});
                open = true;
            }
        };
        const auto group_count = static_cast<uint32_t>(groups.size());
        for (uint32_t span = 0; span < spans.size(); ++span) {
            const uint32_t first = span * KeptCopies::SPAN_GROUPS;
            const uint32_t last = std::min(group_count, first + KeptCopies::SPAN_GROUPS);
            uint8_t beyond = 0;
            const ViewportEdges::Reach span_reach = viewport_edges.classify_part(spans[span].moved(shift), &beyond);
            if (span_reach == ViewportEdges::REACH_BEYOND) {
                open = false;
                continue;
            }
            if (span_reach == ViewportEdges::REACH_INSIDE) {
                take(first, last);
                continue;
            }
            for (uint32_t g = first; g < last; ++g) {
                if (viewport_edges.classify_part(groups[g].moved(shift), &beyond) == ViewportEdges::REACH_BEYOND) {
                    open = false;
                } else {
                    take(g, g + 1);
                }
            }
        }
    }
    item.command_count = static_cast<uint32_t>(command_ranges.size()) - item.first_range;
}

void UShapeRendererOpenGL_3::place_copied_items(uint32_t count) {
    kept_copies.place();
    counters.uploaded_bytes += kept_copies.take_written_bytes();
    const auto [moves, first_move] = move_stream.map(count);
    const auto ranges = static_cast<uint32_t>(command_ranges.size());
    const auto [commands, first_command] = command_stream.map(ranges);
    auto* record = static_cast<float*>(moves);
    auto* command = static_cast<uint32_t*>(commands);
    uint32_t move = first_move;
    for (DrawItem& item : draw_items) {
        if (item.copy == nullptr) continue;
        const KeptCopies::Place place = kept_copies.place_of(item.copy);
        item.command = first_command + item.first_range;
        item.index_count = 0;
        // The move and the transform id that the copy's vertices leave to the draw.
        std::memcpy(record, item.shape->kept_shift, 3 * sizeof(float));
        record[3] = static_cast<float>(item.transform_id);
        record += 4;
        for (uint32_t r = item.first_range; r < item.first_range + item.command_count; ++r) {
            const std::array<uint32_t, 2>& range = command_ranges[r];
            command[0] = range[1] - range[0];
            command[1] = 1;
            command[2] = place.first_index + range[0];
            command[3] = place.base_vertex;
            command[4] = move;
            command += 5;
            item.index_count += range[1] - range[0];
        }
        ++move;
    }
    command_stream.unmap();
    move_stream.unmap();
    counters.uploaded_bytes += uint64_t{count} * 16 + uint64_t{ranges} * 20;
}

bool UShapeRendererOpenGL_3::draws_flat(const DrawItem& item) const {
    if ((item.program != DRAW_PROGRAM_COLOR && item.program != DRAW_PROGRAM_TEXTURE) || !item.batchable ||
        item.shape->shader != nullptr || item.shape->vertex_buffer != nullptr)
        return false;
    // The role draw_batch draws it in.
    if (replaced_roles[item.texture != 0 ? SHADER_ROLE_TEXTURE : SHADER_ROLE_COLOR]) return false;
    // A flat record has no w: the attribute gives 1. An outline's corners have w 1.
    const UShape& shape = *item.shape;
    if (shape.stored_outline >= 0) return true;
    if (shape.kept) return shape.kept->vertices.unit_w;
    const Vertex* in = shape.vertices.data() + item.first;
    for (uint32_t i = 0; i < item.count; ++i) {
        if (in[i].position[3] != 1.0f) return false;
    }
    return true;
}

void UShapeRendererOpenGL_3::upload_indices() {
    uint64_t total = 0;
    for (DrawItem& item : draw_items) {
        item.index_count = 0;
        if (!item.batchable || item.program < DRAW_PROGRAM_COLOR || item.program > DRAW_PROGRAM_TEXTURE_LIGHTS)
            continue;
        // A copy's indices are its own.
        if (item.reach == ViewportEdges::REACH_BEYOND || item.copy != nullptr) continue;
        const std::vector<uint32_t>& indices = item.shape->drawn_indices();
        if (item.shape->fan_indexed) {
            item.index_count = item.count >= 3 ? (item.count - 2) * 3 : 0;
        } else if (item.shape->stored_outline >= 0) {
            const OutlineStore::Outline& outline = stored_outline(*item.shape);
            item.index_count = round_down(outline.index_end - outline.first_index, 3);
        } else {
            item.index_count = indices.empty() ? item.count : round_down(static_cast<uint32_t>(indices.size()), 3);
        }
        total += item.index_count;
    }
    // The index binding belongs to the vertex array: map it with that array bound.
    gl_state_cache.bind_vertex_array(vertex_array);
    const auto [pointer, first_index] = index_stream.map(static_cast<uint32_t>(total));
    uint32_t* out = static_cast<uint32_t*>(pointer);
    uint32_t at = first_index;
    for (DrawItem& item : draw_items) {
        if (item.copy != nullptr) continue;
        item.first_index = at;
        if (item.index_count == 0) continue;
        const std::vector<uint32_t>& indices = item.shape->drawn_indices();
        // In locals: the item's fields might otherwise be read again after every index written.
        const uint32_t base = item.base;
        const uint32_t count = item.index_count;
        const uint32_t* from = item.shape->stored_outline >= 0
                                   ? shape_processor.outlines.indices.data() + stored_outline(*item.shape).first_index
                                   : indices.data();
        const bool one_per_vertex = indices.empty() && item.shape->stored_outline < 0;
        if (item.reach == ViewportEdges::REACH_STRADDLES) {
            // The triangles whose corners all lie beyond one edge are left out, the others
            // kept in their order.
            const uint8_t* edges = vertex_edges.data() + item.edges_first;
            uint32_t kept = 0;
            const auto keep = [&](uint32_t a, uint32_t b, uint32_t c) {
                if ((edges[a] & edges[b] & edges[c]) != 0) return;
                out[kept] = base + a;
                out[kept + 1] = base + b;
                out[kept + 2] = base + c;
                kept += 3;
            };
            if (item.shape->fan_indexed) {
                for (uint32_t i = 1; i + 1 < item.count; ++i) keep(0, i, i + 1);
            } else if (one_per_vertex) {
                for (uint32_t i = 0; i < count; i += 3) keep(i, i + 1, i + 2);
            } else {
                for (uint32_t i = 0; i < count; i += 3) keep(from[i], from[i + 1], from[i + 2]);
            }
            item.index_count = kept;
        } else if (item.shape->fan_indexed) {
            uint32_t* triangle = out;
            const uint32_t corners = item.count;
            for (uint32_t i = 1; i + 1 < corners; ++i, triangle += 3) {
                triangle[0] = base;
                triangle[1] = base + i;
                triangle[2] = base + i + 1;
            }
        } else if (one_per_vertex) {
            for (uint32_t i = 0; i < count; ++i) out[i] = base + i;
        } else {
            for (uint32_t i = 0; i < count; ++i) out[i] = base + from[i];
        }
        out += item.index_count;
        at += item.index_count;
    }
    index_stream.unmap();
    counters.uploaded_bytes += static_cast<uint64_t>(at - first_index) * 4;
}

uint32_t UShapeRendererOpenGL_3::upload_transforms() {
    bound_transforms_block = -1;
    const size_t n = transforms.size();
    if (n == 0) return 0;
    const uint32_t blocks = static_cast<uint32_t>((n + matrices_per_block - 1) / matrices_per_block);
    const auto [pointer, first_block] = transforms_stream.map(blocks);
    uint8_t* out = static_cast<uint8_t*>(pointer);
    for (uint32_t b = 0; b < blocks; ++b) {
        const size_t begin = static_cast<size_t>(b) * matrices_per_block;
        const size_t count = std::min<size_t>(matrices_per_block, n - begin);
        std::memcpy(out + static_cast<size_t>(b) * transforms_block_stride, transforms[begin].data(),
                    count * sizeof(mat4));
    }
    transforms_stream.unmap();
    return first_block;
}

void UShapeRendererOpenGL_3::fence_streams() {
    vertex_stream.fence();
    flat_stream.fence();
    index_stream.fence();
    transforms_stream.fence();
    instance_stream.fence();
    move_stream.fence();
    command_stream.fence();
    flushes_in_flight.fence();
}

}  // namespace ostrel
