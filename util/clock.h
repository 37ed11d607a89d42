#pragma once
// Milliseconds since the first reading, the calling thread's CPU time, the fields of the local
// date and time, and angle units.

#include <atomic>
#include <cstdint>
#include <limits>

namespace ostrel {

// The first call returns 0 and fixes the origin.
int64_t elapsedMillis();

// A steady clock's reading in nanoseconds, for timing what takes a while.
uint64_t steady_nanoseconds();

// The calling thread's own CPU time in nanoseconds (0 where the system has no such clock).
uint64_t thread_cpu_nanoseconds();

// elapsedMillis' count over readings of a steady clock in nanoseconds, which tests can step: the
// first reading fixes the origin and reads 0. Lock-free, as the audio thread reads it too; a
// reading taken before the origin (by a thread that lost the race to be first) also reads 0.
class MillisSinceFirstReading {
  public:
    int64_t read(int64_t now_ns);

  private:
    static constexpr int64_t unset = std::numeric_limits<int64_t>::min();
    std::atomic<int64_t> origin_ns{unset};
};

int second();
int minute();
int hour();
int day();
int month();
int year();

float degrees(float radians);
float radians(float degrees);

}  // namespace ostrel
