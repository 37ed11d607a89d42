#pragma once
// 4x4 float matrices, column-major: element (row r, column c) at index 4c + r; points are
// column vectors (M * p).

#include <array>
#include <cstdint>
#include <cstring>

namespace ostrel {

using mat4 = std::array<float, 16>;

inline constexpr mat4 MAT4_IDENTITY{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Whether a and b hold the same bits (a stricter test than equal values), in a few vector
// operations rather than a call to memcmp.
inline bool mat4_same_bits(const mat4& a, const mat4& b) {
    uint64_t x[8], y[8];
    std::memcpy(x, a.data(), sizeof x);
    std::memcpy(y, b.data(), sizeof y);
    uint64_t differ = 0;
    for (int i = 0; i < 8; ++i) differ |= x[i] ^ y[i];
    return differ == 0;
}

// out = a * b; out may be a or b.
mat4& mat4_multiply(mat4& out, const mat4& a, const mat4& b);

}  // namespace ostrel
