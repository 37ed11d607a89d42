/*
 * Passes a sketch's free drawing calls on to the main context g; a drawing call that finds g null
 * is dropped, not queued for a later context. Pixel access goes through memory: loadPixels
 * downloads the surface into an array, get and set work on that array, and updatePixels uploads
 * it, so the calls belong in that order. From density 2 up, the sketch's logical-size pixels array
 * stands beside the context's larger buffer, and the pixel functions choose between the two. Debug
 * lines gather in one shared list, which a reset empties and places, adds fill, and a draw call
 * shows without clearing it.
 */
#include "graphics/drawing.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "graphics/PGraphics.h"
#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "runtime/logging.h"
#include "runtime/main_loop.h"
#include "util/colors.h"

namespace ostrel {

namespace {

// Shared by the seven functions from red to brightness and never reset, so the warning appears
// once per process, however often a sketch calls them.
std::atomic<bool> extraction_warned{false};

float extraction_without_graphics() {
    // exchange sets the flag and returns its old value in one atomic step, so of two threads
    // arriving together just one sees false and logs. A separate read and write could let both
    // through.
    if (!extraction_warned.exchange(true)) warning("graphics functions called before graphics system was initialized.");
    return 0;
}

// Rows waiting to be drawn, each a key and a value; x and y place the first row. Rows keep the
// order in which they were added, and a repeated key makes a second row instead of replacing the
// first.
struct DebugLines {
    std::vector<std::pair<std::string, std::string>> lines;
    float x = 0;
    float y = 0;
};

DebugLines& debug_lines() {
    // Built at the first call, so it does not depend on the order in which static objects are
    // initialised. Later calls return the same object, which is how the reset, add and draw
    // functions share their rows.
    static DebugLines lines;
    return lines;
}

// O, S, T, R, E, L in 5 x 7 dots; bit 4 is the leftmost column.
constexpr uint8_t LOGO_GLYPHS[6][7] = {
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},
};

// The checks loadPixels and updatePixels share; false when they must stop.
bool pixel_buffers_ready() {
    // Both pointers are tested whatever the density, because updatePixels may read from one array
    // and write to the other.
    if (g->pixels == nullptr || pixels == nullptr) {
        error("pixels is null, cannot access pixel buffer.");
        return false;
    }
    // Each side is cut to a whole number, then multiplied in 64 bits, where large sides do not
    // overflow as they could in int. An 800 by 600 surface gives 480000, which pixels_length must
    // equal.
    const int64_t n = static_cast<int64_t>(width) * static_cast<int64_t>(height);
    // A zero-size surface stops here even if pixels_length is 0 as well. Past this test, a loop
    // over width times height entries stays inside the sketch's array.
    if (n == 0 || n != pixels_length) {
        error("pixel buffer size (", pixels_length, ") does not match the surface size (", n, "). skipping.");
        return false;
    }
    return true;
}

// A context resized since its buffer was allocated must not be read past that buffer's end.
bool inside_buffer(bool own, size_t at) {
    if (own) return g->pixel_buffer_length() <= 0 || static_cast<int64_t>(at) < g->pixel_buffer_length();
    return static_cast<int64_t>(at) < pixels_length;
}

}  // namespace

