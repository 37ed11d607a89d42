/*
 * Holds the configuration that start-up and window code read. An optional setting remembers
 * whether it was ever set, so each reader picks its own default through value_or. The setters of
 * config share one private set, which stores a value only if refuse allows it. The plain globals
 * have no such guard and can be assigned at any stage.
 */
#pragma once
// Framework settings that a sketch declares in its `settings` callback. Optional settings are
// set through the setters of `config`; once start-up has passed the settings stage a setter only
// warns. Plain settings are assigned directly.

#include <cstdint>
#include <string>

namespace ostrel {

// Declared ahead of the class so that the friend declaration there has this function to match. The
// parameters must stay the same in both, or the friendship goes to another overload.
int AppInit(int argc, char** argv);

// A bool setting has three states: unset, set to true and set to false. While unset, is_true and
// is_false both return false, so !is_true() does not mean the same as is_false().
template <typename T>
struct OptionalSetting {
    // Zero or false until set, and meaningful only while engaged is true.
    T value{};
    bool engaged = false;

    bool is_set() const { return engaged; }
    // With antialiasing never set, value_or(4) gives 4; after antialiasing(0) it gives 0, since an
    // explicit zero counts as set.
    T value_or(T fallback) const { return engaged ? value : fallback; }
    bool is_true() const { return engaged && static_cast<bool>(value); }
    bool is_false() const { return engaged && !static_cast<bool>(value); }
};

// Each setting is a pair of overloads: a call with an argument sets it, a call without one reads
// it.
class OstrelSettings {
  public:
    // The string is only the name shown in refuse's warning; nothing looks a setting up by it.
    void enable_graphics(bool value) { set("enable_graphics", enable_graphics_, value); }
    void enable_audio(bool value) { set("enable_audio", enable_audio_, value); }
    void enable_libraries(bool value) { set("enable_libraries", enable_libraries_, value); }
    void enable_events(bool value) { set("enable_events", enable_events_, value); }
    void fullscreen(bool value) { set("fullscreen", fullscreen_, value); }
    void borderless(bool value) { set("borderless", borderless_, value); }
    void resizable(bool value) { set("resizable", resizable_, value); }
    void high_pixel_density(bool value) { set("high_pixel_density", high_pixel_density_, value); }
    void always_on_top(bool value) { set("always_on_top", always_on_top_, value); }
    void shaped_window(bool value) { set("shaped_window", shaped_window_, value); }
    void vsync(bool value) { set("vsync", vsync_, value); }
    void antialiasing(int32_t value) { set("antialiasing", antialiasing_, value); }
    void display_index(int32_t value) { set("display_index", display_index_, value); }
    void render_to_buffer(bool value) { set("render_to_buffer", render_to_buffer_, value); }
    void threaded_update(bool value) { set("threaded_update", threaded_update_, value); }
    void loop_sleep_max(double value) { set("loop_sleep_max", loop_sleep_max_, value); }
    void quit_on_close(bool value) { set("quit_on_close", quit_on_close_, value); }
    void ignore_key_repeat(bool value) { set("ignore_key_repeat", ignore_key_repeat_, value); }
    void jpeg_quality(int32_t value) { set("jpeg_quality", jpeg_quality_, value); }
    void png_compression_level(int32_t value) { set("png_compression_level", png_compression_level_, value); }
    void audio_per_sample_mode(int32_t value) { set("audio_per_sample_mode", audio_per_sample_mode_, value); }

