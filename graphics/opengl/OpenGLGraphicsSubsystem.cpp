/*
 * Runs the main window and its GL 3.3 core context through their life, from creation over each
 * frame and resize to teardown, and offers these steps as a record of function pointers. The init
 * step creates the window and context, setup_pre sizes the main graphics object g to the window,
 * and draw_pre and draw_post bracket each frame. Two sizes run side by side: framebuffer pixels
 * for GL storage and presenting, and the logical size for the sketch's width and height. The steps
 * share g and the file's window and context pointers, which are null before init succeeds and
 * after shutdown.
 */
#include "graphics/opengl/OpenGLGraphicsSubsystem.h"
#include "graphics/driver_time.h"
#include "graphics/main_window_setup.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <sstream>

#include "graphics/opengl/OGL_diagnostics.h"
#include "graphics/opengl/OGL_textures.h"
#include "graphics/opengl/PGraphicsOpenGL_3.h"
#include "graphics/opengl/SurfaceMetrics.h"
#include "graphics/opengl/gl_api.h"
#include "runtime/FrameworkEvent.h"
#include "runtime/hid_events.h"
#include "runtime/logging.h"
#include "runtime/main_loop.h"
#include "runtime/platform.h"

namespace ostrel {

namespace {

// Both are owned here: a successful init sets them together, and shutdown destroys them and
// returns them to null. A failed init leaves both null.
SDL_Window* main_window = nullptr;
SDL_GLContextState* main_context = nullptr;

void report_value(const char* label, const std::string& value) { console(format_label(label), value); }

// Streams its arguments one after another into a string: text(3, ".", 3) gives "3.3".
template <typename... Args>
std::string text(const Args&... args) {
    std::ostringstream s;
    (s << ... << args);
    return s.str();
}

// Entry points of the core profile the renderer cannot do without; a context that lacks them is
// not a 3.3 core context.
bool gl_entry_points_available() {
    const char* names[] = {"glGetString",       "glGenVertexArrays",       "glBlitFramebuffer",
                           "glFenceSync",       "glTexImage2DMultisample", "glMapBufferRange",
                           "glBindBufferRange", "glDrawArraysInstanced"};
    for (const char* n : names) {
        if (SDL_GL_GetProcAddress(n) == nullptr) return false;
    }
    return true;
}

// Presenting fills the window's pixels, whatever density the sketch draws at.
void set_present_size(const SurfaceMetrics& m) {
    // The cast gives null both when g is null and when g is another kind of graphics, and then
    // there is no present size to set.
    auto* context = dynamic_cast<PGraphicsOpenGL_3*>(g);
    if (context == nullptr) return;
    context->present_width = m.framebuffer_width;
    context->present_height = m.framebuffer_height;
}

}  // namespace

// An unset value means 4 samples, a set value below 2 turns multisampling off, and anything else
// is used as given: unset gives 4, 1 gives 0 and 8 gives 8.
int multisample_samples(const OptionalSetting<int32_t>& antialiasing) {
    if (antialiasing.is_set() && antialiasing.value < 2) return 0;
    return antialiasing.value_or(4);
}

std::string antialiasing_text(const OptionalSetting<int32_t>& antialiasing) {
    const int samples = multisample_samples(antialiasing);
    return samples == 0 ? std::string("disabled ( set to < 2x )") : text(samples, "x");
}

uint64_t opengl_window_flags(const WindowFlags& flags) {
    WindowFlags f = flags;
    f.hidden = true;  // shown once the context is current
    f.input_focus = true;
    f.mouse_focus = true;
    f.opengl = true;
    return sdl_window_flags(f);
}

namespace SUBSYSTEM_GRAPHICS_OPENGL {

// The outputs are cleared at once and assigned at the very end, so a caller never sees a
// half-built pair. Each failure path undoes what was created so far, the context before its
// window.
bool init(SDL_Window*& window, SDL_GLContextState*& context, const OpenGLContextRequest& request) {
    window = nullptr;
    context = nullptr;
    // SDL reads the GL attributes when it creates the window and the context, so they must all be
    // set before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, request.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, request.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, request.minor);
    // This only asks for a framebuffer that can hold sRGB. The conversion on writing is switched
    // on by the glEnable near the end, which needs the context.
    if (request.srgb) SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 1);

