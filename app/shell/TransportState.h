#pragma once
// The transport's beat position and tempo anchor, advanced by the audio render and read by the
// transporters and the MIDI clock.

#include <cstdint>

struct TransportState {
    // Raised by every transporter alignment and project open; the MIDI clock sends start
    // rather than continue after it changes.
    int32_t reset_count = 0;
    double beat = 0.0;
    // -1 right after an alignment.
    double previous_beat = -1.0;
    double anchor_beat = 0.0;
    uint64_t anchor_samples = 0;
    float anchor_bpm = 0.0f;
    float anchor_rate = 0.0f;

    // Back to beat 0 with a new reset count: alignments and project opens.
    void rewind();
};

TransportState& transport_state();