// Without a context the mode is lost, not remembered, so color goes on reading its arguments as 0
// to 255 until colorMode is called again with a context in place.
void colorMode(int mode, float max) {
    if (g != nullptr) g->colorMode(mode, max);
}
void colorMode(int mode, float max1, float max2, float max3) {
    if (g != nullptr) g->colorMode(mode, max1, max2, max3);
}
void colorMode(int mode, float max1, float max2, float max3, float max_alpha) {
    if (g != nullptr) g->colorMode(mode, max1, max2, max3, max_alpha);
}
// The fallback calls the four-argument overload, which finds g null again and divides by 255.
// color(51) therefore packs 0.2, 0.2, 0.2 with alpha 1.
uint32_t color(float gray) { return g != nullptr ? g->color(gray) : color(gray, gray, gray, 255); }
uint32_t color(float gray, float alpha) {
    return g != nullptr ? g->color(gray, alpha) : color(gray, gray, gray, alpha);
}
// Green is called g_ because a parameter named g would hide the context pointer that the body
// tests and calls. The same goes for the other functions here that take a green value.
uint32_t color(float r, float g_, float b) { return g != nullptr ? g->color(r, g_, b) : color(r, g_, b, 255); }
uint32_t color(float r, float g_, float b, float a) {
    if (g != nullptr) return g->color(r, g_, b, a);
    return color_pack_f(r / 255.0f, g_ / 255.0f, b / 255.0f, a / 255.0f);
}
// Packs the components as they come, without a division or a look at the colour mode. A 1.0 here
// equals a 255 given to color while there is no context.
uint32_t color_f(float r, float g_, float b, float a) { return color_pack_f(r, g_, b, a); }
uint32_t color_f(float gray, float alpha) { return color_pack_f(gray, gray, gray, alpha); }
uint32_t lerpColor(uint32_t c1, uint32_t c2, float amount) { return PGraphics::lerpColor(c1, c2, amount); }
// The 0 that these functions return without a context cannot be told from a real component of 0;
// the single warning is the one sign of the difference.
float red(uint32_t c) { return g != nullptr ? g->red(c) : extraction_without_graphics(); }
float green(uint32_t c) { return g != nullptr ? g->green(c) : extraction_without_graphics(); }
float blue(uint32_t c) { return g != nullptr ? g->blue(c) : extraction_without_graphics(); }
float alpha(uint32_t c) { return g != nullptr ? g->alpha(c) : extraction_without_graphics(); }
float hue(uint32_t c) { return g != nullptr ? g->hue(c) : extraction_without_graphics(); }
float saturation(uint32_t c) { return g != nullptr ? g->saturation(c) : extraction_without_graphics(); }
float brightness(uint32_t c) { return g != nullptr ? g->brightness(c) : extraction_without_graphics(); }

void background(float gray) {
    if (g != nullptr) g->background(gray);
}
void background(float gray, float alpha) {
    if (g != nullptr) g->background(gray, alpha);
}
void background(float r, float g_, float b) {
    if (g != nullptr) g->background(r, g_, b);
}
void background(float r, float g_, float b, float a) {
    if (g != nullptr) g->background(r, g_, b, a);
}
void background(PImage* image) {
    if (g != nullptr) g->background(image);
}
void background(uint32_t c) {
    if (g != nullptr) g->background(c);
}
void background(int32_t c) {
    if (g != nullptr) g->background(c);
}
// The cast selects the float overload. Passing gray on as a double would call this same function
// again without end.
void background(double gray) { background(static_cast<float>(gray)); }
void background_f(float gray) {
    if (g != nullptr) g->background_f(gray);
}
void background_f(float r, float g_, float b, float a) {
    if (g != nullptr) g->background_f(r, g_, b, a);
}

void fill(float gray) {
    if (g != nullptr) g->fill(gray);
}
void fill(float gray, float alpha) {
    if (g != nullptr) g->fill(gray, alpha);
}
void fill(float r, float g_, float b) {
    if (g != nullptr) g->fill(r, g_, b);
}
void fill(float r, float g_, float b, float a) {
    if (g != nullptr) g->fill(r, g_, b, a);
}
void fill(uint32_t c) {
    if (g != nullptr) g->fill(c);
}
void fill(int32_t c) {
    if (g != nullptr) g->fill(c);
}
void fill(double gray) { fill(static_cast<float>(gray)); }
void fill_f(float r, float g_, float b, float a) {
    if (g != nullptr) g->fill_f(r, g_, b, a);
}
void fill_f(float gray, float alpha) {
    if (g != nullptr) g->fill_f(gray, alpha);
}
void fill_f(float gray) {
    if (g != nullptr) g->fill_f(gray, 1);
}

void stroke(float gray) {
    if (g != nullptr) g->stroke(gray);
}
void stroke(float gray, float alpha) {
    if (g != nullptr) g->stroke(gray, alpha);
}
void stroke(float r, float g_, float b) {
    if (g != nullptr) g->stroke(r, g_, b);
}
void stroke(float r, float g_, float b, float a) {
    if (g != nullptr) g->stroke(r, g_, b, a);
}
void stroke(uint32_t c) {
    if (g != nullptr) g->stroke(c);
}
void stroke(int32_t c) {
    if (g != nullptr) g->stroke(c);
}
void stroke(double gray) { stroke(static_cast<float>(gray)); }
void stroke_f(float r, float g_, float b, float a) {
    if (g != nullptr) g->stroke_f(r, g_, b, a);
}
void stroke_f(float gray, float alpha) {
    if (g != nullptr) g->stroke_f(gray, alpha);
}
void stroke_f(float gray) {
    if (g != nullptr) g->stroke_f(gray, 1);
}

