#pragma once
// Strokes drawn as filled triangles: a line strip is projected to pixels, outlined at its weight
// with the requested joins and caps, and handed back in normalized device coordinates.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/Vertex.h"
#include "graphics/drawing_constants.h"
#include "graphics/stroke_style.h"

namespace ostrel {

struct StrokePoint {
    float x = 0.0f;
    float y = 0.0f;
};

// One record per point of a polyline: the point, the unit normal and direction of the segment
// that starts there, and the segment's end point.
struct StrokeSegment {
    StrokePoint p, n, d, q;
};

class FlatVertexWriter;

// Column-major 4x4 matrices, points as column vectors. Screen size in logical pixels.
struct StrokeView {
    const float* projection_matrix;
    const float* view_matrix;
    float width;
    float height;
    // When set, the outline's vertices are handed back through this column-major matrix (the
    // inverse of projection x view) instead of in normalized device coordinates.
    const double* ndc_to_world = nullptr;
};

// A list that hands out room at its end to be written, keeping its storage from one use to the
// next (std::vector's resize would first fill the room with zeros).
template <typename T>
class AppendList {
  public:
    T* append(std::size_t n) {
        if (storage.size() < count + n) storage.resize(std::max(count + n, 2 * storage.size()));
        T* at = storage.data() + count;
        count += n;
        return at;
    }
    void push_back(const T& value) { *append(1) = value; }
    void clear() { count = 0; }
    std::size_t size() const { return count; }
    const T* data() const { return storage.data(); }
    T& operator[](std::size_t i) { return storage[i]; }
    const T& operator[](std::size_t i) const { return storage[i]; }

  private:
    std::vector<T> storage;
    std::size_t count = 0;
};

// Outlines kept compactly until they are written where they are drawn (the renderer's upload):
// each corner's position, the triangles as indices counted from their outline's first corner,
// and per strip the normal and colour its corners take, from the strip's first vertex. Its
// lists keep their room from one use to the next.
struct OutlineStore {
    struct Strip {
        uint32_t corner_end;
        uint32_t look;
    };
    // One outline: its strips, corners and indices, each as a half-open range of the lists.
    struct Outline {
        uint32_t first_strip = 0;
        uint32_t strip_end = 0;
        uint32_t first_corner = 0;
        uint32_t corner_end = 0;
        uint32_t first_index = 0;
        uint32_t index_end = 0;
    };
    AppendList<std::array<float, 3>> positions;
    AppendList<uint32_t> indices;
    AppendList<Strip> strips;
    // Normal and colour, eight floats each, shared by neighbouring strips that have the same.
    std::vector<std::array<float, 8>> looks;
    std::vector<Outline> outlines;
    // Reused by the outliner between strips.
    std::vector<StrokePoint> screen;
    std::vector<StrokePoint> outline;
    std::vector<StrokePoint> corners;
    // A polyline's points, segments and miter corners as columns of floats, four worked out at once.
    std::vector<float> columns;
    std::vector<uint8_t> turned;

    void clear();
    // Starts an outline; the strips outlined next belong to it until the next begin.
    void begin_outline();
};

// Appends an outline's corners to out (transform id 0) and, when indices is given, its triangles
// as positions in out.
void append_outline(const OutlineStore& store, const OutlineStore::Outline& outline, std::vector<Vertex>& out,
                    std::vector<uint32_t>* indices);
// What an outline's vertices take besides their strip's: the transform id, the texture
// coordinates (0 where none are given), and whether they are streamed past the caches (into a
// buffer read next by the driver, not by this thread).
struct OutlineVertexWrite {
    uint32_t transform_id = 0;
    const float* tex_coord = nullptr;
    bool streamed = false;
};
// Writes an outline's corners as vertices: the position with w = 1, the normal and colour of
// their strip, and what write gives.
void write_outline_vertices(const OutlineStore& store, const OutlineStore::Outline& outline,
                            const OutlineVertexWrite& write, Vertex* out);
// The same as flat vertices, through out (which streams them or not; write.streamed is not read).
void write_outline_vertices(const OutlineStore& store, const OutlineStore::Outline& outline,
                            const OutlineVertexWrite& write, FlatVertexWriter& out);

// Outlines strip after strip of one shape (one model matrix, one style) into a store's current
// outline. What the view, the matrix and the style give every strip is worked out once here.
// Indexed, the store keeps each distinct corner of a strip once and its triangles as indices;
// otherwise the corners are the triangles' vertices, three each.
class StripOutliner {
  public:
    StripOutliner(const StrokeView& view, const float* full_matrix, const StrokeStyle& style, bool indexed,
                  OutlineStore& store);
    void outline(const Vertex* vertices, std::size_t count, bool closed);
    // Takes every point and corner through the whole matrices, as the shortcuts below must match.
    void use_whole_matrices() { planar = planar_back = false; }
    bool takes_shortcuts() const { return planar && planar_back; }

