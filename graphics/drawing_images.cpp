// The sketch-facing functions of images and retained shapes.

#include <cctype>
#include <string>
#include <vector>

#include "graphics/PGraphics.h"
#include "graphics/PImage.h"
#include "graphics/PShape.h"
#include "graphics/drawing.h"
#include "graphics/svg_loading.h"
#include "runtime/Subsystem.h"
#include "runtime/logging.h"
#include "util/obj_loading.h"

namespace ostrel {

namespace {

// Guards the pixel functions below: it logs the label of the function that was called and returns
// false, so the caller skips its work instead of dereferencing a null g.
bool have_graphics(const char* label) {
    if (g != nullptr) return true;
    error("'", label, "' :: graphics is null.");
    return false;
}

// Takes the last four characters and lowers them, so "Tree.OBJ" gives ".obj"; a path shorter than
// four gives an empty string, which matches no file type. The cast to unsigned char is needed
// because tolower is undefined for negative char values.
std::string lowered_ending(const std::string& path) {
    std::string ending = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending;
}

}  // namespace

PImage* get(int x, int y, int w, int h) { return have_graphics("get") ? g->get(x, y, w, h) : nullptr; }

void set(int x, int y, PImage* image) {
    if (have_graphics("set")) g->set(x, y, image);
}

void copy(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
    if (have_graphics("copy")) g->copy(sx, sy, sw, sh, dx, dy, dw, dh);
}

void copy(PImage* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
    if (have_graphics("copy")) g->copy(source, sx, sy, sw, sh, dx, dy, dw, dh);
}

void blend(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh, int mode) {
    if (have_graphics("blend")) g->blend(sx, sy, sw, sh, dx, dy, dw, dh, mode);
}

void blend(PImage* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh, int mode) {
    if (have_graphics("blend")) g->blend(source, sx, sy, sw, sh, dx, dy, dw, dh, mode);
}

void filter(int mode) {
    if (have_graphics("filter")) g->filter(mode);
}

void filter(int mode, float param) {
    if (have_graphics("filter")) g->filter(mode, param);
}

void mask(PImage* mask_image) {
    if (have_graphics("mask")) g->mask(mask_image);
}

void mask(const std::vector<uint32_t>& values) {
    if (have_graphics("mask")) g->mask(values);
}

PShape* createShape() { return new PShape(ShapeFamily::DEFAULT); }

PShape* createShape(int family) { return new PShape(family); }

PShape* createShape(int kind, const std::vector<float>& params) {
    auto* s = new PShape(ShapeFamily::DEFAULT);
    s->set_primitive(kind, params);
    return s;
}

// Picks the loader by the file ending alone. Returns null, after a warning, for an OBJ without
// vertices or for another ending; the SVG result is passed on as it comes.
PShape* loadShape(const std::string& path) {
    const std::string ending = lowered_ending(path);
    if (ending == ".obj") {
        const std::vector<Vertex> vertices = loadOBJ(path, true);
        if (vertices.empty()) {
            warning("loadShape() OBJ produced no geometry: ", path);
            return nullptr;
        }
        auto* s = new PShape(ShapeFamily::DEFAULT);
        s->set_geometry(TRIANGLES, vertices);
        s->is_3d = true;
        return s;
    }
    if (ending == ".svg") return load_svg_shape(path);
    warning("loadShape() unsupported file type (expected .obj or .svg): ", path);
    return nullptr;
}

void shape(PShape* s) {
    if (s != nullptr && g != nullptr) s->draw(g);
}

void shape(PShape* s, float x, float y) {
    if (s == nullptr || g == nullptr) return;
    // The matrix is saved and restored around the draw so that the offset moves this shape only.
    g->pushMatrix();
    g->translate(x, y, 0);
    s->draw(g);
    g->popMatrix();
}

void shape(PShape* s, float x, float y, float w, float h) {
    if (s == nullptr || g == nullptr) return;
    // In CENTER mode x and y are the middle, so half the size is taken off; in CORNERS mode w and
    // h are the opposite corner, so x = 10 and w = 60 become a width of 50.
    if (g->shape_mode == CENTER) {
        x -= w / 2;
        y -= h / 2;
    } else if (g->shape_mode == CORNERS) {
        w -= x;
        h -= y;
    }
    const float sw = s->getWidth();
    const float sh = s->getHeight();
    g->pushMatrix();
    g->translate(x, y, 0);
    // The scale follows the translation, so the offset itself is not scaled. A shape with a zero
    // width or height is drawn unscaled, which avoids dividing by zero.
    if (sw != 0 && sh != 0) g->scale(w / sw, h / sh);
    s->draw(g);
    g->popMatrix();
}

}  // namespace ostrel
