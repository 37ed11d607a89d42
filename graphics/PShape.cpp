/*
 * Records outlines as vertex lists and arranges shapes in an owning tree, each shape with its own
 * matrix and style. Vertices go in between beginShape and endShape; curve calls are flattened into
 * plain vertices by the point functions at the end, and endShape turns the recorded contour starts
 * into vertex ranges. Changes to positions, matrices or the tree go through mark_changed, which
 * flags the bounds here and up the parent chain as stale. The size getters then recompute only
 * stale boxes, children first. Shape-wide style values serve as defaults that optional per-vertex
 * lists override.
 */
#include "graphics/PShape.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "graphics/VertexBuffer.h"
#include "runtime/logging.h"
#include "util/colors.h"

namespace ostrel {

namespace {

using rgba = std::array<float, 4>;

uint32_t pack(const float* c) { return color_pack_f(c[0], c[1], c[2], c[3]); }
uint32_t pack(const rgba& c) { return pack(c.data()); }

// A size of 0 rejects every index, so callers need no separate test for an empty list.
bool in_range(int index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

// A per-vertex list in use has one entry per vertex; the first setter fills it with the
// shape-wide value. An index that is no vertex's sets nothing (false).
template <typename T>
bool set_per_vertex(std::vector<T>& list, size_t count, const T& shape_wide, int index, const T& value) {
    if (!in_range(index, count)) return false;
    // The size test covers both a list not yet in use and one filled for another vertex count;
    // either way the whole list restarts from the shape-wide value. With 4 vertices and an empty
    // list, setting index 2 gives entries 0, 1 and 3 the shape-wide value.
    if (list.size() != count) list.assign(count, shape_wide);
    list[static_cast<size_t>(index)] = value;
    return true;
}

// A list not in use is empty, so every index falls back to the shape-wide value, as does an index
// beyond the list. No warning is logged.
template <typename T>
T get_per_vertex(const std::vector<T>& list, int index, const T& shape_wide) {
    return in_range(index, list.size()) ? list[static_cast<size_t>(index)] : shape_wide;
}

}  // namespace

PShape::PShape() = default;

PShape::PShape(int shape_family) : family(shape_family) {}

// A shape owns its children and its vertex buffer, so deleting the root deletes the tree. The
// destructor does not unlink the shape from its parent: take a child out with removeChild before
// deleting it, or the parent will delete it again.
PShape::~PShape() {
    for (PShape* child : children) delete child;
    delete vertex_buffer;
}

// Starts at the shape itself, so a shape counts as its own ancestor and cannot be added to itself.
bool PShape::is_ancestor_or_self(const PShape* shape) const {
    for (const PShape* p = this; p != nullptr; p = p->parent) {
        if (p == shape) return true;
    }
    return false;
}

void PShape::addChild(PShape* child) {
    if (child == nullptr) {
        warning("PShape::addChild() called with nullptr");
        return;
    }
    // Each parent deletes its children, so a child listed under two parents would be deleted
    // twice. To move a child, call removeChild on the old parent first.
    if (child->parent != nullptr) {
        warning("PShape::addChild() child already has a parent; ignoring (single-parent invariant)");
        return;
    }
    insert_child(child, children.size());
}

// An index that names no present child appends. With 3 children, index 1 inserts before the
// second, while 3 and -1 both add at the end.
void PShape::addChild(PShape* who, int index) {
    if (who == nullptr || who->parent != nullptr) {
        warning("PShape::addChild(who,index): null or already-parented child");
        return;
    }
    insert_child(who, in_range(index, children.size()) ? static_cast<size_t>(index) : children.size());
}

// Both addChild forms end here, after they have checked for null and for an existing parent. The
// position must be at most children.size().
void PShape::insert_child(PShape* child, size_t at) {
    // A cycle would keep the parent walks and the recursive destructor from ending. The test runs
    // before anything is modified, so a refused child leaves both shapes as they were.
    if (is_ancestor_or_self(child)) {
        warning("PShape::addChild() child is this shape or one of its ancestors; ignoring (cycle)");
        return;
    }
    // Taking a child turns any shape into a group. Vertices recorded earlier stay and still count
    // in the bounds, but beginShape now refuses the shape and contains returns false for it.
    family = GROUP;
    child->parent = this;
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), child);
    mark_changed();
}