    report_value("OpenGL version", text(request.major, ".", request.minor));
    report_value("window size", text(request.width, "x", request.height));
    report_value("depth buffer depth", text(request.depth_bits, "bit"));
    report_value("stencil buffer depth", text(request.stencil_bits, "bit"));
    report_value("double buffered", request.double_buffered ? "true" : "false");

    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, request.double_buffered ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request.depth_bits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, request.stencil_bits);

    const int samples = request.multisampled ? multisample_samples(config.antialiasing()) : 0;
    if (samples > 0) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    } else {
        // SDL keeps attributes between windows, so zeros are written explicitly to clear what an
        // earlier request may have set.
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    }
    // Reports the configured setting, not the window's own samples: with request.multisampled
    // false the window gets 0 while this can still say "4x".
    report_value("antialiasing", antialiasing_text(config.antialiasing()));

    const WindowFlags flags = window_flags_from_settings();
    // A see-through window needs an alpha channel in its framebuffer.
    if (flags.transparent) SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_Window* created = SDL_CreateWindow(application_name, request.width, request.height, opengl_window_flags(flags));
    if (created == nullptr) {
        error("Couldn't create window: ", SDL_GetError());
        return false;
    }
    set_main_window(created);

    place_on_configured_display(created);

    SDL_GLContextState* created_context = SDL_GL_CreateContext(created);
    if (created_context == nullptr) {
        error("Couldn't create OpenGL context: ", SDL_GetError());
        // Unregistered before it is destroyed, so the main window pointer does not refer to a dead
        // window.
        set_main_window(nullptr);
        SDL_DestroyWindow(created);
        return false;
    }
    // The swap interval applies to the current context, and so do the GL calls further down, so
    // this comes first.
    SDL_GL_MakeCurrent(created, created_context);
    SDL_GL_SetSwapInterval(config.vsync().is_false() ? 0 : 1);
    SDL_ShowWindow(created);
    // Window changes can be asynchronous. This waits for pending ones, so that sizes read
    // afterwards reflect the shown window.
    SDL_SyncWindow(created);

    if (!gl_entry_points_available()) {
        error("Failed to load OpenGL with GLAD");
        SDL_GL_DestroyContext(created_context);
        set_main_window(nullptr);
        SDL_DestroyWindow(created);
        return false;
    }
    // Serves the printed report alone; the values are dropped when the function returns.
    OpenGLCapabilities capabilities{};
    OGL_print_capabilities(capabilities);
    OGL_trace("SUBSYSTEM_GRAPHICS_OPENGL::init(end)");
    if (request.srgb) glEnable(GL_FRAMEBUFFER_SRGB);
    window = created;
    context = created_context;
    return true;
}

}  // namespace SUBSYSTEM_GRAPHICS_OPENGL

