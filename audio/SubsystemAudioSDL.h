#pragma once
// The "SDL Audio" record: units on SDL3 audio streams, driven by SDL's audio thread or pumped by
// the main loop once per step. It owns every unit it creates.

#include <cstdint>
#include <vector>

#include "audio/AudioStreamBinding.h"
#include "runtime/Subsystem.h"

namespace ostrel {

struct AudioUnitInfo;

SubsystemAudio* create_subsystem_audio_sdl();

// Changed only on the main thread; entries may be null.
extern std::vector<AudioStreamBinding*> audio_bindings;
extern int32_t next_audio_unit_id;
extern bool audio_subsystem_started;

// The binding that serves `unit`, or null when this record did not bind it.
AudioStreamBinding* audio_binding_of(const AudioUnitInfo* unit);
// Whether the unit's output stream is bound to an open device: without one the unit is never
// asked for a block.
bool audio_output_bound(const AudioUnitInfo* unit);

namespace SUBSYSTEM_AUDIO_SDL {
void set_flags(SubsystemFlags& flags);
bool init();
void setup_post();
void update_loop();
void shutdown();
void event(const FrameworkEvent* event);
const char* name();
void start(AudioUnitInfo* unit);
void stop(AudioUnitInfo* unit);
AudioUnitInfo* create_audio(const AudioUnitInfo* description);
}  // namespace SUBSYSTEM_AUDIO_SDL

}  // namespace ostrel
