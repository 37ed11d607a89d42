#pragma once
// What the audio engine hands a room step with each block: the transport as every frame of it
// reads it, and the room played alone. Synced transporters read the beat of their own frame, and
// the soloed room hands over its output of each frame, so a block needs no frame of the engine
// in between. Valid while the block runs.

#include <cstdint>

class TarnwickRoom;

// The most frames a room step takes at once; a longer block is taken in parts.
constexpr uint32_t max_block_frames = 64;

// The output of a nested room, frame by frame, while the engine plays that room alone. Each
// frame of the block puts once: the room's output when it was stepped, or what it last put out
// when the room above it was not stepped.
struct FrameTap {
    const TarnwickRoom* room = nullptr;
    float* left = nullptr;
    float* right = nullptr;
    uint32_t frames = 0;
    uint32_t taken = 0;
    void put(float l, float r) {
        if (taken >= frames) return;
        left[taken] = l;
        right[taken] = r;
        ++taken;
    }
};

struct BlockContext {
    // The transport's play state, the same on every frame of a block.
    bool playing = true;
    // The beat position each frame reads, one entry per frame; null when every frame reads
    // `beat` (a block of one, or a transport that stands still).
    const double* beats = nullptr;
    double beat = 0.0;
    // The room played alone when it is a nested one, else null.
    FrameTap* solo = nullptr;

    // A block whose every frame reads one beat.
    BlockContext(bool playing = true, double beat = 0.0) : playing(playing), beat(beat) {}
    BlockContext(bool playing, const double* beats) : playing(playing), beats(beats), beat(beats[0]) {}

    double beat_of(uint32_t frame) const { return beats != nullptr ? beats[frame] : beat; }
    // The same block from `frame` on, with the transport playing or not.
    BlockContext from(uint32_t frame) const { return from(frame, playing); }
    BlockContext from(uint32_t frame, bool play) const {
        BlockContext c = beats != nullptr ? BlockContext(play, beats + frame) : BlockContext(play, beat);
        c.solo = solo;
        return c;
    }
};
