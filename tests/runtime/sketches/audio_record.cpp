// Audio without graphics: the sketch's own audio record is used, the default unit is forced onto
// its own thread, and `create_audio` makes the default device.
#include "ostrel.h"

namespace {
ostrel::SubsystemAudio record;
bool threaded = false;
struct Unit {
    int id = 16;
} unit;
}  // namespace

void settings() {
    record.name = [] { return "Test Audio"; };
    record.create_audio = [](const ostrel::AudioUnitInfo*) {
        ostrel::console("create_audio, threaded ", threaded ? "yes" : "no");
        return reinterpret_cast<ostrel::AudioUnitInfo*>(&unit);
    };
    record.shutdown = [] { ostrel::console("audio shutdown"); };
    ostrel::subsystem_audio = &record;
    ostrel::default_audio_unit.threaded = &threaded;
    ostrel::config.enable_audio(true);
    ostrel::config.enable_events(false);
}

void setup() {
    ostrel::console("setup: default device ", ostrel::default_audio_device != nullptr ? "set" : "null");
    ostrel::exit();
}

void shutdown() {
    ostrel::console("shutdown: default device ", ostrel::default_audio_device != nullptr ? "set" : "null");
}
