/*
 * Declares a shape that is built up once, can then be edited, and is drawn as often as wanted.
 * Between beginShape and endShape the vertex calls append points, the curved ones by way of the
 * free functions at the end; set_geometry and set_primitive take a whole description instead.
 * Style and matrix are plain state beside the vertices, and two dirty flags cover what is derived
 * from them, the buffer and the bounds. Children are linked downwards by children and upwards by
 * parent, so both links have to change together.
 */
#pragma once
// A retained shape: a node of a shape tree that holds either its own geometry (vertices with
// contours, a style and a local matrix) or child shapes, which it owns. Main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "graphics/Vertex.h"
#include "graphics/drawing_constants.h"
#include "graphics/mat4.h"

// Declared at global scope because the tessellator is a C library: inside ostrel this would name a
// different, unrelated type.
struct TESStesselator;

namespace ostrel {

// Pointers to these types are all this header needs. Its inline code cannot look inside them, and
// a source file that does must include their own headers.
class PGraphics;
class PImage;
class VertexBuffer;

// ShapeFamily. DEFAULT is qualified: the audio units' DEFAULT already takes the plain name.
namespace ShapeFamily {
// Family and primitive kind are both plain ints, which the compiler cannot tell apart. The values
// run on from 240 to 250 over the two lists, so no family equals a kind.
constexpr int GROUP = 240;
constexpr int PRIMITIVE = 241;
constexpr int DEFAULT = 242;
constexpr int GEOMETRY = 243;
}  // namespace ShapeFamily
using ShapeFamily::GEOMETRY;
using ShapeFamily::GROUP;
using ShapeFamily::PRIMITIVE;

// PrimitiveKind.
constexpr int POINT = 244;
constexpr int LINE = 245;
constexpr int TRIANGLE = 246;
constexpr int QUAD = 247;
constexpr int RECT = 248;
constexpr int ELLIPSE = 249;
constexpr int ARC = 250;

using point3 = std::array<float, 3>;

class PShape {
  public:
    PShape();
    explicit PShape(int family);
    ~PShape();
    // Shapes are handed around by pointer; a member-wise copy would share children and buffer.
    PShape(const PShape&) = delete;
    // Declaring the copies deleted also leaves the class without implicit moves, so a PShape
    // cannot be stored by value in a vector that grows.
    PShape& operator=(const PShape&) = delete;

    void addChild(PShape* child);
    void addChild(PShape* who, int index);
    // Returns the child to the caller, who then owns it.
    PShape* removeChild(int index);
    PShape* getChild(int index) const;
    PShape* getChild(const std::string& child_name) const;
    // Unsigned, while the index parameters are int: in a direct comparison an index of -1 turns
    // into a huge value and counts as past the end.
    size_t getChildCount() const { return children.size(); }
    int getChildIndex(const PShape* child) const;
    void addName(const std::string& child_name, PShape* shape);

    void beginShape(int shape_kind = POLYGON);
    void vertex(float x, float y);
    void vertex(float x, float y, float z);
    void vertex(float x, float y, float z, float u, float v);
    // Passes three of the four points a cubic needs; the start has to come from what was added
    // before (see last_vertex).
    void bezierVertex(float x2, float y2, float x3, float y3, float x4, float y4);
    void bezierVertex(float x2, float y2, float z2, float x3, float y3, float z3, float x4, float y4, float z4);
    void quadraticVertex(float cx, float cy, float x, float y);
    void quadraticVertex(float cx, float cy, float cz, float x, float y, float z);
    void curveVertex(float x, float y);
    void curveVertex(float x, float y, float z);
    void beginContour();
    // Changes no state, so leaving the call out gives the same contours. The closed flag goes
    // through the overload below.
    void endContour() {}
    void endContour(bool closed_contour);
    void endShape(bool close = false);
    bool isContourClosed(int index) const;

    void set_geometry(int shape_kind, const std::vector<Vertex>& geometry);
    void set_primitive(int primitive, const std::vector<float>& parameters);