// Ownership passes to the caller, who must delete the shape or add it elsewhere. An index out of
// range returns null. The shape remains a GROUP even after its last child has gone.
PShape* PShape::removeChild(int index) {
    if (!in_range(index, children.size())) return nullptr;
    PShape* child = children[static_cast<size_t>(index)];
    child->parent = nullptr;
    children.erase(children.begin() + index);
    mark_changed();
    return child;
}

PShape* PShape::getChild(int index) const {
    return in_range(index, children.size()) ? children[static_cast<size_t>(index)] : nullptr;
}

// Names registered with addName win over the tree. Otherwise the search is depth-first: each
// child's own name, then its whole subtree, before the next sibling. The shape's own name is not
// tested.
PShape* PShape::getChild(const std::string& child_name) const {
    const auto found = name_index.find(child_name);
    if (found != name_index.end()) return found->second;
    for (PShape* child : children) {
        if (child == nullptr) continue;
        if (child->name == child_name) return child;
        if (PShape* deeper = child->getChild(child_name)) return deeper;
    }
    return nullptr;
}

// Compares pointers among the direct children only; -1 means not found.
int PShape::getChildIndex(const PShape* child) const {
    const auto found = std::find(children.begin(), children.end(), child);
    return found == children.end() ? -1 : static_cast<int>(found - children.begin());
}

// Registers a lookup entry without making the shape a child or taking ownership. A repeated name
// replaces the earlier entry.
void PShape::addName(const std::string& child_name, PShape* shape) { name_index[child_name] = shape; }

// Ancestors above one whose flag is already set have theirs set too, so the walk stops there.
void PShape::mark_changed() {
    bounds_dirty = true;
    geometry_dirty = true;
    // The early stop relies on update_bounds clearing a shape's flag only after its children's, so
    // a stale shape never sits below an up-to-date one. Ancestors get only the bounds flag,
    // because their own vertices have not changed.
    for (PShape* p = parent; p != nullptr && !p->bounds_dirty; p = p->parent) p->bounds_dirty = true;
}

// Drops the previous outline and its contours, but keeps the style and the matrix for the new one.
void PShape::beginShape(int shape_kind) {
    if (family == GROUP) {
        warning("PShape::beginShape() called on a GROUP shape; ignoring");
        return;
    }
    recording = true;
    kind = shape_kind;
    closed = false;
    vertices.clear();
    curve_vertices.clear();
    pending_contour_starts.clear();
    pending_contour_flags.clear();
    contours.clear();
    contour_flags.clear();
    // A bezier or quadratic segment that comes before any vertex therefore starts at the origin.
    last_vertex = {0, 0, 0};
    mark_changed();
    family = GEOMETRY;
}

// All recorded vertices pass through here, and each takes the normal and fill in force at that
// moment. A later normal affects only later vertices, whereas a later shape-wide fill repaints
// those already recorded.
void PShape::append_vertex(float x, float y, float z, float u, float v) {
    Vertex out{};
    out.position[0] = x;
    out.position[1] = y;
    out.position[2] = z;
    out.position[3] = 1;
    std::copy(current_normal.begin(), current_normal.end(), out.normal);
    std::copy(fill_color.begin(), fill_color.end(), out.color);
    out.tex_coord[0] = u;
    out.tex_coord[1] = v;
    vertices.push_back(out);
    // A NaN counts as a z other than 0.
    if (!(z == 0)) is_3d = true;
    last_vertex = {x, y, z};
    mark_changed();
}

