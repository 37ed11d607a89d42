#pragma once
// Per-stage nanosecond sums of the audio render, collected for the benchmark.

#include <cstdint>

struct BlockTiming {
    uint64_t transporters = 0;
    uint64_t manipulators = 0;
    uint64_t generators = 0;
    uint64_t listeners = 0;
    uint64_t reverb = 0;
};
