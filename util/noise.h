#pragma once
// Simplex noise after Ken Perlin in one to three dimensions, roughly -1 to 1 and repeating every
// 256 units along each axis, and fractal sums of it.

namespace ostrel {

struct SimplexFractal {
    float frequency = 1.0f;
    float amplitude = 1.0f;
    float lacunarity = 2.0f;
    float persistence = 0.5f;
};

float simplex_noise(float x);
float simplex_noise(float x, float y);
float simplex_noise(float x, float y, float z);

// The amplitude-weighted mean of the octaves; 0 when the amplitudes add up to 0.
float simplex_fractal(const SimplexFractal& parameters, int octaves, float x);
float simplex_fractal(const SimplexFractal& parameters, int octaves, float x, float y);
float simplex_fractal(const SimplexFractal& parameters, int octaves, float x, float y, float z);

float noise(float x);
float noise(float x, float y);
float noise(float x, float y, float z);

}  // namespace ostrel
