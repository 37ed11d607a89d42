#pragma once
// How strokes are outlined: weight, joins, caps, the angle step of round joins and caps, and the
// miter limit. The drawing context holds it as it is set, each stroke shape it submits carries a
// copy, and the outliner reads it.

#include <cstdint>

#include "graphics/drawing_constants.h"

namespace ostrel {

constexpr float DEFAULT_ROUND_RESOLUTION = 0.34906584f;  // 20 degrees
constexpr float DEFAULT_MITER_ANGLE_LIMIT = 163.0f;

struct StrokeStyle {
    float stroke_weight = 1;
    int32_t stroke_join = BEVEL_FAST;
    int32_t stroke_cap = FLAT;
    float join_round_resolution = DEFAULT_ROUND_RESOLUTION;
    float cap_round_resolution = DEFAULT_ROUND_RESOLUTION;
    float miter_angle_limit = DEFAULT_MITER_ANGLE_LIMIT;
    bool operator==(const StrokeStyle&) const = default;
};

}  // namespace ostrel
