#pragma once
// The start-up splash: the product name on a disc, blurred a little more every frame while it
// fades out over the first 1.5 seconds.

namespace ostrel {
class PGraphics;
class PShader;
struct ShaderSource;
}  // namespace ostrel

extern ostrel::PShader* splash_shader;
// The picture and the blur target; the frame swaps them each time it blurs.
extern ostrel::PGraphics* splash_buffers[2];
extern float splash_size;
extern float splash_blur_radius;
// elapsedMillis at the splash's first frame; negative before it.
extern long long splash_start;

const ostrel::ShaderSource& splash_blur_source();
// Start-up: the shader, the two canvases and the picture. Warns and leaves the splash off when
// the shader cannot be made.
void make_splash();
// Frame: one blur pass and the fading picture over g. Once it has faded out, the canvases and
// the program are released: the splash is not shown again.
void draw_splash();
void release_splash();
