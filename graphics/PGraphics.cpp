/*
 * Holds the base behaviour of a drawing context: default state, the frame cycle, shader and hint
 * state, the pixel buffer and deferred texture deletion. Between beginDraw and endDraw, shapes
 * gather in the shape renderer until flush hands it the current view and projection matrices. Work
 * that needs a graphics API is left to virtual methods that do nothing or return an empty result
 * here, for a renderer subclass to override. Without a shape renderer installed, the calls that
 * would reach it are skipped.
 */
#include "graphics/PGraphics.h"

#include <cmath>
#include <cstddef>
#include <new>

#include "graphics/debug_font.h"
#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "runtime/logging.h"

namespace ostrel {

namespace {
// Vertices, not bytes: 2^20 of them are reserved in each of the two recording lists, so a list
// does not reallocate until a shape outgrows that.
constexpr size_t VERTEX_RESERVE = 1048576;
}

PGraphics::PGraphics() { construct(false); }

PGraphics::PGraphics(bool without_extras) { construct(without_extras); }

void PGraphics::construct(bool without_extras) {
    // The image part of a context stores its rows bottom-up and never owns its texture.
    flip_vertically = true;
    owns_texture = false;
    stroke_vertices.reserve(VERTEX_RESERVE);
    fill_vertices.reserve(VERTEX_RESERVE);
    // These setters are virtual, but during construction the versions of this class run, not a
    // subclass's override. The style starts as opaque white fill and opaque black stroke.
    fill_f(1, 1, 1, 1);
    stroke_f(0, 1);
    rebuild_ellipse_points();
    if (!without_extras) {
        debug_font_atlas = make_debug_font_atlas();
        build_unit_meshes();
    }
}

// The unique_ptr frees the debug font atlas; raw pointers such as shape_renderer, current_font and
// custom_shader are not deleted by this class, so their owners keep that duty.
PGraphics::~PGraphics() = default;

void PGraphics::apply_shader_pass(PShader*) {}
bool PGraphics::read_framebuffer(std::vector<uint32_t>&) { return false; }
bool PGraphics::read_framebuffer(std::vector<uint32_t>& pixels_out, bool) { return read_framebuffer(pixels_out); }
void PGraphics::present_framebuffer(bool) {}

void PGraphics::beginDraw() {
    if (shape_renderer != nullptr) shape_renderer->end_frame_statistics();
    reset_view();
}

void PGraphics::endDraw() {
    // Flushing comes first, so that pending shapes are drawn and the hook runs before the
    // per-frame state below is reset.
    flush();
    end_draw_hook();
    lights_enabled = false;
    shape_kind = POLYGON;
    saved_texture_image = nullptr;
    texture_image_pushed = false;
    resetShader();
}

void PGraphics::end_draw_hook() {}

// A null shader is pushed too, so the matching pop brings back the state without a custom shader.
void PGraphics::push_shader() { shader_stack.push_back(custom_shader); }

void PGraphics::pop_shader() {
    // A pop without a matching push leaves the current shader as it is.
    if (shader_stack.empty()) return;
    custom_shader = shader_stack.back();
    shader_stack.pop_back();
}

void PGraphics::shader(PShader* s) {
    custom_shader = s;
    // Null goes through the virtual resetShader, so a subclass that overrides it also gets its
    // reset run.
    if (s == nullptr) resetShader();
}

PShader* PGraphics::loadShader(const char*, const char*, const char*) { return nullptr; }
void PGraphics::resetShader() { custom_shader = nullptr; }
void PGraphics::normal(float x, float y, float z, float w) { current_normal = {x, y, z, w}; }
void PGraphics::blendMode(int mode) { blend_mode = mode; }

void PGraphics::lights() {}
void PGraphics::noLights() {}
void PGraphics::ambientLight(float, float, float, float, float, float) {}
void PGraphics::directionalLight(float, float, float, float, float, float) {}
void PGraphics::pointLight(float, float, float, float, float, float) {}
void PGraphics::spotLight(float, float, float, float, float, float, float, float, float, float, float) {}
void PGraphics::lightFalloff(float, float, float) {}
void PGraphics::lightSpecular(float, float, float) {}
void PGraphics::ambient(float, float, float) {}
void PGraphics::specular(float, float, float) {}
void PGraphics::emissive(float, float, float) {}
void PGraphics::shininess(float) {}

void PGraphics::hint(int code) {
    switch (code) {
        case ENABLE_DEPTH_TEST:
            hint_depth_test = true;
            break;
        case DISABLE_DEPTH_TEST:
            hint_depth_test = false;
            break;
        case ENABLE_FRAMEBUFFER_COPY:
            hint_framebuffer_copy = true;
            break;
        case DISABLE_FRAMEBUFFER_COPY:
            hint_framebuffer_copy = false;
            break;
        case ENABLE_DEPTH_SORT:
            // Shapes already submitted are drawn under the old sorting setting before it changes.
            flush();
            hint_depth_sort = true;
            break;
        case DISABLE_DEPTH_SORT:
            flush();
            hint_depth_sort = false;
            break;
        default:
            break;
    }
}

void PGraphics::set_default_state() {}

void PGraphics::pixelDensity(int density) {
    if (initialized) resize(static_cast<int>(width), static_cast<int>(height), nullptr);
    // A density below 1 would leave the context without a pixel buffer.
    pixel_density = static_cast<uint8_t>(density >= 1 ? density : 1);
}

// Makes pixels hold logical size times density: 640 x 360 at density 2 needs 1280 x 720 elements.
// Returns false, leaving any existing buffer alone, when a side is below 1, when a known
// framebuffer size differs, or when allocation fails.
bool PGraphics::ensure_pixel_buffer() {
    const int64_t d = pixel_density;
    const int64_t pw = static_cast<int64_t>(width) * d;
    const int64_t ph = static_cast<int64_t>(height) * d;
    if (pw < 1 || ph < 1) return false;
    if (framebuffer_width > 0 && framebuffer_height > 0 && (pw != framebuffer_width || ph != framebuffer_height)) {
        error("'ensure_pixel_buffer' :: pixel buffer size (", pw, "x", ph, ") does not match framebuffer size (",
              framebuffer_width, "x", framebuffer_height, ")");
        return false;
    }
    if (pixels != nullptr && pw * ph == pixel_buffer_size) return true;
    // The trailing parentheses zero the elements, and nothrow turns a failed allocation into null
    // for the check below.
    uint32_t* buffer = new (std::nothrow) uint32_t[static_cast<size_t>(pw * ph)]();
    if (buffer == nullptr) return false;
    // init is given the size in pixels, while width and height must stay logical; otherwise the
    // next call would multiply by the density again.
    const float logical_width = width;
    const float logical_height = height;
    PImage::init(buffer, static_cast<int>(pw), static_cast<int>(ph), true);
    width = logical_width;
    height = logical_height;
    pixel_buffer_size = pw * ph;
    return true;
}

bool PGraphics::loadPixels() {
    if (!ensure_pixel_buffer()) return false;
    // Draws pending shapes first, so that the download includes them.
    if (flush_before_pixel_read) flush();
    download_colorbuffer(pixels, true);
    return true;
}

void PGraphics::updatePixels(int x, int y, int w, int h) { upload_colorbuffer(pixels, x, y, w, h); }

void PGraphics::download_texture() {
    if (texture_id > 0) download_texture(this);
}

void PGraphics::upload_texture() { update_image_texture(this); }

PImage* PGraphics::get() { return PImage::get(0, 0, static_cast<int>(width), static_cast<int>(height)); }

void PGraphics::texture_filter(int) {}
void PGraphics::texture_wrap(int, uint32_t) {}
int PGraphics::texture_update_and_bind(PImage*) { return 0; }
void PGraphics::upload_texture(PImage*, const uint32_t*, int, int, int, int) {}
void PGraphics::download_texture(PImage*) {}
void PGraphics::delete_texture(PImage*) {}
void PGraphics::delete_texture(int) {}
void PGraphics::upload_colorbuffer(uint32_t*) {}
// The rectangle is dropped and the whole-buffer form called, so a renderer without partial uploads
// need only override that one.
void PGraphics::upload_colorbuffer(uint32_t* pixel_data, int, int, int, int) { upload_colorbuffer(pixel_data); }
void PGraphics::download_colorbuffer(uint32_t*, bool) {}
void PGraphics::download_colorbuffer(uint32_t* pixel_data, int, int, bool blocking) {
    download_colorbuffer(pixel_data, blocking);
}
void PGraphics::update_image_texture(PImage*) {}

// Without a shape renderer the program is dropped, not kept for one installed later.
void PGraphics::set_shader_program(PShader* s, unsigned role) {
    if (shape_renderer != nullptr) shape_renderer->set_shader_program(s, role);
}

void PGraphics::queue_texture_deletion(int id) {
    // Ids of 0 or less stand for no texture, as in download_texture.
    if (id <= 0) return;
    std::lock_guard<std::mutex> lock(texture_deletion_mutex);
    texture_deletion_queue.push_back(id);
}

// The queue is taken out under the lock; the textures are deleted after it is released, so the
// graphics API is never called under the mutex.
void PGraphics::delete_queued_textures() {
    std::vector<int> ids;
    {
        std::lock_guard<std::mutex> lock(texture_deletion_mutex);
        // Swapping with the empty local list leaves the queue ready for new ids while these are
        // deleted.
        ids.swap(texture_deletion_queue);
    }
    for (int id : ids) delete_texture(id);
}

void PGraphics::flush() {
    // The renderer draws before the light states and queued textures go, since pending shapes may
    // still refer to them.
    if (shape_renderer != nullptr) shape_renderer->flush(view_matrix, projection_matrix);
    light_states.clear();
    delete_queued_textures();
}

int PGraphics::current_texture_id() const { return texture_image != nullptr ? texture_image->texture_id : 0; }

FrameStatistics PGraphics::frame_statistics() const {
    return shape_renderer != nullptr ? shape_renderer->frame_statistics() : FrameStatistics{};
}

}  // namespace ostrel