// Flattened curve points get texture coordinates 0, 0.
void PShape::append_points(const std::vector<point3>& points) {
    for (const point3& p : points) append_vertex(p[0], p[1], p[2], 0, 0);
}

void PShape::vertex(float x, float y) { append_vertex(x, y, 0, 0, 0); }
void PShape::vertex(float x, float y, float z) { append_vertex(x, y, z, 0, 0); }
void PShape::vertex(float x, float y, float z, float u, float v) { append_vertex(x, y, z, u, v); }

void PShape::bezierVertex(float x2, float y2, float x3, float y3, float x4, float y4) {
    bezierVertex(x2, y2, 0, x3, y3, 0, x4, y4, 0);
}

// The curve starts at last_vertex, which is already in the list, so only the points after it are
// appended.
void PShape::bezierVertex(float x2, float y2, float z2, float x3, float y3, float z3, float x4, float y4, float z4) {
    append_points(bezier_points(last_vertex, {x2, y2, z2}, {x3, y3, z3}, {x4, y4, z4}, bezier_detail));
    // The next bezier or quadratic segment continues from this end point.
    last_vertex = {x4, y4, z4};
}

void PShape::quadraticVertex(float cx, float cy, float x, float y) { quadraticVertex(cx, cy, 0, x, y, 0); }

void PShape::quadraticVertex(float cx, float cy, float cz, float x, float y, float z) {
    append_points(quadratic_points(last_vertex, {cx, cy, cz}, {x, y, z}, bezier_detail));
    last_vertex = {x, y, z};
}

void PShape::curveVertex(float x, float y) { curveVertex(x, y, 0); }

// Keeps every control point and works on the last four, appending points along the span between
// the middle two. With A, B, C, D the fourth call covers B to C; adding E then covers C to D. The
// outer two only steer the tangents, so the first three calls append nothing.
void PShape::curveVertex(float x, float y, float z) {
    curve_vertices.push_back({x, y, z});
    const size_t n = curve_vertices.size();
    if (n < 4) return;
    append_points(curve_points(curve_vertices[n - 4], curve_vertices[n - 3], curve_vertices[n - 2],
                               curve_vertices[n - 1], curve_tightness, curve_detail));
}

// Only the start index can be stored now; the length follows in endShape from where the next
// contour starts. The contour counts as closed unless endContour says otherwise.
void PShape::beginContour() {
    pending_contour_starts.push_back(static_cast<int>(vertices.size()));
    pending_contour_flags.push_back(true);
}

// Sets the flag of the contour begun last; without one the call has no effect.
void PShape::endContour(bool closed_contour) {
    if (!pending_contour_flags.empty()) pending_contour_flags.back() = closed_contour;
}

void PShape::endShape(bool close) {
    recording = false;
    closed = close;
    contours.clear();
    contour_flags.clear();
    // An empty contour list stands for one outline over all vertices; isContourClosed and contains
    // both rely on that.
    if (pending_contour_starts.empty()) return;
    // The outer outline starts at vertex 0 and takes the close argument as its flag. With 4 outer
    // vertices, then beginContour and 3 more, the starts are 0 and 4 and the count is 7, which
    // gives the ranges (0, 4) and (4, 3).
    std::vector<int> bounds{0};
    bounds.insert(bounds.end(), pending_contour_starts.begin(), pending_contour_starts.end());
    std::vector<bool> flags{close};
    flags.insert(flags.end(), pending_contour_flags.begin(), pending_contour_flags.end());
    const int count = static_cast<int>(vertices.size());
    for (size_t i = 0; i < bounds.size(); ++i) {
        const int start = bounds[i];
        const int end = i + 1 < bounds.size() ? bounds[i + 1] : count;
        // An outline without vertices is skipped along with its flag, so contours and
        // contour_flags keep matching indices.
        if (end - start < 1) continue;
        contours.emplace_back(start, end - start);
        contour_flags.push_back(flags[i]);
    }
}

