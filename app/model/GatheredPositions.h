#pragma once
// What a room hands its manipulators on each frame: its generators, their positions gathered
// x and y apart, what the room knows of the block (which generators its transporters carry),
// and where the manipulators leave their offsets and triggers. The room's control stage builds it.

#include <cstddef>
#include <cstdint>

#include "app/model/FrameModulation.h"
#include "app/model/TarnwickGenerator.h"
#include "audio/dsp_vectors.h"

struct GatheredPositions {
    TarnwickGenerator* const* generators = nullptr;
    size_t count = 0;
    // The positions of the frame, NaN for empty slots and for the padding to whole vectors.
    const float* x = nullptr;
    const float* y = nullptr;
    // Within a block only the transporters move generators. `keeps_reach` says that nothing else
    // can move one before the block's end; the carried slots are listed in order, each generator
    // there marked `carried`. `frame` counts the room's manipulated frames, with a gap before each
    // block, so that a manipulator can tell the frame before in the same block.
    bool keeps_reach = false;
    uint64_t frame = 0;
    const uint32_t* carried = nullptr;
    size_t carried_count = 0;
    // What the manipulators leave each generator on this frame, by slot: all zero before the
    // first of them, summed in their list order. The room hands it on and clears it.
    FrameModulation* left = nullptr;
    // On a block's first frame, where the manipulators that no transporter carries add what they
    // give the generators at rest too: each later frame of the block starts from it. Else null.
    FrameModulation* constant = nullptr;
    // A bit per slot, set where a manipulator left offsets or triggers on this frame.
    uint64_t* reached = nullptr;
    // Whether the manipulators draw their links from this frame: the main thread takes them
    // between the room's blocks, so only a block's last frame needs them.
    bool draws_links = true;

    // The entry of `slot` for a manipulator to add to, marked reached.
    FrameModulation& leave(size_t slot) const {
        reached[slot / 64] |= uint64_t{1} << (slot % 64);
        return left[slot];
    }
    // The squared distance of `slot` from (px, py), by the operations of `visit_within`.
    float distance2(float px, float py, size_t slot) const {
        const float dx = px - x[slot];
        const float dy = py - y[slot];
        return dx * dx + dy * dy;
    }
    // Calls visit(slot, squared distance) for the generators whose squared distance from (x, y)
    // is below reach2, in list order, four tests at a time with the scalar test's operations
    // (dx * dx + dy * dy); empty slots and padding are NaN, never within.
    template <typename Visit>
    void visit_within(float px, float py, float reach2, Visit&& visit) const {
        const ostrel::floats4 x4 = ostrel::splat4(px), y4 = ostrel::splat4(py), reach4 = ostrel::splat4(reach2);
        for (size_t first = 0; first < count; first += 4) {
            const ostrel::floats4 dx = x4 - ostrel::load4(x + first);
            const ostrel::floats4 dy = y4 - ostrel::load4(y + first);
            const ostrel::floats4 d2 = dx * dx + dy * dy;
            for (int within = ostrel::lanes_set(d2 < reach4); within != 0; within &= within - 1) {
                const int lane = __builtin_ctz(static_cast<unsigned>(within));
                visit(first + static_cast<size_t>(lane), d2[lane]);
            }
        }
    }
};
