/*
 * Runs a sketch's secondary windows beside the main one. createWindow makes an SDL window, a GL
 * context sharing objects with the main context where possible, and a canvas in the main context.
 * A listener registered with the first window then drives each frame: before drawing, sizes are
 * synced and canvases opened; after it, canvases are ended, copied to their windows and swapped,
 * and windows asked to close are destroyed. Events are routed to a window's callbacks by its SDL
 * id. Canvases belong to the main context, so code that makes another context current has to
 * switch back.
 */
#include "runtime/PWindow.h"

#include <SDL3/SDL.h>

#include <algorithm>

#include "graphics/PGraphics.h"
#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/PGraphicsOpenGL.h"
#include "graphics/opengl/gl_api.h"
#include "runtime/FrameworkEvent.h"
#include "runtime/LibraryListener.h"
#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "runtime/client_libraries.h"
#include "runtime/logging.h"
#include "runtime/platform.h"
#include "runtime/x11_window_name.h"
#include "util/window_settings.h"

namespace ostrel {

namespace {

// Owns the PWindow objects. get_windows returns a copy of the list, whose pointers dangle once
// their windows are destroyed.
std::vector<PWindow*> windows;
int32_t next_id = 0;
// While set, createWindow refuses and events are ignored; secondary_windows_shutdown clears it.
bool main_window_gone = false;
// Keeps later windows from registering the listener again. Shutdown clears it, so the first window
// after that registers anew.
bool listener_registered = false;

// Null where there is no graphics subsystem, where it offers no get_context, or where that returns
// null, so callers have to test the result.
SDL_GLContext main_gl_context() {
    if (subsystem_graphics == nullptr || subsystem_graphics->get_context == nullptr) return nullptr;
    return static_cast<SDL_GLContext>(subsystem_graphics->get_context());
}

bool renderer_is_opengl() {
    if (subsystem_graphics == nullptr || subsystem_graphics->renderer_id == nullptr) return false;
    const int id = subsystem_graphics->renderer_id();
    return id == RENDERER_OPENGL_3_3_CORE || id == RENDERER_OPENGL_ES_3_0;
}

// Zeroes the outputs first, so that a failed query is noticed and the fallback size is used.
void pixel_size_of(SDL_Window* window, int fallback_w, int fallback_h, int& w, int& h) {
    w = 0;
    h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    if (w <= 0 || h <= 0) {
        w = fallback_w;
        h = fallback_h;
    }
}

// The canvas's multisample-resolved framebuffer and colour texture, where the renderer has them.
PGraphicsOpenGL* gl_canvas(PWindow& w) { return dynamic_cast<PGraphicsOpenGL*>(w.canvas); }

// When the main graphics are gone, their GL objects went with the main context: forget the
// canvases without any GL call.
void tear_down_without_gl() {
    for (PWindow* w : windows) {
        if (w->gl_context != nullptr) SDL_GL_DestroyContext(w->gl_context);
        w->blit_framebuffer = 0;
        w->canvas = nullptr;
        if (w->window != nullptr) SDL_DestroyWindow(w->window);
        delete w;
    }
    windows.clear();
    main_window_gone = true;
}

// Only four hooks do anything. Events are handled in event_in_update_loop, and event() ignores
// them.
class MultiWindowListener : public LibraryListener {
  public:
    void setup_pre() override {}
    void setup_post() override {}
    void update_loop() override {}
    void draw_pre() override { secondary_windows_draw_pre(); }
    void draw_post() override { secondary_windows_draw_post(); }
    void event(const FrameworkEvent*) override {}
    void event_in_update_loop(FrameworkEvent* e) override { secondary_windows_event(e); }
    void shutdown() override { secondary_windows_shutdown(); }
};

MultiWindowListener multi_window_listener;

// From the bound read framebuffer into the window's own.
void blit_to_window(int fw, int fh, int pw, int ph) {
    // Framebuffer 0 is the window that is current, so the caller must have made the target window
    // current and bound the source for reading.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Equal sizes are copied pixel for pixel; an 800 x 600 canvas in a 1600 x 1200 window is
    // scaled with linear filtering.
    glBlitFramebuffer(0, 0, fw, fh, 0, 0, pw, ph, GL_COLOR_BUFFER_BIT, fw == pw && fh == ph ? GL_NEAREST : GL_LINEAR);
}

}  // namespace

void PWindow::setTitle(const std::string& title) {
    use_utf8_character_type();
    if (window == nullptr) return;
    SDL_SetWindowTitle(window, title.c_str());
    set_x11_window_name(window, title);
}
void PWindow::setPosition(int x, int y) {
    if (window != nullptr) SDL_SetWindowPosition(window, x, y);
}
void PWindow::setFullscreen(bool on) {
    if (window != nullptr) SDL_SetWindowFullscreen(window, on);
}
void PWindow::setResizable(bool on) {
    if (window != nullptr) SDL_SetWindowResizable(window, on);
}
void PWindow::setBorderless(bool on) {
    if (window != nullptr) SDL_SetWindowBordered(window, !on);
}

// index is a place in SDL's list of displays, from 0 to count - 1, and not an SDL_DisplayID.
void PWindow::setDisplay(int index) {
    if (window == nullptr) return;
    int count = 0;
    SDL_DisplayID* displays = SDL_GetDisplays(&count);
    if (displays != nullptr && index >= 0 && index < count) {
        // The macro packs "centred on this display" into a coordinate, so one number serves for
        // both x and y.
        const int position = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(displays[index]));
        SDL_SetWindowPosition(window, position, position);
    } else {
        warning("setDisplay: display index ", index, " out of range ( ", count, " available )");
    }
    // The list belongs to the caller, and SDL_free accepts null, so both branches end here.
    SDL_free(displays);
}