// Without explicit contours, index 0 stands for the whole outline and reports the flag given to
// endShape. Other indices that match no contour return false.
bool PShape::isContourClosed(int index) const {
    if (contours.empty()) return index == 0 && closed;
    return in_range(index, contour_flags.size()) && contour_flags[static_cast<size_t>(index)];
}

// Installs finished geometry in place of a recorded outline. The vertices keep the colours they
// bring, so fill_color is not applied to them.
void PShape::set_geometry(int shape_kind, const std::vector<Vertex>& geometry) {
    family = ShapeFamily::DEFAULT;
    kind = shape_kind;
    // The argument may be the shape's own vertex list, which then stays in place without a copy.
    if (&geometry != &vertices) vertices = geometry;
    contours.clear();
    contour_flags.clear();
    pending_contour_starts.clear();
    pending_contour_flags.clear();
    closed = false;
    fill_enabled = true;
    stroke_enabled = false;
    for (const Vertex& v : vertices) {
        if (!(v.position[2] == 0)) is_3d = true;
    }
    mark_changed();
}

// Returns a copy, so changes need setVertex. A bad index logs a warning and yields an opaque white
// vertex at the origin, hence 0 from the three coordinate getters below.
Vertex PShape::getVertex(int index) const {
    if (!in_range(index, vertices.size())) {
        warning("PShape::getVertex() index out of range");
        Vertex out{};
        out.position[3] = 1;
        std::fill(out.color, out.color + 4, 1.0f);
        return out;
    }
    return vertices[static_cast<size_t>(index)];
}

float PShape::getVertexX(int index) const { return getVertex(index).position[0]; }
float PShape::getVertexY(int index) const { return getVertex(index).position[1]; }
float PShape::getVertexZ(int index) const { return getVertex(index).position[2]; }

// The two-coordinate form also resets z to 0, but leaves is_3d as it is.
void PShape::setVertex(int index, float x, float y) {
    if (!in_range(index, vertices.size())) return;
    float* p = vertices[static_cast<size_t>(index)].position;
    p[0] = x;
    p[1] = y;
    p[2] = 0;
    p[3] = 1;
    mark_changed();
}

void PShape::setVertex(int index, float x, float y, float z) {
    if (!in_range(index, vertices.size())) return;
    float* p = vertices[static_cast<size_t>(index)].position;
    p[0] = x;
    p[1] = y;
    p[2] = z;
    p[3] = 1;
    if (!(z == 0)) is_3d = true;
    mark_changed();
}

// A bad index leaves the arguments untouched, so the caller should initialise them. The
// single-component getters below return 0 instead.
void PShape::getNormal(int index, float& x, float& y, float& z) const {
    if (!in_range(index, vertices.size())) return;
    const float* n = vertices[static_cast<size_t>(index)].normal;
    x = n[0];
    y = n[1];
    z = n[2];
}

float PShape::getNormalX(int index) const {
    return in_range(index, vertices.size()) ? vertices[static_cast<size_t>(index)].normal[0] : 0;
}
float PShape::getNormalY(int index) const {
    return in_range(index, vertices.size()) ? vertices[static_cast<size_t>(index)].normal[1] : 0;
}
float PShape::getNormalZ(int index) const {
    return in_range(index, vertices.size()) ? vertices[static_cast<size_t>(index)].normal[2] : 0;
}

void PShape::setNormal(int index, float x, float y, float z) {
    if (!in_range(index, vertices.size())) return;
    float* n = vertices[static_cast<size_t>(index)].normal;
    n[0] = x;
    n[1] = y;
    n[2] = z;
    n[3] = 0;
}

float PShape::getTextureU(int index) const {
    return in_range(index, vertices.size()) ? vertices[static_cast<size_t>(index)].tex_coord[0] : 0;
}
float PShape::getTextureV(int index) const {
    return in_range(index, vertices.size()) ? vertices[static_cast<size_t>(index)].tex_coord[1] : 0;
}

