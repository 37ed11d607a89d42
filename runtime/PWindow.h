#pragma once
// Secondary windows next to the main window, each with an offscreen canvas that the sketch draws
// into during draw(). A listener of the client-libraries record sizes and begins the canvases
// before the frame, copies them into their windows after it, and routes their input events.
// They need the OpenGL renderer; all of it runs on the main thread.

#include <SDL3/SDL_video.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ostrel {

class PGraphics;
struct FrameworkEvent;

class PWindow {
  public:
    int32_t id = 0;
    SDL_Window* window = nullptr;
    PGraphics* canvas = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pixel_width = 0;
    int32_t pixel_height = 0;
    int32_t density = 1;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    int32_t pmouseX = 0;
    int32_t pmouseY = 0;
    int32_t mouseButton = -1;
    bool isMousePressed = false;
    int32_t key = 0;
    int32_t keyCode = 0;
    bool isKeyPressed = false;
    std::function<void(PWindow&)> mousePressed;
    std::function<void(PWindow&)> mouseReleased;
    std::function<void(PWindow&)> mouseMoved;
    std::function<void(PWindow&)> mouseDragged;
    std::function<void(PWindow&)> keyPressed;
    std::function<void(PWindow&)> keyReleased;
    std::function<void(PWindow&)> closed;
    std::function<void(PWindow&, float, float)> mouseWheel;
    std::function<void(PWindow&, int, int)> resized;
    bool close_on_request = true;
    bool drawing = false;
    bool close_requested = false;
    uint32_t window_id = 0;
    SDL_GLContext gl_context = nullptr;
    uint32_t blit_framebuffer = 0;

    void setTitle(const std::string& title);
    void setPosition(int x, int y);
    void setFullscreen(bool on);
    void setResizable(bool on);
    void setBorderless(bool on);
    void setDisplay(int index);
    void setCloseOnRequest(bool on) { close_on_request = on; }
    void close() { close_requested = true; }
};

PWindow* createWindow(int width, int height, const std::string& title);
void closeWindow(PWindow* window);
std::vector<PWindow*> get_windows();
bool is_opengl_renderer();
void destroy_window(PWindow* window, bool release_gl);

// The listener's moments, reachable for tests.
void secondary_windows_draw_pre();
void secondary_windows_draw_post();
void secondary_windows_event(FrameworkEvent* event);
// A secondary window with neither key callback: the window system may give it the keyboard focus
// (the newest window usually gets it), and its keys then belong to the sketch's own callbacks.
bool is_keyless_secondary_window(uint32_t window_id);
void secondary_windows_shutdown();
// Brings the canvas's size and density in line with its window.
void sync_window_size(PWindow& window);
// Frees every secondary window and its canvas while the main context still exists; called when
// the main window goes before the program ends. Later calls of createWindow refuse.
void secondary_windows_main_window_closing();

// A window's logical size and the size of its drawable in pixels.
struct WindowSize {
    int32_t width = 0;
    int32_t height = 0;
    int32_t pixel_width = 0;
    int32_t pixel_height = 0;
};

// What one size sync does, decided from the stored sizes and the ones just read.
struct SizeSync {
    bool change = false;         // store `size` and `density`
    bool resize_canvas = false;  // the pixel size differs: the canvas is remade at it
    bool notify = false;         // call the window's `resized`
    int32_t density = 1;
    WindowSize size;
};
SizeSync plan_size_sync(const WindowSize& stored, WindowSize read);

}  // namespace ostrel