void tint(uint32_t c) {
    if (g != nullptr) g->tint(c);
}
void tint(int32_t c) {
    if (g != nullptr) g->tint(c);
}
void tint(double gray) { tint(static_cast<float>(gray)); }
void tint(float gray) {
    if (g != nullptr) g->tint(gray);
}
void tint(float gray, float alpha) {
    if (g != nullptr) g->tint(gray, alpha);
}
void tint(float r, float g_, float b) {
    if (g != nullptr) g->tint(r, g_, b);
}
void tint(float r, float g_, float b, float a) {
    if (g != nullptr) g->tint(r, g_, b, a);
}
void tint_f(float r, float g_, float b, float a) {
    if (g != nullptr) g->tint_f(r, g_, b, a);
}
void tint_f(float gray, float alpha) {
    if (g != nullptr) g->tint_f(gray, alpha);
}
void noFill() {
    if (g != nullptr) g->noFill();
}
void noStroke() {
    if (g != nullptr) g->noStroke();
}
void noTint() {
    if (g != nullptr) g->noTint();
}
void strokeWeight(float weight) {
    if (g != nullptr) g->strokeWeight(weight);
}
void strokeJoin(int join) {
    if (g != nullptr) g->strokeJoin(join);
}
void strokeCap(int cap) {
    if (g != nullptr) g->strokeCap(cap);
}
void stroke_properties(float join_resolution, float cap_resolution, float miter_angle_limit) {
    if (g != nullptr) g->stroke_properties(join_resolution, cap_resolution, miter_angle_limit);
}
// With no context, a push and its pop are both dropped and stay balanced. A pair must not straddle
// the creation of the context, or the pop would arrive without its push; pushMatrix and popMatrix
// follow the same rule.
void pushStyle() {
    if (g != nullptr) g->pushStyle();
}
void popStyle() {
    if (g != nullptr) g->popStyle();
}
void blendMode(int mode) {
    if (g != nullptr) g->blendMode(mode);
}
void rectMode(int mode) {
    if (g != nullptr) g->rectMode(mode);
}
void ellipseMode(int mode) {
    if (g != nullptr) g->ellipseMode(mode);
}
void imageMode(int mode) {
    if (g != nullptr) g->imageMode(mode);
}
void shapeMode(int mode) {
    if (g != nullptr) g->shapeMode(mode);
}
// The three render mode setters write the context's field directly and do not check the value, so
// the caller must pass one of the constants meant for that field.
void set_point_render_mode(int mode) {
    if (g != nullptr) g->point_render_mode = mode;
}
void set_stroke_render_mode(int mode) {
    if (g != nullptr) g->stroke_render_mode = mode;
}
void set_shape_render_mode(int mode) {
    if (g != nullptr) g->shape_render_mode = mode;
}
// Without a context the getters name a real mode instead of returning 0. A mode set before the
// context exists is dropped, so the getter still reports this fallback afterwards.
int get_point_render_mode() { return g != nullptr ? g->point_render_mode : POINT_RENDER_MODE_TRIANGULATE; }
int get_stroke_render_mode() { return g != nullptr ? g->stroke_render_mode : STROKE_RENDER_MODE_TRIANGULATE_2D; }
int get_shape_render_mode() { return g != nullptr ? g->shape_render_mode : SHAPE_RENDER_MODE_SUBMISSION_ORDER; }

void beginShape(int kind) {
    if (g != nullptr) g->beginShape(kind);
}
void vertex(float x, float y, float z) {
    if (g != nullptr) g->vertex(x, y, z);
}
void vertex(float x, float y, float u, float v) {
    if (g != nullptr) g->vertex(x, y, u, v);
}
void vertex(float x, float y, float z, float u, float v) {
    if (g != nullptr) g->vertex(x, y, z, u, v);
}
void bezierVertex(float x2, float y2, float x3, float y3, float x4, float y4) {
    if (g != nullptr) g->bezierVertex(x2, y2, x3, y3, x4, y4);
}
void bezierVertex(float x2, float y2, float z2, float x3, float y3, float z3, float x4, float y4, float z4) {
    if (g != nullptr) g->bezierVertex(x2, y2, z2, x3, y3, z3, x4, y4, z4);
}
void curveVertex(float x, float y) {
    if (g != nullptr) g->curveVertex(x, y);
}
void curveVertex(float x, float y, float z) {
    if (g != nullptr) g->curveVertex(x, y, z);
}
void normal(float x, float y, float z, float w) {
    if (g != nullptr) g->normal(x, y, z, w);
}
void endShape(bool close) {
    if (g != nullptr) g->endShape(close);
}
void texture(PImage* image) {
    if (g != nullptr) g->texture(image);
}
void flush() {
    if (g != nullptr) g->flush();
}

