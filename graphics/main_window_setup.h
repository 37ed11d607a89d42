#pragma once
// What the graphics records do alike when they set up their main window: put it on the display
// the settings name, and report the surface its main context draws to.

#include <string>

struct SDL_Window;

namespace ostrel {

class PGraphics;

// Centres the window on the display of the display-index setting; an index that names no
// display is reported and the default display taken.
void place_on_configured_display(SDL_Window* window);
std::string display_index_error_text(int index, int count);

// The start-up report of the main context and its sizes, in framebuffer and in sketch pixels.
void report_main_surface(const PGraphics& graphics, int framebuffer_width, int framebuffer_height, float graphics_width,
                         float graphics_height);

}  // namespace ostrel