// Stricter than renderer_is_opengl: the main window and its context have to exist as well.
bool is_opengl_renderer() {
    return renderer_is_opengl() && get_main_window() != nullptr && main_gl_context() != nullptr;
}

// Compares the size last applied with the one just read and works out what sync_window_size has to
// do, without calling SDL or GL itself.
SizeSync plan_size_sync(const WindowSize& stored, WindowSize read) {
    SizeSync plan;
    // Without a usable window size the pixel size stands in for it, which gives a density of 1.
    if (read.width <= 0 || read.height <= 0) {
        read.width = read.pixel_width;
        read.height = read.pixel_height;
    }
    // With no pixel size either, the stored size is kept until a later call reads a real one.
    if (read.pixel_width <= 0 || read.pixel_height <= 0) return plan;
    if (read.width == stored.width && read.height == stored.height && read.pixel_width == stored.pixel_width &&
        read.pixel_height == stored.pixel_height)
        return plan;
    plan.change = true;
    // Integer division: 2560 pixels over 1280 units give 2, while 1920 over 1280 are cut from 1.5
    // to 1. The max keeps the density at 1 where there are fewer pixels than units.
    plan.density = read.width > 0 ? std::max(1, read.pixel_width / read.width) : 1;
    plan.resize_canvas = read.pixel_width != stored.pixel_width || read.pixel_height != stored.pixel_height;
    // A stored pixel width of 0 means that no size was applied yet, so the first sync does not
    // report a resize.
    plan.notify = stored.pixel_width != 0;
    plan.size = read;
    return plan;
}

void sync_window_size(PWindow& w) {
    WindowSize read;
    SDL_GetWindowSize(w.window, &read.width, &read.height);
    SDL_GetWindowSizeInPixels(w.window, &read.pixel_width, &read.pixel_height);
    const SizeSync plan = plan_size_sync({w.width, w.height, w.pixel_width, w.pixel_height}, read);
    if (!plan.change) return;
    if (plan.resize_canvas) {
        w.canvas->resize(plan.size.pixel_width, plan.size.pixel_height, nullptr);
        w.canvas->pixelDensity(plan.density);
    }
    // resize takes pixels, but the canvas's width and height are in window units: for an 800 x 600
    // window at density 2, resize gets 1600 x 1200 and width becomes 800.
    w.canvas->width = static_cast<float>(plan.size.width);
    w.canvas->height = static_cast<float>(plan.size.height);
    w.pixel_width = plan.size.pixel_width;
    w.pixel_height = plan.size.pixel_height;
    w.density = plan.density;
    w.width = plan.size.width;
    w.height = plan.size.height;
    // Called last, so that the callback finds the window and its canvas already at the new size.
    if (plan.notify && w.resized) w.resized(w, plan.size.width, plan.size.height);
}

