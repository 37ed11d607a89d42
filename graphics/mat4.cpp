/*
 * Multiplies column-major matrices, summing into a local result that is assigned last, because out
 * may be a or b.
 */
#include "graphics/mat4.h"

namespace ostrel {

mat4& mat4_multiply(mat4& out, const mat4& a, const mat4& b) {
    mat4 r{};
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[4 * k + row] * b[4 * c + k];
            r[4 * c + row] = sum;
        }
    }
    out = r;
    return out;
}

}  // namespace ostrel
