#pragma once
// A thin layer over SDL3: the main-window registry, window and display queries, the start-up
// driver report, whole-file loading, the base path, ticks and SDL's life cycle.

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/Subsystem.h"

struct SDL_Window;

namespace ostrel {

void set_main_window(SDL_Window* window);
SDL_Window* get_main_window();
uint32_t get_main_window_id();

void set_window_title(const std::string& title);
std::string get_window_title();
void set_window_position(int x, int y);
void get_window_position(int* x, int* y);
void set_window_size(int width, int height);
void get_window_size(int* width, int* height);

void get_display_size(int* width, int* height);
void get_display_count(int* count);
void print_drivers();

std::vector<uint8_t> load_file(const std::string& path);
std::string get_base_path();
uint64_t get_ticks_ms();
void set_app_metadata(const std::string& name, const std::string& version, const std::string& identifier);

uint32_t sdl_init_flags(const SubsystemFlags& flags);
bool init_sdl(const SubsystemFlags& flags);
bool init_sdl_subsystems(const SubsystemFlags& flags);
void quit_sdl();

// The sketch's window API.
void setWindowTitle(const std::string& title);
std::string getWindowTitle();
void setWindowPosition(int x, int y);
void getWindowPosition(int* x, int* y);
void setWindowSize(int width, int height);
void getWindowSize(int* width, int* height);
void setFrameRate(float fps);

}  // namespace ostrel