// Returns null after a warning if the window cannot be made. Otherwise the windows list owns the
// result, which must not be deleted by the caller, and its canvas is already between beginDraw and
// endDraw, ready to be drawn on.
PWindow* createWindow(int width, int height, const std::string& given_title) {
    if (width <= 0 || height <= 0) {
        warning("createWindow: invalid size ", width, " x ", height);
        return nullptr;
    }
    if (main_window_gone) {
        warning("createWindow: the main window is gone :: secondary windows cannot outlive it");
        return nullptr;
    }
    if (!settings_finished()) {
        warning("createWindow: no main window yet :: call this from setup() onward, not settings()");
        return nullptr;
    }
    if (subsystem_graphics == nullptr) {
        warning("createWindow: the sketch has no graphics :: call size() in settings() for a main window first");
        return nullptr;
    }
    if (!renderer_is_opengl()) {
        warning(
            "createWindow: secondary windows require an OpenGL renderer ( OpenGL 3.3 core or OpenGL ES 3.0 ). "
            "running with the main window only.");
        return nullptr;
    }
    SDL_GLContext main_context = main_gl_context();
    if (get_main_window() == nullptr || main_context == nullptr || g == nullptr) {
        warning("createWindow: the main window or its OpenGL context could not be made :: no secondary windows");
        return nullptr;
    }
    const std::string title = given_title.empty() ? "ostrel" : given_title;
    // Reads back what the current context really got and requests the same for the new window,
    // since sharing, or using the main context on this window, needs matching formats. An
    // attribute that cannot be read keeps its last requested value.
    for (const SDL_GLAttr attribute :
         {SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_MAJOR_VERSION, SDL_GL_CONTEXT_MINOR_VERSION, SDL_GL_CONTEXT_FLAGS,
          SDL_GL_RED_SIZE, SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE, SDL_GL_ALPHA_SIZE, SDL_GL_DEPTH_SIZE,
          SDL_GL_STENCIL_SIZE, SDL_GL_MULTISAMPLEBUFFERS, SDL_GL_MULTISAMPLESAMPLES}) {
        int value = 0;
        if (SDL_GL_GetAttribute(attribute, &value)) SDL_GL_SetAttribute(attribute, value);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), width, height,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY);
    if (window == nullptr) {
        warning("createWindow: could not create window: ", SDL_GetError());
        return nullptr;
    }
    set_x11_window_name(window, title);
    int pw = 0;
    int ph = 0;
    pixel_size_of(window, width, height, pw, ph);

    // SDL shares with whichever context is current at creation, so the main one has to be current
    // here.
    SDL_GL_MakeCurrent(get_main_window(), main_context);
    int share = 0;
    SDL_GL_GetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, &share);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    // Put back to the saved value, so that contexts created later by other code are not shared
    // unasked.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, share);
    // Creating a context makes it current, so this applies to the new window. Its swaps then do
    // not wait for the display, where each extra window could otherwise add a refresh to the
    // frame.
    if (context != nullptr) SDL_GL_SetSwapInterval(0);
    SDL_ShowWindow(window);
    // Showing a window may take effect late; this waits for it, so that the pixel size read next
    // is the settled one.
    SDL_SyncWindow(window);
    pixel_size_of(window, width, height, pw, ph);
    // Not fatal: a null gl_context makes secondary_windows_draw_post present this window through
    // the main context.
    if (context == nullptr) {
        warning("createWindow: could not create a shared GL context ( ", SDL_GetError(),
                " ). presenting through the main context instead, which is slower.");
    }

    SDL_GL_MakeCurrent(get_main_window(), main_context);
    PGraphics* canvas = createGraphics(pw, ph, RENDERER_DEFAULT);
    if (canvas == nullptr) {
        warning("createWindow: could not create the window's canvas");
        if (context != nullptr) SDL_GL_DestroyContext(context);
        SDL_DestroyWindow(window);
        return nullptr;
    }
    auto* w = new PWindow();
    w->id = next_id++;
    w->window = window;
    w->canvas = canvas;
    w->window_id = SDL_GetWindowID(window);
    w->gl_context = context;
    windows.push_back(w);
    sync_window_size(*w);
    canvas->beginDraw();
    canvas->set_default_state();
    // Records the open beginDraw, so that the next draw_pre does not begin again and draw_post
    // knows to end it.
    w->drawing = true;
    if (!listener_registered) {
        register_library_listener(&multi_window_listener);
        listener_registered = true;
    }
    return w;
}

void closeWindow(PWindow* window) {
    if (window != nullptr) window->close();
}

std::vector<PWindow*> get_windows() { return windows; }

