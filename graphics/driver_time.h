#pragma once
// The drawing thread's CPU time spent inside the graphics driver, summed while switched on. With a
// software rasteriser the driver does its vertex work on the calling thread, so a frame's CPU
// time is split into what the program builds and what the driver makes of it; a graphics card
// takes the second part away, never the first.

#include <cstdint>

namespace ostrel {

// Off by default: each timed call reads the thread's CPU clock twice.
extern bool driver_time_enabled;

// The running total of the timed calls, in nanoseconds.
uint64_t driver_cpu_nanoseconds();

// Times its scope as driver work; scopes within it count once.
class DriverCall {
  public:
    DriverCall();
    ~DriverCall();
    DriverCall(const DriverCall&) = delete;
    DriverCall& operator=(const DriverCall&) = delete;

  private:
    uint64_t start = 0;
    bool counted = false;
    bool outermost = false;
};

}  // namespace ostrel
