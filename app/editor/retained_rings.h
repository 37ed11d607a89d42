#pragma once
// The rings of the scene (a generator's radius and its dashed half-weight ring, a
// transporter's circle) and the icons' discs keep their shape from frame to frame while their
// centres move, and many entities share one. Each shape and style met twice is converted once
// and drawn moved (RetainedGeometry) for as long as the view stays; a shape met once (a ring
// that trembles) is drawn as it comes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/editor/frame_entries.h"
#include "graphics/RetainedGeometry.h"
#include "graphics/stroke_style.h"

namespace ostrel {
class PGraphics;
}
class TarnwickCanvas;

class RetainedRings {
  public:
    // Before a frame's entities draw on canvas: forgets the rings the frame before did not draw.
    void begin_frame(const ostrel::PGraphics* canvas = nullptr);
    // The canvas of the frame begun last.
    const ostrel::PGraphics* canvas() const { return frame_canvas; }
    // A circle in the context's style: its outline alone, or its fill alone. A disc is kept
    // around the plane's origin, so that moved it has the very vertices it has drawn as it comes
    // (the origin plus a point of the circle, moved by the centre, is the centre plus that point).
    void circle(ostrel::PGraphics* g, float x, float y, float diameter);
    // TarnwickCanvas::dashed_ring through canvas, which draws on g.
    void dashed_ring(TarnwickCanvas* canvas, ostrel::PGraphics* g, float x, float y, float radius);
    void clear();
    size_t vertex_count() const { return entries.kept_vertices; }

    // At most this many vertices kept (some 4 MB): enough for the rings of a scene of a few
    // hundred different radii; others are drawn as they come.
    static constexpr size_t most_vertices = 65536;

  private:
    struct Key {
        int32_t kind;
        float size;
        float color[4];
        ostrel::StrokeStyle stroke;
        int32_t detail;
        float normal[4];
        int32_t forced_transparent;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Entry {
        ostrel::RetainedGeometry geometry;
        uint64_t last_frame = 0;
        // Recording it under this matrix gave nothing to keep: drawn as it comes.
        bool refused = false;
        ostrel::mat4 refused_under{};
        size_t vertex_count() const { return geometry.vertex_count(); }
    };

    Key key_of(const ostrel::PGraphics& g, int32_t kind, float size) const;
    // The entry to draw moved, or nullptr when the ring is to be drawn as it comes; record
    // draws the ring around a point given to it: the canvas centre, or with at_origin the
    // plane's origin.
    template <typename Record>
    Entry* kept(ostrel::PGraphics* g, const Key& key, bool at_origin, Record record);

    // The entry of key, marked as drawn in this frame, or nullptr when this is the key's first
    // meeting (not met in this frame or the one before).
    Entry* touch(const Key& key);
    void forget_recent();

    FrameEntries<Key, Entry, KeyHash> entries;
    // The keys met once, in this frame and in the one before, without an entry: a ring that
    // trembles is met once a frame at a new size, and an entry made and forgotten for each would
    // cost more than drawing it. A key met again is given its entry then.
    class MetOnce {
      public:
        bool contains(const Key& key, size_t hash) const;
        void add(const Key& key, size_t hash);
        void clear();

      private:
        void place(uint32_t index);
        std::vector<Key> keys;
        std::vector<size_t> hashes;
        // Open addressing over keys: a slot holds an index into keys plus one, 0 when empty.
        std::vector<uint32_t> slots;
    };
    MetOnce met_once[2];
    size_t this_frame_once = 0;
    // The entries met last in this frame, a few of each kind: the entities of a scene draw the
    // same few rings in turn, so most look-ups end here without hashing a key. A ring met once
    // (one that trembles) takes the place of the one met least recently.
    struct Recent {
        Key key;
        Entry* entry = nullptr;
        uint64_t met = 0;
    };
    static constexpr size_t recent_per_kind = 4;
    Recent recent[3][recent_per_kind]{};
    uint64_t meetings = 0;
    const ostrel::PGraphics* frame_canvas = nullptr;
};

// The rings of the scene canvas.
RetainedRings& scene_rings();