// release_gl says whether the main graphics still exist; without it the canvas is dropped
// undeleted and no GL call is made. The caller has to take w out of windows itself.
void destroy_window(PWindow* w, bool release_gl) {
    if (w == nullptr) return;
    if (w->gl_context != nullptr) {
        if (release_gl && w->blit_framebuffer != 0 && w->window != nullptr) {
            // Framebuffer objects are not shared between contexts, so this one can only be deleted
            // with the window's own context current.
            SDL_GL_MakeCurrent(w->window, w->gl_context);
            glDeleteFramebuffers(1, &w->blit_framebuffer);
        }
        // Makes the main context current before the window's own is destroyed, and for the
        // deletion of the canvas below.
        if (release_gl) SDL_GL_MakeCurrent(get_main_window(), main_gl_context());
        w->blit_framebuffer = 0;
        SDL_GL_DestroyContext(w->gl_context);
        w->gl_context = nullptr;
    }
    if (release_gl) delete w->canvas;
    w->canvas = nullptr;
    if (w->window != nullptr) SDL_DestroyWindow(w->window);
    delete w;
}

void secondary_windows_draw_pre() {
    if (windows.empty()) return;
    if (g == nullptr) {
        tear_down_without_gl();
        return;
    }
    for (PWindow* w : windows) {
        // Synced before beginDraw, so that the canvas opens at the new size. A window created
        // since the last frame is already drawing and is only synced.
        sync_window_size(*w);
        if (!w->drawing) {
            w->canvas->beginDraw();
            w->drawing = true;
        }
    }
}

// Works in three passes: every open canvas is ended, each window is presented, and those asked to
// close are destroyed.
void secondary_windows_draw_post() {
    if (windows.empty()) return;
    if (g == nullptr) {
        tear_down_without_gl();
        return;
    }
    for (PWindow* w : windows) {
        if (w->drawing) {
            w->canvas->endDraw();
            w->drawing = false;
        }
    }
    SDL_Window* main_window = get_main_window();
    SDL_GLContext main_context = main_gl_context();
    if (main_window != nullptr && main_context != nullptr) {
        GLsync fence = nullptr;
        if (std::any_of(windows.begin(), windows.end(), [](PWindow* w) { return w->gl_context != nullptr; })) {
            // Marks the end of the canvases' commands in the main context. The flush sends the
            // fence to the GPU; without it another context could wait for a fence that was never
            // submitted.
            fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            glFlush();
        }
        bool through_main = false;
        bool interval_read = false;
        int interval = 0;
        for (PWindow* w : windows) {
            if (w->window == nullptr) continue;
            PGraphicsOpenGL* canvas = gl_canvas(*w);
            const int fw = canvas != nullptr ? canvas->framebuffer.width : 0;
            const int fh = canvas != nullptr ? canvas->framebuffer.height : 0;
            // A canvas that is not an OpenGL one has counted as 0 x 0, so sized also guards the
            // use of canvas further down.
            const bool sized = fw > 0 && fh > 0 && w->pixel_width > 0 && w->pixel_height > 0;
            if (w->gl_context != nullptr) {
                SDL_GL_MakeCurrent(w->window, w->gl_context);
                // The GPU waits here, not this thread, so the blit reads a finished canvas.
                if (fence != nullptr) glWaitSync(fence, 0, GL_TIMEOUT_IGNORED);
                const int texture = w->canvas->texture_id;
                if (sized && texture > 0) {
                    // The texture is shared with this context but the canvas's framebuffer is not,
                    // so each window has a framebuffer of its own to read the texture through.
                    if (w->blit_framebuffer == 0) glGenFramebuffers(1, &w->blit_framebuffer);
                    glBindFramebuffer(GL_READ_FRAMEBUFFER, w->blit_framebuffer);
                    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                           static_cast<GLuint>(texture), 0);
                    blit_to_window(fw, fh, w->pixel_width, w->pixel_height);
                }
            } else {
                if (!through_main) {
                    interval_read = SDL_GL_GetSwapInterval(&interval);
                    SDL_GL_MakeCurrent(w->window, main_context);
                    SDL_GL_SetSwapInterval(0);
                    through_main = true;
                } else {
                    SDL_GL_MakeCurrent(w->window, main_context);
                }
                if (sized) {
                    glBindFramebuffer(GL_READ_FRAMEBUFFER, canvas->framebuffer.id);
                    blit_to_window(fw, fh, w->pixel_width, w->pixel_height);
                    // The blit changed bindings of the main context directly, so the cached state
                    // no longer matches. The branch above needs no reset, as its bindings belong
                    // to the window's own context.
                    reset_gl_state_cache();
                }
            }
            SDL_GL_SwapWindow(w->window);
        }
        SDL_GL_MakeCurrent(main_window, main_context);
        if (through_main) {
            // If the interval could not be read, the vsync setting decides, and counts as on when
            // unset.
            SDL_GL_SetSwapInterval(interval_read ? interval : (config.vsync().value_or(true) ? 1 : 0));
        }
        if (fence != nullptr) glDeleteSync(fence);
    }
    // Closing waits until here, so that no window vanishes during its own event callback or the
    // loops above. erase returns the next element, hence the ++it only in the other branch.
    for (auto it = windows.begin(); it != windows.end();) {
        if ((*it)->close_requested) {
            destroy_window(*it, true);
            it = windows.erase(it);
        } else {
            ++it;
        }
    }
}