namespace SUBSYSTEM_GRAPHICS_OPENGL33 {

void set_flags(SubsystemFlags& flags) {
    flags.video = true;
    flags.audio = false;
    flags.events = false;
    flags.gamepad = false;
    flags.camera = false;
}

bool init() {
    OpenGLContextRequest request;
    request.width = static_cast<int32_t>(ostrel::width);
    request.height = static_cast<int32_t>(ostrel::height);
    // A main context that draws offscreen (multisampled there, and given a depth buffer when it
    // tests depth) only copies its finished frame into the window: the window's framebuffer
    // needs neither samples nor depth and stencil, which at the window's size are four times
    // and once the memory of its colour.
    if (config.render_to_buffer().value_or(true)) {
        request.depth_bits = 0;
        request.stencil_bits = 0;
        request.multisampled = false;
    }
    return SUBSYSTEM_GRAPHICS_OPENGL::init(main_window, main_context, request);
}

// Does nothing until both the window and g exist, so g has to be created between init and this
// step for the surface to be set up.
void setup_pre() {
    OGL_trace("SUBSYSTEM_GRAPHICS_OPENGL33::setup_pre(begin)");
    if (main_window != nullptr && g != nullptr) init_graphics_surface(main_window);
    OGL_trace("SUBSYSTEM_GRAPHICS_OPENGL33::setup_pre(end)");
}

// Fits g to the window. GL storage is sized in framebuffer pixels, while the global width and
// height take the logical size, so the two must not be swapped.
void init_graphics_surface(SDL_Window* window) {
    const SurfaceMetrics m = OGL_resolve_surface_metrics(window);
    report_main_surface(*g, m.framebuffer_width, m.framebuffer_height, static_cast<float>(m.graphics_width),
                        static_cast<float>(m.graphics_height));
    print_pixel_density(m);
    ostrel::width = static_cast<float>(m.graphics_width);
    ostrel::height = static_cast<float>(m.graphics_height);
    g->pixelDensity(m.pixel_density);
    set_mouse_scale(m.mouse_scale_x, m.mouse_scale_y);
    g->init(nullptr, m.framebuffer_width, m.framebuffer_height, false);
    // Assigned after g->init, which was given framebuffer pixels, so that g ends up with the
    // logical size.
    g->width = ostrel::width;
    g->height = ostrel::height;
    set_present_size(m);
    // Comes last, when the sizes, density and present size are all in place.
    g->set_initialized(true);
}

void setup_post() {
    OGL_trace("SUBSYSTEM_GRAPHICS_OPENGL33::setup_post(begin)");
    OGL_trace("SUBSYSTEM_GRAPHICS_OPENGL33::setup_post(end)");
}

void draw_pre() {
    OGL_trace("SUBSYSTEM_GRAPHICS_OPENGL33::draw_pre(begin)");
    if (g != nullptr) g->beginDraw();
    OGL_trace("SUBSYSTEM_GRAPHICS_OPENGL33::draw_pre(end)");
}

void draw_post() {
    OGL_trace("SUBSYSTEM_GRAPHICS_OPENGL33::draw_post(begin)");
    if (main_window != nullptr && g != nullptr) {
        // The order matters: endDraw finishes the frame, present_framebuffer brings an offscreen
        // one into the window, and the swap then shows it. The swap happens in both cases, as a
        // context drawing straight into the window needs it too.
        g->endDraw();
        // A context without an offscreen framebuffer presents nothing (it drew into the window).
        DriverCall call;
        if (g->render_to_offscreen) g->present_framebuffer(true);
        SDL_GL_SwapWindow(main_window);
    }
    OGL_trace("SUBSYSTEM_GRAPHICS_OPENGL33::draw_post(end)");
}

// Tears down in reverse order of creation: graphics, context, window. Each pointer is checked, so
// this also works after a failed init, and a second call finds nothing left to destroy.
void shutdown() {
    // The context's GL objects can only be released while its GL context still exists.
    if (g != nullptr && main_context != nullptr) {
        // g is cleared first: images destroyed with the context must not queue textures on it.
        PGraphics* graphics = g;
        g = nullptr;
        delete graphics;
    }
    if (main_context != nullptr) SDL_GL_DestroyContext(main_context);
    main_context = nullptr;
    OGL_forget_white_squares();
    if (main_window != nullptr) {
        // Another window may have been registered as the main one since; that registration is left
        // alone.
        if (get_main_window() == main_window) set_main_window(nullptr);
        SDL_DestroyWindow(main_window);
    }
    main_window = nullptr;
}

void event(const FrameworkEvent*) {}

void event_in_update_loop(FrameworkEvent* e) {
    if (e == nullptr) return;
    // Both kinds matter, because the pixel size can change without the logical size, for example
    // when the window moves to a display of another density.
    if (e->kind != EventKind::WINDOW_RESIZED && e->kind != EventKind::WINDOW_PIXEL_SIZE_CHANGED) return;
    if (main_window == nullptr || g == nullptr) return;
    const SurfaceMetrics m = OGL_resolve_surface_metrics(main_window);
    ostrel::width = static_cast<float>(m.graphics_width);
    ostrel::height = static_cast<float>(m.graphics_height);
    // The window's own density again: the context's pixelDensity would size the framebuffer
    // from the logical size, which this event changes too.
    g->resize(m.framebuffer_width, m.framebuffer_height, nullptr);
    g->pixel_density = static_cast<uint8_t>(m.pixel_density);
    // Follows the resize, which was given framebuffer pixels, so that g keeps the logical size.
    g->width = ostrel::width;
    g->height = ostrel::height;
    set_present_size(m);
    sync_pixels_array();
    set_mouse_scale(m.mouse_scale_x, m.mouse_scale_y);
}

const char* name() { return "OpenGL 3.3 core"; }

PGraphics* create_native_graphics(bool render_to_offscreen) {
    // Without a window and a current context nothing may draw.
    if (main_window == nullptr || main_context == nullptr) return nullptr;
    // The caller receives the new object and with it the ownership.
    return new PGraphicsOpenGL_3(render_to_offscreen);
}

void* get_context() { return main_context; }

// Both the colour texture and the multisampled renderbuffers of a canvas must fit; asked of the
// driver once a context is current.
int max_graphics_size() {
    // Asked once and then kept. While no context is current the answer is 0 and is not final, so a
    // later call asks again.
    static GLint limit = 0;
    if (limit == 0 && main_context != nullptr && SDL_GL_GetCurrentContext() != nullptr) {
        GLint texture = 0;
        GLint renderbuffer = 0;
        GLint viewport[2] = {0, 0};
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
        // The smallest limit wins, since a canvas has to satisfy all of them: 16384 for textures,
        // 8192 for renderbuffers and a 32768 x 32768 viewport give 8192.
        limit = std::min({texture, renderbuffer, viewport[0], viewport[1]});
        if (limit < 0) limit = 0;
    }
    return limit;
}

int renderer_id() { return RENDERER_OPENGL_3_3_CORE; }

bool frame_pacing(float target_fps) { return set_frame_pacing(main_window, target_fps); }

SDL_Window* window() { return main_window; }

}  // namespace SUBSYSTEM_GRAPHICS_OPENGL33

