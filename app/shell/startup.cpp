/*
 * Brings the instrument up and takes it down around the framework's run. Setup first turns away a
 * benchmark that could not finish, then builds what is shown, then the reverb, the project and the
 * MIDI and OSC connections. The device is already playing by then, so the reverb, the samples and
 * the prepared scene change under scene_mutex. Settings go from app_state into the globals at
 * setup and, unless a benchmark runs, back again at shutdown.
 */
#include "app/shell/startup.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "app/editor/PGraphicsCanvas.h"
#include "app/editor/editor_state.h"
#include "app/editor/entity_creation.h"
#include "app/editor/frame_draw.h"
#include "app/editor/hud.h"
#include "app/editor/icon_atlas.h"
#include "app/editor/splash.h"
#include "app/editor/theme.h"
#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickGeneratorRoom.h"
#include "app/model/TarnwickRoom.h"
#include "app/model/scene_drawing.h"
#include "app/shell/AppState.h"
#include "app/shell/Benchmark.h"
#include "app/shell/MidiClock.h"
#include "app/shell/Reverb.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "app/shell/TarnwickOSC.h"
#include "app/shell/app_globals.h"
#include "app/shell/audio_engine.h"
#include "app/shell/command_line.h"
#include "app/shell/key_bindings.h"
#include "app/shell/project.h"
#include "app/shell/project_editor_state.h"
#include "app/shell/recording.h"
#include "app/shell/sample_library.h"
#include "audio/AudioUnitInfo.h"
#include "audio/SubsystemAudioSDL.h"
#include "graphics/PFont.h"
#include "graphics/PImage.h"
#include "graphics/driver_time.h"
#include "runtime/OstrelSettings.h"
#include "runtime/PWindow.h"
#include "runtime/Subsystem.h"
#include "runtime/logging.h"
#include "runtime/platform.h"
#include "util/audio_settings.h"
#include "util/font_loading.h"
#include "util/formatting.h"
#include "util/image_loading.h"
#include "util/paths.h"
#include "util/window_settings.h"

TarnwickOSC tarnwick_osc;
// "ALT" is a separate literal because a hex escape takes in every hex digit that follows it:
// written together, the last byte would be read as \xA7A, followed by "LT".
const std::string hint_character_set = std::string(ostrel::DEFAULT_FONT_CHARSET) + "CTRL\xE2\x87\xA7" + "ALT";

void tarnwick_settings() {
    ostrel::size(window_width, window_height);
    ostrel::config.ignore_key_repeat(true);
    ostrel::config.fullscreen(start_fullscreen);
    ostrel::audio(0, 2, requested_sample_rate, requested_buffer_size, -1, -1, true);
    // Escape is the editor's ABORT key, never the way out.
    ostrel::quit_on_escape = false;
}

void create_resource_folders() {
    for (const char* name : {"samples", "projects"}) {
        const std::string path = resource_path(name);
        if (ostrel::directory_exists(path)) continue;
        std::error_code error;
        // With an error_code the call reports a failure instead of throwing, so a folder that
        // cannot be created costs a warning and the loop goes on to the next one.
        std::filesystem::create_directories(path, error);
        if (error) {
            ostrel::warning("could not create folder '", ostrel::escape_control_bytes(path), "': ", error.message());
        } else {
            ostrel::console("created folder '", ostrel::escape_control_bytes(path), "'");
        }
    }
}

void open_startup_project() {
    // A take that a killed instrument left behind plays for its length again; a project's own
    // recordings are repaired as it opens.
    repair_recordings(resource_path("recordings"));
    // Without a startup project no open is tried. In that case, and when the named project does
    // not open, the library's own samples are loaded so that the empty scene has something to
    // play.
    if (startup_project.empty() || !open_project(startup_project)) {
        // Measured on, the empty scene would be reported under the project's name.
        if (benchmark.active && !startup_project.empty()) {
            ostrel::error("cannot open '", ostrel::escape_control_bytes(startup_project),
                          "' for the benchmark. exiting.");
            std::exit(1);
        }
        // The files are loaded into a local list without holding the lock, which is then needed
        // only for the swap. After the swap this list holds the previous samples, and they are
        // deleted once the lock is released.
        std::vector<ostrel::SamplerT<float>*> library;
        load_samples(library, "");
        {
            std::lock_guard<std::mutex> lock(scene_mutex);
            loaded_samples.swap(library);
        }
        clear_samplers(library);
    }
    {
        // The device is already playing the scene: preparing it reallocates what a block reads.
        std::lock_guard<std::mutex> lock(scene_mutex);
        top_room.prepare();
    }
    update_window_title();
}

