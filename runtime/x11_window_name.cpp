/*
 * Writes a window's title straight into the X11 WM_NAME property, as Latin-1 where the title
 * allows it and as UTF-8 otherwise. set_x11_window_name takes the display and window from SDL,
 * calls Xlib through functions looked up at run time, and does nothing under another video driver
 * or without Xlib.
 */
#include "runtime/x11_window_name.h"

#include <SDL3/SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstring>
#include <optional>

namespace ostrel {

namespace {

// Xlib as SDL loaded it: the instrument does not link it, so that it starts where X11 is absent.
struct Xlib {
    Atom (*intern_atom)(Display*, const char*, Bool) = nullptr;
    int (*change_property)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int) = nullptr;
    int (*flush)(Display*) = nullptr;

    bool load() {
        // RTLD_NOLOAD yields a handle only if the library is already in the process; the second
        // call loads it otherwise. The handle is never closed, so the function pointers stay
        // valid.
        void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (library == nullptr) library = dlopen("libX11.so.6", RTLD_LAZY);
        if (library == nullptr) return false;
        intern_atom = reinterpret_cast<decltype(intern_atom)>(dlsym(library, "XInternAtom"));
        change_property = reinterpret_cast<decltype(change_property)>(dlsym(library, "XChangeProperty"));
        flush = reinterpret_cast<decltype(flush)>(dlsym(library, "XFlush"));
        return intern_atom != nullptr && change_property != nullptr && flush != nullptr;
    }
};

// The title in Latin-1 when every character of it has a Latin-1 form (a valid UTF-8 title).
std::optional<std::string> latin1_of(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            // Lead bytes C2 and C3 cover exactly U+0080 to U+00FF. For "é", C3 A9, the lead gives
            // 3 << 6 = C0 and the second byte gives 29, together E9. A euro sign starts with E2
            // and ends the conversion.
            out += static_cast<char>(((byte & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace

void set_x11_window_name(SDL_Window* window, const std::string& title) {
    if (window == nullptr) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
    const SDL_PropertiesID properties = SDL_GetWindowProperties(window);
    auto* display =
        static_cast<Display*>(SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr));
    const auto xwindow = static_cast<Window>(SDL_GetNumberProperty(properties, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
    if (display == nullptr || xwindow == 0) return;
    static Xlib xlib;
    // The lookup runs once, on the first call that gets this far; a failure is remembered and not
    // tried again.
    static const bool loaded = xlib.load();
    if (!loaded) return;
    const std::optional<std::string> latin1 = latin1_of(title);
    // Binds to one of the two strings without a copy, so latin1 must outlive the call below.
    const std::string& bytes = latin1 ? *latin1 : title;
    // The STRING type stands for Latin-1 text, so other titles need the UTF8_STRING atom. Format 8
    // means byte units, which makes the length a byte count.
    const Atom type = latin1 ? XA_STRING : xlib.intern_atom(display, "UTF8_STRING", False);
    xlib.change_property(display, xwindow, XA_WM_NAME, type, 8, PropModeReplace,
                         reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    // Xlib buffers requests; flushing sends this one now without waiting for a reply.
    xlib.flush(display);
}

}  // namespace ostrel