// Builds the table through which the steps above are called. The record is allocated with new and
// handed to the caller; a step added to the namespace has no effect through the record until it is
// assigned here.
SubsystemGraphics* create_subsystem_graphics_opengl33() {
    auto* record = new SubsystemGraphics();
    record->id = 0;
    record->set_flags = SUBSYSTEM_GRAPHICS_OPENGL33::set_flags;
    record->init = SUBSYSTEM_GRAPHICS_OPENGL33::init;
    record->setup_pre = SUBSYSTEM_GRAPHICS_OPENGL33::setup_pre;
    record->setup_post = SUBSYSTEM_GRAPHICS_OPENGL33::setup_post;
    record->draw_pre = SUBSYSTEM_GRAPHICS_OPENGL33::draw_pre;
    record->draw_post = SUBSYSTEM_GRAPHICS_OPENGL33::draw_post;
    record->shutdown = SUBSYSTEM_GRAPHICS_OPENGL33::shutdown;
    record->event = SUBSYSTEM_GRAPHICS_OPENGL33::event;
    record->event_in_update_loop = SUBSYSTEM_GRAPHICS_OPENGL33::event_in_update_loop;
    record->name = SUBSYSTEM_GRAPHICS_OPENGL33::name;
    record->create_native_graphics = SUBSYSTEM_GRAPHICS_OPENGL33::create_native_graphics;
    record->get_context = SUBSYSTEM_GRAPHICS_OPENGL33::get_context;
    record->renderer_id = SUBSYSTEM_GRAPHICS_OPENGL33::renderer_id;
    record->frame_pacing = SUBSYSTEM_GRAPHICS_OPENGL33::frame_pacing;
    record->max_graphics_size = SUBSYSTEM_GRAPHICS_OPENGL33::max_graphics_size;
    return record;
}

// Stores the factory only; no record, window or context is created until something calls it. The
// result is true in every case.
bool install_default_graphics_record() {
    default_record_factories.graphics_opengl33 = create_subsystem_graphics_opengl33;
    return true;
}

}  // namespace ostrel
