#pragma once
// 4x4 float matrices, column-major: element (row r, column c) at index 4c + r; points are
// column vectors (M * p).

#include <array>

namespace ostrel {

using mat4 = std::array<float, 16>;

inline constexpr mat4 MAT4_IDENTITY{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// out = a * b; out may be a or b.
mat4& mat4_multiply(mat4& out, const mat4& a, const mat4& b);

}  // namespace ostrel
