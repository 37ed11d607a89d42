#pragma once
// The drawing calls entities make, in the drawing context's own names. Entities draw only
// through this interface, so the scene can be drawn on the main context by an adapter and
// checked in tests by a recording stand-in.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace ostrel {
class PFont;
}

// The bytes of value appended to a key of TarnwickCanvas::draw_kept.
template <typename T>
void append_key_bytes(std::string& key, const T& value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

class TarnwickCanvas {
  public:
    // Shape kind of the dashed rings.
    static constexpr int LINES = 24;
    static constexpr int LEFT = 80;
    static constexpr int BASELINE = 178;

    virtual ~TarnwickCanvas() = default;

    virtual void pushStyle() = 0;
    virtual void popStyle() = 0;
    virtual void strokeWeight(float weight) = 0;
    virtual void stroke(uint32_t color) = 0;
    virtual void noStroke() = 0;
    virtual void fill(uint32_t color) = 0;
    virtual void noFill() = 0;
    virtual void line(float x1, float y1, float x2, float y2) = 0;
    virtual void circle(float x, float y, float diameter) = 0;
    virtual void rect(float x, float y, float w, float h) = 0;
    virtual void beginShape(int kind) = 0;
    virtual void vertex(float x, float y, float z) = 0;
    virtual void endShape(bool close) = 0;
    // A dashed circle, one dash a third of each 6 units of circumference (at least 8 dashes),
    // as LINES in the current style. A canvas may keep its shape and draw it again moved.
    virtual void dashed_ring(float x, float y, float radius);
    // What draw draws for owner, key being all that decides it beyond the canvas's own state. A
    // canvas may keep it and draw it again unchanged on a later frame in which owner gives the
    // same key; draw's other effects then do not happen.
    template <typename Draw>
    void draw_kept(const void* owner, std::string_view key, Draw&& draw) {
        using D = std::remove_reference_t<Draw>;
        draw_keyed(
            owner, key, [](void* d) { (*static_cast<D*>(d))(); }, &draw);
    }
    virtual void draw_keyed(const void* owner, std::string_view key, void (*draw)(void*), void* context);
    virtual void textFont(ostrel::PFont* font) = 0;
    virtual float textAscent() = 0;
    virtual float textDescent() = 0;
    virtual float textWidth(const std::string& text) = 0;
    virtual void textAlign(int horizontal, int vertical) = 0;
    virtual void text(const std::string& text, float x, float y, float z) = 0;
};
