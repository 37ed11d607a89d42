#pragma once
// Milliseconds since the first reading, the fields of the local date and time, and angle units.

#include <cstdint>

namespace ostrel {

// The first call returns 0 and fixes the origin.
int64_t elapsedMillis();

int second();
int minute();
int hour();
int day();
int month();
int year();

float degrees(float radians);
float radians(float degrees);

}  // namespace ostrel