void point(float x, float y, float z) {
    if (g != nullptr) g->point(x, y, z);
}
void line(float x1, float y1, float x2, float y2) {
    if (g != nullptr) g->line(x1, y1, x2, y2);
}
void line(float x1, float y1, float z1, float x2, float y2, float z2) {
    if (g != nullptr) g->line(x1, y1, z1, x2, y2, z2);
}
void triangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    if (g != nullptr) g->triangle(x1, y1, x2, y2, x3, y3);
}
void triangle(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3) {
    if (g != nullptr) g->triangle(x1, y1, z1, x2, y2, z2, x3, y3, z3);
}
void quad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    if (g != nullptr) g->quad(x1, y1, x2, y2, x3, y3, x4, y4);
}
void quad(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3, float x4, float y4,
          float z4) {
    if (g != nullptr) g->quad(x1, y1, z1, x2, y2, z2, x3, y3, z3, x4, y4, z4);
}
void rect(float x, float y, float w, float h) {
    if (g != nullptr) g->rect(x, y, w, h);
}
void square(float x, float y, float extent) {
    if (g != nullptr) g->square(x, y, extent);
}
void circle(float x, float y, float diameter) {
    if (g != nullptr) g->circle(x, y, diameter);
}
void ellipse(float x, float y, float w, float h) {
    if (g != nullptr) g->ellipse(x, y, w, h);
}
void arc(float x, float y, float w, float h, float start, float stop, int mode) {
    if (g != nullptr) g->arc(x, y, w, h, start, stop, mode);
}
void bezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    if (g != nullptr) g->bezier(x1, y1, x2, y2, x3, y3, x4, y4);
}
void bezier(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3, float x4,
            float y4, float z4) {
    if (g != nullptr) g->bezier(x1, y1, z1, x2, y2, z2, x3, y3, z3, x4, y4, z4);
}
void pointSize(float size) {
    if (g != nullptr) g->pointSize(size);
}
void bezierDetail(int detail) {
    if (g != nullptr) g->bezierDetail(detail);
}
void ellipseDetail(int detail) {
    if (g != nullptr) g->ellipseDetail(detail);
}
void box(float size) {
    if (g != nullptr) g->box(size);
}
void box(float w, float h, float d) {
    if (g != nullptr) g->box(w, h, d);
}
void sphere(float radius) {
    if (g != nullptr) g->sphere(radius);
}
void sphere(float rx, float ry, float rz) {
    if (g != nullptr) g->sphere(rx, ry, rz);
}
void sphereDetail(int resolution) {
    if (g != nullptr) g->sphereDetail(resolution);
}
void sphereDetail(int u_resolution, int v_resolution) {
    if (g != nullptr) g->sphereDetail(u_resolution, v_resolution);
}
void image(PImage* img, float x, float y) {
    if (g != nullptr) g->image(img, x, y);
}
void image(PImage* img, float x, float y, float w, float h) {
    if (g != nullptr) g->image(img, x, y, w, h);
}

