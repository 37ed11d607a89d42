#pragma once
// The "SDL 2D" graphics record: the main window drawn with SDL3's 2D renderer instead of an
// OpenGL context. Chosen by `size()` with RENDERER_SDL_2D.

#include "runtime/Subsystem.h"

struct SDL_Renderer;

namespace ostrel {

struct FrameworkEvent;

namespace SUBSYSTEM_GRAPHICS_SDL2D {
void set_flags(SubsystemFlags& flags);
bool init();
void setup_pre();
void setup_post();
void draw_pre();
void draw_post();
void shutdown();
void event(const FrameworkEvent* event);
void event_in_update_loop(FrameworkEvent* event);
const char* name();
PGraphics* create_native_graphics(bool render_to_offscreen);
void* get_renderer();
int renderer_id();
int max_graphics_size();
}  // namespace SUBSYSTEM_GRAPHICS_SDL2D

SubsystemGraphics* create_subsystem_graphics_sdl2d();

// Puts the record's factory where start-up looks for it; done at static initialisation.
bool install_sdl2d_record();
inline const bool sdl2d_record_installed = install_sdl2d_record();

}  // namespace ostrel
