#pragma once
// Four floats in one register, the width every x86-64 and ARM64 core has, for loops that must
// give exactly the samples of their scalar form: each operator is the same single-precision
// operation, lane by lane.

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ostrel {

typedef float floats4 __attribute__((vector_size(16)));
typedef int32_t ints4 __attribute__((vector_size(16)));

inline floats4 splat4(float x) { return floats4{x, x, x, x}; }

// Lane by lane: a where the mask is set (a comparison's all-ones), b elsewhere.
inline floats4 select4(ints4 mask, floats4 a, floats4 b) { return (floats4)((mask & (ints4)a) | (~mask & (ints4)b)); }

// Lane by lane a > b ? a : b, and a < b ? a : b: b wherever a is NaN, as the comparisons give.
inline floats4 greater4(floats4 a, floats4 b) {
#if defined(__SSE__)
    return __builtin_ia32_maxps(a, b);
#else
    return select4(a > b, a, b);
#endif
}

inline floats4 lesser4(floats4 a, floats4 b) {
#if defined(__SSE__)
    return __builtin_ia32_minps(a, b);
#else
    return select4(a < b, a, b);
#endif
}

// One bit per lane whose mask is set (a comparison's all-ones), lane 0 the lowest.
inline int lanes_set(ints4 mask) {
#if defined(__SSE__)
    return __builtin_ia32_movmskps((floats4)mask);
#else
    return (mask[0] & 1) | (mask[1] & 2) | (mask[2] & 4) | (mask[3] & 8);
#endif
}

inline floats4 load4(const float* p) {
    floats4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(float* p, floats4 v) { std::memcpy(p, &v, sizeof v); }

// Whether the 32 bytes at a and b are the same, whatever their type: two comparisons of four.
inline bool same_32_bytes(const void* a, const void* b) {
    ints4 x0, x1, y0, y1;
    std::memcpy(&x0, a, 16);
    std::memcpy(&x1, static_cast<const char*>(a) + 16, 16);
    std::memcpy(&y0, b, 16);
    std::memcpy(&y1, static_cast<const char*>(b) + 16, 16);
    return lanes_set((x0 == y0) & (x1 == y1)) == 15;
}

// Eight floats, one AVX register, for the loops compiled a second time for cores that have it
// (elsewhere the compiler takes them as two of four).
typedef float floats8 __attribute__((vector_size(32)));

// The forms such loops are compiled in: for every core, and for cores with AVX2, taken at
// start-up where the core has it. Each gives the same bits; tests take each in turn.
enum class VectorForm { portable, avx2 };

// The code of a loop compiled in both forms that runs: chosen before main (AVX2 where the core
// has it), so that the audio thread only reads it; `use` is for tests, never while audio runs.
template <typename F>
struct FormCode {
    F* portable;
    F* avx2;  // null but on x86-64
    F* code = portable;

    FormCode(F* portable, F* avx2) : portable(portable), avx2(avx2) { use(VectorForm::avx2); }
    // Takes `form` where the core has it, and says whether it does.
    bool use(VectorForm form) {
        F* c = form == VectorForm::portable ? portable : nullptr;
#if defined(__x86_64__)
        __builtin_cpu_init();
        if (form == VectorForm::avx2 && __builtin_cpu_supports("avx2")) c = avx2;
#endif
        if (c != nullptr) code = c;
        return c != nullptr;
    }
};

// The lanes of a vector type, and its loads and stores from floats anywhere: inlined into the
// code of each form, so that no vector passes through a call of the default ABI.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <typename V>
constexpr uint32_t lanes_of = sizeof(V) / sizeof(float);

template <typename V>
[[gnu::always_inline]] inline V load(const float* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V>
[[gnu::always_inline]] inline void store(float* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}
#pragma GCC diagnostic pop

// Rows to columns: afterwards a holds the first lanes of the four, b the second, and so on.
inline void transpose4(floats4& a, floats4& b, floats4& c, floats4& d) {
    const floats4 ab_low = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const floats4 ab_high = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const floats4 cd_low = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const floats4 cd_high = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(ab_low, cd_low, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab_low, cd_low, 2, 3, 6, 7);
    c = __builtin_shufflevector(ab_high, cd_high, 0, 1, 4, 5);
    d = __builtin_shufflevector(ab_high, cd_high, 2, 3, 6, 7);
}

// The same operations over either width, for loops written once for both: the eight-lane ones
// are compiled for AVX2 and inlined only into code that is.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// What a comparison of two V gives: all ones in the lanes where it holds.
template <typename V>
using mask_of = decltype(V{} < V{});

inline void transpose(floats4 (&v)[4]) { transpose4(v[0], v[1], v[2], v[3]); }

// These give their lanes through a reference: an eight-lane vector returned by value from code
// compiled for AVX2 to code that is not would change the calling convention, which some
// compilers refuse.

// Each lane limited to -1..1, NaN to -1 (at -1 itself either gives -1).
inline void limit_to_unit(const floats4& x, floats4& out) { out = lesser4(splat4(1.0f), greater4(x, splat4(-1.0f))); }

// Each lane of x rounded toward 0 (of at most 2^31 in size; NaN stays NaN or becomes -2^31).
inline void truncate_lanes(const floats4& x, floats4& out) {
    out = __builtin_convertvector(__builtin_convertvector(x, ints4), floats4);
}

inline bool every_lane(const ints4& mask) { return lanes_set(mask) == 15; }

#if defined(__x86_64__)
[[gnu::target("avx2")]] inline void limit_to_unit(const floats8& x, floats8& out) {
    out = _mm256_min_ps(_mm256_set1_ps(1.0f), _mm256_max_ps(x, _mm256_set1_ps(-1.0f)));
}

[[gnu::target("avx2")]] inline void truncate_lanes(const floats8& x, floats8& out) {
    out = _mm256_round_ps(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

[[gnu::target("avx2")]] inline int lanes_set(const mask_of<floats8>& mask) {
    return _mm256_movemask_ps(reinterpret_cast<__m256>(mask));
}

[[gnu::target("avx2")]] inline bool every_lane(const mask_of<floats8>& mask) { return lanes_set(mask) == 255; }

// Rows to columns, as transpose4 does for four.
inline void transpose(floats8 (&v)[8]) {
    floats8 t[8], s[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = __builtin_shufflevector(v[i], v[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[i + 1] = __builtin_shufflevector(v[i], v[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int i = 0; i < 8; i += 4) {
        for (int h = 0; h < 2; ++h) {
            s[i + 2 * h] = __builtin_shufflevector(t[i + h], t[i + h + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            s[i + 2 * h + 1] = __builtin_shufflevector(t[i + h], t[i + h + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        }
    }
    for (int i = 0; i < 4; ++i) {
        v[i] = __builtin_shufflevector(s[i], s[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        v[i + 4] = __builtin_shufflevector(s[i], s[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}
#endif
#pragma GCC diagnostic pop

}  // namespace ostrel
