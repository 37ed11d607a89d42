/*
 * Holds one replaceable function pointer per sketch callback and forwards the core's calls to it.
 * Each slot starts on a do-nothing function of the matching signature; a `set_callback_` function
 * swaps the pointer, and the matching `call_` dispatcher jumps through whatever is there at that
 * moment. The slots are private to this translation unit, so the setters and dispatchers are the
 * only way in. No dispatcher tests for null, which works because `Slot::set` is the one place that
 * changes a pointer after initialisation.
 */
#include "runtime/callbacks.h"

namespace ostrel {

namespace {
void empty() {}
void empty_arguments(const std::vector<std::string>&) {}
void empty_size(int, int) {}
void empty_audio_event(AudioUnitInfo&) {}
// Leaves both samples as the caller passed them, so without a sketch callback the caller's initial
// values stand.
void empty_output_sample(float&, float&) {}
// Does not copy input to output: the output samples also keep the values they came in with.
void empty_input_output_sample(float&, float&, float&, float&) {}
void empty_wheel(float, float) {}
void empty_file_dropped(const char*) {}
// With no sketch callback installed, `call_sdlEvent` reports false for every event.
bool empty_sdl_event(const SDL_Event&) { return false; }
void empty_touch(const std::vector<Touch>&) {}

// Pairs the function now in use with the one to fall back on; F is the function pointer type.
template <typename F>
struct Slot {
    F fn;
    // Written only at initialisation; `set` reads it but leaves it alone, so the fallback survives
    // any number of replacements.
    F registry_default;
    void set(F f) { fn = f != nullptr ? f : registry_default; }
};

template <typename F>
constexpr Slot<F> slot(F f) {
    return Slot<F>{f, f};
}

// Constant-initialised, so every slot is callable before any code runs.
Slot<VoidCallback> settings_slot = slot<VoidCallback>(empty);
Slot<ArgumentsCallback> arguments_slot = slot<ArgumentsCallback>(empty_arguments);
Slot<VoidCallback> setup_slot = slot<VoidCallback>(empty);
Slot<VoidCallback> draw_slot = slot<VoidCallback>(empty);
Slot<VoidCallback> update_slot = slot<VoidCallback>(empty);
Slot<SizeCallback> windowResized_slot = slot<SizeCallback>(empty_size);
Slot<VoidCallback> postDraw_slot = slot<VoidCallback>(empty);
Slot<VoidCallback> shutdown_slot = slot<VoidCallback>(empty);
Slot<AudioEventCallback> audioEvent_slot = slot<AudioEventCallback>(empty_audio_event);
Slot<AudioOutputSampleCallback> audioOutputSample_slot = slot<AudioOutputSampleCallback>(empty_output_sample);
Slot<AudioInputOutputSampleCallback> audioInputOutputSample_slot =
    slot<AudioInputOutputSampleCallback>(empty_input_output_sample);
Slot<VoidCallback> keyPressed_slot = slot<VoidCallback>(empty);
Slot<VoidCallback> keyReleased_slot = slot<VoidCallback>(empty);
Slot<VoidCallback> mousePressed_slot = slot<VoidCallback>(empty);
Slot<VoidCallback> mouseReleased_slot = slot<VoidCallback>(empty);
Slot<VoidCallback> mouseDragged_slot = slot<VoidCallback>(empty);
Slot<VoidCallback> mouseMoved_slot = slot<VoidCallback>(empty);
Slot<WheelCallback> mouseWheel_slot = slot<WheelCallback>(empty_wheel);
Slot<VoidCallback> windowClosed_slot = slot<VoidCallback>(empty);
Slot<FileDroppedCallback> fileDropped_slot = slot<FileDroppedCallback>(empty_file_dropped);
Slot<SdlEventCallback> sdlEvent_slot = slot<SdlEventCallback>(empty_sdl_event);
Slot<TouchCallback> touchEvent_slot = slot<TouchCallback>(empty_touch);
}  // namespace

void (*sketch_callback_installer)() = nullptr;

// A setter is a plain store without a lock: the new function takes effect at the next dispatch,
// and a setter must not run while another thread dispatches through the same slot.
void set_callback_settings(VoidCallback fn) { settings_slot.set(fn); }
void set_callback_arguments(ArgumentsCallback fn) { arguments_slot.set(fn); }
void set_callback_setup(VoidCallback fn) { setup_slot.set(fn); }
void set_callback_draw(VoidCallback fn) { draw_slot.set(fn); }
void set_callback_update(VoidCallback fn) { update_slot.set(fn); }
void set_callback_windowResized(SizeCallback fn) { windowResized_slot.set(fn); }
void set_callback_postDraw(VoidCallback fn) { postDraw_slot.set(fn); }
void set_callback_shutdown(VoidCallback fn) { shutdown_slot.set(fn); }
void set_callback_audioEvent(AudioEventCallback fn) { audioEvent_slot.set(fn); }
void set_callback_audioOutputSample(AudioOutputSampleCallback fn) { audioOutputSample_slot.set(fn); }
void set_callback_audioInputOutputSample(AudioInputOutputSampleCallback fn) { audioInputOutputSample_slot.set(fn); }
void set_callback_keyPressed(VoidCallback fn) { keyPressed_slot.set(fn); }
void set_callback_keyReleased(VoidCallback fn) { keyReleased_slot.set(fn); }
void set_callback_mousePressed(VoidCallback fn) { mousePressed_slot.set(fn); }
void set_callback_mouseReleased(VoidCallback fn) { mouseReleased_slot.set(fn); }
void set_callback_mouseDragged(VoidCallback fn) { mouseDragged_slot.set(fn); }
void set_callback_mouseMoved(VoidCallback fn) { mouseMoved_slot.set(fn); }
void set_callback_mouseWheel(WheelCallback fn) { mouseWheel_slot.set(fn); }
void set_callback_windowClosed(VoidCallback fn) { windowClosed_slot.set(fn); }
void set_callback_fileDropped(FileDroppedCallback fn) { fileDropped_slot.set(fn); }
void set_callback_sdlEvent(SdlEventCallback fn) { sdlEvent_slot.set(fn); }
void set_callback_touchEvent(TouchCallback fn) { touchEvent_slot.set(fn); }

void call_settings() { settings_slot.fn(); }
void call_arguments(const std::vector<std::string>& args) { arguments_slot.fn(args); }
void call_setup() { setup_slot.fn(); }
void call_draw() { draw_slot.fn(); }
void call_update() { update_slot.fn(); }
void call_windowResized(int width, int height) { windowResized_slot.fn(width, height); }
void call_postDraw() { postDraw_slot.fn(); }
void call_shutdown() { shutdown_slot.fn(); }
void call_audioEvent(AudioUnitInfo& unit) { audioEvent_slot.fn(unit); }
// The references pass straight through, so what the callback writes lands in the caller's own
// variables.
void call_audioOutputSample(float& left, float& right) { audioOutputSample_slot.fn(left, right); }
void call_audioInputOutputSample(float& input_left, float& input_right, float& output_left, float& output_right) {
    audioInputOutputSample_slot.fn(input_left, input_right, output_left, output_right);
}
void call_keyPressed() { keyPressed_slot.fn(); }
void call_keyReleased() { keyReleased_slot.fn(); }
void call_mousePressed() { mousePressed_slot.fn(); }
void call_mouseReleased() { mouseReleased_slot.fn(); }
void call_mouseDragged() { mouseDragged_slot.fn(); }
void call_mouseMoved() { mouseMoved_slot.fn(); }
void call_mouseWheel(float x, float y) { mouseWheel_slot.fn(x, y); }
void call_windowClosed() { windowClosed_slot.fn(); }
// Only the pointer is handed on, with no copy of the text, so a callback that needs the path after
// the caller frees it must copy it.
void call_fileDropped(const char* path) { fileDropped_slot.fn(path); }
// The one dispatcher with a result: the callback's bool goes back to the caller unchanged.
bool call_sdlEvent(const SDL_Event& event) { return sdlEvent_slot.fn(event); }
void call_touchEvent(const std::vector<Touch>& touches) { touchEvent_slot.fn(touches); }

}  // namespace ostrel
