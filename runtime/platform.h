#pragma once
// A thin layer over SDL3: the main-window registry, window and display queries, the start-up
// driver report, whole-file loading, the base path, ticks and SDL's life cycle.

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/Subsystem.h"

struct SDL_Window;
struct SDL_Surface;

namespace ostrel {

class PImage;

void set_main_window(SDL_Window* window);
SDL_Window* get_main_window();
uint32_t get_main_window_id();

// SDL's X11 back-end passes titles through Xlib's multibyte conversion, which follows LC_CTYPE:
// in the "C" locale every program starts in, a UTF-8 title such as "tarnwick — name" reaches
// WM_NAME as Latin-1 and never reaches _NET_WM_NAME. So the character type (only it: numbers
// keep the "C" rules) becomes a UTF-8 one before the first window or title; once per run.
void use_utf8_character_type();
void set_window_title(const std::string& title);
std::string get_window_title();
void set_window_position(int x, int y);
void get_window_position(int* x, int* y);
void set_window_size(int width, int height);
void get_window_size(int* width, int* height);
// display_index -1 is the primary display.
void set_fullscreen(bool on, int display_index);
struct DisplayModeSize {
    int width;
    int height;
};
// The fullscreen mode for a window of width x height: the index of the mode with the smallest sum
// of the two differences, the earlier one on a tie; -1 without modes.
int closest_display_mode(const std::vector<DisplayModeSize>& modes, int width, int height);
// mask: packed colours whose alpha becomes the window's shape; null restores the rectangle.
void set_window_shape(const uint32_t* mask, uint32_t mask_width, uint32_t mask_height, bool auto_scale);

void show_cursor(bool show);
// scale: the image's pixels per logical pixel.
void set_cursor_image(PImage* image, int hot_x, int hot_y, float scale);
// Kinds 112 to 117: default, crosshair, pointer, move, text, wait.
void set_cursor_kind(int kind);

void get_display_size(int* width, int* height);
void get_display_count(int* count);
void print_drivers();
// The name of the video driver SDL runs on ("x11", "wayland", ...); empty before video is up.
std::string current_video_driver();

std::vector<uint8_t> load_file(const std::string& path);
std::string get_base_path();
uint64_t get_ticks_ms();
void set_app_metadata(const std::string& name, const std::string& version, const std::string& identifier);

uint32_t sdl_init_flags(const SubsystemFlags& flags);
bool init_sdl(const SubsystemFlags& flags);
bool init_sdl_subsystems(const SubsystemFlags& flags);
void quit_sdl();

// Surfaces are ABGR8888, whose bytes are the packed colour's R, G, B, A.
PImage image_from_surface(SDL_Surface* surface);
// A new surface with a copy of the pixels; the caller destroys it. Null for an empty image.
SDL_Surface* surface_from_image(const PImage& image);
// A surface over the image's own pixels; the image must outlive it. Null for an empty image.
SDL_Surface* surface_view_of_image(const PImage& image);

// The sketch's window API.
void setWindowTitle(const std::string& title);
std::string getWindowTitle();
void setWindowPosition(int x, int y);
void getWindowPosition(int* x, int* y);
void setWindowSize(int width, int height);
void getWindowSize(int* width, int* height);
void setFrameRate(float fps);

}  // namespace ostrel