void start_midi_and_osc() {
    // A benchmark run opens neither the MIDI clock nor OSC, so no outside message can change what
    // is measured.
    if (benchmark.active) return;
    if (app_state.midi_clock_out) midi_clock.open(app_state.midi_port, app_state.midi_offset);
    // A receiver that could not open is no OSC input: the head-up display shows no OSC row then.
    if (app_state.osc && tarnwick_osc.open(app_state.osc_port, app_state.osc_host)) osc_input = &tarnwick_osc;
}

namespace {

// Entities draw their icons through the canvas they were given; on screen that is a drawing
// context, which the atlas needs for its tinted cell images.
void draw_icon_from_atlas(TarnwickCanvas* canvas, TarnwickEntity& entity, const float* position, float alpha,
                          float size) {
    // The cast gives null for any other kind of canvas, and then no icon is drawn.
    auto* on_screen = dynamic_cast<PGraphicsCanvas*>(canvas);
    if (on_screen == nullptr) return;
    draw_entity_icon_from_atlas(icon_atlas, *on_screen->pg, entity, position[0], position[1], clamped_icon_size(size),
                                alpha, theme);
}

}  // namespace

void load_fonts() {
    hud_font = ostrel::loadFont("JetBrainsMono-Thin.ttf", 24, hint_character_set);
    hud_font_italic = ostrel::loadFont("JetBrainsMono-ThinItalic.ttf", 24, hint_character_set);
    for (ostrel::PFont* font : {hud_font, hud_font_italic}) {
        if (font != nullptr) font->pixel_snap = true;
    }
}

// The system cursor stays in place both when the file is missing and when it does not decode; each
// case has its own warning.
void set_cursor_from_data() {
    const std::string p = ostrel::dataPath("tarnwick-cursor.png");
    if (!ostrel::file_exists(p)) {
        ostrel::warning("cursor image not found at '", ostrel::escape_control_bytes(p), "', keeping system cursor");
        return;
    }
    ostrel::PImage* image = ostrel::loadImage("tarnwick-cursor.png");
    if (image != nullptr && image->pixels != nullptr) {
        const int w = static_cast<int>(image->width);
        const int h = static_cast<int>(image->height);
        // The point passed is the centre of the image. The last argument is a whole number because
        // the division is done on integers: a width of 64 gives 2, and 48 gives 1.
        ostrel::cursor(image, w / 2, h / 2, static_cast<float>(w / 32));
        delete image;
        ostrel::console("cursor: ", p);
        return;
    }
    ostrel::warning("cursor image could not be loaded from '", ostrel::escape_control_bytes(p),
                    "', keeping system cursor");
    // Deleting null does nothing, so this covers a failed load as well as an image without pixels.
    delete image;
}

// Without a second window the instrument runs on in the main one, so users of second_window must
// expect null.
void open_second_window() {
    if (!second_window_requested) return;
    second_window = ostrel::createWindow(second_window_width, second_window_height, "tarnwick");
    if (second_window == nullptr) {
        ostrel::warning("no second window available: running with the main window only");
        return;
    }
    second_window->setResizable(true);
    // A negative number leaves the window windowed without a warning. Displays count from 0: with
    // two connected, 1 goes fullscreen, while 2 is reported as not available.
    if (second_window_display >= 0) {
        int displays = 0;
        ostrel::get_display_count(&displays);
        if (second_window_display < displays) {
            second_window->setDisplay(second_window_display);
            second_window->setFullscreen(true);
            ostrel::console("second window: fullscreen on display ", second_window_display);
        } else {
            ostrel::warning("second window: display ", second_window_display, " not available ( ", displays,
                            " connected ). staying windowed.");
        }
    }
    // Clears the global when the window closes, so that later checks for null find no window
    // instead of a stale pointer.
    second_window->closed = [](ostrel::PWindow&) { second_window = nullptr; };
}