void pushMatrix() {
    if (g != nullptr) g->pushMatrix();
}
void popMatrix() {
    if (g != nullptr) g->popMatrix();
}
void translate(float x, float y, float z) {
    if (g != nullptr) g->translate(x, y, z);
}
void rotate(float angle) {
    if (g != nullptr) g->rotate(angle);
}
void rotate(float angle, float x, float y, float z) {
    if (g != nullptr) g->rotate(angle, x, y, z);
}
void rotateX(float angle) {
    if (g != nullptr) g->rotateX(angle);
}
void rotateY(float angle) {
    if (g != nullptr) g->rotateY(angle);
}
void rotateZ(float angle) {
    if (g != nullptr) g->rotateZ(angle);
}
void scale(float s) {
    if (g != nullptr) g->scale(s);
}
void scale(float x, float y) {
    if (g != nullptr) g->scale(x, y);
}
void scale(float x, float y, float z) {
    if (g != nullptr) g->scale(x, y, z);
}
// The model and screen functions return 0 when there is no context, which is also a valid
// coordinate, so a caller that must know the difference has to test for a context itself.
float modelX(float x, float y, float z) { return g != nullptr ? g->modelX(x, y, z) : 0; }
float modelY(float x, float y, float z) { return g != nullptr ? g->modelY(x, y, z) : 0; }
float modelZ(float x, float y, float z) { return g != nullptr ? g->modelZ(x, y, z) : 0; }
float screenX(float x, float y, float z) { return g != nullptr ? g->screenX(x, y, z) : 0; }
float screenY(float x, float y, float z) { return g != nullptr ? g->screenY(x, y, z) : 0; }
float screenZ(float x, float y, float z) { return g != nullptr ? g->screenZ(x, y, z) : 0; }
void beginCamera() {
    if (g != nullptr) g->beginCamera();
}
void endCamera() {
    if (g != nullptr) g->endCamera();
}
void camera() {
    if (g != nullptr) g->camera();
}
void camera(float eye_x, float eye_y, float eye_z, float center_x, float center_y, float center_z, float up_x,
            float up_y, float up_z) {
    if (g != nullptr) g->camera(eye_x, eye_y, eye_z, center_x, center_y, center_z, up_x, up_y, up_z);
}
void frustum(float left, float right, float bottom, float top, float near, float far) {
    if (g != nullptr) g->frustum(left, right, bottom, top, near, far);
}
void ortho() {
    if (g != nullptr) g->ortho();
}
void ortho(float left, float right, float bottom, float top, float near, float far) {
    if (g != nullptr) g->ortho(left, right, bottom, top, near, far);
}
void perspective() {
    if (g != nullptr) g->perspective();
}
void perspective(float fovy, float aspect, float near, float far) {
    if (g != nullptr) g->perspective(fovy, aspect, near, far);
}
void printCamera() {
    if (g != nullptr) g->printCamera();
}
void printProjection() {
    if (g != nullptr) g->printProjection();
}

void lights() {
    if (g != nullptr) g->lights();
}
void noLights() {
    if (g != nullptr) g->noLights();
}
void ambientLight(float r, float g_, float b, float x, float y, float z) {
    if (g != nullptr) g->ambientLight(r, g_, b, x, y, z);
}
void directionalLight(float r, float g_, float b, float nx, float ny, float nz) {
    if (g != nullptr) g->directionalLight(r, g_, b, nx, ny, nz);
}
void pointLight(float r, float g_, float b, float x, float y, float z) {
    if (g != nullptr) g->pointLight(r, g_, b, x, y, z);
}
void spotLight(float r, float g_, float b, float x, float y, float z, float nx, float ny, float nz, float angle,
               float concentration) {
    if (g != nullptr) g->spotLight(r, g_, b, x, y, z, nx, ny, nz, angle, concentration);
}
void lightFalloff(float constant, float linear, float quadratic) {
    if (g != nullptr) g->lightFalloff(constant, linear, quadratic);
}
void lightSpecular(float r, float g_, float b) {
    if (g != nullptr) g->lightSpecular(r, g_, b);
}
void ambient(float r, float g_, float b) {
    if (g != nullptr) g->ambient(r, g_, b);
}
void specular(float r, float g_, float b) {
    if (g != nullptr) g->specular(r, g_, b);
}
void emissive(float r, float g_, float b) {
    if (g != nullptr) g->emissive(r, g_, b);
}
void shininess(float s) {
    if (g != nullptr) g->shininess(s);
}

void textFont(PFont* font) {
    if (g != nullptr) g->textFont(font);
}
void textSize(float size) {
    if (g != nullptr) g->textSize(size);
}
// The null test has to come before the conversion, since building a std::string from a null
// pointer is undefined. The string overload then tests g, so this one need not.
void text(const char* s, float x, float y, float z) {
    if (s != nullptr) text(std::string(s), x, y, z);
}
void text(const std::string& s, float x, float y, float z) {
    if (g != nullptr) g->text(s, x, y, z);
}
void text(const char* s, float x, float y, float w, float h, float z) {
    if (s != nullptr) text(std::string(s), x, y, w, h, z);
}
void text(const std::string& s, float x, float y, float w, float h, float z) {
    // The boxed form hands over a C string, so the text ends at its first null character.
    if (g != nullptr) g->text(s.c_str(), x, y, w, h, z);
}
float textWidth(const std::string& s) { return g != nullptr ? g->textWidth(s) : 0; }
float textWidth(char c) { return textWidth(std::string(1, c)); }
void textAlign(int horizontal, int vertical) {
    if (g != nullptr) g->textAlign(horizontal, vertical);
}
float textAscent() { return g != nullptr ? g->textAscent() : 0; }
float textDescent() { return g != nullptr ? g->textDescent() : 0; }
float textCapHeight() { return g != nullptr ? g->textCapHeight() : 0; }
void textLeading(float leading) {
    if (g != nullptr) g->textLeading(leading);
}
void debug_text(const std::string& s, float x, float y) {
    if (g != nullptr) g->debug_text(s, x, y);
}

