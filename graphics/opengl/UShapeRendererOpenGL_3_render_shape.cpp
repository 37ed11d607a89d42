// Shapes that are drawn one by one: custom shaders, custom vertex buffers, transparent closed
// solids and native points and lines.

#include <algorithm>
#include <charconv>
#include <string>

#include "graphics/PGraphics.h"
#include "graphics/VertexBuffer.h"
#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/PShader.h"
#include "graphics/opengl/UShapeRendererOpenGL_3.h"
#include "graphics/opengl/gl_api.h"
#include "runtime/logging.h"

namespace ostrel {

namespace {

// Each flag lets its warning through once per run; render_shape runs for single shapes and would
// otherwise repeat the message for each one it cannot serve.
bool warned_unsupported_mode = false;
bool warned_custom_lighting = false;

// Both limits start at 1, so clamping to a range that GL left unfilled gives a size of 1.
struct NativeRange {
    bool known = false;
    float min = 1;
    float max = 1;
};
NativeRange line_width_range;
NativeRange point_size_range;

std::string one_decimal(float value) {
    char text[32];
    // to_chars adds no terminating null, so the text is cut at result.ptr; 10 becomes "10.0".
    const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 1);
    return std::string(text, result.ptr);
}

// Reads a range once per run and reports it as "<label> : <min>px :: <max>px".
const NativeRange& native_range(NativeRange& range, GLenum query, const char* label) {
    if (!range.known) {
        range.known = true;
        float values[2] = {1, 1};
        glGetFloatv(query, values);
        range.min = values[0];
        range.max = values[1];
        console(format_label(label), one_decimal(range.min), "px :: ", one_decimal(range.max), "px");
    }
    return range;
}

}  // namespace

void UShapeRendererOpenGL_3::apply_native_line_width_and_point_size(const UShape& shape) {
    if (graphics == nullptr) return;
    const float density = static_cast<float>(graphics->get_pixel_density());
    if (shape.mode >= LINES && shape.mode <= LINE_LOOP) {
        // Outside the native mode the line width stays as it is and its range is not queried,
        // whereas the points branch reads its range in either mode.
        if (graphics->stroke_render_mode != STROKE_RENDER_MODE_NATIVE) return;
        const NativeRange& r = native_range(line_width_range, GL_LINE_WIDTH_RANGE, "native line width range");
        // GL rejects a width of zero or less, and the clamp also holds wide strokes to the limit:
        // density 2 and weight 3 ask for 6 px, which a range of 1 to 4 cuts to 4.
        glLineWidth(std::clamp(density * shape.stroke_weight, r.min, r.max));
    } else if (shape.mode == POINTS) {
        const NativeRange& r = native_range(point_size_range, GL_POINT_SIZE_RANGE, "native point size range");
        if (graphics->point_render_mode == POINT_RENDER_MODE_NATIVE) {
            glPointSize(std::clamp(density * shape.point_size, r.min, r.max));
        }
    }
}

