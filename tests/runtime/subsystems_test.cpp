/*
 * Checks three pieces of process-wide runtime state without starting a sketch: the subsystem
 * registry, the callback slots and the settings. As the tests share these globals, they put back
 * what they change: the registry is cleared, slots are set to null and config is assigned a fresh
 * OstrelSettings. Log output is caught through the hooks and compared as a whole list, so an extra
 * line fails a test just as a missing one does.
 */
#include <SDL3/SDL_events.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "runtime/callbacks.h"
#include "runtime/logging.h"
#include "util/formatting.h"

using namespace ostrel;

namespace {

// Collects console lines for as long as it lives, without the log header so that they compare as
// plain text. The hook holds `this`, so the destructor must unhook it before `lines` goes away.
struct ConsoleLines {
    std::vector<std::string> lines;
    ConsoleLines() {
        log_header_enabled.console = false;
        set_console_log_hook([this](const std::string& line) { lines.push_back(line); });
    }
    ~ConsoleLines() {
        set_console_log_hook(nullptr);
        log_header_enabled.console = true;
    }
};

const char* named() { return "Mine"; }
const char* unnamed() { return nullptr; }

TEST(Registry, IdsCountRegistrationsAndAreNeverReused) {
    ConsoleLines console;
    Subsystem a, b, c, d;
    a.name = named;
    b.name = unnamed;
    // The id counter is shared by the whole process, so ids are checked relative to its present
    // value. Asking for it uses up no id: `a` then gets exactly this one.
    const uint16_t first = next_subsystem_id();
    register_subsystem(&a);
    register_subsystem(nullptr);  // ignored: uses no id
    register_subsystem(&b);
    register_subsystem(&c);
    EXPECT_EQ(a.id, static_cast<int8_t>(first));
    EXPECT_EQ(b.id, static_cast<int8_t>(first + 1));
    EXPECT_EQ(c.id, static_cast<int8_t>(first + 2));
    ASSERT_EQ(subsystems.size(), 3u);
    EXPECT_EQ(subsystems[1], &b);

    // Emptying the registry does not rewind the counter: `a`, `b` and `c` took first to first + 2,
    // so `d` gets first + 3 although it is now the only entry.
    subsystems.clear();
    verbose_startup = false;
    register_subsystem(&d);  // silent, but the id still advances
    verbose_startup = true;
    EXPECT_EQ(d.id, static_cast<int8_t>(first + 3));
    // The registry holds pointers to the local records, so it must be empty before they go out of
    // scope.
    subsystems.clear();

    const std::string label = format_label("added subsystem", 39);
    // A name hook that returns null (`b`) and one never assigned (`c`) both show as (unknown).
    // Neither the null registration nor the silent `d` adds a line.
    const std::vector<std::string> expected = {
        label + "SUBSYS(" + formatNumber(first, 2) + ") Mine",
        label + "SUBSYS(" + formatNumber(first + 1, 2) + ") (unknown)",
        label + "SUBSYS(" + formatNumber(first + 2, 2) + ") (unknown)",
    };
    EXPECT_EQ(console.lines, expected);
}

int draws = 0;
void counting_draw() { ++draws; }
bool answering_sdl_event(const SDL_Event&) { return true; }

TEST(CallbackSlots, DefaultsAreCallableAndNullRestoresThem) {
    // Before anything is installed every slot holds its empty default.
    call_draw();
    call_mouseWheel(1, 2);
    call_touchEvent({});
    const SDL_Event event{};
    EXPECT_FALSE(call_sdlEvent(event));

    draws = 0;
    set_callback_draw(counting_draw);
    call_draw();
    call_draw();
    EXPECT_EQ(draws, 2);
    // Null puts the empty default back instead of leaving the slot null, so the next call is
    // harmless and the count stays at 2.
    set_callback_draw(nullptr);
    call_draw();
    EXPECT_EQ(draws, 2);

    set_callback_sdlEvent(answering_sdl_event);
    EXPECT_TRUE(call_sdlEvent(event));
    set_callback_sdlEvent(nullptr);
    EXPECT_FALSE(call_sdlEvent(event));
}

TEST(Settings, SettersWarnAndRefuseOnceInitialized) {
    std::vector<std::string> warnings;
    log_header_enabled.warning = false;
    set_warning_log_hook([&](const std::string& line) { warnings.push_back(line); });
    config.fullscreen(true);
    config.fullscreen(false);  // within settings the last call wins
    // Stands in for a finished start-up. It must be false again before the test ends, or later
    // tests could not change any setting.
    initialized = true;
    config.fullscreen(true);
    config.loop_sleep_max(0.5);
    initialized = false;
    set_warning_log_hook(nullptr);
    log_header_enabled.warning = true;

    // fullscreen keeps the false from before the freeze, while loop_sleep_max, first touched after
    // it, still counts as unset.
    EXPECT_TRUE(config.fullscreen().is_set());
    EXPECT_FALSE(config.fullscreen().value);
    EXPECT_FALSE(config.loop_sleep_max().is_set());
    config = OstrelSettings();
    const std::vector<std::string> expected = {
        "OstrelSettings: 'fullscreen' cannot be changed after initialization :: call ignored.",
        "OstrelSettings: 'loop_sleep_max' cannot be changed after initialization :: call ignored.",
    };
    EXPECT_EQ(warnings, expected);
}

TEST(Settings, WindowFlagsFromSettings) {
    // The first half reads pure defaults, so it relies on config having been left fresh by the
    // tests before it.
    WindowFlags flags = window_flags_from_settings();
    EXPECT_TRUE(flags.hidden);
    EXPECT_TRUE(flags.high_pixel_density);  // unset means true
    EXPECT_TRUE(flags.input_focus && flags.mouse_focus);
    EXPECT_FALSE(flags.fullscreen || flags.borderless || flags.resizable || flags.opengl || flags.transparent);
    config.shaped_window(true);
    config.high_pixel_density(false);
    flags = window_flags_from_settings();
    EXPECT_TRUE(flags.transparent);
    EXPECT_FALSE(flags.high_pixel_density);
    config = OstrelSettings();
}

}  // namespace