void PShape::setTextureUV(int index, float u, float v) {
    if (!in_range(index, vertices.size())) return;
    float* t = vertices[static_cast<size_t>(index)].tex_coord;
    t[0] = u;
    t[1] = v;
    t[2] = 0;
}

float PShape::getParam(int index) const {
    if (!in_range(index, primitive_parameters.size())) {
        warning("PShape::getParam() index out of range");
        return 0;
    }
    return primitive_parameters[static_cast<size_t>(index)];
}

// Even-odd crossings over every outline, each closed from its last vertex to its first.
bool PShape::contains(float x, float y) const {
    // The test uses the shape's own coordinates: z is ignored and the matrix is not applied. A
    // group is never hit, even if its children would be.
    if (family == GROUP || vertices.empty()) return false;
    std::vector<std::pair<int, int>> outlines = contours;
    if (outlines.empty()) outlines.emplace_back(0, static_cast<int>(vertices.size()));
    bool inside = false;
    for (const auto& [start, count] : outlines) {
        for (int i = 0; i < count; ++i) {
            const float* a = vertices[static_cast<size_t>(start + i)].position;
            const float* b = vertices[static_cast<size_t>(start + (i + 1) % count)].position;
            // An edge counts when its ends lie on different sides of y, which skips horizontal
            // edges and so rules out division by zero. An end exactly at y counts as not above, so
            // a corner shared by two edges is not counted twice. For a square from 0 to 10 and the
            // point (5, 5), only the edge at x = 10 lies to the right: one crossing, inside. A
            // hole around the point adds a second crossing and makes it outside.
            if ((a[1] > y) != (b[1] > y) && x < a[0] + (y - a[1]) * (b[0] - a[0]) / (b[1] - a[1])) inside = !inside;
        }
    }
    return inside;
}

// The box is in the shape's own coordinates; its own matrix is left for the parent to apply when
// it folds the box into its own.
void PShape::update_bounds() {
    if (!bounds_dirty) return;
    constexpr float M = std::numeric_limits<float>::max();
    point3 lo{M, M, M};
    point3 hi{-M, -M, -M};
    const auto widen = [&](float x, float y, float z) {
        const float p[3] = {x, y, z};
        // A NaN coordinate fails both comparisons and leaves lo and hi unchanged.
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], p[c]);
            hi[c] = std::max(hi[c], p[c]);
        }
    };
    for (const Vertex& v : vertices) widen(v.position[0], v.position[1], v.position[2]);
    bool child_taken = false;
    for (PShape* child : children) {
        if (child == nullptr) continue;
        child->update_bounds();
        // A child with neither vertices nor children has a zero box, which would wrongly pull the
        // origin into this one. A child with a single vertex also has equal corners but still
        // counts, because its vertex list is not empty.
        if (child->bounds_min == child->bounds_max && child->vertices.empty() && child->children.empty()) continue;
        child_taken = true;
        const mat4& m = child->matrix;
        // All eight corners are transformed, since a rotation can make any of them the outermost.
        // The three bits of corner choose max or min per axis: 5 is binary 101, so max x, min y,
        // max z. The result encloses the child but can be larger than its transformed vertices
        // need.
        for (int corner = 0; corner < 8; ++corner) {
            const float x = (corner & 1) ? child->bounds_max[0] : child->bounds_min[0];
            const float y = (corner & 2) ? child->bounds_max[1] : child->bounds_min[1];
            const float z = (corner & 4) ? child->bounds_max[2] : child->bounds_min[2];
            widen(m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                  m[2] * x + m[6] * y + m[10] * z + m[14]);
        }
    }
    // With nothing to measure, the box collapses to the origin, so the size getters return 0
    // rather than the difference of the inverted start values.
    if (vertices.empty() && !child_taken) {
        lo = {0, 0, 0};
        hi = {0, 0, 0};
    }
    bounds_min = lo;
    bounds_max = hi;
    bounds_dirty = false;
}