    // Cast to int to match the vertex accessors, so a loop over the vertices compares signed with
    // signed.
    int getVertexCount() const { return static_cast<int>(vertices.size()); }
    Vertex getVertex(int index) const;
    float getVertexX(int index) const;
    float getVertexY(int index) const;
    float getVertexZ(int index) const;
    void setVertex(int index, float x, float y);
    void setVertex(int index, float x, float y, float z);
    void getNormal(int index, float& x, float& y, float& z) const;
    float getNormalX(int index) const;
    float getNormalY(int index) const;
    float getNormalZ(int index) const;
    void setNormal(int index, float x, float y, float z);
    // Sets the current normal and touches no vertex already in the list; setNormal with an index
    // is for those. The vector is stored as given, without being brought to unit length.
    void normal(float x, float y, float z) { current_normal = {x, y, z}; }
    float getTextureU(int index) const;
    float getTextureV(int index) const;
    void setTextureUV(int index, float u, float v);
    float getParam(int index) const;
    bool contains(float x, float y) const;
    float getWidth();
    float getHeight();
    float getDepth();

    void colorMode(int mode, float maximum);
    void fill(float gray);
    void fill(float gray, float alpha);
    void fill(float r, float g, float b);
    void fill(float r, float g, float b, float alpha);
    void setFill(uint32_t color);
    // A plain int argument is ambiguous between this and the colour overload, as both conversions
    // rank equal: setFill(255) does not compile, while setFill(255u) is a colour and setFill(true)
    // a switch. setStroke and setTint behave alike.
    void setFill(bool on) { fill_enabled = on; }
    void setFill(int index, uint32_t color);
    // Leaves fill_color alone, so setFill(true) brings the former colour back.
    void noFill() { fill_enabled = false; }
    void apply_fill_to_vertices();
    uint32_t getFill(int index) const;
    void stroke(float gray);
    void stroke(float gray, float alpha);
    void stroke(float r, float g, float b);
    void stroke(float r, float g, float b, float alpha);
    void setStroke(uint32_t color);
    void setStroke(bool on) { stroke_enabled = on; }
    void setStroke(int index, uint32_t color);
    void noStroke() { stroke_enabled = false; }
    uint32_t getStroke(int index) const;
    // Sets the shape's one weight and leaves vertex_stroke_weights as it is.
    void strokeWeight(float weight) { stroke_weight = weight; }
    void setStrokeWeight(float weight);
    void setStrokeWeight(int index, float weight);
    float getStrokeWeight(int index) const;
    void setStrokeJoin(int join) { stroke_join = join; }
    void setStrokeCap(int cap) { stroke_cap = cap; }
    void tint(float gray);
    void tint(float r, float g, float b, float alpha);
    void setTint(uint32_t color);
    void setTint(bool on) { tint_enabled = on; }
    void setTint(int index, uint32_t color);
    void noTint() { tint_enabled = false; }
    uint32_t getTint(int index) const;
    // Keeps the bare pointer, so the image must stay alive while it is set here; noTexture forgets
    // it without deleting it.
    void setTexture(PImage* image) { texture = image; }
    void noTexture() { texture = nullptr; }

    void ambient(float r, float g, float b);
    void specular(float r, float g, float b);
    void emissive(float r, float g, float b);
    void setAmbient(uint32_t color);
    void setSpecular(uint32_t color);
    void setEmissive(uint32_t color);
    void setAmbient(int index, uint32_t color);
    void setSpecular(int index, uint32_t color);
    void setEmissive(int index, uint32_t color);
    uint32_t getAmbient(int index) const;
    uint32_t getSpecular(int index) const;
    uint32_t getEmissive(int index) const;
    void setShininess(float s) { shininess = s; }
    void setShininess(int index, float s);
    float getShininess(int index) const;

    void translate(float x, float y, float z = 0);
    void rotate(float angle);
    void rotateX(float angle);
    void rotateY(float angle);
    void rotate(float angle, float x, float y, float z);
    void scale(float s);
    void scale(float x, float y);
    void scale(float x, float y, float z);
    void applyMatrix(const mat4& m);
    void resetMatrix();

    void use_vertex_buffer(bool on);
    bool update_vertex_buffer();
    void draw(PGraphics* graphics);
    void draw(PGraphics* graphics, const mat4& parent_matrix);
    // Rasterises the SVG file the tree was loaded from, fitted into the size; null otherwise.
    PImage* rasterize(int w, int h) const;

    void update_bounds();
    void mark_changed();

