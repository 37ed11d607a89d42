/*
 * Passes drawing calls on to the wrapped drawing context. Circles, dashed rings and keyed drawings
 * go to the optional helpers instead when those were given, and are drawn directly when the
 * pointer is null. The context itself is used without a null check, so it must be valid for every
 * call.
 */
#include "app/editor/PGraphicsCanvas.h"

#include "app/editor/kept_drawing.h"
#include "app/editor/retained_rings.h"
#include "graphics/PGraphics.h"

void PGraphicsCanvas::pushStyle() { pg->pushStyle(); }
void PGraphicsCanvas::popStyle() { pg->popStyle(); }
void PGraphicsCanvas::strokeWeight(float weight) { pg->strokeWeight(weight); }
void PGraphicsCanvas::stroke(uint32_t color) { pg->stroke(color); }
void PGraphicsCanvas::noStroke() { pg->noStroke(); }
void PGraphicsCanvas::fill(uint32_t color) { pg->fill(color); }
void PGraphicsCanvas::noFill() { pg->noFill(); }
void PGraphicsCanvas::line(float x1, float y1, float x2, float y2) { pg->line(x1, y1, x2, y2); }
void PGraphicsCanvas::circle(float x, float y, float diameter) {
    if (rings != nullptr) {
        rings->circle(pg, x, y, diameter);
    } else {
        pg->circle(x, y, diameter);
    }
}
void PGraphicsCanvas::rect(float x, float y, float w, float h) { pg->rect(x, y, w, h); }
void PGraphicsCanvas::beginShape(int kind) { pg->beginShape(kind); }
void PGraphicsCanvas::vertex(float x, float y, float z) { pg->vertex(x, y, z); }
void PGraphicsCanvas::endShape(bool close) { pg->endShape(close); }
void PGraphicsCanvas::dashed_ring(float x, float y, float radius) {
    if (rings != nullptr) {
        rings->dashed_ring(this, pg, x, y, radius);
    } else {
        // The qualified name calls the base version directly; an unqualified call would dispatch
        // back here and recurse without end.
        TarnwickCanvas::dashed_ring(x, y, radius);
    }
}
void PGraphicsCanvas::draw_keyed(const void* owner, std::string_view key, void (*draw)(void*), void* context) {
    if (drawings != nullptr) {
        // The lambda refers to this call's own parameters, so it may only run before draw_keyed
        // returns.
        drawings->draw(owner, pg, key, [&] { draw(context); });
    } else {
        draw(context);
    }
}
void PGraphicsCanvas::textFont(ostrel::PFont* font) { pg->textFont(font); }
float PGraphicsCanvas::textAscent() { return pg->textAscent(); }
float PGraphicsCanvas::textDescent() { return pg->textDescent(); }
float PGraphicsCanvas::textWidth(const std::string& text) { return pg->textWidth(text.c_str()); }
void PGraphicsCanvas::textAlign(int horizontal, int vertical) { pg->textAlign(horizontal, vertical); }
// The last parameter, the z position, is ignored: text is placed by x and y alone.
void PGraphicsCanvas::text(const std::string& text, float x, float y, float) { pg->text(text.c_str(), x, y); }
