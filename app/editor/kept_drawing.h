#pragma once
// Drawings that come out the same frame after frame (the comment boxes, the grid, the head-up
// display's lines). What one gives the context is converted once into the triangles
// the renderer draws and then drawn again where it was made (a move of zero, so bit for bit the
// same) for as long as its key and the context (matrices, canvas, density, style, font) stay.
// A drawing is kept only when it is met a second time with the same key, so one that changes
// every frame (a box being dragged, the frame rate) is drawn as it comes at no extra cost.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/editor/frame_entries.h"
#include "app/model/TarnwickCanvas.h"
#include "graphics/RetainedGeometry.h"

namespace ostrel {
class PGraphics;
}

// What of the context decides how a drawing comes out beyond what it sets itself: the matrices,
// canvas and density, the style, and the current font with its size and alignment.
void append_context_key(std::string& key, const ostrel::PGraphics& g);

// Whether kept drawings are drawn from what they keep. Off, each is drawn as it comes and keeps
// nothing: the frames a kept one must match.
extern bool drawings_kept;

class KeptDrawing {
  public:
    // Draws what draw_it draws on g, which must be the same for the same key: from the kept
    // triangles where key and context are those they were made under.
    // With may_keep false nothing new is kept (what is kept stays and is drawn).
    template <typename Draw>
    void draw(ostrel::PGraphics* g, std::string_view key, Draw&& draw_it, bool may_keep = true) {
        const Step step = begin(g, key, may_keep);
        if (step == Step::kept) return;
        draw_it();
        if (step == Step::record && !end(g)) draw_it();
    }
    void clear();
    bool kept() const { return !geometry.empty(); }
    size_t vertex_count() const { return geometry.vertex_count(); }

  private:
    enum class Step { kept, as_it_comes, record };
    // Draws the kept triangles (kept), or says whether to record draw_it or draw it as it comes.
    Step begin(ostrel::PGraphics* g, std::string_view key, bool may_keep);
    // Ends a recording and draws what it kept; false where nothing could be kept.
    bool end(ostrel::PGraphics* g);

    std::string made_under;
    ostrel::RetainedGeometry geometry;
    // Nothing could be kept under made_under: drawn as it comes until it changes.
    bool refused = false;
};

// Kept drawings of many owners (the entities), each forgotten after a frame that does not draw it.
class KeptDrawings {
  public:
    // Before a frame draws: forgets those the frame before did not draw.
    void begin_frame();
    template <typename Draw>
    void draw(const void* owner, ostrel::PGraphics* g, std::string_view key, Draw&& draw_it) {
        Entry& e = entries.touch(owner);
        entries.kept_vertices -= e.vertex_count();
        e.drawing.draw(g, key, draw_it, entries.kept_vertices < most_vertices);
        entries.kept_vertices += e.vertex_count();
    }
    void clear() { entries.clear(); }
    size_t size() const { return entries.all().size(); }
    size_t kept_count() const;
    // Whether owner's drawing is kept now.
    bool is_kept(const void* owner) const;
    size_t vertex_count() const { return entries.kept_vertices; }

    // At most this many vertices kept (some 4 MB, the boxes of a few hundred long comments);
    // others are drawn as they come.
    static constexpr size_t most_vertices = 65536;

  private:
    struct Entry {
        KeptDrawing drawing;
        uint64_t last_frame = 0;
        size_t vertex_count() const { return drawing.vertex_count(); }
    };
    FrameEntries<const void*, Entry> entries;
};

// The drawings kept on the scene canvas.
KeptDrawings& scene_drawings();
