#pragma once
#include <cstdint>

namespace ostrel {

// One finger on the surface, in pixels of the main graphics.
struct Touch {
    int32_t id = 0;
    float x = 0;
    float y = 0;
    float dx = 0;
    float dy = 0;
    float pressure = 0;
};

}  // namespace ostrel