// False for the main window and for unknown ids, as well as for a secondary window with either key
// callback set.
bool is_keyless_secondary_window(uint32_t window_id) {
    if (main_window_gone || window_id == 0) return false;
    const auto found =
        std::find_if(windows.begin(), windows.end(), [&](PWindow* w) { return w->window_id == window_id; });
    return found != windows.end() && !(*found)->keyPressed && !(*found)->keyReleased;
}

void secondary_windows_event(FrameworkEvent* e) {
    if (e == nullptr || main_window_gone || e->window_id == 0) return;
    const auto found =
        std::find_if(windows.begin(), windows.end(), [&](PWindow* w) { return w->window_id == e->window_id; });
    if (found == windows.end()) return;
    // Refers to the PWindow and not to its slot in the list, so it stays valid if a callback
    // creates a window and the list grows.
    PWindow& w = **found;
    // The previous position is that of the last mouse event handled here, not of the last frame.
    // Coordinates are cut to whole numbers: 12.9 becomes 12.
    const auto move_mouse = [&](float x, float y) {
        w.pmouseX = w.mouseX;
        w.pmouseY = w.mouseY;
        w.mouseX = static_cast<int32_t>(x);
        w.mouseY = static_cast<int32_t>(y);
    };
    switch (e->kind) {
        case EventKind::WINDOW_CLOSE_REQUESTED:
            // Runs before close_on_request is read, so the callback can clear that to keep the
            // window open.
            if (w.closed) w.closed(w);
            if (w.close_on_request) w.close_requested = true;
            break;
        case EventKind::KEY_DOWN:
        case EventKind::KEY_UP: {
            const bool down = e->kind == EventKind::KEY_DOWN;
            w.key = e->key.keycode;
            w.keyCode = static_cast<int32_t>(e->key.scancode);
            w.isKeyPressed = down;
            if (down && w.keyPressed) w.keyPressed(w);
            if (!down && w.keyReleased) w.keyReleased(w);
            break;
        }
        case EventKind::MOUSE_BUTTON_DOWN:
            w.mouseButton = e->button.button;
            w.isMousePressed = true;
            move_mouse(e->button.x, e->button.y);
            if (w.mousePressed) w.mousePressed(w);
            break;
        case EventKind::MOUSE_BUTTON_UP:
            w.mouseButton = -1;
            w.isMousePressed = false;
            move_mouse(e->button.x, e->button.y);
            if (w.mouseReleased) w.mouseReleased(w);
            break;
        case EventKind::MOUSE_MOTION:
            move_mouse(e->motion.x, e->motion.y);
            // With a button held, only mouseDragged is considered; a window without that callback
            // does not get mouseMoved instead.
            if (w.isMousePressed) {
                if (w.mouseDragged) w.mouseDragged(w);
            } else if (w.mouseMoved) {
                w.mouseMoved(w);
            }
            break;
        case EventKind::MOUSE_WHEEL:
            if (w.mouseWheel) w.mouseWheel(w, e->wheel.x, e->wheel.y);
            break;
        default:
            break;
    }
}

void secondary_windows_main_window_closing() {
    // Worked out before main_window_gone is set below, while it still tells whether the canvases'
    // GL objects can be released.
    const bool release_gl = g != nullptr && !main_window_gone;
    for (PWindow* w : windows) destroy_window(w, release_gl);
    windows.clear();
    main_window_gone = true;
}

// Unlike the closing of the main window, this also resets the state, so that windows can be
// created again with ids from 0. If the main window closed first, the list is already empty and
// only the resets matter.
void secondary_windows_shutdown() {
    const bool release_gl = g != nullptr && !main_window_gone;
    for (PWindow* w : windows) destroy_window(w, release_gl);
    windows.clear();
    listener_registered = false;
    main_window_gone = false;
    next_id = 0;
}

}  // namespace ostrel