  private:
    // Projects the points to pixels; false when the strip is wholly beside the canvas. Says
    // whether, every point lying in front of the eye, some lie further beside it than the reach.
    bool project(const Vertex* vertices, std::size_t count, StrokePoint* screen, float& depth,
                 bool* reaches_beyond = nullptr) const;
    void add_corners(const StrokePoint* corners, std::size_t count, float depth, const Vertex& first);

    OutlineStore& store;
    StrokeStyle style;
    bool indexed;
    bool usable;
    float m[16];
    float width, height, pixel_width, pixel_height;
    float reach;
    const double* to_world;
    // The matrix keeps the axes of points on the plane z = 0 apart and gives them all one w:
    // see project().
    bool planar;
    // The way back keeps x and y apart and gives a corner's depth and w from its strip's depth.
    bool planar_back;
};

// Appends the outline triangles of one strip, three vertices each, in normalized device
// coordinates at one depth just in front of the strip.
void stroke_outline_2d(const StrokeView& view, const float* model_matrix, const std::vector<Vertex>& vertices,
                       const StrokeStyle& style, bool closed, std::vector<Vertex>& out);

// projection x view x model, the matrix stroke_outline_2d projects with.
void stroke_full_matrix(const StrokeView& view, const float* model_matrix, float* out);
// stroke_outline_2d with that matrix given, for many strips under one model matrix. With
// indices, out gets each distinct corner of the outline once and indices its triangles, three
// each, as positions in out (neighbouring quads of a strip share their corners).
void stroke_outline_2d_projected(const StrokeView& view, const float* full_matrix, const std::vector<Vertex>& vertices,
                                 const StrokeStyle& style, bool closed, std::vector<Vertex>& out,
                                 std::vector<uint32_t>* indices = nullptr);
void stroke_outline_2d_projected(const StrokeView& view, const float* full_matrix, const Vertex* vertices,
                                 std::size_t count, const StrokeStyle& style, bool closed, std::vector<Vertex>& out,
                                 std::vector<uint32_t>* indices = nullptr);

// Appends the outline triangles of one strip in world coordinates: the strip's points after the
// model matrix, outlined in their x-y plane at their mean depth, facing +z. The weight is in
// world units. For captures that keep geometry where the fills are.
void stroke_outline_world(const float* model_matrix, const std::vector<Vertex>& vertices, const StrokeStyle& style,
                          bool closed, std::vector<Vertex>& out);

// Appends the outline of a polyline in pixels as triangle points, three per triangle.
void build_stroke_outline(const std::vector<StrokePoint>& points, bool closed, float weight, int join, int cap,
                          float join_round_resolution, float cap_round_resolution, float miter_angle_limit,
                          std::vector<StrokePoint>& out);

std::vector<StrokeSegment> stroke_segments(const std::vector<StrokePoint>& points, bool closed);

void outline_bevel_fast(const std::vector<StrokeSegment>& segments, bool closed, float half_weight,
                        std::vector<StrokePoint>& out);
void outline_miter_fast(const std::vector<StrokeSegment>& segments, bool closed, float half_weight,
                        float miter_angle_limit, std::vector<StrokePoint>& out);
void outline_general(const std::vector<StrokeSegment>& segments, bool closed, float half_weight, int join, int cap,
                     float join_round_resolution, float cap_round_resolution, float miter_angle_limit,
                     std::vector<StrokePoint>& out);

// side is +1 for the start cap and -1 for the end cap.
void stroke_cap_points(const StrokeSegment& segment, float half_weight, int cap, float side, float cap_round_resolution,
                       std::vector<StrokePoint>& out);

// The two triangles (a, b, d) and (d, b, c).
void push_quad(StrokePoint a, StrokePoint b, StrokePoint c, StrokePoint d, std::vector<StrokePoint>& out);

// Triangulates one closed outline with the non-zero rule, so that the parts where it overlaps
// itself are covered once.
void tessellate_outline(const std::vector<StrokePoint>& polygon, std::vector<StrokePoint>& out);

// The screen position (pixels, y down) and normalized depth of a model-space point.
std::array<float, 3> project_to_screen(const StrokeView& view, const float* model_matrix, std::array<float, 3> point);
std::array<float, 3> apply_model_matrix(const float* model_matrix, std::array<float, 3> point);

}  // namespace ostrel
