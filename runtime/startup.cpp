/*
 * Brings up the graphics, audio, libraries and HID event records and takes them down again.
 * AppInit settles the configuration, chooses or creates each record, initialises SDL from the
 * flags the records ask for, and then runs their init hooks before it creates the main graphics
 * and the audio device. The file-local flags remember which records the core made, because the
 * core deletes those and leaves a client's record alone. close_graphics clears the pointers it has
 * dealt with, so a later AppQuit passes over them.
 */
#include "runtime/startup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/Capture.h"
#include "graphics/PGraphics.h"
#include "graphics/Vertex.h"
#include "runtime/OstrelSettings.h"
#include "runtime/PWindow.h"
#include "runtime/Subsystem.h"
#include "runtime/callbacks.h"
#include "runtime/client_libraries.h"
#include "runtime/hid_events.h"
#include "runtime/logging.h"
#include "runtime/main_loop.h"
#include "runtime/platform.h"
#include "util/formatting.h"
#include "util/window_settings.h"

namespace ostrel {

// The renderers' records install their factories when their units are linked; naming the
// installers here links them into every program that starts the framework.
bool install_default_graphics_record();
bool install_sdl2d_record();
// A call at namespace scope needs a variable to initialise, hence the two unused constants. They
// run during static initialisation, so the installers have finished before AppInit looks at the
// default factories.
[[maybe_unused]] static const bool opengl_record_linked = install_default_graphics_record();
[[maybe_unused]] static const bool sdl2d_record_linked = install_sdl2d_record();

namespace {
// The created_by_core flags are set once the core takes the creating path, for graphics and audio
// even if the result is null; the code that deletes therefore tests the pointer as well.
bool graphics_created_by_core = false;
// A record made for a renderer code of `size()` counts as the sketch's in the report, but only
// the core holds it, so the core frees it as well.
bool graphics_made_for_renderer_code = false;
bool audio_created_by_core = false;
bool libraries_created_by_core = false;
bool hid_created_by_core = false;

template <typename... Args>
void report(const Args&... args) {
    if (verbose_startup) console(args...);
}

template <typename... Args>
void report_row(const std::string& label, const Args&... args) {
    if (verbose_startup) console(format_label(label, 39), args...);
}

// The placeholder covers both a record without a name hook and a hook that returns null.
const char* record_name(const Subsystem* s, const char* placeholder) {
    const char* name = s->name != nullptr ? s->name() : nullptr;
    return name != nullptr ? name : placeholder;
}

// A record without the hook yields default-constructed flags, so callers need no test of their
// own.
SubsystemFlags flags_of(const Subsystem* s) {
    SubsystemFlags flags;
    if (s->set_flags != nullptr) s->set_flags(flags);
    return flags;
}

// An unregistered record is left as it is. Where a record is deleted early, this must run first,
// or later walks over the registry would follow a dangling pointer.
void remove_from_registry(const Subsystem* s) {
    auto found = std::find(subsystems.begin(), subsystems.end(), s);
    if (found != subsystems.end()) subsystems.erase(found);
}

// A name already set wins over the path. Otherwise "/opt/demo/Sketch.exe" is cut after its last
// slash to "Sketch.exe" and then to "Sketch". The length test keeps a file called just ".exe" from
// becoming empty, and a path ending in a slash falls back to "Ostrel".
std::string application_name_from(const std::string& path) {
    if (application_name[0] != '\0') return application_name;
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() >= 5 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
    return name.empty() ? "Ostrel" : name;
}

// Set when the renderer choice rules out an offscreen main context; `AppInit` applies it.
bool render_to_buffer_off = false;

// The first source that yields a record wins: the factory for a renderer code, then a record the
// client has set, then the client's callback, then the OpenGL 3.3 factory. A renderer code that
// produces nothing leaves the pointer as it was, so the later sources still apply.
void create_graphics_record() {
    if (!config.enable_graphics().is_true()) {
        report("graphics disabled.");
        return;
    }
    // Codes from the OpenGL 3.3 one on are renderers the framework names; below it, profiles.
    if (renderer >= RENDERER_OPENGL_3_3_CORE) {
        report("setting renderer from parameter `size()` ( or `ostrel::renderer` ).");
        if (renderer == RENDERER_OPENGL_3_3_CORE) {
            if (default_record_factories.graphics_opengl33 != nullptr) {
                subsystem_graphics = default_record_factories.graphics_opengl33();
                graphics_made_for_renderer_code = subsystem_graphics != nullptr;
            }
        } else if (renderer == RENDERER_OPENGL_2_0 || renderer == RENDERER_OPENGL_ES_3_0 ||
                   renderer == RENDERER_OPENGL_ES_2_0) {
            const char* names[] = {"RENDERER_OPENGL_2_0", "RENDERER_OPENGL_ES_3_0", "RENDERER_OPENGL_ES_2_0"};
            // The index is the distance from RENDERER_OPENGL_2_0, so the three codes must stay
            // consecutive and in the order of the array: a distance of 2 picks the last name.
            error(names[renderer - RENDERER_OPENGL_2_0],
                  " is not available in this build :: using the default renderer instead.");
        } else if (renderer == RENDERER_SDL_2D) {
            // An explicit false already suits this renderer and passes silently; any other setting
            // is overridden with a warning.
            if (!config.render_to_buffer().is_false()) {
                render_to_buffer_off = true;
                warning("RENDERER_SDL_2D: rendering main graphics to buffer is not supported, disabling.");
            }
            if (default_record_factories.graphics_sdl2d != nullptr) {
                subsystem_graphics = default_record_factories.graphics_sdl2d();
                graphics_made_for_renderer_code = subsystem_graphics != nullptr;
            }
        } else {
            warning("using custom renderer: ", renderer);
        }
    }
    if (subsystem_graphics != nullptr) {
        report("client provided graphics subsystem ( including `size()` ).");
    } else {
        if (create_subsystem_graphics_callback != nullptr) {
            report("creating graphics subsystem with callback.");
            subsystem_graphics = create_subsystem_graphics_callback();
        } else {
            report("using default graphics subsystem ( no custom graphics subsystem provided ).");
            if (default_record_factories.graphics_opengl33 != nullptr) {
                subsystem_graphics = default_record_factories.graphics_opengl33();
            }
        }
        graphics_created_by_core = true;
        if (subsystem_graphics == nullptr) {
            report("did not create graphics subsystem.");
            // Graphics may be enabled and still have no record here; AppInit goes on and skips the
            // steps that need one.
            return;
        }
    }
    report_row("created subsystem graphics", record_name(subsystem_graphics, "( no name specified )"));
    register_subsystem(subsystem_graphics);
}

void create_audio_record() {
    if (!config.enable_audio().is_true()) {
        report("audio disabled.");
        return;
    }
    if (subsystem_audio != nullptr) {
        report("client provided audio subsystem.");
    } else {
        if (create_subsystem_audio_callback != nullptr) {
            report("creating audio subsystem via callback.");
            subsystem_audio = create_subsystem_audio_callback();
        } else {
            report("no audio subsystem provided, using default ( SDL ).");
            if (default_record_factories.audio_sdl != nullptr) subsystem_audio = default_record_factories.audio_sdl();
        }
        audio_created_by_core = true;
        // A missing audio record does not stop start-up, as AppInit tests the pointer before it
        // asks for a device.
        if (subsystem_audio == nullptr) report("did not create audio subsystem.");
    }
    report("adding audio subsystem.");
    if (subsystem_audio != nullptr) {
        report_row("created subsystem audio", record_name(subsystem_audio, "( no name specified )"));
        register_subsystem(subsystem_audio);
    }
}

// These two records are made unless their option is false, whereas graphics and audio require
// theirs to be true.
void create_library_and_event_records() {
    if (config.enable_libraries().is_false()) {
        report("libraries disabled.");
    } else {
        if (subsystem_libraries != nullptr) {
            report("client provided library subsystem.");
        } else {
            subsystem_libraries = create_libraries_subsystem();
            libraries_created_by_core = true;
        }
        report_row("created subsystem libraries", record_name(subsystem_libraries, "( no name specified )"));
        register_subsystem(subsystem_libraries);
    }
    if (config.enable_events().is_false()) {
        report("HID events disabled.");
    } else {
        if (subsystem_hid_events != nullptr) {
            report("client provided HID events subsystem.");
        } else {
            subsystem_hid_events = create_hid_subsystem();
            hid_created_by_core = true;
        }
        report_row("created subsystem HID events", record_name(subsystem_hid_events, "( no name specified )"));
        register_subsystem(subsystem_hid_events);
    }
}

// Start-up ends after a failed SDL initialisation for graphics; the record never ran, so nothing
// afterwards (shutdown included) may touch it.
void drop_graphics_record() {
    if (subsystem_graphics == nullptr) return;
    // Unregistering comes before the delete, and the pointer is cleared last so that AppQuit
    // neither calls the shutdown hook nor deletes the record again.
    remove_from_registry(subsystem_graphics);
    if (graphics_created_by_core || graphics_made_for_renderer_code) delete subsystem_graphics;
    subsystem_graphics = nullptr;
}

// A client may set a record while its option is off; the create function then returns early and
// the record never enters the registry, so a non-null pointer alone is not enough.
bool registered(const Subsystem* s) {
    return s != nullptr && std::find(subsystems.begin(), subsystems.end(), s) != subsystems.end();
}

// False when SDL could not be initialised for the graphics record (or at all).
bool init_sdl_for_records() {
    // Deferred mode initialises SDL record by record, so a failure can be pinned to one of them.
    // The other mode merges the flags of all records into a single call, where a failure concerns
    // everything.
    if (deferred_subsystem_init) {
        report_row("init subsystems", "deferred initialization of client-side subsystems.");
        const Subsystem* core_records[] = {subsystem_graphics, subsystem_audio, subsystem_hid_events};
        for (const Subsystem* s : core_records) {
            if (!registered(s)) continue;
            if (init_sdl_subsystems(flags_of(s))) {
                report_row("", "- ", record_name(s, "( no name specified )"));
            } else {
                error(format_label("couldn't initialize platform backend", 39), "@(", record_name(s, "(unknown)"), ")");
                // Only a graphics failure ends start-up. For other records the error is reported
                // and the record stays registered, so its init hook is still called later.
                if (s == subsystem_graphics) {
                    drop_graphics_record();
                    return false;
                }
            }
        }
        report_row("", "(client-side subsystems)");
        for (size_t i = 0; i < subsystems.size(); ++i) {
            const Subsystem* s = subsystems[i];
            if (s == nullptr || s->set_flags == nullptr) continue;
            // These three had their turn in the loop above. The libraries record is not among
            // them, so it is handled here with the client's records.
            if (s == subsystem_graphics || s == subsystem_audio || s == subsystem_hid_events) continue;
            if (init_sdl_subsystems(flags_of(s))) {
                report_row("", "- ", record_name(s, "( no name specified )"));
            } else {
                error(format_label("couldn't initialize platform backend", 39), "@(", record_name(s, "(unknown)"), ")");
            }
        }
        return true;
    }
    report_row("init subsystems", "initializing all subsystems at once.");
    SubsystemFlags all;
    for (const Subsystem* s : subsystems) {
        if (s == nullptr || s->set_flags == nullptr) continue;
        const SubsystemFlags f = flags_of(s);
        // Each flag is the union over the records: if one asks for video and another for audio,
        // the single call gets both.
        all.video |= f.video;
        all.audio |= f.audio;
        all.events |= f.events;
        all.gamepad |= f.gamepad;
        all.camera |= f.camera;
    }
    // Nothing tells which record caused the failure, so the graphics record is dropped and AppInit
    // returns -1.
    if (!init_sdl(all)) {
        error(format_label("couldn't initialize platform backend", 39));
        drop_graphics_record();
        return false;
    }
    return true;
}

void report_display() {
    report(separator_line(true, 78));
    report("VIDEO CAPABILITIES");
    report(separator_line(true, 78));
    int w = 0;
    int h = 0;
    get_display_size(&w, &h);
    // Without a usable display size the window size stands in for it, so that the display
    // variables are still filled.
    if (w >= 1 && h >= 1) {
        display_width = w;
        display_height = h;
        report_row("display resolution", display_width, " x ", display_height, " px");
    } else {
        warning(format_label("setting display size to window size", 39), width, " x ", height, " px");
        display_width = static_cast<int32_t>(width);
        display_height = static_cast<int32_t>(height);
    }
    if (verbose_startup) print_drivers();
    // A width or height of -1 asks for the display's extent and can be resolved only now that the
    // display size is known: -1 by 600 on a 1920 by 1080 display becomes 1920 by 600.
    if (width == -1) width = static_cast<float>(display_width);
    if (height == -1) height = static_cast<float>(display_height);
}

template <typename Hook>
void walk(Hook Subsystem::*hook) {
    // The index and size are read afresh on each pass, so a hook that registers another record
    // does not invalidate the loop, and the new record is visited as well.
    for (size_t i = 0; i < subsystems.size(); ++i) {
        Subsystem* s = subsystems[i];
        if (s != nullptr && s->*hook != nullptr) (s->*hook)();
    }
}
}  // namespace

// Returns 0 on success and -1 when SDL could not be initialised; a record whose own init hook
// fails only causes a warning. The order matters throughout: settings come before records, records
// before SDL, and SDL before the hooks.
int AppInit(int argc, char** argv) {
    if (argv != nullptr && argc > 0 && argv[0] != nullptr) executable_path = argv[0];
    // The installer has to run before call_arguments and call_settings, so that the callbacks it
    // installs are in place for them.
    if (sketch_callback_installer != nullptr) sketch_callback_installer();
    {
        std::vector<std::string> args;
        // The program path at index 0 is left out, and a null entry becomes an empty string so
        // that the positions of the others hold.
        for (int i = 1; i < argc && argv != nullptr; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
        call_arguments(args);
    }
    // Everything below reads the configuration, so it must come after the settings callback has
    // had its chance to change it.
    call_settings();

    if (config.shaped_window().is_true()) {
        // A shaped window becomes borderless by default, but an explicit choice is respected:
        // false is kept and only warned about.
        if (!config.borderless().is_set()) {
            config.borderless(true);
        } else if (config.borderless().is_false()) {
            warning("shaped_window + explicit borderless(false): titlebar on a shaped window is degenerate");
        }
    }

    report(separator_line(true, 78));
    report_row("Ostrel version", "v", 2, ".", 8, ".", 2);
    report(separator_line(false, 78));
    initialized = true;

    create_graphics_record();
    // This must happen before create_native_graphics, which is handed the option further down and
    // would otherwise default to true.
    if (render_to_buffer_off) config.render_to_buffer_ = {false, true};
    create_audio_record();
    create_library_and_event_records();
    if (!init_sdl_for_records()) return -1;

    if (subsystem_graphics != nullptr) report_display();

    // A transparent window with a multisampled visual ends the program under X11 with some
    // drivers (Mesa's software rasteriser answers its first present with BadMatch), so a shaped
    // window there is made without multisampling.
    if (config.shaped_window().is_true() && current_video_driver() == "x11" && config.antialiasing().value_or(4) >= 2) {
        warning("shaped_window: multisampling switched off :: a transparent multisampled window fails under X11");
        // An unset option counts as 4 samples in the test above, so it is switched off too. The
        // driver is known only after SDL is initialised, and the change has to precede the
        // creation of the native graphics.
        config.antialiasing_ = {0, true};
    }

    const std::string name = application_name_from(executable_path);
    set_app_metadata(name, "1.0", "org.tarnwick.ostrel");

    // Hooks run in registration order: the records made by the core functions come in the order
    // graphics, audio, libraries, HID events, behind anything registered earlier.
    for (size_t i = 0; i < subsystems.size(); ++i) {
        Subsystem* s = subsystems[i];
        if (s != nullptr && s->init != nullptr && !s->init()) warning("couldn't initialize subsystem.");
    }

    const bool graphics_on = config.enable_graphics().is_true();
    if (graphics_on && subsystem_graphics != nullptr) {
        if (subsystem_graphics->create_native_graphics != nullptr) {
            // The native graphics are created after all init hooks have run; g keeps its earlier
            // value if the record has no such hook.
            g = subsystem_graphics->create_native_graphics(config.render_to_buffer().value_or(true));
        }
        if (renderer == RENDERER_DEFAULT_PROFILE_1) profile(RENDER_PROFILE_1, g);
        if (renderer == RENDERER_DEFAULT_PROFILE_0) profile(RENDER_PROFILE_0, g);
        set_window_title(name);
    }

    if (config.enable_audio().is_true()) {
        if (!graphics_on && default_audio_unit.threaded != nullptr && !*default_audio_unit.threaded) {
            warning(
                "headless mode forces audio onto a dedicated thread ( non-threaded audio cannot be pumped without a "
                "frame loop ).");
            *default_audio_unit.threaded = true;
        }
        if (subsystem_audio != nullptr && subsystem_audio->create_audio != nullptr) {
            default_audio_device = subsystem_audio->create_audio(default_audio_unit.info);
        }
    }

    report_row("'Vertex' struct size", sizeof(Vertex), " bytes");
    set_settings_finished(true);
    // By this point g and the default audio device have been set where their records provide them,
    // so setup_pre hooks can use both.
    walk(&Subsystem::setup_pre);

    // The size is taken back from the graphics actually created, which may differ from the one
    // requested, and the pixels array is synchronised after that.
    if (g != nullptr && graphics_on) {
        width = g->width;
        height = g->height;
        sync_pixels_array();
    }

    report_row("registered subsystems");
    for (const Subsystem* s : subsystems) {
        if (s != nullptr) {
            report("    ", "SUBSYS(", formatNumber(static_cast<int>(s->id), 2), ") ", record_name(s, "(unknown)"));
        } else {
            report("    ", "(null subsystem)");
        }
    }
    Capture::init_all();
    return 0;
}

// The program goes on after this, so audio, libraries and client records stay registered. HID
// events go along with the graphics, and calling this twice does nothing the second time.
void close_graphics() {
    if (subsystem_graphics != nullptr) {
        // Their canvases live in the main context: they go while it is still there.
        secondary_windows_main_window_closing();
        // The hook runs while the record is still registered and alive; unregistering, releasing
        // the pixels and deleting follow in that order.
        if (subsystem_graphics->shutdown != nullptr) subsystem_graphics->shutdown();
        remove_from_registry(subsystem_graphics);
        release_pixels_array();
        if (graphics_created_by_core || graphics_made_for_renderer_code) delete subsystem_graphics;
        subsystem_graphics = nullptr;
        g = nullptr;
    }
    if (subsystem_hid_events != nullptr) {
        if (subsystem_hid_events->shutdown != nullptr) subsystem_hid_events->shutdown();
        remove_from_registry(subsystem_hid_events);
        if (hid_created_by_core) delete subsystem_hid_events;
        subsystem_hid_events = nullptr;
    }
}

void AppQuit() {
    // The update thread has to stop first, as the records and the graphics it might use are taken
    // apart below.
    if (config.threaded_update().is_true()) stop_update_thread();
    // Hooks may change the registry, so the position is taken again after every call.
    for (size_t i = subsystems.size(); i > 0; --i) {
        // Shutdown runs from the last registered record to the first. If the hook of the fourth of
        // 4 records removes two, i drops to 3 and is clamped to 2, so the walk continues with the
        // new last record. An emptied registry gives 0 and ends the loop before i - 1 could wrap
        // around.
        i = std::min(i, subsystems.size());
        if (i == 0) break;
        Subsystem* s = subsystems[i - 1];
        if (s != nullptr && s->shutdown != nullptr) s->shutdown();
    }
    // The device came from the audio record's create_audio, so the pointer is dropped before that
    // record may be deleted.
    default_audio_device = nullptr;
    // Deletion waits until every shutdown hook has run, as one hook may still refer to another
    // record. Records supplied by the client are forgotten here but not freed.
    if (subsystem_graphics != nullptr && (graphics_created_by_core || graphics_made_for_renderer_code))
        delete subsystem_graphics;
    subsystem_graphics = nullptr;
    if (subsystem_audio != nullptr && audio_created_by_core) delete subsystem_audio;
    subsystem_audio = nullptr;
    if (subsystem_libraries != nullptr && libraries_created_by_core) delete subsystem_libraries;
    subsystem_libraries = nullptr;
    if (subsystem_hid_events != nullptr && hid_created_by_core) delete subsystem_hid_events;
    subsystem_hid_events = nullptr;
    release_pixels_array();
    // The registry may still hold pointers to the records just deleted, so it is emptied before
    // call_shutdown can run code that looks at it. SDL is closed after that callback, which can
    // therefore still use it.
    subsystems.clear();
    call_shutdown();
    quit_sdl();
    reset_loop_state();
}

}  // namespace ostrel