    int family = ShapeFamily::DEFAULT;
    std::string name;
    bool visible = true;
    bool recording = false;
    int kind = POLYGON;
    bool closed = false;
    std::vector<int> pending_contour_starts;
    std::vector<bool> pending_contour_flags;
    std::vector<std::pair<int, int>> contours;
    std::vector<bool> contour_flags;
    std::vector<PShape*> children;
    // A link back to the owner, null for a root. It carries no ownership, which runs from parent
    // to child.
    PShape* parent = nullptr;
    std::vector<Vertex> vertices;
    mat4 matrix = MAT4_IDENTITY;
    // Stored colours count 1 as full, unlike the arguments of fill and stroke, whose range
    // color_maximum starts at 255.
    std::array<float, 4> fill_color{1, 1, 1, 1};
    std::array<float, 4> stroke_color{0, 0, 0, 1};
    bool fill_enabled = true;
    // Off at first although stroke_color is already opaque black: a new shape is filled white
    // without an outline until the stroke is enabled.
    bool stroke_enabled = false;
    float stroke_weight = 1;
    int stroke_join = BEVEL_FAST;
    int stroke_cap = FLAT;
    bool own_style = true;
    bool is_3d = false;
    std::array<float, 4> tint_color{1, 1, 1, 1};
    bool tint_enabled = false;
    std::array<float, 4> ambient_color{0.5f, 0.5f, 0.5f, 1};
    std::array<float, 4> specular_color{0.5f, 0.5f, 0.5f, 1};
    std::array<float, 4> emissive_color{0.1f, 0.1f, 0.1f, 1};
    float shininess = 64;
    // This and the lists below hold values per vertex and start empty. They stand apart because
    // Vertex has room for one colour and its size is asserted to be 64 bytes.
    std::vector<std::array<float, 4>> vertex_stroke_colors;
    std::vector<float> vertex_stroke_weights;
    std::vector<std::array<float, 4>> vertex_tint_colors;
    std::vector<std::array<float, 4>> vertex_ambient_colors;
    std::vector<std::array<float, 4>> vertex_specular_colors;
    std::vector<std::array<float, 4>> vertex_emissive_colors;
    std::vector<float> vertex_shininess;
    PImage* texture = nullptr;
    bool use_buffer = false;
    VertexBuffer* vertex_buffer = nullptr;
    // Starts true, since no buffer has been filled from the vertices yet.
    bool geometry_dirty = true;
    std::string source_path;
    int color_mode = RGB;
    float color_maximum = 255;
    point3 current_normal{0, 0, 0};
    // Holds one shape per name and does not own it; an entry must not be followed once its shape
    // is deleted.
    std::map<std::string, PShape*> name_index;
    // As the detail of bezier_points, 20 gives twenty points, at t = 0.05, 0.10 and so on up to 1.
    int bezier_detail = 20;
    int curve_detail = 20;
    float curve_tightness = 0;
    std::vector<point3> curve_vertices;
    // The curve functions leave out their start point, as it is already in the list as the
    // previous vertex.
    point3 last_vertex{0, 0, 0};
    // Zero matches none of the primitive kinds, which begin at 244, and so means that none is set.
    int primitive_kind = 0;
    std::vector<float> primitive_parameters;
    point3 bounds_min{0, 0, 0};
    point3 bounds_max{0, 0, 0};
    // Starts true so that the zeros in bounds_min and bounds_max are not taken for measured
    // bounds.
    bool bounds_dirty = true;

  private:
    void append_vertex(float x, float y, float z, float u, float v);
    void append_points(const std::vector<point3>& points);
    std::array<float, 4> mode_color(float r, float g, float b, float alpha) const;
    void draw_own(PGraphics* graphics, const mat4& m);
    // Guards the tree against cycles: a shape placed below itself would make a walk through
    // children endless and leave the shape owning itself.
    bool is_ancestor_or_self(const PShape* shape) const;
    // Takes a child without a parent in at position `at`, unless that would make a cycle.
    void insert_child(PShape* child, size_t at);
};

// Curve points for t = 1/n .. 1 (the start is not emitted); a detail below 2 gives one point.
std::vector<point3> bezier_points(const point3& p0, const point3& p1, const point3& p2, const point3& p3, int detail);
std::vector<point3> quadratic_points(const point3& p0, const point3& p1, const point3& p2, int detail);
std::vector<point3> curve_points(const point3& p0, const point3& p1, const point3& p2, const point3& p3,
                                 float tightness, int detail);

}  // namespace ostrel
