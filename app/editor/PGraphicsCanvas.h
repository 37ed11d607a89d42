#pragma once
// Entities draw through TarnwickCanvas; on screen that is this adapter over a drawing context.

#include "app/model/TarnwickCanvas.h"

namespace ostrel {
class PGraphics;
}
class RetainedRings;
class KeptDrawings;

class PGraphicsCanvas : public TarnwickCanvas {
  public:
    // With rings, outlined circles and dashed rings are drawn from the shapes it keeps; with
    // drawings, what is drawn through draw_kept is kept there.
    explicit PGraphicsCanvas(ostrel::PGraphics* graphics, RetainedRings* kept_rings = nullptr,
                             KeptDrawings* kept_drawings = nullptr)
        : pg(graphics), rings(kept_rings), drawings(kept_drawings) {}

    void pushStyle() override;
    void popStyle() override;
    void strokeWeight(float weight) override;
    void stroke(uint32_t color) override;
    void noStroke() override;
    void fill(uint32_t color) override;
    void noFill() override;
    void line(float x1, float y1, float x2, float y2) override;
    void circle(float x, float y, float diameter) override;
    void rect(float x, float y, float w, float h) override;
    void beginShape(int kind) override;
    void vertex(float x, float y, float z) override;
    void endShape(bool close) override;
    void dashed_ring(float x, float y, float radius) override;
    void draw_keyed(const void* owner, std::string_view key, void (*draw)(void*), void* context) override;
    void textFont(ostrel::PFont* font) override;
    float textAscent() override;
    float textDescent() override;
    float textWidth(const std::string& text) override;
    void textAlign(int horizontal, int vertical) override;
    void text(const std::string& text, float x, float y, float z) override;

    ostrel::PGraphics* pg;
    RetainedRings* rings;
    KeptDrawings* drawings;
};
