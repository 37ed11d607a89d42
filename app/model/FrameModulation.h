#pragma once
// What the manipulators left for a generator on one frame of a block. The radius offset is not
// kept: the listeners read the radius on the frame itself, so the room steps it there.

#include <cstdint>

struct FrameModulation {
    float cutoff = 0.0f;
    float volume = 0.0f;
    float q = 0.0f;
    float pitch = 0.0f;
    int32_t trigger_count = 0;
    uint64_t trigger_mask = 0;
    // Frames that compare equal step alike: a zero offset of either sign means none.
    bool operator==(const FrameModulation&) const = default;
};