    // Reading works at every stage, as only writes are refused. The getters return the live field
    // by reference, with its engaged flag, so the caller decides what unset means, as
    // config.vsync().value_or(true) does in PWindow.cpp.
    const OptionalSetting<bool>& enable_graphics() const { return enable_graphics_; }
    const OptionalSetting<bool>& enable_audio() const { return enable_audio_; }
    const OptionalSetting<bool>& enable_libraries() const { return enable_libraries_; }
    const OptionalSetting<bool>& enable_events() const { return enable_events_; }
    const OptionalSetting<bool>& fullscreen() const { return fullscreen_; }
    const OptionalSetting<bool>& borderless() const { return borderless_; }
    const OptionalSetting<bool>& resizable() const { return resizable_; }
    const OptionalSetting<bool>& high_pixel_density() const { return high_pixel_density_; }
    const OptionalSetting<bool>& always_on_top() const { return always_on_top_; }
    const OptionalSetting<bool>& shaped_window() const { return shaped_window_; }
    const OptionalSetting<bool>& vsync() const { return vsync_; }
    const OptionalSetting<int32_t>& antialiasing() const { return antialiasing_; }
    const OptionalSetting<int32_t>& display_index() const { return display_index_; }
    const OptionalSetting<bool>& render_to_buffer() const { return render_to_buffer_; }
    const OptionalSetting<bool>& threaded_update() const { return threaded_update_; }
    const OptionalSetting<double>& loop_sleep_max() const { return loop_sleep_max_; }
    const OptionalSetting<bool>& quit_on_close() const { return quit_on_close_; }
    const OptionalSetting<bool>& ignore_key_repeat() const { return ignore_key_repeat_; }
    const OptionalSetting<int32_t>& jpeg_quality() const { return jpeg_quality_; }
    const OptionalSetting<int32_t>& png_compression_level() const { return png_compression_level_; }
    const OptionalSetting<int32_t>& audio_per_sample_mode() const { return audio_per_sample_mode_; }

  private:
    // Start-up settles some settings itself after `initialized` is set; it writes the fields
    // directly, since the setters refuse from then on.
    friend int AppInit(int argc, char** argv);

    // T is deduced from both the field and the value, so a setter's parameter must have exactly
    // its field's type: an int32_t passed for an OptionalSetting<double> does not compile.
    template <typename T>
    void set(const char* key, OptionalSetting<T>& setting, T value) {
        // Tested before either member is written, so a refused call leaves an earlier value in
        // place. Until then a setter may be called repeatedly, and the last value wins.
        if (refuse(key)) return;
        setting.value = value;
        setting.engaged = true;
    }
    // Static, since it looks only at the global initialized and not at the object.
    static bool refuse(const char* key);

    OptionalSetting<bool> enable_graphics_, enable_audio_, enable_libraries_, enable_events_;
    OptionalSetting<bool> fullscreen_, borderless_, resizable_, high_pixel_density_, always_on_top_, shaped_window_;
    OptionalSetting<bool> vsync_;
    OptionalSetting<int32_t> antialiasing_, display_index_;
    OptionalSetting<bool> render_to_buffer_, threaded_update_;
    OptionalSetting<double> loop_sleep_max_;
    OptionalSetting<bool> quit_on_close_, ignore_key_repeat_;
    OptionalSetting<int32_t> jpeg_quality_, png_compression_level_, audio_per_sample_mode_;
};

extern OstrelSettings config;

// Plain settings.
extern float width;
extern float height;
extern int32_t renderer;
extern bool quit_on_escape;
extern bool deferred_subsystem_init;
extern bool verbose_startup;
extern bool flush_before_pixel_read;
extern int32_t random_mode;

// Start-up state.
extern bool initialized;
// Reached through functions because the flag itself is private to OstrelSettings.cpp. createWindow
// refuses to work until it is true.
bool settings_finished();
void set_settings_finished(bool finished);
extern std::string executable_path;
// A const variable at namespace scope is internal to its source file unless first declared extern,
// so the definition depends on including this line.
extern const char* const application_name;
// Both display sizes are -1 until something assigns them.
extern int32_t display_width;
extern int32_t display_height;

// Everything is off by default, unlike in the struct window_flags_from_settings returns. A new
// member has no effect on the SDL window until sdl_window_flags gets a line for it.
struct WindowFlags {
    bool hidden = false;
    bool fullscreen = false;
    bool borderless = false;
    bool resizable = false;
    bool high_pixel_density = false;
    bool always_on_top = false;
    bool input_focus = false;
    bool mouse_focus = false;
    bool opengl = false;
    bool metal = false;
    bool vulkan = false;
    bool transparent = false;
};

WindowFlags window_flags_from_settings();
// Returns uint64_t, the width of SDL3's window flags, so that this header needs no SDL include.
uint64_t sdl_window_flags(const WindowFlags& flags);

}  // namespace ostrel
