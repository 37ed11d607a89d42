#pragma once
// What the audio engine hands a room step with each block: the transport as every frame of it
// reads it. Synced transporters read the beat of their own frame, so a block needs no frame of
// the engine in between.

#include <cstdint>

struct BlockContext {
    // The transport's play state, the same on every frame of a block.
    bool playing = true;
    // The beat position each frame reads, one entry per frame; null when every frame reads
    // `beat` (a block of one, or a transport that stands still).
    const double* beats = nullptr;
    double beat = 0.0;

    // A block whose every frame reads one beat.
    BlockContext(bool playing = true, double beat = 0.0) : playing(playing), beat(beat) {}
    BlockContext(bool playing, const double* beats) : playing(playing), beats(beats), beat(beats[0]) {}

    double beat_of(uint32_t frame) const { return beats != nullptr ? beats[frame] : beat; }
    // The same block from `frame` on.
    BlockContext from(uint32_t frame) const {
        return beats != nullptr ? BlockContext(playing, beats + frame) : BlockContext(playing, beat);
    }
};
