#pragma once
// The one millisecond time base of the MIDI clock: PortMidi's time source and the clock's time
// filter read it, so their timestamps agree.

#include <cstdint>

// Whole milliseconds (truncated) since the base was taken: at the first call of any of these.
int32_t midi_time_ms();