// This size and the two below are measured before the shape's own matrix, so scaling the shape
// itself does not change them, while scaling a child does.
float PShape::getWidth() {
    update_bounds();
    return bounds_max[0] - bounds_min[0];
}
float PShape::getHeight() {
    update_bounds();
    return bounds_max[1] - bounds_min[1];
}
float PShape::getDepth() {
    update_bounds();
    return bounds_max[2] - bounds_min[2];
}

// One maximum serves all four channels. It applies to later colour calls only; colours already
// stored are not converted.
void PShape::colorMode(int mode, float maximum) {
    color_mode = mode;
    color_maximum = maximum;
}

std::array<float, 4> PShape::mode_color(float r, float g, float b, float alpha) const {
    const float m = color_maximum;
    return mode_channels(r, g, b, alpha, {m, m, m, m}, color_mode == HSB);
}

void PShape::fill(float gray) { fill(gray, gray, gray, color_maximum); }
void PShape::fill(float gray, float alpha) { fill(gray, gray, gray, alpha); }
void PShape::fill(float r, float g, float b) { fill(r, g, b, color_maximum); }
// Fill has no separate per-vertex list: the colour lives in the vertices, so this also overwrites
// colours set for single vertices.
void PShape::fill(float r, float g, float b, float alpha) {
    fill_color = mode_color(r, g, b, alpha);
    fill_enabled = true;
    apply_fill_to_vertices();
}

void PShape::setFill(uint32_t c) {
    fill_color = color_unpack_f(c);
    fill_enabled = true;
    apply_fill_to_vertices();
}

void PShape::setFill(int index, uint32_t c) {
    if (!in_range(index, vertices.size())) return;
    const rgba v = color_unpack_f(c);
    std::copy(v.begin(), v.end(), vertices[static_cast<size_t>(index)].color);
    // Colour does not affect the bounds, so only the geometry is flagged and the parents are left
    // alone.
    geometry_dirty = true;
}

void PShape::apply_fill_to_vertices() {
    for (Vertex& v : vertices) std::copy(fill_color.begin(), fill_color.end(), v.color);
    geometry_dirty = true;
}

uint32_t PShape::getFill(int index) const {
    return in_range(index, vertices.size()) ? pack(vertices[static_cast<size_t>(index)].color) : pack(fill_color);
}

void PShape::stroke(float gray) { stroke(gray, gray, gray, color_maximum); }
void PShape::stroke(float gray, float alpha) { stroke(gray, gray, gray, alpha); }
void PShape::stroke(float r, float g, float b) { stroke(r, g, b, color_maximum); }
void PShape::stroke(float r, float g, float b, float alpha) {
    stroke_color = mode_color(r, g, b, alpha);
    stroke_enabled = true;
}

// Clearing the list makes the new colour show on every vertex, including those given their own
// before.
void PShape::setStroke(uint32_t c) {
    stroke_color = color_unpack_f(c);
    stroke_enabled = true;
    vertex_stroke_colors.clear();
}

// The stroke is switched on only if the index names a vertex.
void PShape::setStroke(int index, uint32_t c) {
    if (set_per_vertex(vertex_stroke_colors, vertices.size(), stroke_color, index, color_unpack_f(c))) {
        stroke_enabled = true;
    }
}

uint32_t PShape::getStroke(int index) const { return pack(get_per_vertex(vertex_stroke_colors, index, stroke_color)); }

// Weights follow the same scheme as stroke colours, except that setting one does not switch the
// stroke on.
void PShape::setStrokeWeight(float weight) {
    stroke_weight = weight;
    vertex_stroke_weights.clear();
}

void PShape::setStrokeWeight(int index, float weight) {
    set_per_vertex(vertex_stroke_weights, vertices.size(), stroke_weight, index, weight);
}

float PShape::getStrokeWeight(int index) const { return get_per_vertex(vertex_stroke_weights, index, stroke_weight); }

