#pragma once
// WM_NAME of an X11 window in a type every reader knows. SDL's X11 back-end stores a title that
// is not Latin-1 as WM_NAME in the locale's own encoding, typed "UTF-8", which is no standard
// type: tools that look windows up by WM_NAME (xdotool search --name, window lists) find none.

#include <string>

struct SDL_Window;

namespace ostrel {

// After SDL has set the title: WM_NAME as STRING when the title is Latin-1, as UTF8_STRING
// otherwise. Does nothing outside X11.
void set_x11_window_name(SDL_Window* window, const std::string& title);

}  // namespace ostrel