// Below density 2 the pixels are the context's own buffer; above, the logical-size mirror.
uint32_t get(int x, int y) {
    if (g == nullptr) return 0;
    // This one flag picks the buffer, the width and the height together. Taking the width of one
    // buffer with the data of the other would give a wrong row length and so the wrong pixel.
    const bool own = g->get_pixel_density() < 2;
    const uint32_t* buffer = own ? g->pixels : pixels;
    const int w = static_cast<int>(own ? g->width : width);
    const int h = static_cast<int>(own ? g->height : height);
    if (!own && buffer == nullptr) {
        error("'get' :: pixels is null, cannot get pixel.");
        return 0;
    }
    // The cast to unsigned lets one comparison reject both ends: an x of -1 becomes 4294967295,
    // which is beyond the width just as x equal to the width is. A null context buffer also ends
    // here, with 0 and no message.
    if (buffer == nullptr || static_cast<unsigned>(x) >= static_cast<unsigned>(w) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(h)) {
        return 0;
    }
    // Rows lie one after another, so with a width of 100 the pixel (3, 2) is entry 203. The sum is
    // done in size_t to keep large surfaces from overflowing int.
    const size_t at = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(w);
    return inside_buffer(own, at) ? buffer[at] : 0;
}

// Changes one entry in memory and nothing on the surface until updatePixels uploads it. From
// density 2 up the entry is in the logical-size array, which updatePixels copies into the
// context's buffer only when its logical argument is true. A position outside the surface is
// ignored without a message.
void set(int x, int y, uint32_t c) {
    if (g == nullptr) return;
    const bool own = g->get_pixel_density() < 2;
    uint32_t* buffer = own ? g->pixels : pixels;
    const int w = static_cast<int>(own ? g->width : width);
    const int h = static_cast<int>(own ? g->height : height);
    if (!own && buffer == nullptr) {
        error("'set' :: pixels is null, cannot set pixel.");
        return;
    }
    if (buffer == nullptr || static_cast<unsigned>(x) >= static_cast<unsigned>(w) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(h)) {
        return;
    }
    const size_t at = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(w);
    if (inside_buffer(own, at)) buffer[at] = c;
}

void loadPixels(bool logical, bool blocking) {
    // The test of g must stay first, because pixel_buffers_ready dereferences it.
    if (g == nullptr || !pixel_buffers_ready()) return;
    // With this setting on, drawing still pending in the context is flushed first, so that the
    // download can include it.
    if (flush_before_pixel_read) g->flush();
    // A logical read above density 1 fills the sketch's array at width by height. In the other
    // cases the context's own buffer is filled, which is also the one that get reads at density 1.
    if (g->get_pixel_density() > 1 && logical) {
        g->download_colorbuffer(pixels, static_cast<int>(width), static_cast<int>(height), blocking);
    } else {
        g->download_colorbuffer(g->pixels, blocking);
    }
}

// From density 2 up, a logical update first spreads each entry of the sketch's array over a square
// of d by d entries in the context's buffer, overwriting what was there. The upload then takes
// that buffer as its source in both cases, so with logical false the sketch's array plays no part.
void updatePixels(bool logical) {
    if (g == nullptr || !pixel_buffers_ready()) return;
    const int d = g->get_pixel_density();
    if (logical && d >= 2) {
        const int64_t w = static_cast<int64_t>(width);
        const int64_t h = static_cast<int64_t>(height);
        // The width is multiplied before the cut to a whole number, so a width of 100.5 at density
        // 2 would give rows of 201 entries, where cutting first would give 200.
        const int64_t row = static_cast<int64_t>(static_cast<float>(d) * width);
        // The context's buffer holds width x height x d^2 entries; stay inside it whatever its size.
        const int64_t capacity = g->pixel_buffer_length();
        for (int64_t i = 0; i < h; ++i) {
            for (int64_t j = 0; j < w; ++j) {
                const uint32_t c = pixels[i * w + j];
                for (int64_t dy = 0; dy < d; ++dy) {
                    for (int64_t dx = 0; dx < d; ++dx) {
                        // At density 2 and width 100 a row has 200 entries. The logical pixel in
                        // row 1, column 3 then fills entries 406 and 407 in physical row 2, and
                        // 606 and 607 in row 3.
                        const int64_t at = (d * i + dy) * row + d * j + dx;
                        if (at < capacity) g->pixels[at] = c;
                    }
                }
            }
        }
    }
    g->upload_colorbuffer(g->pixels);
}

