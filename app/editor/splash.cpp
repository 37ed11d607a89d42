/*
 * Paints a disc with two words on it into an off-screen canvas once, then each frame blurs that
 * canvas into a second one, swaps the two and lays the result over the window as it fades.
 * make_splash must run first, with ostrel::g set, as it creates the shader, canvases and sizes
 * that draw_splash reads from the globals. Null pointers are the off switch: release_splash resets
 * them, and draw_splash returns at once when it finds one.
 */
#include "app/editor/splash.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <utility>

#include "app/editor/scene_view.h"
#include "app/shell/app_globals.h"
#include "graphics/PFont.h"
#include "graphics/PGraphics.h"
#include "graphics/ShaderSource.h"
#include "graphics/drawing.h"
#include "graphics/opengl/PShader.h"
#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "runtime/logging.h"
#include "util/clock.h"
#include "util/colors.h"
#include "util/font_loading.h"
#include "util/window_settings.h"

ostrel::PShader* splash_shader = nullptr;
ostrel::PGraphics* splash_buffers[2] = {nullptr, nullptr};
float splash_size = 0;
float splash_blur_radius = 0;
long long splash_start = -1;

namespace {

// The product name in capitals, split in two.
const std::string upper_line = "TARN";
const std::string lower_line = "WICK";

const char* blur_vertex = R"(
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec3 a_tex_coord;
layout(location = 4) in uint a_transform_id;
layout(std140) uniform Transforms {
    mat4 uModel[256];
};
uniform mat4 u_model_matrix;
uniform mat4 u_projection_matrix;
uniform mat4 u_view_matrix;
out vec4 vColor;
out vec2 vTexCoord;
void main() {
    mat4 M = a_transform_id == 0u ? u_model_matrix : uModel[a_transform_id - 1u];
    gl_Position = u_projection_matrix * u_view_matrix * M * a_position;
    vColor = a_color;
    vTexCoord = a_tex_coord.xy;
}
)";

// Averages 25 samples, two steps of blur_radius texels each way. The weights used add up to about
// 0.734, so dividing by total keeps the brightness from sinking with each pass.
const char* blur_fragment = R"(
in vec4 vColor;
in vec2 vTexCoord;
uniform sampler2D u_texture_unit;
uniform vec2 resolution;
uniform float blur_radius;
out vec4 FragColor;
void main() {
    float w[5] = float[](0.227, 0.194, 0.121, 0.054, 0.016);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -2; i <= 2; ++i) {
        for (int j = -2; j <= 2; ++j) {
            float k = w[abs(i)] * w[abs(j)];
            sum += texture(u_texture_unit, vTexCoord + vec2(i, j) * (1.0 / resolution) * blur_radius) * k;
            total += k;
        }
    }
    FragColor = sum / total;
}
)";

// The set drops repeats and sorts, so TARN and WICK give ACIKNRTW, the characters handed to the
// font loader.
std::string capitals_of(const std::string& a, const std::string& b) {
    std::set<char> letters;
    for (const char c : a + b) {
        if (c >= 'A' && c <= 'Z') letters.insert(c);
    }
    return std::string(letters.begin(), letters.end());
}

}  // namespace

void release_splash() {
    // Taken by reference so that the array entries themselves become null. A second call then
    // deletes only null pointers, which does nothing.
    for (ostrel::PGraphics*& buffer : splash_buffers) {
        delete buffer;
        buffer = nullptr;
    }
    delete splash_shader;
    splash_shader = nullptr;
#if defined(__GLIBC__)
    // What the canvases held lies between blocks still in use, where the C library keeps it
    // for later allocations; once, after the splash, it goes back to the system.
    malloc_trim(0);
#endif
}

const ostrel::ShaderSource& splash_blur_source() {
    static const ostrel::ShaderSource source{blur_vertex, blur_fragment, nullptr};
    return source;
}

