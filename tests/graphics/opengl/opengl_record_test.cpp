/*
 * Checks the parts of the OpenGL backend that need no window: the texts and sample counts derived
 * from settings, the SDL window flags, and the record returned by
 * create_subsystem_graphics_opengl33. The first tests call free functions and compare results. The
 * last two create a record, use it before init and delete it themselves, so they pin down which
 * calls must stay harmless while no window exists.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include "graphics/main_window_setup.h"
#include "graphics/opengl/OpenGLGraphicsSubsystem.h"
#include "runtime/FrameworkEvent.h"

namespace ostrel {
namespace {

// Builds a setting with an explicit value, so the table can tell samples(0), which gives 0
// samples, from the empty {}, which gives 4.
OptionalSetting<int32_t> samples(int value) { return {value, true}; }

TEST(OpenGLRecord, AntialiasingSetting) {
    const struct {
        OptionalSetting<int32_t> setting;
        int samples;
        const char* text;
    } cases[] = {
        {{}, 4, "4x"},
        {samples(0), 0, "disabled ( set to < 2x )"},
        {samples(1), 0, "disabled ( set to < 2x )"},
        {samples(-3), 0, "disabled ( set to < 2x )"},
        {samples(2), 2, "2x"},
        {samples(8), 8, "8x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(multisample_samples(c.setting), c.samples);
        EXPECT_EQ(antialiasing_text(c.setting), c.text);
    }
}

TEST(OpenGLRecord, DisplayIndexErrorNamesTheCount) {
    // Indexes count from zero, so index 2 is one past the end of two displays.
    EXPECT_EQ(display_index_error_text(2, 2),
              "display index '2' out of range. 2 displays are available. using default display.");
    EXPECT_EQ(display_index_error_text(-2, 1),
              "display index '-2' out of range. 1 display is available. using default display.");
    // With no displays even index 0 is out of range, and the text keeps the singular form for a
    // count of 0.
    EXPECT_EQ(display_index_error_text(0, 0),
              "display index '0' out of range. 0 display is available. using default display.");
}

TEST(OpenGLRecord, WindowIsOpenGLAndHiddenUntilTheContextIsReady) {
    WindowFlags flags;
    flags.resizable = true;
    flags.transparent = true;
    const uint64_t f = opengl_window_flags(flags);
    for (uint64_t bit : {SDL_WINDOW_OPENGL, SDL_WINDOW_HIDDEN, SDL_WINDOW_INPUT_FOCUS, SDL_WINDOW_MOUSE_FOCUS,
                         SDL_WINDOW_RESIZABLE, SDL_WINDOW_TRANSPARENT}) {
        EXPECT_NE(f & bit, 0u) << bit;
    }
    // SDL refuses a window that asks for both OpenGL and Vulkan, so the Vulkan bit must stay clear
    // beside SDL_WINDOW_OPENGL.
    for (uint64_t bit : {SDL_WINDOW_FULLSCREEN, SDL_WINDOW_BORDERLESS, SDL_WINDOW_ALWAYS_ON_TOP, SDL_WINDOW_VULKAN}) {
        EXPECT_EQ(f & bit, 0u) << bit;
    }
}

TEST(OpenGLRecord, RecordFieldsAndTheDefaultFactory) {
    SubsystemGraphics* record = create_subsystem_graphics_opengl33();
    EXPECT_STREQ(record->name(), "OpenGL 3.3 core");
    EXPECT_EQ(record->renderer_id(), 180);
    EXPECT_EQ(record->update_loop, nullptr);
    EXPECT_EQ(record->hint, nullptr);
    EXPECT_NE(record->frame_pacing, nullptr);
    // Before init there is no window: no drawing context, no pacing, no context.
    EXPECT_EQ(record->create_native_graphics(true), nullptr);
    EXPECT_FALSE(record->frame_pacing(60));
    EXPECT_EQ(record->get_context(), nullptr);
    // The mixed start values make set_flags write both ways: if it only switched video on, other
    // flags would stay true.
    SubsystemFlags flags{false, true, true, true, true};
    record->set_flags(flags);
    EXPECT_TRUE(flags.video);
    EXPECT_FALSE(flags.audio || flags.events || flags.gamepad || flags.camera);
    EXPECT_EQ(default_record_factories.graphics_opengl33, &create_subsystem_graphics_opengl33);
    delete record;
}

TEST(OpenGLRecord, HooksWithoutAWindowChangeNothing) {
    SubsystemGraphics* record = create_subsystem_graphics_opengl33();
    // The size lives in globals, so it is saved here and compared after the hooks have run.
    const float w = ostrel::width;
    const float h = ostrel::height;
    FrameworkEvent resized{};
    resized.kind = EventKind::WINDOW_RESIZED;
    record->setup_pre();
    record->event_in_update_loop(&resized);
    // A null event must be accepted as well.
    record->event_in_update_loop(nullptr);
    record->draw_pre();
    record->draw_post();
    record->setup_post();
    record->shutdown();
    EXPECT_EQ(ostrel::width, w);
    EXPECT_EQ(ostrel::height, h);
    EXPECT_EQ(g, nullptr);
    delete record;
}

}  // namespace
}  // namespace ostrel