void PShape::tint(float gray) { tint(gray, gray, gray, color_maximum); }
void PShape::tint(float r, float g, float b, float alpha) {
    tint_color = mode_color(r, g, b, alpha);
    tint_enabled = true;
}

void PShape::setTint(uint32_t c) {
    tint_color = color_unpack_f(c);
    tint_enabled = true;
}

void PShape::setTint(int index, uint32_t c) {
    if (set_per_vertex(vertex_tint_colors, vertices.size(), tint_color, index, color_unpack_f(c))) tint_enabled = true;
}

uint32_t PShape::getTint(int index) const { return pack(get_per_vertex(vertex_tint_colors, index, tint_color)); }

// The three material setters force alpha to 1 whatever the colour mode yields, while the packed
// variants below keep all four channels as unpacked.
void PShape::ambient(float r, float g, float b) {
    ambient_color = mode_color(r, g, b, color_maximum);
    ambient_color[3] = 1;
}
void PShape::specular(float r, float g, float b) {
    specular_color = mode_color(r, g, b, color_maximum);
    specular_color[3] = 1;
}
void PShape::emissive(float r, float g, float b) {
    emissive_color = mode_color(r, g, b, color_maximum);
    emissive_color[3] = 1;
}
void PShape::setAmbient(uint32_t c) { ambient_color = color_unpack_f(c); }
void PShape::setSpecular(uint32_t c) { specular_color = color_unpack_f(c); }
void PShape::setEmissive(uint32_t c) { emissive_color = color_unpack_f(c); }
void PShape::setAmbient(int index, uint32_t c) {
    set_per_vertex(vertex_ambient_colors, vertices.size(), ambient_color, index, color_unpack_f(c));
}
void PShape::setSpecular(int index, uint32_t c) {
    set_per_vertex(vertex_specular_colors, vertices.size(), specular_color, index, color_unpack_f(c));
}
void PShape::setEmissive(int index, uint32_t c) {
    set_per_vertex(vertex_emissive_colors, vertices.size(), emissive_color, index, color_unpack_f(c));
}
uint32_t PShape::getAmbient(int index) const {
    return pack(get_per_vertex(vertex_ambient_colors, index, ambient_color));
}
uint32_t PShape::getSpecular(int index) const {
    return pack(get_per_vertex(vertex_specular_colors, index, specular_color));
}
uint32_t PShape::getEmissive(int index) const {
    return pack(get_per_vertex(vertex_emissive_colors, index, emissive_color));
}
void PShape::setShininess(int index, float s) {
    set_per_vertex(vertex_shininess, vertices.size(), shininess, index, s);
}
float PShape::getShininess(int index) const { return get_per_vertex(vertex_shininess, index, shininess); }

void PShape::applyMatrix(const mat4& m) {
    // The matrix is both input and result here, so mat4_multiply must allow that overlap.
    mat4_multiply(matrix, matrix, m);
    // The shape's own box does not depend on its matrix, but the parent's does, and this call
    // passes the change upwards.
    mark_changed();
}

void PShape::translate(float x, float y, float z) {
    // Matrices are stored column by column, so elements 12 to 14 hold the translation, as
    // update_bounds reads them.
    mat4 t = MAT4_IDENTITY;
    t[12] = x;
    t[13] = y;
    t[14] = z;
    applyMatrix(t);
}

void PShape::rotate(float angle) { rotate(angle, 0, 0, 1); }
void PShape::rotateX(float angle) { rotate(angle, 1, 0, 0); }
void PShape::rotateY(float angle) { rotate(angle, 0, 1, 0); }

