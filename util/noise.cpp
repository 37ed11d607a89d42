/*
 * Computes simplex noise for one, two and three coordinates, and weighted sums of several octaves
 * of it. Each simplex_noise finds the cell around the point, turns the wrapped cell indices into
 * corner hashes through perm, and adds up the corners' gradient values, faded by distance. The
 * fractal functions reach it through fractal_sum, which sets the frequency and weight of each
 * octave. Nothing is stored between calls, so equal input gives equal output.
 */
#include "util/noise.h"

#include <cmath>
#include <cstdint>

namespace ostrel {

namespace {

constexpr uint8_t perm[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The mask lets callers pass sums beyond 255, such as i + hash(j) or the corner after cell 255.
int hash(int n) { return perm[n & 255]; }

// Cells stay floats and only their index modulo 256 becomes an integer, so any finite input is
// handled without integer overflow; negative cells wrap too, so the pattern repeats on both sides of 0.
int wrap(float cell) {
    // Converting a NaN or an infinity to int is undefined, so these use cell 0.
    if (!std::isfinite(cell)) return 0;
    double m = std::fmod(static_cast<double>(cell), 256.0);
    // fmod keeps the sign of its argument: cell -1 stays -1 and becomes 255 here, the neighbour of
    // 0.
    if (m < 0) m += 256.0;
    return static_cast<int>(m) & 255;
}

float pow4(float t) {
    t *= t;
    return t * t;
}

float grad1(int h, float x) {
    // Bits 0 to 2 choose a slope of 1 to 8 and bit 3 its sign: h = 10 gives -3 * x.
    float g = 1.0f + static_cast<float>(h & 7);
    if (h & 8) g = -g;
    return g * x;
}

float grad2(int h, float x, float y) {
    h &= 0x3f;
    const float u = h < 4 ? x : y;
    const float v = h < 4 ? y : x;
    // One coordinate counts once and the other twice, with signs from bits 0 and 1: h = 5 gives 2x
    // - y.
    return ((h & 1) ? -u : u) + ((h & 2) ? -2.0f * v : 2.0f * v);
}

float grad3(int h, float x, float y, float z) {
    h &= 15;
    // Codes 0 to 11 are the twelve signed sums of two different axes; 12 to 15 repeat four of
    // them, 12 giving x + y as 0 does.
    const float u = h < 8 ? x : y;
    const float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

template <typename Noise>
float fractal_sum(const SimplexFractal& p, int octaves, Noise&& noise_at) {
    float sum = 0.0f, total = 0.0f, f = p.frequency, a = p.amplitude;
    for (int o = 0; o < octaves; ++o) {
        sum += a * noise_at(f);
        total += a;
        f *= p.lacunarity;
        a *= p.persistence;
    }
    // With positive amplitudes, the division keeps the sum in the range of a single octave:
    // amplitude 1 and persistence 0.5 over three octaves total 1.75. Without octaves the total is
    // 0, and so is the result.
    return total == 0.0f ? 0.0f : sum / total;
}

}  // namespace

float simplex_noise(float x) {
    const float c = std::floor(x);
    const int i0 = wrap(c);
    // At whole x the noise is 0: x0 is 0, and x1 is -1, where the fade reaches 0.
    const float x0 = x - c;
    const float x1 = x0 - 1.0f;
    const float n0 = pow4(1.0f - x0 * x0) * grad1(hash(i0), x0);
    const float n1 = pow4(1.0f - x1 * x1) * grad1(hash(i0 + 1), x1);
    // Midway between ends of slope 8 and -8 each term is about 1.266, and 0.395 brings their sum
    // to about 1.
    return 0.395f * (n0 + n1);
}

float simplex_noise(float x, float y) {
    constexpr float F2 = 0.3660254f, G2 = 0.21132487f;
    // Skewing by F2 turns the triangle grid into squares, so floor can find the cell; G2 undoes
    // the skew.
    const float s = (x + y) * F2;
    const float ci = std::floor(x + s), cj = std::floor(y + s);
    const float t = (ci + cj) * G2;
    const float x0 = x - (ci - t), y0 = y - (cj - t);
    const int i = wrap(ci), j = wrap(cj);
    // The diagonal splits the cell into two triangles. The point (0.5, 0.2) lies in cell (0, 0)
    // with x0 > y0, so its middle corner is one step along i.
    const int i1 = x0 > y0 ? 1 : 0, j1 = x0 > y0 ? 0 : 1;
    const float x1 = x0 - static_cast<float>(i1) + G2, y1 = y0 - static_cast<float>(j1) + G2;
    // 0.42264974 is 2 * G2, which unskews one step along both axes.
    const float x2 = x0 - 1.0f + 0.42264974f, y2 = y0 - 1.0f + 0.42264974f;
    const int h0 = hash(i + hash(j)), h1 = hash(i + i1 + hash(j + j1)), h2 = hash(i + 1 + hash(j + 1));

    const auto corner = [](int h, float cx, float cy) {
        const float c = 0.5f - cx * cx - cy * cy;
        // The cut at 0 is needed because pow4 is an even power and would make a negative c count
        // as positive.
        return c < 0.0f ? 0.0f : pow4(c) * grad2(h, cx, cy);
    };
    return 45.23065f * (corner(h0, x0, y0) + corner(h1, x1, y1) + corner(h2, x2, y2));
}

float simplex_noise(float x, float y, float z) {
    constexpr float F3 = 0.33333334f, G3 = 0.16666667f;
    const float s = (x + y + z) * F3;
    const float ci = std::floor(x + s), cj = std::floor(y + s), ck = std::floor(z + s);
    const float t = (ci + cj + ck) * G3;
    const float x0 = x - (ci - t);
    const float y0 = y - (cj - t);
    const float z0 = z - (ck - t);
    const int i = wrap(ci), j = wrap(cj), k = wrap(ck);

    // The cell splits into six tetrahedra. The way to the far corner steps first along the largest
    // of x0, y0 and z0, then along the middle one: 0.5, 0.2, 0.3 gives (1, 0, 0), then (1, 0, 1).
    int i1, j1, k1, i2, j2, k2;
    if (x0 >= y0) {
        if (y0 >= z0) {
            i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
        } else if (x0 >= z0) {
            i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 0, k2 = 1;
        } else {
            i1 = 0, j1 = 0, k1 = 1, i2 = 1, j2 = 0, k2 = 1;
        }
    } else {
        if (y0 < z0) {
            i1 = 0, j1 = 0, k1 = 1, i2 = 0, j2 = 1, k2 = 1;
        } else if (x0 < z0) {
            i1 = 0, j1 = 1, k1 = 0, i2 = 0, j2 = 1, k2 = 1;
        } else {
            i1 = 0, j1 = 1, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
        }
    }
    const auto f = [](int n) { return static_cast<float>(n); };
    // A corner one, two or three steps away gets G3 back as many times in every coordinate.
    const float x1 = x0 - f(i1) + G3, y1 = y0 - f(j1) + G3, z1 = z0 - f(k1) + G3;
    const float x2 = x0 - f(i2) + 2.0f * G3, y2 = y0 - f(j2) + 2.0f * G3, z2 = z0 - f(k2) + 2.0f * G3;
    const float x3 = x0 - 1.0f + 3.0f * G3, y3 = y0 - 1.0f + 3.0f * G3, z3 = z0 - 1.0f + 3.0f * G3;
    const auto h = [&](int a, int b, int c) { return hash(i + a + hash(j + b + hash(k + c))); };

    const auto corner = [](int hc, float cx, float cy, float cz) {
        const float c = 0.6f - cx * cx - cy * cy - cz * cz;
        return c < 0.0f ? 0.0f : pow4(c) * grad3(hc, cx, cy, cz);
    };
    return 32.0f * (corner(h(0, 0, 0), x0, y0, z0) + corner(h(i1, j1, k1), x1, y1, z1) +
                    corner(h(i2, j2, k2), x2, y2, z2) + corner(h(1, 1, 1), x3, y3, z3));
}

// f multiplies the coordinates, so an octave at twice the frequency shows details half the size.
float simplex_fractal(const SimplexFractal& p, int octaves, float x) {
    return fractal_sum(p, octaves, [&](float f) { return simplex_noise(x * f); });
}

float simplex_fractal(const SimplexFractal& p, int octaves, float x, float y) {
    return fractal_sum(p, octaves, [&](float f) { return simplex_noise(x * f, y * f); });
}

float simplex_fractal(const SimplexFractal& p, int octaves, float x, float y, float z) {
    return fractal_sum(p, octaves, [&](float f) { return simplex_noise(x * f, y * f, z * f); });
}

float noise(float x) { return simplex_noise(x); }
float noise(float x, float y) { return simplex_noise(x, y); }
float noise(float x, float y, float z) { return simplex_noise(x, y, z); }

}  // namespace ostrel