void pixelDensity(int density) {
    if (g == nullptr) {
        error("`pixelDensity` is only available after `settings()` has finished");
        return;
    }
    // The density has to change before the sync, which would otherwise pick up the buffer that is
    // about to be replaced.
    g->pixelDensity(density);
    // The sketch's pixel array mirrors the context's, which the new density may have replaced.
    sync_pixels_array();
}
// 0 means that there is no context; it is not a density to divide or multiply by.
int get_pixel_density() { return g != nullptr ? g->get_pixel_density() : 0; }
void texture_filter(int mode) {
    if (g != nullptr) g->texture_filter(mode);
}
void texture_wrap(int mode) {
    if (g != nullptr) g->texture_wrap(mode, 0);
}
void shader(PShader* program) {
    if (g != nullptr) g->shader(program);
}
void resetShader() {
    if (g != nullptr) g->resetShader();
}

PShader* loadShader(const std::string& vertex_source, const std::string& fragment_source,
                    const std::string& geometry_source) {
    if (g == nullptr) {
        error("`loadShader` is only available after `settings()` has finished");
        return nullptr;
    }
    // The context receives pointers into the caller's strings, which may be temporaries, so it has
    // to copy whatever it needs after this call returns.
    return g->loadShader(vertex_source.c_str(), fragment_source.c_str(), geometry_source.c_str());
}

PShader* loadShader(const ShaderSource& source) {
    return loadShader(source.get_vertex_source(), source.get_fragment_source(), source.get_geometry_source());
}

void shape(VertexBuffer* buffer) {
    if (g != nullptr) g->shape(buffer);
}

// Draws six letters out of squares with a side of size. A letter is 5 squares wide with one blank
// column after it, so the whole logo spans 35 by 7 squares: 140 by 28 at size 4. No style is set
// here, so the caller chooses it beforehand.
void draw_logo(int x, int y, int size) {
    if (g == nullptr) return;
    for (int k = 0; k < 6; ++k) {
        // With x 10 and size 4 the letters begin at 10, 34, 58 and so on, 24 apart.
        const int left = x + 6 * size * k;
        for (int r = 0; r < 7; ++r) {
            for (int c = 0; c < 5; ++c) {
                // Column 0 shifts by 4 and column 4 by 0, which walks the bits from left to right.
                if ((LOGO_GLYPHS[k][r] >> (4 - c)) & 1) {
                    g->rect(static_cast<float>(left + c * size), static_cast<float>(y + r * size),
                            static_cast<float>(size), static_cast<float>(size));
                }
            }
        }
    }
}

// Call this before adding the rows of a new frame. Drawing leaves the list as it is, so without a
// reset the rows of earlier frames would stay and the list would grow.
void debug_lines_reset(float x, float y) {
    DebugLines& d = debug_lines();
    d.lines.clear();
    d.x = x;
    d.y = y;
}

void debug_line_add(const std::string& key, const std::string& value) { debug_lines().lines.emplace_back(key, value); }

void debug_lines_draw() {
    const DebugLines& d = debug_lines();
    if (g == nullptr || d.lines.empty()) return;
    size_t longest = 0;
    // The longest key, counted in bytes, sets the label width for all rows, so it must be known
    // before the first row is formatted.
    for (const auto& line : d.lines) longest = std::max(longest, line.first.size());
    for (size_t i = 0; i < d.lines.size(); ++i) {
        const std::string text = format_label(d.lines[i].first, static_cast<int>(longest)) + d.lines[i].second;
        // Rows are 10 units apart: with y at 20 the third row is drawn at 40.
        g->debug_text(text, d.x, d.y + 10.0f * static_cast<float>(i));
    }
}

}  // namespace ostrel