void PShape::rotate(float angle, float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    // A zero-length axis has no rotation; leaving the matrix alone keeps it finite.
    if (!(length > 0)) {
        mark_changed();
        return;
    }
    // The formula below holds only for an axis of length 1; any other length would add scaling to
    // the rotation.
    x /= length;
    y /= length;
    z /= length;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1 - c;
    // Each group of four values is a column. A quarter turn about z has c = 0, s = 1 and t = 1, so
    // element 1 is 1, element 4 is -1, and the point (1, 0) moves to (0, 1).
    const mat4 r{t * x * x + c,
                 t * x * y + s * z,
                 t * x * z - s * y,
                 0,
                 t * x * y - s * z,
                 t * y * y + c,
                 t * y * z + s * x,
                 0,
                 t * x * z + s * y,
                 t * y * z - s * x,
                 t * z * z + c,
                 0,
                 0,
                 0,
                 0,
                 1};
    applyMatrix(r);
}

void PShape::scale(float s) { scale(s, s, s); }
void PShape::scale(float x, float y) { scale(x, y, 1); }
void PShape::scale(float x, float y, float z) {
    mat4 m = MAT4_IDENTITY;
    m[0] = x;
    m[5] = y;
    m[10] = z;
    applyMatrix(m);
}

void PShape::resetMatrix() {
    matrix = MAT4_IDENTITY;
    mark_changed();
}

// Returns the points at t = 1/n up to 1. The start is left out because the caller already has it,
// and the last point is p3. A detail below 2 gives just the end point, a straight line. For x
// values 0, 0, 10, 10 the point at t = 0.5 is 3.75 + 1.25 = 5.
std::vector<point3> bezier_points(const point3& p0, const point3& p1, const point3& p2, const point3& p3, int detail) {
    const int n = detail < 2 ? 1 : detail;
    std::vector<point3> out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const float u = 1 - t;
        point3 p;
        for (int c = 0; c < 3; ++c)
            p[c] = u * u * u * p0[c] + 3 * u * u * t * p1[c] + 3 * u * t * t * p2[c] + t * t * t * p3[c];
        out.push_back(p);
    }
    return out;
}

// Steps as bezier_points does, with one control point. For x values 0, 10, 0 the curve peaks at t
// = 0.5 with 2 * 0.5 * 0.5 * 10 = 5, half way to the control point.
std::vector<point3> quadratic_points(const point3& p0, const point3& p1, const point3& p2, int detail) {
    const int n = detail < 2 ? 1 : detail;
    std::vector<point3> out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const float u = 1 - t;
        point3 p;
        for (int c = 0; c < 3; ++c) p[c] = u * u * p0[c] + 2 * u * t * p1[c] + t * t * p2[c];
        out.push_back(p);
    }
    return out;
}

// A cubic Hermite span from p1 to p2; p0 and p3 only set the tangents. The start p1 is left out
// and the last point is p2.
std::vector<point3> curve_points(const point3& p0, const point3& p1, const point3& p2, const point3& p3,
                                 float tightness, int detail) {
    const int n = detail < 2 ? 1 : detail;
    // Tightness 0 gives s = 0.5, the Catmull-Rom spline. Tightness 1 gives s = 0, so the tangents
    // vanish and the points lie on the straight line from p1 to p2.
    const float s = (1 - tightness) / 2;
    std::vector<point3> out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const float t2 = t * t;
        const float t3 = t2 * t;
        point3 p;
        for (int c = 0; c < 3; ++c) {
            // The tangent at each end runs parallel to the line between that point's two
            // neighbours, so consecutive spans join without a kink. For x values 0, 10, 20, 30 at
            // tightness 0 both tangents are 10, and t = 0.5 gives 5 + 1.25 + 10 - 1.25 = 15.
            const float m1 = s * (p2[c] - p0[c]);
            const float m2 = s * (p3[c] - p1[c]);
            p[c] = (2 * t3 - 3 * t2 + 1) * p1[c] + (t3 - 2 * t2 + t) * m1 + (-2 * t3 + 3 * t2) * p2[c] + (t3 - t2) * m2;
        }
        out.push_back(p);
    }
    return out;
}

}  // namespace ostrel
