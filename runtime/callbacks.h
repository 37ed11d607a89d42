#pragma once
// The sketch callbacks. A sketch defines any of them under these names in the global namespace;
// the program's entry supplies empty defaults for the rest. The core calls them only through
// their slots (the `call_` dispatchers), which always hold a callable function.

#include <string>
#include <vector>

#include "runtime/Touch.h"

union SDL_Event;
namespace ostrel {
struct AudioUnitInfo;
}

void settings();
void arguments(const std::vector<std::string>& args);
void setup();
void draw();
void update();
void windowResized(int width, int height);
void postDraw();
void shutdown();
void audioEvent(ostrel::AudioUnitInfo& unit);
void audioOutputSample(float& left, float& right);
void audioInputOutputSample(float& input_left, float& input_right, float& output_left, float& output_right);
void keyPressed();
void keyReleased();
void mousePressed();
void mouseReleased();
void mouseDragged();
void mouseMoved();
void mouseWheel(float x, float y);
void windowClosed();
void fileDropped(const char* path);
bool sdlEvent(const SDL_Event& event);
void touchEvent(const std::vector<ostrel::Touch>& touches);

namespace ostrel {

using VoidCallback = void (*)();
using ArgumentsCallback = void (*)(const std::vector<std::string>&);
using SizeCallback = void (*)(int, int);
using AudioEventCallback = void (*)(AudioUnitInfo&);
using AudioOutputSampleCallback = void (*)(float&, float&);
using AudioInputOutputSampleCallback = void (*)(float&, float&, float&, float&);
using WheelCallback = void (*)(float, float);
using FileDroppedCallback = void (*)(const char*);
using SdlEventCallback = bool (*)(const SDL_Event&);
using TouchCallback = void (*)(const std::vector<Touch>&);

// A setter given null installs the slot's empty default, so a slot is never null.
void set_callback_settings(VoidCallback fn);
void set_callback_arguments(ArgumentsCallback fn);
void set_callback_setup(VoidCallback fn);
void set_callback_draw(VoidCallback fn);
void set_callback_update(VoidCallback fn);
void set_callback_windowResized(SizeCallback fn);
void set_callback_postDraw(VoidCallback fn);
void set_callback_shutdown(VoidCallback fn);
void set_callback_audioEvent(AudioEventCallback fn);
void set_callback_audioOutputSample(AudioOutputSampleCallback fn);
void set_callback_audioInputOutputSample(AudioInputOutputSampleCallback fn);
void set_callback_keyPressed(VoidCallback fn);
void set_callback_keyReleased(VoidCallback fn);
void set_callback_mousePressed(VoidCallback fn);
void set_callback_mouseReleased(VoidCallback fn);
void set_callback_mouseDragged(VoidCallback fn);
void set_callback_mouseMoved(VoidCallback fn);
void set_callback_mouseWheel(WheelCallback fn);
void set_callback_windowClosed(VoidCallback fn);
void set_callback_fileDropped(FileDroppedCallback fn);
void set_callback_sdlEvent(SdlEventCallback fn);
void set_callback_touchEvent(TouchCallback fn);

void call_settings();
void call_arguments(const std::vector<std::string>& args);
void call_setup();
void call_draw();
void call_update();
void call_windowResized(int width, int height);
void call_postDraw();
void call_shutdown();
void call_audioEvent(AudioUnitInfo& unit);
void call_audioOutputSample(float& left, float& right);
void call_audioInputOutputSample(float& input_left, float& input_right, float& output_left, float& output_right);
void call_keyPressed();
void call_keyReleased();
void call_mousePressed();
void call_mouseReleased();
void call_mouseDragged();
void call_mouseMoved();
void call_mouseWheel(float x, float y);
void call_windowClosed();
void call_fileDropped(const char* path);
bool call_sdlEvent(const SDL_Event& event);
void call_touchEvent(const std::vector<Touch>& touches);

// Set by the program's entry: installs the sketch's definitions (or the defaults) in the slots.
// Start-up calls it as its second step.
extern void (*sketch_callback_installer)();

}  // namespace ostrel
