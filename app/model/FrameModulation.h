#pragma once
// What the manipulators left for a generator on one frame of a block: an offset per target and
// the triggers. What a block keeps for a generator's render holds no radius offset: the
// listeners read the radius on the frame itself, so the room steps it there.

#include <bit>
#include <cstdint>

namespace modulation {
// What a manipulator may modulate: each target indexes a generator's table of its modulated
// parameters, so a new target is an entry here and its parameter in that table.
enum Target : int { PITCH = 0, RADIUS = 1, CUTOFF = 2, VOLUME = 3, Q = 4, TARGETS = 5 };
}  // namespace modulation

struct FrameModulation {
    float offsets[modulation::TARGETS] = {};
    int32_t trigger_count = 0;
    uint64_t trigger_mask = 0;
    // Whether anything is left: an offset differs from zero (NaN included) exactly when its bits
    // below the sign are not all 0. Without branches, as the room asks on every frame.
    bool any() const {
        uint32_t bits = 0;
        for (float offset : offsets) bits |= std::bit_cast<uint32_t>(offset);
        return ((bits << 1) | static_cast<uint32_t>(trigger_count) | trigger_mask) != 0;
    }
};
