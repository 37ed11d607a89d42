/*
 * Positions a main window on the display the settings choose, and logs its renderer and sizes.
 * With no index or a bad one the plain centred position stands.
 */
#include "graphics/main_window_setup.h"

#include <SDL3/SDL.h>

#include "graphics/PGraphics.h"
#include "runtime/OstrelSettings.h"
#include "runtime/logging.h"

namespace ostrel {

void place_on_configured_display(SDL_Window* window) {
    int position = SDL_WINDOWPOS_CENTERED;
    const int index = config.display_index().value_or(-1);
    if (index != -1) {
        int count = 0;
        SDL_DisplayID* displays = SDL_GetDisplays(&count);
        if (displays != nullptr && index >= 0 && index < count) {
            // SDL wants the display's ID here, not its place in the list, so the index is looked
            // up first.
            position = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(displays[index]));
        } else {
            error(display_index_error_text(index, count));
        }
        // The list belongs to the caller; SDL_free accepts the null left by a failed query.
        SDL_free(displays);
    }
    // The value carries display and centring together, so it serves for both x and y.
    SDL_SetWindowPosition(window, position, position);
}

std::string display_index_error_text(int index, int count) {
    return "display index '" + std::to_string(index) + "' out of range. " + std::to_string(count) + " display" +
           (count >= 2 ? "s are" : " is") + " available. using default display.";
}

void report_main_surface(const PGraphics& graphics, int framebuffer_width, int framebuffer_height, float graphics_width,
                         float graphics_height) {
    console(format_label("renderer"), graphics.name());
    console(format_label("render to offscreen"), graphics.render_to_offscreen ? "true" : "false");
    console(format_label("framebuffer size"), framebuffer_width, " x ", framebuffer_height, " px");
    console(format_label("graphics size"), graphics_width, " x ", graphics_height, " px");
}

}  // namespace ostrel