void setup_presentation() {
    load_fonts();
    if (!theme_name.empty()) load_theme(theme, theme_name);
    settle_effective_colors();
    if (!benchmark.active) make_splash();
    if (!load_icon_atlas(icon_atlas, "tarnwick-entity-icons.png")) {
        ostrel::error("cannot run without the icon atlas. exiting.");
        std::exit(1);
    }
    // Scene drawing reaches the atlas through this function pointer, so it is set only after the
    // atlas has loaded.
    scene_drawing_state().draw_icon = draw_icon_from_atlas;
    set_cursor_from_data();
    fill_key_bindings();
    fill_create_menus();
    // A cap of 0 or less leaves the framework's own frame rate alone.
    if (fps_cap > 0) ostrel::setFrameRate(static_cast<float>(fps_cap));
    // Comment boxes and room labels share the head-up display's font, so load_fonts has to run
    // before this.
    comment_font = hud_font;
    TarnwickGeneratorRoom::room_label_font = hud_font;
    open_second_window();
}

// The order matters here: the folders exist before a project is looked for, and the reverb and the
// saved settings are in place before the project opens.
void setup_instrument_state() {
    create_resource_folders();
    ostrel::console("resource folder: ", ostrel::escape_control_bytes(resource_folder));
    // The device already asks for blocks, which read the reverb and write the block buffers;
    // those hold the largest block a device may ask for from the start.
    Reverb* replaced = new Reverb();
    {
        std::lock_guard<std::mutex> lock(scene_mutex);
        // The new reverb is built before the lock and the old one deleted after it, so an audio
        // block waits no longer than a pointer swap.
        std::swap(reverb, replaced);
    }
    delete replaced;
    osd_info = app_state.show_info;
    osd_ops = app_state.show_ops;
    // Set before the project opens; set afterwards, these values would overwrite any that opening
    // it puts in place.
    global_settings().snap = app_state.snap;
    global_settings().grid = app_state.grid;
    open_startup_project();
    start_midi_and_osc();
    // This comes last, so the time spent opening the project is over before the benchmark is given
    // its audio configuration and reserves its storage.
    if (benchmark.active) {
        benchmark.set_audio_config(ostrel::get_audio_buffer_size(), ostrel::get_audio_sample_rate());
        benchmark.reserve();
        ostrel::driver_time_enabled = true;
    }
}

void refuse_benchmark_without_audio_output() {
    if (!benchmark.active) return;
    // The benchmark measures from the first block the device asks for; without an output device
    // none comes, and the run would draw frames forever and measure nothing.
    if (ostrel::audio_output_bound(ostrel::default_audio_device)) return;
    ostrel::error(
        "cannot run the benchmark without an audio output device ( SDL_AUDIO_DRIVER=dummy gives one ). exiting.");
    std::exit(1);
}

void tarnwick_setup() {
    refuse_benchmark_without_audio_output();
    setup_presentation();
    setup_instrument_state();
}

// Recording, the MIDI clock and OSC are stopped first, and only then are the reverb, the scene and
// the samples freed.
void tarnwick_shutdown() {
    stop_recording();
    midi_clock.close();
    tarnwick_osc.stop();
    osc_input = nullptr;
    // A benchmark does not write app-state.json, so its run leaves the performer's saved settings
    // as they were.
    if (!benchmark.active) {
        app_state.snap = global_settings().snap;
        app_state.grid = global_settings().grid;
        app_state.show_info = osd_info;
        app_state.show_ops = osd_ops;
        app_state.save(resource_path("app-state.json"));
    }
    delete reverb;
    reverb = nullptr;
    // The entities go before the samples, because their samplers play buffers that loaded_samples
    // owns.
    top_room.clear();
    clear_samplers(loaded_samples);
}
