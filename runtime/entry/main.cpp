// The process entry of every sketch: SDL's main-callback driver calls the framework's start-up,
// main loop, event handling and shutdown.
#define SDL_MAIN_HANDLED
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include "runtime/callbacks.h"
#include "runtime/events.h"
#include "runtime/main_loop.h"
#include "runtime/startup.h"

namespace {

// The leading :: picks the sketch's global functions even where ostrel, opened by the using
// directive, has a member of the same name.
void install_sketch_callbacks() {
    using namespace ostrel;
    set_callback_settings(::settings);
    set_callback_arguments(::arguments);
    set_callback_setup(::setup);
    set_callback_draw(::draw);
    set_callback_update(::update);
    set_callback_windowResized(::windowResized);
    set_callback_postDraw(::postDraw);
    // The cast names the overload without parameters, as POSIX sockets also declare a global
    // shutdown(int, int).
    set_callback_shutdown(static_cast<void (*)()>(::shutdown));
    set_callback_audioEvent(::audioEvent);
    set_callback_audioOutputSample(::audioOutputSample);
    set_callback_audioInputOutputSample(::audioInputOutputSample);
    set_callback_keyPressed(::keyPressed);
    set_callback_keyReleased(::keyReleased);
    set_callback_mousePressed(::mousePressed);
    set_callback_mouseReleased(::mouseReleased);
    set_callback_mouseDragged(::mouseDragged);
    set_callback_mouseMoved(::mouseMoved);
    set_callback_mouseWheel(::mouseWheel);
    set_callback_windowClosed(::windowClosed);
    set_callback_fileDropped(::fileDropped);
    set_callback_sdlEvent(::sdlEvent);
    set_callback_touchEvent(::touchEvent);
}

// SDL calls app_quit even when this reports failure, so AppQuit also runs after a start-up that
// did not finish.
SDL_AppResult app_init(void**, int argc, char** argv) {
    return ostrel::AppInit(argc, argv) != 0 ? SDL_APP_FAILURE : SDL_APP_CONTINUE;
}

SDL_AppResult app_iterate(void*) { return ostrel::AppIterate() ? SDL_APP_CONTINUE : SDL_APP_SUCCESS; }

// The running state is read after the event is handled, so an event that stops the loop ends the
// program without waiting for another app_iterate.
SDL_AppResult app_event(void*, SDL_Event* event) {
    ostrel::handle_sdl_event(*event);
    return ostrel::is_running() ? SDL_APP_CONTINUE : SDL_APP_SUCCESS;
}

void app_quit(void*, SDL_AppResult) { ostrel::AppQuit(); }

int enter_callbacks(int argc, char** argv) {
    return SDL_EnterAppMainCallbacks(argc, argv, app_init, app_iterate, app_event, app_quit);
}

}  // namespace

// SDL_RunApp takes the command line from the platform only on some platforms; on Linux the
// arguments must be handed through.
int main(int argc, char** argv) {
    // Must be set before SDL_RunApp, which runs the whole program, start-up included, and returns
    // only when it is over.
    ostrel::sketch_callback_installer = install_sketch_callbacks;
    return SDL_RunApp(argc, argv, enter_callbacks, nullptr);
}
