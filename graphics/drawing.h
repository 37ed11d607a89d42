/*
 * Declares the free functions through which a sketch draws, sets styles and reaches pixels, images
 * and shapes. Overloads separate the ways of giving a value: a single number may be a gray level
 * or a packed colour, and its type decides which form is called, so adding or removing an overload
 * can change or break existing calls. Pixel work follows a cycle of loadPixels, get or set, then
 * updatePixels. Settings made before the context exists are not kept for it.
 */
#pragma once
// The sketch-facing drawing functions. Each acts on the main drawing context `g` and does
// nothing (or returns 0 or null) while there is none.

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/ShaderSource.h"
#include "graphics/drawing_constants.h"
#include "util/colors.h"

namespace ostrel {

// Forward declarations are enough because these classes appear here only behind pointers. Code
// that uses their members has to include their own headers.
class PFont;
class PImage;
class PShader;
class PShape;
class VertexBuffer;

void colorMode(int mode, float max);
void colorMode(int mode, float max1, float max2, float max3);
void colorMode(int mode, float max1, float max2, float max3, float max_alpha);
// Packed colours of values in the main context's colour mode; without a context, of values
// in 0..255.
uint32_t color(float gray);
uint32_t color(float gray, float alpha);
uint32_t color(float r, float g, float b);
uint32_t color(float r, float g, float b, float a);
// The colour mode set by colorMode does not affect the color_f forms, which take 1.0 as a full
// component, with or without a context.
uint32_t color_f(float r, float g, float b, float a);
uint32_t color_f(float gray, float alpha);
// Needs no context, unlike the component functions below, which return 0 without one.
uint32_t lerpColor(uint32_t c1, uint32_t c2, float amount);
float red(uint32_t color);
float green(uint32_t color);
float blue(uint32_t color);
float alpha(uint32_t color);
float hue(uint32_t color);
float saturation(uint32_t color);
float brightness(uint32_t color);

// One integer is a gray level or a packed colour as is_gray_level (util/colors.h) decides:
// fill(0) is black, fill(color(255, 0, 0)) red. The double forms keep fill(0.5) unambiguous, the
// templates take 64-bit integers (as_color_argument).
void background(float gray);
void background(double gray);
void background(float gray, float alpha);
void background(float r, float g, float b);
void background(float r, float g, float b, float a);
void background(PImage* image);
void background(uint32_t color);
void background(int32_t color);
// A 64-bit integer converts equally well to float, double and both 32-bit types, so without this
// template the call would be ambiguous. The lambda takes auto so that the type chosen by
// as_color_argument selects the overload. The plain overloads must stay declared above the
// template: for built-in types, the call in the lambda finds only what is declared before it.
template <WideInteger T>
void background(T value) {
    as_color_argument(value, [](auto c) { background(c); });
}
void background_f(float gray);
void background_f(float r, float g, float b, float a);
void fill(float gray);
void fill(double gray);
void fill(float gray, float alpha);
void fill(float r, float g, float b);
void fill(float r, float g, float b, float a);
void fill(uint32_t color);
void fill(int32_t color);
template <WideInteger T>
void fill(T value) {
    as_color_argument(value, [](auto c) { fill(c); });
}
void fill_f(float r, float g, float b, float a);
void fill_f(float gray, float alpha);
// Supplies alpha 1, so a gray set this way is opaque whatever alpha an earlier fill had. The gray
// form of stroke_f does the same.
void fill_f(float gray);
void stroke(float gray);
void stroke(double gray);
void stroke(float gray, float alpha);
void stroke(float r, float g, float b);
void stroke(float r, float g, float b, float a);
void stroke(uint32_t color);
void stroke(int32_t color);
template <WideInteger T>
void stroke(T value) {
    as_color_argument(value, [](auto c) { stroke(c); });
}
void stroke_f(float r, float g, float b, float a);
void stroke_f(float gray, float alpha);
void stroke_f(float gray);
void tint(uint32_t color);
void tint(int32_t color);
// The float and double forms of tint come after this template, so its lambda sees just the two
// integer forms above. Moving those below it would leave the lambda nothing suitable to call.
template <WideInteger T>
void tint(T value) {
    as_color_argument(value, [](auto c) { tint(c); });
}
void tint(float gray);
void tint(double gray);
void tint(float gray, float alpha);
void tint(float r, float g, float b);
void tint(float r, float g, float b, float a);
void tint_f(float r, float g, float b, float a);
void tint_f(float gray, float alpha);
void noFill();
void noStroke();
void noTint();
void strokeWeight(float weight);
void strokeJoin(int join);
void strokeCap(int cap);
void stroke_properties(float join_resolution, float cap_resolution, float miter_angle_limit);
void pushStyle();
void popStyle();
void blendMode(int mode);
void rectMode(int mode);
void ellipseMode(int mode);
void imageMode(int mode);
void shapeMode(int mode);
void set_point_render_mode(int mode);
void set_stroke_render_mode(int mode);
void set_shape_render_mode(int mode);
int get_point_render_mode();
int get_stroke_render_mode();
int get_shape_render_mode();

void beginShape(int kind = POLYGON);
void vertex(float x, float y, float z = 0);
// Four numbers mean a flat position and a texture position, not a z and a w; a textured vertex
// with depth takes five.
void vertex(float x, float y, float u, float v);
void vertex(float x, float y, float z, float u, float v);
void bezierVertex(float x2, float y2, float x3, float y3, float x4, float y4);
void bezierVertex(float x2, float y2, float z2, float x3, float y3, float z3, float x4, float y4, float z4);
void curveVertex(float x, float y);
void curveVertex(float x, float y, float z);
void normal(float x, float y, float z, float w = 0);
void endShape(bool close = false);
void texture(PImage* image);
void flush();

void point(float x, float y, float z = 0);
void line(float x1, float y1, float x2, float y2);
void line(float x1, float y1, float z1, float x2, float y2, float z2);
void triangle(float x1, float y1, float x2, float y2, float x3, float y3);
void triangle(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3);
void quad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
void quad(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3, float x4, float y4,
          float z4);
void rect(float x, float y, float w, float h);
void square(float x, float y, float extent);
void circle(float x, float y, float diameter);
void ellipse(float x, float y, float w, float h);
void arc(float x, float y, float w, float h, float start, float stop, int mode = OPEN);
void bezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
void bezier(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3, float x4,
            float y4, float z4);
void pointSize(float size);
void bezierDetail(int detail);
void ellipseDetail(int detail);
void box(float size);
void box(float w, float h, float d);
void sphere(float radius);
void sphere(float rx, float ry, float rz);
void sphereDetail(int resolution);
void sphereDetail(int u_resolution, int v_resolution);
void image(PImage* image, float x, float y);
void image(PImage* image, float x, float y, float w, float h);

void pushMatrix();
void popMatrix();
void translate(float x, float y, float z = 0);
void rotate(float angle);
void rotate(float angle, float x, float y, float z);
void rotateX(float angle);
void rotateY(float angle);
void rotateZ(float angle);
void scale(float s);
void scale(float x, float y);
void scale(float x, float y, float z);
float modelX(float x, float y, float z);
float modelY(float x, float y, float z);
float modelZ(float x, float y, float z);
float screenX(float x, float y, float z = 0);
float screenY(float x, float y, float z = 0);
float screenZ(float x, float y, float z = 0);
void beginCamera();
void endCamera();
void camera();
void camera(float eye_x, float eye_y, float eye_z, float center_x, float center_y, float center_z, float up_x,
            float up_y, float up_z);
void frustum(float left, float right, float bottom, float top, float near, float far);
void ortho();
void ortho(float left, float right, float bottom, float top, float near, float far);
void perspective();
void perspective(float fovy, float aspect, float near, float far);
void printCamera();
void printProjection();

void lights();
void noLights();
void ambientLight(float r, float g, float b, float x, float y, float z);
void directionalLight(float r, float g, float b, float nx, float ny, float nz);
void pointLight(float r, float g, float b, float x, float y, float z);
void spotLight(float r, float g, float b, float x, float y, float z, float nx, float ny, float nz, float angle,
               float concentration);
void lightFalloff(float constant, float linear, float quadratic);
void lightSpecular(float r, float g, float b);
void ambient(float r, float g, float b);
void specular(float r, float g, float b);
void emissive(float r, float g, float b);
void shininess(float s);

void textFont(PFont* font);
void textSize(float size);
void text(const char* text, float x, float y, float z = 0);
void text(const std::string& text, float x, float y, float z = 0);
// The box needs both w and h. With a single number after y, as in text(s, 10, 20, 5), the overload
// above is chosen and the 5 is a depth.
void text(const char* text, float x, float y, float w, float h, float z = 0);
void text(const std::string& text, float x, float y, float w, float h, float z = 0);
float textWidth(const std::string& text);
float textWidth(char c);
// Leaving out the second argument sets the vertical alignment to BASELINE; it does not keep the
// one set before.
void textAlign(int horizontal, int vertical = BASELINE);
float textAscent();
float textDescent();
float textCapHeight();
void textLeading(float leading);
void debug_text(const std::string& text, float x, float y);

// Returns 0 for a position outside the surface, which can also be the value of a real pixel.
uint32_t get(int x, int y);
void set(int x, int y, uint32_t color);
void loadPixels(bool logical = true, bool blocking = true);
// Pass the same logical value as to loadPixels. At density 2, after loadPixels(false) an
// updatePixels(true) would overwrite the full-size pixels just read with the contents of the
// logical array.
void updatePixels(bool logical = true);
// Logs an error and changes nothing without a context. The pixel array may be a different one
// afterwards, so do not keep a pointer to it across this call.
void pixelDensity(int density);
int get_pixel_density();
void texture_filter(int mode);
void texture_wrap(int mode);
void shader(PShader* program);
void resetShader();
// Returns null after logging an error when there is no context, so test the result before using
// it.
PShader* loadShader(const std::string& vertex, const std::string& fragment, const std::string& geometry = "");
PShader* loadShader(const ShaderSource& source);
void shape(VertexBuffer* buffer);

// Regions of the main context's image; the region get returns a new image the caller owns.
PImage* get(int x, int y, int w, int h);
// A plain 0 as the third argument fits both a colour and a null image and does not compile; write
// the colour as 0u.
void set(int x, int y, PImage* image);
void copy(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh);
void copy(PImage* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh);
void blend(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh, int mode);
void blend(PImage* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh, int mode);
void filter(int mode);
void filter(int mode, float param);
void mask(PImage* mask_image);
void mask(const std::vector<uint32_t>& values);

// New shapes owned by the caller; no context is needed.
PShape* createShape();
PShape* createShape(int family);
PShape* createShape(int kind, const std::vector<float>& params);
// An OBJ or SVG file (by its ending, in any case) as a new shape, or null.
PShape* loadShape(const std::string& path);
void shape(PShape* s);
void shape(PShape* s, float x, float y);
void shape(PShape* s, float x, float y, float w, float h);

void draw_logo(int x, int y, int size);
// Start with this, add the rows, then draw. Adding works without a context, and the rows wait
// until they are drawn or reset.
void debug_lines_reset(float x, float y);
void debug_line_add(const std::string& key, const std::string& value);
void debug_lines_draw();

}  // namespace ostrel