// Draws one shape by setting blending, program, lights and texture in turn and then issuing the
// draw. Unless the shape brings its own vertex buffer, its vertices must already lie in one run
// from first_vertex in the buffer behind vertex_array.
void UShapeRendererOpenGL_3::render_shape(UShape& shape, uint32_t first_vertex, bool has_transform_block) {
    if (graphics == nullptr) return;
    if (shape.mode >= POINTS && shape.mode <= LINE_LOOP) {
        apply_native_line_width_and_point_size(shape);
    } else if (shape.mode < TRIANGLES || shape.mode > TRIANGLE_FAN) {
        if (shape.vertex_buffer == nullptr && !warned_unsupported_mode) {
            warned_unsupported_mode = true;
            warning(
                "'render_shape' :: shape mode not supported at this point ... this should never happen ... "
                "undefined behavior: ",
                shape.mode);
        }
    }
    set_transparent_state(shape.vertex_buffer != nullptr ? shape.vertex_buffer->transparent : shape.transparent);

    const bool textured = shape.texture_id != 0;
    if (shape.shader != nullptr) {
        const uint32_t id = shape.shader->program.id;
        if (id != current_program.id) {
            // The whole record is replaced, not just the id, so that no uniform location found for
            // the previous program is used with this one.
            current_program = ShaderProgram{};
            current_program.id = id;
            gl_state_cache.use_program(id);
        }
        shape.shader->update_matrices(shape.model_matrix, graphics->view_matrix, graphics->projection_matrix, 0);
    } else {
        const ConvertedDraw* converted = converted_draw(shape.shader_conversion);
        // Without a conversion, texture adds 1 and lighting adds 2, so a textured and lit shape
        // selects DRAW_PROGRAM_COLOR + 3.
        const uint32_t code = converted != nullptr ? converted->program
                                                   : DRAW_PROGRAM_COLOR + (textured ? 1 : 0) + (shape.lighting ? 2 : 0);
        select_program(code);
        if (code == DRAW_PROGRAM_POINT) {
            const int32_t at = roles[SHADER_ROLE_POINT].slot(ShaderProgram::U_USE_TEXTURE).location;
            if (UniformSlot::found(at)) glUniform1i(at, textured ? 1 : 0);
        }
        if (!has_transform_block) {
            const int32_t at = current_program.slot(ShaderProgram::U_MODEL_MATRIX).location;
            if (UniformSlot::found(at)) glUniformMatrix4fv(at, 1, GL_FALSE, shape.model_matrix.data());
        }
    }

    if (shape.lighting) {
        if (shape.shader != nullptr) {
            if (!warned_custom_lighting) {
                warned_custom_lighting = true;
                warning("'render_shape' :: custom_shader: lighting currently not supported");
            }
        } else {
            const uint32_t role = textured ? SHADER_ROLE_TEXTURE_LIGHTS : SHADER_ROLE_COLOR_LIGHTS;
            const size_t index = static_cast<size_t>(shape.light_state_index);
            // The cast turns a negative index into a huge one, so this single comparison rejects
            // both ends.
            if (index < graphics->light_states.size()) upload_light_state(role, graphics->light_states[index]);
            // The entry no longer names a known light state, so a later comparison with a valid
            // index cannot match by chance.
            uploaded_light_state[role - SHADER_ROLE_COLOR_LIGHTS] = -1;
        }
    }

    if (textured) {
        OGL_bind_texture(static_cast<uint32_t>(shape.texture_id), false);
    } else if (shape.shader_conversion == 2) {
        OGL_bind_texture(white_texture, false);
    }

    if (shape.vertex_buffer != nullptr) {
        // A buffer without its own vertex array sets attribute pointers while drawing; with
        // vertex_array still bound, those would overwrite the renderer's layout.
        gl_state_cache.bind_vertex_array(0);
        shape.vertex_buffer->draw();
        ++draw_calls;
        // VertexBuffer::draw() can leave array 0 bound, so the renderer's own is restored for the
        // shapes that follow.
        gl_state_cache.bind_vertex_array(vertex_array);
        return;
    }

    apply_native_line_width_and_point_size(shape);
    const GLenum mode =
        static_cast<GLenum>(OGL_get_draw_mode(shape.draw_kind == SHAPE_KIND_AS_MODE ? shape.mode : shape.draw_kind));
    const GLsizei count = static_cast<GLsizei>(shape.vertices.size());
    if (shape.transparent && shape.closed_mesh) {
        // Back faces first, then front faces, so the solid blends with itself in order.
        gl_state_cache.set_cull_face_enabled(true);
        // Culling the front leaves the far walls, which must be in the framebuffer before the near
        // ones blend over them.
        gl_state_cache.set_cull_face(GL_FRONT);
        glDrawArrays(mode, static_cast<GLint>(first_vertex), count);
        gl_state_cache.set_cull_face(GL_BACK);
        glDrawArrays(mode, static_cast<GLint>(first_vertex), count);
        gl_state_cache.set_cull_face_enabled(false);
        draw_calls += 2;
    } else {
        glDrawArrays(mode, static_cast<GLint>(first_vertex), count);
        ++draw_calls;
    }
}

}  // namespace ostrel
