#pragma once
// Where the clock's sender hands its messages: the MIDI port, or a recorder in a test.

#include <cstdint>

class MidiClockSink {
  public:
    virtual ~MidiClockSink() = default;
    // Whether an output is open that messages can go to; the sender skips them otherwise.
    virtual bool has_output() const = 0;
    // One status-only message, due at when_ms on the MIDI time base.
    virtual void send_clock_message(int32_t when_ms, uint8_t status) = 0;
};
