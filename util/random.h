#pragma once
// Uniform and normal random numbers from small, fast, process-wide generators (not for security).
// The framework setting `random_mode` picks the generator behind `random` (any value but the four
// below means RANDOM_LCG). All are deterministic given their state, and none is locked: use them
// from one thread at a time.

#include <cstdint>

#include "runtime/OstrelSettings.h"

namespace ostrel {

constexpr int32_t RANDOM_LCG = 224;
constexpr int32_t RANDOM_XORSHIFT32 = 225;
constexpr int32_t RANDOM_PCG32 = 226;
constexpr int32_t RANDOM_ADDMIX = 227;

// Generator states, plain globals. The main state is seeded from the steady clock before any
// sketch code runs.
extern uint32_t random_state;
extern uint64_t pcg32_state;
extern uint64_t addmix_state;
// randomNormal makes values in pairs and keeps the second for the next call.
extern bool random_normal_cached;
extern float random_normal_cache;

void randomSeed(int seed);
float random(float max);
float random(float min, float max);
float randomNormal();
uint32_t pcg32_next_u32();
float pcg32_next_float();

}  // namespace ostrel
