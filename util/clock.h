#pragma once
// Milliseconds since the first reading, the calling thread's CPU time, the fields of the local
// date and time, and angle units.

#include <cstdint>

namespace ostrel {

// The first call returns 0 and fixes the origin.
int64_t elapsedMillis();

// The calling thread's own CPU time in nanoseconds (0 where the system has no such clock).
uint64_t thread_cpu_nanoseconds();

int second();
int minute();
int hour();
int day();
int month();
int year();

float degrees(float radians);
float radians(float degrees);

}  // namespace ostrel
