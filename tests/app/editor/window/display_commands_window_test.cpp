// FULLSCREEN on a real window of the display the tests run on (a bare X server reports no
// fullscreen flag back, which is where the command used to stay on).
#include <SDL3/SDL.h>

#include <string>
#include <vector>

#include "app/editor/key_fixture.h"
#include "app/shell/app_globals.h"
#include "runtime/platform.h"

namespace editor_test {
namespace {

struct DisplayCommands : EditorTest {
    static void SetUpTestSuite() { ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError(); }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
    void SetUp() override {
        EditorTest::SetUp();
        window = SDL_CreateWindow("tarnwick", 320, 200, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        ostrel::set_main_window(window);
        window_width = 320;
        window_height = 200;
        app_state.fullscreen = false;
        windowed_size[0] = windowed_size[1] = 0;
    }
    void TearDown() override {
        ostrel::set_main_window(nullptr);
        if (window != nullptr) SDL_DestroyWindow(window);
        app_state.fullscreen = false;
        EditorTest::TearDown();
    }
    SDL_Window* window = nullptr;
};

TEST_F(DisplayCommands, FullscreenTwiceReturnsToTheWindow) {
    press_ctrl('f');
    SDL_SyncWindow(window);
    EXPECT_TRUE(app_state.fullscreen);
    press_ctrl('f');
    SDL_SyncWindow(window);
    EXPECT_FALSE(app_state.fullscreen);
    EXPECT_EQ(log.console(), (std::vector<std::string>{"fullscreen on", "fullscreen off"}));
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    // A third time it goes on again.
    press_ctrl('f');
    EXPECT_TRUE(app_state.fullscreen);
    EXPECT_EQ(log.console().back(), "fullscreen on");
}

}  // namespace
}  // namespace editor_test
