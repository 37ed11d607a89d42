/*
 * Produces uniform and normally distributed floats from global generator states. next_uniform
 * picks a generator by random_mode on each call and scales 24 bits to a float, which both forms of
 * random stretch to their range. The LCG and xorshift generators share random_state, the one state
 * that randomSeed sets; PCG32 and addmix keep their own.
 */
#include "util/random.h"

#include <chrono>
#include <cmath>

namespace ostrel {

uint32_t random_state =
    static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch() / std::chrono::nanoseconds(1));
uint64_t pcg32_state = 0x853c49e6748fea9bULL;
uint64_t addmix_state = 0xa5a5a5a5a5a5a5a5ULL;
bool random_normal_cached = false;
float random_normal_cache = 0.0f;

namespace {

// This is 2 to the power of -24. A float holds 24-bit integers exactly, so results run from 0 to
// 16777215/16777216 and do not round up to 1.
constexpr float unit_24 = 1.0f / 16777216.0f;

uint32_t lcg_step() {
    random_state = random_state * 1664525u + 1013904223u;
    return random_state & 0xffffffu;
}

uint32_t xorshift32_step() {
    uint32_t x = random_state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    random_state = x;
    return x & 0xffffffu;
}

uint32_t addmix_step() {
    addmix_state += 0xa0761d6478bd642fULL;
    const uint64_t z = (addmix_state ^ (addmix_state >> 32)) * 0xe7037ed1a0b428dbULL;
    return static_cast<uint32_t>(z >> 40);
}

float next_uniform() {
    uint32_t bits;
    switch (random_mode) {
        case RANDOM_XORSHIFT32:
            bits = xorshift32_step();
            break;
        case RANDOM_PCG32:
            bits = pcg32_next_u32() & 0xffffffu;
            break;
        case RANDOM_ADDMIX:
            bits = addmix_step();
            break;
        default:
            bits = lcg_step();
            break;
    }
    return static_cast<float>(bits) * unit_24;
}

}  // namespace

void randomSeed(int seed) { random_state = static_cast<uint32_t>(seed); }

float random(float max) { return max * next_uniform(); }

float random(float min, float max) { return next_uniform() * (max - min) + min; }

float randomNormal() {
    if (random_normal_cached) {
        random_normal_cached = false;
        return random_normal_cache;
    }
    // Polar Box-Muller, always on the LCG whatever random_mode says.
    float x, y, s;
    // Draws points in a square until one falls inside the unit circle but not at its centre: s of
    // 0 would divide by zero, and s above 1 would put a negative number under the root.
    do {
        x = 2.0f * static_cast<float>(lcg_step()) * unit_24 - 1.0f;
        y = 2.0f * static_cast<float>(lcg_step()) * unit_24 - 1.0f;
        s = x * x + y * y;
    } while (s >= 1.0f || s == 0.0f);
    const float f = std::sqrt(-2.0f * std::log(s) / s);
    random_normal_cache = y * f;
    random_normal_cached = true;
    return x * f;
}

uint32_t pcg32_next_u32() {
    const uint64_t old = pcg32_state;
    pcg32_state = old * 6364136223846793005ULL + 1u;
    const auto x = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    const auto r = static_cast<uint32_t>(old >> 59);
    // Rotates x right by r. The mask turns a left shift of 32, which is undefined, into 0 when r
    // is 0.
    return (x >> r) | (x << ((32u - r) & 31u));
}

float pcg32_next_float() { return static_cast<float>(pcg32_next_u32() & 0xffffffu) * unit_24; }

}  // namespace ostrel
