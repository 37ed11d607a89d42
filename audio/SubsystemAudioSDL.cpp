/*
 * Runs audio units on SDL devices through a table of functions that the framework calls. The
 * shared list audio_bindings links each bound unit to its devices and streams, and the functions
 * here find their target by searching it. setup_post lets the stream callbacks work, update_loop
 * then pumps the bindings on every step, and event moves streams off a removed device. shutdown
 * frees bindings, streams and units together, so unit pointers held elsewhere are invalid
 * afterwards.
 */
#include "audio/SubsystemAudioSDL.h"

#include <SDL3/SDL.h>

#include "audio/AudioUnitInfo.h"
#include "audio/audio_block_dispatch.h"
#include "audio/audio_devices.h"
#include "audio/audio_streams.h"
#include "runtime/FrameworkEvent.h"
#include "runtime/logging.h"

namespace ostrel {

std::vector<AudioStreamBinding*> audio_bindings;
int32_t next_audio_unit_id = 16;
bool audio_subsystem_started = false;
// shutdown deletes these units as well as the bound ones, so a unit must leave this list when it
// gets a binding, or it would be deleted twice.
extern std::vector<AudioUnitInfo*> unbound_audio_units;

// The early return for null matters: a binding whose unit is null would otherwise count as a
// match.
AudioStreamBinding* audio_binding_of(const AudioUnitInfo* unit) {
    if (unit == nullptr) return nullptr;
    for (AudioStreamBinding* b : audio_bindings) {
        if (b != nullptr && b->unit == unit) return b;
    }
    return nullptr;
}

// A stream can exist without a device, for instance after a failed rebind, so the stream pointer
// alone is not enough; SDL reports device 0 for an unbound stream.
bool audio_output_bound(const AudioUnitInfo* unit) {
    const AudioStreamBinding* b = audio_binding_of(unit);
    return b != nullptr && b->output_stream != nullptr && SDL_GetAudioStreamDevice(b->output_stream) != 0;
}

namespace {

void free_unit(AudioUnitInfo* unit) { delete unit; }

// Pointers to members pick the output or input half of a binding and its unit, so one rebinding
// routine serves both directions.
struct Side {
    const char* direction;
    uint32_t AudioStreamBinding::*device;
    SDL_AudioStream* AudioStreamBinding::*stream;
    std::string AudioUnitInfo::*name;
    SDL_AudioDeviceID default_device;
};
constexpr Side output_side{"output", &AudioStreamBinding::output_device, &AudioStreamBinding::output_stream,
                           &AudioUnitInfo::output_device_name, SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK};
constexpr Side input_side{"input", &AudioStreamBinding::input_device, &AudioStreamBinding::input_stream,
                          &AudioUnitInfo::input_device_name, SDL_AUDIO_DEVICE_DEFAULT_RECORDING};

void rebind_if_removed(AudioStreamBinding& b, const Side& side, SDL_AudioDeviceID removed) {
    SDL_AudioStream* stream = b.*side.stream;
    if (b.*side.device != removed || stream == nullptr) return;
    // A reference into the unit: the warning prints the old name, and a successful rebind
    // overwrites it in place.
    std::string& name = b.unit->*side.name;
    warning("audio ", side.direction, " device '", name, "' removed. rebinding to default ", side.direction,
            " device.");
    // SDL binds a stream to one device at a time, so the old binding has to go before the new one
    // can be made. The stream itself survives, and bindings keep pointing at it.
    SDL_UnbindAudioStream(stream);
    SDL_CloseAudioDevice(b.*side.device);
    const SDL_AudioDeviceID replacement = SDL_OpenAudioDevice(side.default_device, nullptr);
    // Binding fits the stream's device side to the new device's format, so the unit's own rate and
    // channels need no change. If opening or binding fails, the stream stays unbound and an output
    // then fails audio_output_bound.
    if (replacement != 0 && SDL_BindAudioStream(replacement, stream)) {
        b.*side.device = replacement;
        if (const char* new_name = SDL_GetAudioDeviceName(replacement)) name = new_name;
        console("rebound audio ", side.direction, " to: '", name, "' [", replacement, "]");
    } else {
        error("could not rebind audio stream to default device: ", SDL_GetError());
    }
}

}  // namespace

namespace SUBSYSTEM_AUDIO_SDL {

void set_flags(SubsystemFlags& flags) { flags = SubsystemFlags{false, true, false, false, false}; }

bool init() {
    console(separator_line(true, 78));
    console("initializing SDL audio system");
    console(separator_line(true, 78));
    print_audio_info();
    return true;
}

// Reaches only the bindings present at this moment; the started flag is raised after they have all
// been released.
void setup_post() {
    for (AudioStreamBinding* b : audio_bindings) {
        if (b != nullptr) b->running.store(true);
    }
    audio_subsystem_started = true;
}

// Hands over each non-null binding whether or not its unit is threaded; no choice between the two
// ways of driving is made here.
void update_loop() {
    for (AudioStreamBinding* b : audio_bindings) {
        if (b != nullptr) pump_main_loop_binding(*b);
    }
    report_audio_xruns();
    report_audio_block_warnings();
}

void shutdown() {
    // Devices close first, so no stream is served any more while streams and units are freed.
    for (AudioStreamBinding* b : audio_bindings) {
        if (b == nullptr) continue;
        // Cleared before the devices close, so that a callback arriving in between finds the
        // binding idle.
        b->running.store(false);
        SDL_CloseAudioDevice(b->input_device);
        SDL_CloseAudioDevice(b->output_device);
        SDL_DestroyAudioStream(b->input_stream);
        SDL_DestroyAudioStream(b->output_stream);
        free_unit(b->unit);
        b->unit = nullptr;
        delete b;
    }
    audio_bindings.clear();
    for (AudioUnitInfo* unit : unbound_audio_units) free_unit(unit);
    unbound_audio_units.clear();
    audio_subsystem_started = false;
}

// An added device is only logged and no unit moves to it. On removal both sides of each binding
// are tested: if device 7 goes and a unit plays on 7 but records on 5, only its output is rebound.
void event(const FrameworkEvent* e) {
    if (e == nullptr || e->source == nullptr) return;
    const SDL_Event& sdl = *e->source;
    if (sdl.type == SDL_EVENT_AUDIO_DEVICE_ADDED) {
        const char* device_name = SDL_GetAudioDeviceName(sdl.adevice.which);
        console("audio device added: '", device_name != nullptr ? device_name : "(unknown)", "' [", sdl.adevice.which,
                "] ", sdl.adevice.recording ? "( recording )" : "( playback )");
    } else if (sdl.type == SDL_EVENT_AUDIO_DEVICE_REMOVED) {
        for (AudioStreamBinding* b : audio_bindings) {
            if (b == nullptr || b->unit == nullptr) continue;
            rebind_if_removed(*b, output_side, sdl.adevice.which);
            rebind_if_removed(*b, input_side, sdl.adevice.which);
        }
    }
}

const char* name() { return "SDL Audio"; }

// Input and output are resumed independently, so a failure on one is logged and the other is still
// tried. The running flag is not touched: before setup_post, a resumed device still meets idle
// callbacks.
void start(AudioUnitInfo* unit) {
    if (unit == nullptr) return;
    AudioStreamBinding* b = audio_binding_of(unit);
    if (b == nullptr) {
        error("could not start audio device: ", unit->input_device_name, "+", unit->output_device_name);
        return;
    }
    if (b->input_stream != nullptr && !SDL_ResumeAudioStreamDevice(b->input_stream)) {
        error("could not start audio device input stream: ", unit->input_device_name);
    }
    if (b->output_stream != nullptr && !SDL_ResumeAudioStreamDevice(b->output_stream)) {
        error("could not start audio device output stream: ", unit->output_device_name);
    }
}

// Pauses the devices but keeps streams, binding and running flag, so start can resume the same
// unit without creating anything.
void stop(AudioUnitInfo* unit) {
    if (unit == nullptr) return;
    AudioStreamBinding* b = audio_binding_of(unit);
    if (b == nullptr) {
        error("could not stop audio device: could not find ", unit->input_device_name, "/", unit->output_device_name);
        return;
    }
    if (b->input_stream != nullptr && !SDL_PauseAudioStreamDevice(b->input_stream)) {
        error("could not stop audio device input stream: ", unit->input_device_name);
    }
    if (b->output_stream != nullptr && !SDL_PauseAudioStreamDevice(b->output_stream)) {
        error("could not stop audio device output stream: ", unit->output_device_name);
    }
}

}  // namespace SUBSYSTEM_AUDIO_SDL

// The record is allocated here and no pointer to it is kept, so it belongs to the caller.
SubsystemAudio* create_subsystem_audio_sdl() {
    auto* record = new SubsystemAudio();
    record->set_flags = SUBSYSTEM_AUDIO_SDL::set_flags;
    record->init = SUBSYSTEM_AUDIO_SDL::init;
    record->setup_post = SUBSYSTEM_AUDIO_SDL::setup_post;
    record->update_loop = SUBSYSTEM_AUDIO_SDL::update_loop;
    record->shutdown = SUBSYSTEM_AUDIO_SDL::shutdown;
    record->event = SUBSYSTEM_AUDIO_SDL::event;
    record->name = SUBSYSTEM_AUDIO_SDL::name;
    record->start_audio = SUBSYSTEM_AUDIO_SDL::start;
    record->stop_audio = SUBSYSTEM_AUDIO_SDL::stop;
    record->create_audio = SUBSYSTEM_AUDIO_SDL::create_audio;
    return record;
}

// Runs during static initialisation, because the header initialises a constant with its result. It
// therefore stores only addresses and callbacks, reads no unit values and makes no SDL call.
bool install_default_audio_record() {
    default_record_factories.audio_sdl = create_subsystem_audio_sdl;
    default_audio_unit.info = &default_audio_unit_info;
    default_audio_unit.threaded = &default_audio_unit_info.threaded;
    // Looks up the default device at each call, not now, and gives 0 while there is none.
    default_device_sample_rate = [] {
        return default_audio_device != nullptr ? default_audio_device->sample_rate : 0u;
    };
    return true;
}

}  // namespace ostrel
