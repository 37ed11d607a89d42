// Draw items, batches and passes of the OpenGL 3.3 shape renderer.

#include <cstring>
#include <iterator>

#include "graphics/PGraphics.h"
#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/UShapeRendererOpenGL_3.h"
#include "graphics/opengl/UShapeRendererOpenGL_3_counts.h"
#include "graphics/opengl/gl_api.h"

namespace ostrel {

namespace {

// Joins neighbouring draw items into batches and issues the GL calls that draw them. The flush
// classifies shapes into items and uploads their geometry, and only then are batches built,
// because joining compares each item's place in the streams. Two items can share a batch only when
// they agree on everything a single call fixes: pass, program, texture, lights, mode, transform
// block and vertex layout. Frame uniforms go out next, then the batches are drawn either pass by
// pass or in submission order. The current program, the bound transform block and the last
// uploaded light states are remembered between batches so that repeated binds and uploads are
// skipped.
bool same_batch_keys(const DrawItem& a, const DrawItem& b) {
    return a.pass == b.pass && a.program == b.program && a.texture == b.texture && a.light_state == b.light_state &&
           a.gl_mode == b.gl_mode && a.transparent == b.transparent && a.transforms_block == b.transforms_block &&
           a.flat == b.flat;
}

// The row order is part of the contract: converted_draw indexes this table by conversion number,
// so a row moved or inserted changes what existing numbers draw.
constexpr ConvertedDraw converted_draws[] = {
    {DRAW_PROGRAM_LINE, GL_TRIANGLES, 3},
    {DRAW_PROGRAM_POINT, GL_TRIANGLES, 3},
    {DRAW_PROGRAM_LINE_BARYCENTRIC, GL_TRIANGLES, 3},
    {DRAW_PROGRAM_LINE_GEOMETRY, GL_LINES, 2},
    {DRAW_PROGRAM_POINT_GEOMETRY, GL_POINTS, 1},
};

}  // namespace

// Conversion numbers count from 1, so 0 and anything above 5 give nullptr, meaning an ordinary
// shape. Number 4, for example, gives the fourth row: the line geometry program, GL_LINES, two
// vertices a primitive.
const ConvertedDraw* converted_draw(uint8_t shader_conversion) {
    if (shader_conversion < 1 || shader_conversion > std::size(converted_draws)) return nullptr;
    return &converted_draws[shader_conversion - 1];
}

// Fills in the item for shapes the renderer's own programs can draw. Both false returns come
// before any field is written, so the item stays as it was constructed; the submission-order path
// relies on this, pushing the item without looking at the result.
bool UShapeRendererOpenGL_3::classify_shape(DrawItem& item, UShape& shape) {
    if (shape.shader != nullptr || shape.vertex_buffer != nullptr) return false;
    if (const ConvertedDraw* converted = converted_draw(shape.shader_conversion)) {
        item.gl_mode = converted->gl_mode;
        // A trailing part of a primitive must go, or in a joined batch its vertices would pair
        // with those of the next item: 8 vertices of a triangle conversion become 6.
        item.count = round_down(item.count, converted->primitive_size);
        item.program = converted->program;
    } else {
        // An explicit draw kind overrides the shape's mode; the mode counts only under
        // SHAPE_KIND_AS_MODE.
        const int32_t kind = shape.draw_kind == SHAPE_KIND_AS_MODE ? shape.mode : shape.draw_kind;
        if (kind != TRIANGLES) return false;
        item.gl_mode = GL_TRIANGLES;
        // An indexed shape's vertices are not triangles of their own: all are uploaded.
        if (shape.stored_outline >= 0) {
            // A stored outline's vertices live in the shared outline store, so its corner range
            // there gives the count, not the shape's own vertex list.
            const OutlineStore::Outline& outline = stored_outline(shape);
            item.count = outline.corner_end - outline.first_corner;
        } else if (shape.drawn_indices().empty() && !shape.fan_indexed) {
            item.count = round_down(item.count, 3);
        }
        if (shape.lighting) item.light_state = static_cast<uint32_t>(shape.light_state_index);
        // The sum relies on the fill programs being numbered in a row, textured one above plain
        // and lit two above unlit: a lit, textured shape gets DRAW_PROGRAM_COLOR + 3.
        item.program = DRAW_PROGRAM_COLOR + (shape.texture_id != 0 ? 1 : 0) + (shape.lighting ? 2 : 0);
    }
    item.texture = static_cast<uint32_t>(shape.texture_id);
    item.transparent = shape.transparent ? 1 : 0;
    // A transparent box or sphere goes to render_shape, which draws it with face culling.
    item.batchable = shape.transparent && shape.closed_mesh ? 0 : 1;
    return true;
}

// Each item is compared with the last batch only, which keeps the drawing order: items with keys
// A, B, A make three batches, not two. Bases, first indices and commands must already be set by
// upload_geometry.
void UShapeRendererOpenGL_3::build_batches() {
    batches.clear();
    for (size_t i = 0; i < draw_items.size(); ++i) {
        const DrawItem& item = draw_items[i];
        if (!batches.empty()) {
            DrawBatch& last = batches.back();
            const DrawItem& tail = draw_items[last.first_item + last.item_count - 1];
            // Copies are drawn by their commands, the others by a range of the streams.
            const bool joins = item.copy != nullptr ? tail.copy != nullptr
                                                    : tail.copy == nullptr && last.first + last.count == item.base &&
                                                          last.first_index + last.index_count == item.first_index;
            // For streamed items, a batch covering vertices 100 to 105 takes only an item whose
            // base is 106, and its indices must follow on likewise. An item culled to no vertices
            // still joins, since its base is the running position and it adds nothing.
            if (item.batchable && tail.batchable && joins && same_batch_keys(item, tail)) {
                ++last.item_count;
                last.count += item.count;
                last.index_count += item.index_count;
                // Consecutive copies have consecutive commands, because their ranges were gathered
                // in item order, so adding up the counts is enough to describe the run.
                last.command_count += item.command_count;
                continue;
            }
        }
        batches.push_back({static_cast<uint32_t>(i), 1, item.base, item.count, item.first_index, item.index_count});
        batches.back().first_command = item.command;
        batches.back().command_count = item.command_count;
    }
    // The transform ids each batch's triangles use.
    for (DrawBatch& batch : batches) {
        // Counts distinct ids up to 3, where 3 means "more than two" and ends the search. Ids 5,
        // 5, 9 give a count of 2 with 5 and 9 stored; a further 7 makes it 3 and is not stored.
        // Items without indices draw nothing here and must not use up a place.
        for (uint32_t i = batch.first_item; i < batch.first_item + batch.item_count; ++i) {
            const DrawItem& item = draw_items[i];
            if (item.index_count == 0 || batch.transform_id_count > 2) continue;
            const uint32_t id = item.transform_id;
            const uint8_t n = batch.transform_id_count;
            if ((n >= 1 && batch.transform_ids[0] == id) || (n == 2 && batch.transform_ids[1] == id)) continue;
            if (n < 2) batch.transform_ids[n] = id;
            ++batch.transform_id_count;
        }
    }
}

// Returns nullptr whenever the batch has to be drawn by the role's ordinary program: for lit
// roles, a replaced program, no transform block, or a number of matrices other than one or two.
UShapeRendererOpenGL_3::TwoMatrixProgram* UShapeRendererOpenGL_3::two_matrix_program_for(const DrawBatch& batch,
                                                                                         uint32_t role) {
    if (role != SHADER_ROLE_COLOR && role != SHADER_ROLE_TEXTURE) return nullptr;
    TwoMatrixProgram& two = two_matrix_programs[role == SHADER_ROLE_COLOR ? 0 : 1];
    const DrawItem& item = draw_items[batch.first_item];
    if (two.program.id == 0 || replaced_roles[role] || item.transforms_block == -1 || batch.transform_id_count == 0 ||
        batch.transform_id_count > 2)
        return nullptr;
    return &two;
}

void UShapeRendererOpenGL_3::use_two_matrix_program(TwoMatrixProgram& two, const DrawBatch& batch,
                                                    const DrawItem& item) {
    if (two.program.id != current_program.id) {
        current_program = two.program;
        gl_state_cache.use_program(two.program.id);
    }
    // The block's matrices as uploaded; ids count from 1.
    const size_t block = static_cast<size_t>(item.transforms_block - static_cast<int32_t>(first_transforms_block));
    // The item's block number was shifted by the stream's first block after upload, so that is
    // taken off again to index the CPU copy. With first block 5, block 7 is the third one here,
    // and id 1 reads transforms[2 * matrices_per_block].
    const auto matrix = [&](uint32_t id) -> const mat4& { return transforms[block * matrices_per_block + id - 1]; };
    const uint32_t first_id = batch.transform_ids[0];
    const mat4& first = matrix(first_id);
    // With a single id both uniforms get the same matrix, so the second never keeps one from an
    // earlier batch.
    const mat4& second = matrix(batch.transform_id_count == 2 ? batch.transform_ids[1] : first_id);
    const auto differs = [](const mat4& a, const mat4& b) { return !mat4_same_bits(a, b); };
    // Uniform values stay with their program object between uses, so each is sent only when it
    // differs from the last one sent. Until the first call has set everything, the remembered
    // values mean nothing and all three are sent.
    if (!two.set || differs(two.first, first)) {
        glUniformMatrix4fv(two.first_model, 1, GL_FALSE, first.data());
        two.first = first;
    }
    if (!two.set || differs(two.second, second)) {
        glUniformMatrix4fv(two.second_model, 1, GL_FALSE, second.data());
        two.second = second;
    }
    if (!two.set || two.id != first_id) {
        glUniform1ui(two.first_id, first_id);
        two.id = first_id;
    }
    two.set = true;
}

void UShapeRendererOpenGL_3::set_frame_uniforms(const mat4& view_projection, const mat4& view) {
    auto matrix = [](int32_t location, const mat4& m) {
        // GL silently ignores a location of -1, so that may pass; -2 would raise
        // GL_INVALID_OPERATION and is held back.
        if (location != -2) glUniformMatrix4fv(location, 1, GL_FALSE, m.data());
    };
    auto unit_zero = [](int32_t location) {
        if (location != -2) glUniform1i(location, 0);
    };
    if (counters.light_shapes > 0) {
        for (uint32_t role : {SHADER_ROLE_COLOR_LIGHTS, SHADER_ROLE_TEXTURE_LIGHTS}) {
            const ShaderProgram& p = roles[role];
            gl_state_cache.use_program(p.id);
            matrix(p.slot(ShaderProgram::U_VIEW_PROJECTION_MATRIX).location, view_projection);
            matrix(p.slot(ShaderProgram::U_VIEW_MATRIX).location, view);
            if (role == SHADER_ROLE_TEXTURE_LIGHTS) unit_zero(p.slot(ShaderProgram::U_TEXTURE_UNIT).location);
        }
    }
    if (counters.flat_shapes > 0) {
        for (uint32_t role : {SHADER_ROLE_COLOR, SHADER_ROLE_TEXTURE}) {
            // The two-matrix variants are program objects of their own and share no uniforms with
            // the role programs, so each needs the projection as well. The index assumes the
            // texture role directly follows the colour role.
            for (const ShaderProgram* p : {&roles[role], &two_matrix_programs[role - SHADER_ROLE_COLOR].program}) {
                if (p->id == 0) continue;
                gl_state_cache.use_program(p->id);
                matrix(p->slot(ShaderProgram::U_VIEW_PROJECTION_MATRIX).location, view_projection);
                if (role == SHADER_ROLE_TEXTURE) unit_zero(p->slot(ShaderProgram::U_TEXTURE_UNIT).location);
            }
        }
    }
    const int32_t stroke_mode = graphics->stroke_render_mode;
    if (counters.line_shapes > 0 &&
        (stroke_mode == STROKE_RENDER_MODE_LINE_SHADER || stroke_mode == STROKE_RENDER_MODE_BARYCENTRIC_SHADER)) {
        const ShaderProgram& p =
            roles[stroke_mode == STROKE_RENDER_MODE_LINE_SHADER ? SHADER_ROLE_LINE : SHADER_ROLE_LINE_BARYCENTRIC];
        gl_state_cache.use_program(p.id);
        // Takes the projection from the graphics object; in sorted drawing, begin_pass sets these
        // uniforms again with the projection passed to the flush.
        set_view_uniforms(p, view, graphics->projection_matrix, true, true, true);
    }
    if (counters.point_shapes > 0 && graphics->point_render_mode == POINT_RENDER_MODE_POINT_SHADER) {
        const ShaderProgram& p = roles[SHADER_ROLE_POINT];
        gl_state_cache.use_program(p.id);
        set_view_uniforms(p, view, graphics->projection_matrix, true, true, false);
        const int32_t at = p.slot(ShaderProgram::U_TEXTURE_UNIT).location;
        if (UniformSlot::found(at)) glUniform1i(at, 0);
    }
}

void UShapeRendererOpenGL_3::use_role_program(uint32_t role) {
    if (roles[role].id != current_program.id) {
        current_program = roles[role];
        gl_state_cache.use_program(current_program.id);
    } else {
        // The record is copied even when the id is unchanged, so that its uniform locations match
        // the role's present ones.
        current_program = roles[role];
    }
}

// Sets the GL state for a pass before its batches. State carries over from pass to pass: the lines
// pass sets no depth state and builds on what the points pass left.
void UShapeRendererOpenGL_3::begin_pass(uint8_t pass, bool has_batches, const mat4& view, const mat4& projection) {
    const int32_t stroke_mode = graphics->stroke_render_mode;
    const int32_t point_mode = graphics->point_render_mode;
    auto blend_on = [&]() { OGL_set_blend_mode(graphics->get_blend_mode()); };
    auto opaque_state = []() {
        OGL_enable_depth_test();
        OGL_enable_depth_write();
        gl_state_cache.set_blend_enabled(false);
    };
    // A point or line program, which widens by the viewport and, where its vertex stage widens,
    // by the perspective switch and for lines the scale; it blends.
    auto widening_program = [&](uint32_t role, bool perspective, bool scale) {
        // The program must be in use before its uniforms are set, since glUniform calls act on the
        // current program.
        use_role_program(role);
        set_view_uniforms(current_program, view, projection, true, perspective, scale);
        blend_on();
    };
    switch (pass) {
        case DRAW_PASS_OPAQUE:
            if (has_batches) opaque_state();
            break;
        case DRAW_PASS_POINTS:
            // The stroke mode is tested here too, so that the lines pass finds the depth state
            // ready even when there are no points.
            if ((stroke_mode >= STROKE_RENDER_MODE_NATIVE && stroke_mode <= STROKE_RENDER_MODE_GEOMETRY_SHADER) ||
                point_mode == POINT_RENDER_MODE_NATIVE || point_mode == POINT_RENDER_MODE_POINT_SHADER ||
                point_mode == POINT_RENDER_MODE_GEOMETRY_SHADER) {
                opaque_state();
                if (point_mode == POINT_RENDER_MODE_GEOMETRY_SHADER) {
                    widening_program(SHADER_ROLE_POINT_GEOMETRY, false, false);
                } else if (point_mode == POINT_RENDER_MODE_POINT_SHADER) {
                    widening_program(SHADER_ROLE_POINT, true, false);
                }
            }
            break;
        case DRAW_PASS_LINES:
            if (stroke_mode == STROKE_RENDER_MODE_GEOMETRY_SHADER) {
                widening_program(SHADER_ROLE_LINE_GEOMETRY, false, false);
            } else if (stroke_mode == STROKE_RENDER_MODE_LINE_SHADER ||
                       stroke_mode == STROKE_RENDER_MODE_BARYCENTRIC_SHADER) {
                widening_program(
                    stroke_mode == STROKE_RENDER_MODE_LINE_SHADER ? SHADER_ROLE_LINE : SHADER_ROLE_LINE_BARYCENTRIC,
                    true, true);
            }
            break;
        default:
            OGL_enable_depth_test();
            // Transparent items are hidden by what is already in the depth buffer but leave no
            // depth themselves, so they do not hide one another.
            OGL_disable_depth_write();
            blend_on();
            break;
    }
}

// Walks the batches once with a single cursor, so they must be sorted by pass, in the order the
// passes run. With three opaque batches, no points and two lines, the runs end at 3, 3 and 5.
// Looking at a batch's first item is enough, since all its items share one pass.
void UShapeRendererOpenGL_3::draw_sorted_passes(const mat4& view, const mat4& projection) {
    size_t at = 0;
    auto run_end = [&](uint8_t pass) {
        size_t end = at;
        while (end < batches.size() && draw_items[batches[end].first_item].pass == pass) ++end;
        return end;
    };
    for (uint8_t pass = DRAW_PASS_OPAQUE; pass <= DRAW_PASS_LINES; ++pass) {
        const size_t end = run_end(pass);
        begin_pass(pass, end > at, view, projection);
        for (; at < end; ++at) draw_batch(batches[at], false);
    }
    if (graphics->stroke_render_mode == STROKE_RENDER_MODE_BARYCENTRIC_SHADER) gl_state_cache.set_blend_enabled(false);
    const size_t end = run_end(DRAW_PASS_TRANSPARENT);
    begin_pass(DRAW_PASS_TRANSPARENT, end > at, view, projection);
    // The transparency switch of these items keeps the depth test on.
    const bool depth_test = graphics->hint_depth_test;
    graphics->hint_depth_test = true;
    for (; at < end; ++at) draw_batch(batches[at], false);
    // The hint belongs to the graphics object and outlives the flush, so the caller's value is put
    // back.
    graphics->hint_depth_test = depth_test;
}

// The first item stands for the whole batch, as joined items agree on all keys. In submission
// order no pass has set the blend state, so force makes each batch set its own.
void UShapeRendererOpenGL_3::draw_batch(const DrawBatch& batch, bool force) {
    const DrawItem& item = draw_items[batch.first_item];
    if (item.transforms_block != -1 && item.transforms_block != bound_transforms_block) {
        // Binds a whole block of 16384 bytes, however few matrices the batch uses.
        // upload_transforms resets the remembered block to -1, so the first batch with a block
        // after an upload binds afresh.
        gl_state_cache.bind_uniform_buffer_range(
            transforms_stream.buffer, static_cast<ptrdiff_t>(item.transforms_block) * transforms_block_stride,
            256 * 64);
        bound_transforms_block = item.transforms_block;
    }
    // Flat items' vertices are in their own stream, with their own layout.
    gl_state_cache.bind_vertex_array(item.copy != nullptr ? kept_copies.vertex_array()
                                     : item.flat          ? flat_vertex_array
                                                          : vertex_array);
    if (!item.batchable) {
        // Such a batch holds exactly one item, because build_batches never joins an item that is
        // not batchable.
        render_shape(*item.shape, item.base, item.transforms_block != -1);
        return;
    }
    // The fill programs draw by index only: a batch of theirs without indices has no triangle
    // left to draw (its items lie beyond the viewport).
    const bool fill_program = item.program >= DRAW_PROGRAM_COLOR && item.program <= DRAW_PROGRAM_TEXTURE_LIGHTS;
    if (batch.count == 0 || (fill_program && batch.index_count == 0)) return;
    if (force || item.pass == DRAW_PASS_TRANSPARENT) set_transparent_state(item.transparent != 0);
    switch (item.program) {
        case DRAW_PROGRAM_INSTANCED_COLOR:
        case DRAW_PROGRAM_INSTANCED_TEXTURE: {
            select_program(item.program);
            if (item.texture != 0) OGL_bind_texture(item.texture, false);
            // The item's mode only picks the mesh here; the draw uses the mesh's own mode. Each
            // item is one instance, so batch.count is the number of instances.
            const InstanceMesh& mesh = item.gl_mode == GL_TRIANGLE_FAN ? circle_mesh : quad_mesh;
            gl_state_cache.bind_vertex_array(mesh.vertex_array);
            // Must follow the binding of the mesh's vertex array, which is what records the
            // attribute pointers.
            bind_instance_attributes(batch.first);
            glDrawArraysInstanced(mesh.gl_mode, 0, static_cast<GLsizei>(mesh.vertex_count),
                                  static_cast<GLsizei>(batch.count));
            ++draw_calls;
            gl_state_cache.bind_vertex_array(vertex_array);
            return;
        }
        case DRAW_PROGRAM_COLOR:
        case DRAW_PROGRAM_TEXTURE:
        case DRAW_PROGRAM_COLOR_LIGHTS:
        case DRAW_PROGRAM_TEXTURE_LIGHTS: {
            const bool lit = item.program >= DRAW_PROGRAM_COLOR_LIGHTS;
            const uint32_t role = item.texture != 0 ? (lit ? SHADER_ROLE_TEXTURE_LIGHTS : SHADER_ROLE_TEXTURE)
                                                    : (lit ? SHADER_ROLE_COLOR_LIGHTS : SHADER_ROLE_COLOR);
            TwoMatrixProgram* two = two_matrix_program_for(batch, role);
            if (two != nullptr) {
                use_two_matrix_program(*two, batch, item);
                ++two_matrix_draws;
            } else if (roles[role].id != current_program.id) {
                // The whole record: a shape drawn one by one next reads its uniform locations.
                current_program = roles[role];
                gl_state_cache.use_program(roles[role].id);
            }
            if (item.texture != 0) OGL_bind_texture(item.texture, false);
            if (lit) {
                const uint32_t lit_role =
                    item.program == DRAW_PROGRAM_COLOR_LIGHTS ? SHADER_ROLE_COLOR_LIGHTS : SHADER_ROLE_TEXTURE_LIGHTS;
                // One remembered index for each lit program, as their uniforms are separate. An
                // index outside the light state list uploads nothing and leaves the remembered one
                // alone.
                int32_t& uploaded = uploaded_light_state[lit_role - SHADER_ROLE_COLOR_LIGHTS];
                if (static_cast<int32_t>(item.light_state) != uploaded &&
                    item.light_state < graphics->light_states.size()) {
                    upload_light_state(lit_role, graphics->light_states[item.light_state]);
                    uploaded = static_cast<int32_t>(item.light_state);
                }
            }
            break;
        }
        case DRAW_PROGRAM_POINT: {
            select_program(item.program);
            const int32_t at = roles[SHADER_ROLE_POINT].slot(ShaderProgram::U_USE_TEXTURE).location;
            if (UniformSlot::found(at)) glUniform1i(at, item.texture != 0 ? 1 : 0);
            // Without a texture of its own, the point draws with the white texture bound rather
            // than whichever one the last batch left.
            OGL_bind_texture(item.texture != 0 ? item.texture : white_texture, false);
            break;
        }
        default:
            select_program(item.program);
            break;
    }
    if (fill_program) {
        counters.fill_triangles += batch.index_count / 3;
        if (item.copy != nullptr) {
            gl_state_cache.bind_buffer(GL_DRAW_INDIRECT_BUFFER, command_stream.buffer);
            // Commands are five 32-bit words, hence the 20 bytes; the pointer is a byte offset
            // into the bound indirect buffer, so first command 3 starts at byte 60.
            glMultiDrawElementsIndirect(item.gl_mode, GL_UNSIGNED_INT,
                                        reinterpret_cast<const void*>(static_cast<uintptr_t>(batch.first_command) * 20),
                                        static_cast<GLsizei>(batch.command_count), 20);
        } else {
            // Indices were written with each item's base already added, so one call can span
            // several items. The pointer is a byte offset: first index 30 is byte 120.
            glDrawElements(item.gl_mode, static_cast<GLsizei>(batch.index_count), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(static_cast<uintptr_t>(batch.first_index) * 4));
        }
    } else {
        glDrawArrays(item.gl_mode, static_cast<GLint>(batch.first), static_cast<GLsizei>(batch.count));
    }
    ++draw_calls;
}

// Points attributes 2 to 7 at the batch's first instance, moving the offset instead of passing a
// base instance to the draw. A record is 96 bytes: the transform in attributes 2 to 5, the colour
// in 6, the texture rectangle in 7. For first 3 the base is 288 and the colour starts at 352. The
// instance buffer is bound first because each pointer call captures the current array buffer.
void UShapeRendererOpenGL_3::bind_instance_attributes(uint32_t first) {
    gl_state_cache.bind_array_buffer(instance_stream.buffer);
    const uintptr_t base = static_cast<uintptr_t>(first) * 96;
    for (GLuint a = 2; a <= 7; ++a) {
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, 96, reinterpret_cast<const void*>(base + (a - 2) * 16));
    }
}

}  // namespace ostrel
