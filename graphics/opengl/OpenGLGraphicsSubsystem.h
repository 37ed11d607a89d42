#pragma once
// The default graphics record: the main window with one OpenGL 3.3 core context, the main drawing
// context `g` sized to the window's framebuffer, the frame brackets, presenting and swapping.
// Including this header installs the record as the runtime's default renderer.

#include <cstdint>
#include <string>

#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "util/window_settings.h"

struct SDL_Window;
struct SDL_GLContextState;

namespace ostrel {

struct OpenGLContextRequest {
    int32_t major = 3;
    int32_t minor = 3;
    int32_t profile = 1;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth_bits = 24;
    int32_t stencil_bits = 8;
    // The window's framebuffer takes the antialiasing setting's samples.
    bool multisampled = true;
    bool double_buffered = true;
    bool srgb = false;
};

namespace SUBSYSTEM_GRAPHICS_OPENGL {
// Creates the window and a current context; on failure both handles are left empty.
bool init(SDL_Window*& window, SDL_GLContextState*& context, const OpenGLContextRequest& request);
}  // namespace SUBSYSTEM_GRAPHICS_OPENGL

namespace SUBSYSTEM_GRAPHICS_OPENGL33 {
void set_flags(SubsystemFlags& flags);
bool init();
void setup_pre();
// The body of setup_pre: g at the framebuffer size, the sketch size, density and mouse scale.
void init_graphics_surface(SDL_Window* window);
void setup_post();
void draw_pre();
void draw_post();
void shutdown();
void event(const FrameworkEvent* event);
void event_in_update_loop(FrameworkEvent* event);
const char* name();
PGraphics* create_native_graphics(bool render_to_offscreen);
void* get_context();
int renderer_id();
bool frame_pacing(float target_fps);
int max_graphics_size();
SDL_Window* window();
}  // namespace SUBSYSTEM_GRAPHICS_OPENGL33

SubsystemGraphics* create_subsystem_graphics_opengl33();

// Samples of the default framebuffer: 0 for none (a setting below 2), else the setting or 4.
int multisample_samples(const OptionalSetting<int32_t>& antialiasing);
std::string antialiasing_text(const OptionalSetting<int32_t>& antialiasing);
uint64_t opengl_window_flags(const WindowFlags& flags);

bool install_default_graphics_record();
inline const bool default_graphics_record_installed = install_default_graphics_record();

}  // namespace ostrel