void make_splash() {
    ostrel::PGraphics* g = ostrel::g;
    if (g == nullptr) return;
    splash_shader = ostrel::loadShader(splash_blur_source());
    if (splash_shader == nullptr) {
        ostrel::warning("cannot load blur shader, skipping splash screen");
        return;
    }
    ostrel::PFont* measure = ostrel::loadFont("JetBrainsMono-Thin.ttf", 96);
    g->textFont(measure);
    const float w = g->textWidth(lower_line.c_str());
    // The font is unset before it is deleted so that g does not keep a pointer to it.
    g->textFont(nullptr);
    delete measure;

    const float m = 0.75f * std::min(ostrel::width, ostrel::height);
    const float e = w > 0 ? 96.0f * m * 0.56f / w : 96.0f;
    // The disc spans m, so the extra e leaves e / 2 on each side for the blur to spread into.
    // Rounding up means the cast to int below loses nothing.
    splash_size = std::ceil(e + m);
    const int d = std::max(1, static_cast<int>(g->get_pixel_density()));
    splash_blur_radius = 0.01f * e;
    const int side = static_cast<int>(splash_size);
    for (ostrel::PGraphics*& buffer : splash_buffers) {
        buffer = ostrel::createGraphics(side * d, side * d, ostrel::RENDERER_DEFAULT);
        if (buffer == nullptr) continue;
        buffer->pixelDensity(d);
        buffer->width = static_cast<float>(side);
        buffer->height = static_cast<float>(side);
    }
    ostrel::PGraphics* picture = splash_buffers[0];
    if (picture == nullptr || splash_buffers[1] == nullptr) {
        release_splash();
        return;
    }
    const std::string letters = capitals_of(upper_line, lower_line);
    ostrel::PFont* regular = ostrel::loadFont("JetBrainsMono-Thin.ttf", e, letters);
    ostrel::PFont* italic = ostrel::loadFont("JetBrainsMono-ThinItalic.ttf", e, letters);

    const float s = splash_size;
    picture->beginDraw();
    // The clear colour is the disc's own at zero alpha, so the blur mixes the rim with texels of
    // the same colour and not with black.
    picture->background(with_alpha(scene_foreground, 0.0f));
    picture->noStroke();
    picture->fill(scene_foreground);
    picture->ellipseDetail(128);
    picture->circle(s / 2, s / 2, m);
    picture->fill(scene_background);
    picture->textAlign(80, 178);
    picture->textFont(regular);
    // Both lines start at the x that centres the lower one, which gives them a common left edge.
    const float x = (s - picture->textWidth(lower_line.c_str())) / 2;
    picture->text(lower_line.c_str(), x, 0.87f * e + (s - 0.12f * e) / 2);
    picture->textFont(italic);
    picture->text(upper_line.c_str(), x, (s - 0.12f * e) / 2);
    picture->textFont(nullptr);
    picture->endDraw();
    delete regular;
    delete italic;
}

void draw_splash() {
    ostrel::PGraphics* g = ostrel::g;
    ostrel::PGraphics* front = splash_buffers[0];
    ostrel::PGraphics* back = splash_buffers[1];
    if (g == nullptr || front == nullptr || back == nullptr || splash_shader == nullptr) return;
    // The clock starts at the first drawn frame, so time spent loading does not shorten the fade.
    if (splash_start < 0) splash_start = ostrel::elapsedMillis();
    const float t = static_cast<float>(ostrel::elapsedMillis() - splash_start) / 1500.0f;
    if (t >= 1.0f) {
        release_splash();
        return;
    }

    back->beginDraw();
    back->background(with_alpha(scene_foreground, 0.0f));
    back->shader(splash_shader);
    const float p = static_cast<float>(front->get_pixel_density());
    // Given in canvas pixels, so one step of 1 / resolution in the shader is one texel.
    splash_shader->set_uniform("resolution", splash_size * p, splash_size * p);
    splash_shader->set_uniform("blur_radius", splash_blur_radius);
    back->image(front, 0, 0, front->width, front->height);
    back->shader(nullptr);
    back->endDraw();
    // The fresh blur becomes the next frame's input, so softness builds up from pass to pass. Two
    // canvases are needed because a shader cannot reliably read the target it is writing.
    std::swap(splash_buffers[0], splash_buffers[1]);
    front = splash_buffers[0];

    g->noStroke();
    g->fill(with_alpha(scene_background, 1.0f - t));
    g->rect(0, 0, ostrel::width, ostrel::height);
    g->tint(ostrel::color_pack_f(1, 1, 1, 1.0f - t));
    g->pushMatrix();
    g->translate(ostrel::width * 0.5f, ostrel::height * 0.5f, 0);
    // The angle runs from -pi/64 to +pi/64, about -2.8 to 2.8 degrees, and is level at half time.
    g->rotate(t * std::numbers::pi_v<float> / 32 - std::numbers::pi_v<float> / 64);
    g->image(front, -splash_size * 0.5f, -splash_size * 0.5f, splash_size, splash_size);
    g->popMatrix();
    g->noTint();
}
