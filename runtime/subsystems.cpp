/*
 * Holds the pointers to the current records, the client's creation callbacks and the default
 * factories, and enters records in the registry that start-up and shutdown walk.
 */
#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "runtime/logging.h"
#include "util/formatting.h"

namespace ostrel {

SubsystemGraphics* subsystem_graphics = nullptr;
SubsystemAudio* subsystem_audio = nullptr;
SubsystemLibraries* subsystem_libraries = nullptr;
Subsystem* subsystem_hid_events = nullptr;
SubsystemGraphics* (*create_subsystem_graphics_callback)() = nullptr;
SubsystemAudio* (*create_subsystem_audio_callback)() = nullptr;
DefaultRecordFactories default_record_factories;
DefaultAudioUnit default_audio_unit;
PGraphics* g = nullptr;
AudioUnitInfo* default_audio_device = nullptr;

namespace {
// Counts registrations and is not lowered when a record is removed, so a freed number is not
// handed straight to the next record.
uint16_t next_id = 0;
}

uint16_t next_subsystem_id() { return next_id; }

void register_subsystem(Subsystem* subsystem) {
    if (subsystem == nullptr) return;
    subsystems.push_back(subsystem);
    // The id is the counter's low byte: counts 0 and 256 both give 0.
    subsystem->id = static_cast<int8_t>(next_id & 0xFF);
    if (verbose_startup) {
        const char* name = subsystem->name != nullptr ? subsystem->name() : nullptr;
        console(format_label("added subsystem", 39), "SUBSYS(", formatNumber(static_cast<int>(subsystem->id), 2), ") ",
                name != nullptr ? name : "(unknown)");
    }
    ++next_id;
}

}  // namespace ostrel
