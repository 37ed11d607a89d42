/*
 * Checks the conversions that turn a stroked shape into triangles or line pairs: the line-shader,
 * barycentric and geometry-shader forms, the flat outline and the tube. Helpers build small
 * strokes, a converter appends its result to a vector of shapes, and the tests count vertices and
 * read the values packed into them. In the shader forms the vertices stay on the path and
 * normal[3] carries the half width; the outline and tube put out widened positions. The outline
 * also depends on the camera, whose inverse is cached in the processor.
 */
#include "graphics/opengl/stroke_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "graphics/PGraphics.h"
#include "graphics/opengl/ShapeProcessor.h"
#include "graphics/opengl/shape_processor_fixture.h"
#include "graphics/opengl/shape_test_support.h"
#include "graphics/stroke_outline.h"
#include "support/log_capture.h"

using namespace ostrel;

namespace {

// The default weight of 2 gives a half width of 1, hence the 1 and -1 expected in normal[3] below.
UShape polyline(std::initializer_list<Vertex> vertices, bool closed, int join = BEVEL_FAST, float weight = 2) {
    UShape s = test_shape(LINE_STRIP, vertices);
    s.closed = closed;
    s.stroke_join = join;
    s.stroke_weight = weight;
    return s;
}

UShape four_corners(bool closed, int join = BEVEL_FAST) {
    return polyline({test_vertex(0, 0), test_vertex(10, 0), test_vertex(10, 10), test_vertex(0, 10)}, closed, join);
}

// A right angle at (10, 0) between two segments.
UShape corner(int join) { return polyline({test_vertex(0, 0), test_vertex(10, 0), test_vertex(10, 10)}, false, join); }

// Takes a copy, so a conversion that changes its input cannot disturb the caller's shape. at(0)
// also demands that a shape is put out even for a single vertex, with no vertices in it.
size_t line_shader_count(UShape s) {
    std::vector<UShape> out;
    convert_stroke_shape_for_line_shader(out, s);
    return out.at(0).vertices.size();
}

}  // namespace

// A segment takes 6 vertices, a bevel 6, the mitre 12 and this round corner 48. The closed square
// has 4 segments and 4 joins, 24 + 24 = 48; open it has 3 and 2, 18 + 12 = 30. The straight and
// the repeated vertex get no join, and closing a stroke of two vertices adds no second segment.
TEST(LineShaderForm, SegmentAndJoinCounts) {
    // In the 170 degree case 1.7632698 is 10 * tan 10 degrees, so the path nearly doubles back. A
    // mitre there would reach 1 / cos 85 degrees, about 11.5 half widths, and is left out: the 12
    // vertices are the two segments alone.
    struct Case {
        const char* what;
        UShape shape;
        size_t vertices;
    } cases[] = {
        {"closed bevel", four_corners(true), 48},
        {"open bevel", four_corners(false), 30},
        {"no joins", four_corners(true, JOIN_NONE), 24},
        {"round corner", corner(ROUND), 12 + 48},
        {"round straight", polyline({test_vertex(0, 0), test_vertex(5, 0), test_vertex(10, 0)}, false, ROUND), 12},
        {"miter corner", corner(MITER_FAST), 12 + 12},
        {"miter at 170 degrees",
         polyline({test_vertex(0, 0), test_vertex(10, 0), test_vertex(0, 1.7632698f)}, false, MITER), 12},
        {"miter on repeated vertex", polyline({test_vertex(0, 0), test_vertex(0, 0), test_vertex(5, 5)}, false, MITER),
         12},
        {"round on repeated vertex", polyline({test_vertex(0, 0), test_vertex(0, 0), test_vertex(5, 5)}, false, ROUND),
         12},
        {"two vertices", polyline({test_vertex(0, 0), test_vertex(1, 0)}, true), 6},
        {"one vertex", polyline({test_vertex(0, 0)}, false), 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(line_shader_count(c.shape), c.vertices);
    }
    // Two whole triangles of 3 edges at 6 vertices each make 36. No joins are counted, and the
    // seventh vertex starts no triangle.
    UShape seven = test_shape(TRIANGLES, {test_vertex(0, 0), test_vertex(1, 0), test_vertex(1, 1), test_vertex(2, 0),
                                          test_vertex(3, 0), test_vertex(3, 1), test_vertex(9, 9)});
    EXPECT_EQ(line_shader_count(seven), 36u);
    UShape quad_strip = test_shape(QUAD_STRIP, {test_vertex(0, 0), test_vertex(0, 1), test_vertex(1, 0),
                                                test_vertex(1, 1), test_vertex(2, 0), test_vertex(2, 1)});
    // The two quads share the middle edge, yet each is outlined with its own 4 edges: 2 * 4 * 6 =
    // 48.
    EXPECT_EQ(line_shader_count(quad_strip), 48u);
}

TEST(LineShaderForm, VerticesCarryDirectionAndSignedHalfWidth) {
    std::vector<UShape> out;
    UShape s = corner(MITER_FAST);
    // Marks on the middle vertex: its colour must reach the end of the first segment, while its
    // transform id must not, as all six vertices of that segment keep the id 0.
    s.vertices[1].color[1] = 0.25f;
    s.vertices[1].transform_id = 9;
    convert_stroke_shape_for_line_shader(out, s);
    const UShape& r = out.at(0);
    EXPECT_EQ(r.mode, LINE_STRIP);
    EXPECT_EQ(r.draw_kind, TRIANGLES);
    EXPECT_EQ(r.shader_conversion, 1);
    const std::vector<Vertex>& v = r.vertices;
    // The first segment: (p0, +h), (p1, +h), (p0, -h), (p0, -h), (p1, +h), (p1, -h).
    const float expected_x[] = {0, 10, 0, 0, 10, 10};
    const float expected_w[] = {1, 1, -1, -1, 1, -1};
    // The direction is the segment's whole vector (10, 0), not a unit vector; the sign of
    // normal[3] tells the side of the path.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].position[0], expected_x[i]);
        EXPECT_EQ(v[i].normal[0], 10);
        EXPECT_EQ(v[i].normal[1], 0);
        EXPECT_EQ(v[i].normal[3], expected_w[i]);
        EXPECT_EQ(v[i].transform_id, 0u);
    }
    EXPECT_EQ(v[1].color[1], 0.25f);
    // The mitre: centre, I, M with the tip at h / cos 45 degrees.
    const Vertex& centre = v[6];
    EXPECT_EQ(centre.position[0], 10);
    EXPECT_EQ(centre.normal[3], 0);
    // The tip is packed like a segment's vertex: (0.707, 0.707) is the direction halfway between
    // (1, 0) and (0, 1), and the offset goes across it. For a half width of 1 and a turn of 90
    // degrees its length is 1 / cos 45 degrees = 1.414.
    const Vertex& tip = v[8];
    EXPECT_NEAR(tip.normal[3], 1.41421356f, 1e-5f);
    EXPECT_NEAR(tip.normal[0], std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(tip.normal[1], std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(v[13].normal[3], -1.41421356f, 1e-5f);  // the mirrored side
}

// The coordinate is the sign of the half width: 1 on one edge, -1 on the other and 0 on the path,
// so interpolation gives the position across the stroke. The 18 vertices are segment, bevel,
// segment of 6 each, which puts the bevel's centre at index 6.
TEST(BarycentricForm, EdgeCoordinateFollowsTheSideOfTheStroke) {
    std::vector<UShape> out;
    UShape s = corner(BEVEL_FAST);
    convert_stroke_shape_for_barycentric_shader(out, s);
    const UShape& r = out.at(0);
    EXPECT_EQ(r.shader_conversion, 3);
    EXPECT_EQ(r.draw_kind, TRIANGLES);
    ASSERT_EQ(r.vertices.size(), 18u);
    for (const Vertex& v : r.vertices) {
        const float expected = v.normal[3] > 0 ? 1.0f : (v.normal[3] < 0 ? -1.0f : 0.0f);
        EXPECT_EQ(v.tex_coord[0], expected);
    }
    EXPECT_EQ(r.vertices[6].tex_coord[0], 0);  // the bevel's centre
}

TEST(GeometryForm, LinePairs) {
    ShapeProcessor processor;
    std::vector<UShape> out;
    UShape closed = four_corners(true);
    // The pairs are (V0, V1), (V1, V2), (V2, V3), (V3, V0), 8 vertices for 4 edges. V2 ends the
    // second pair, so its mark is looked for at index 3.
    closed.vertices[2].tex_coord[0] = 0.5f;
    convert_stroke_shape_for_geometry_shader(processor, out, closed);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].vertices.size(), 8u);
    EXPECT_EQ(out[0].draw_kind, LINES);
    EXPECT_EQ(out[0].shader_conversion, 4);
    EXPECT_EQ(out[0].vertices[7].position[0], 0);  // closing pair (V3, V0)
    EXPECT_EQ(out[0].vertices[3].tex_coord[0], 0.5f);
    EXPECT_EQ(out[0].vertices[0].normal[3], 1);

    UShape seven = test_shape(TRIANGLES, {test_vertex(0, 0), test_vertex(1, 0), test_vertex(1, 1), test_vertex(2, 0),
                                          test_vertex(3, 0), test_vertex(3, 1), test_vertex(9, 9)});
    convert_stroke_shape_for_geometry_shader(processor, out, seven);
    // Each complete triangle outlined on its own, closing edge included; the seventh ignored.
    const float edge_x[12] = {0, 1, 1, 1, 1, 0, 2, 3, 3, 3, 3, 2};
    ASSERT_EQ(out.at(1).vertices.size(), 12u);
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(out[1].vertices[i].position[0], edge_x[i]) << i;
    UShape lines = test_shape(LINES, {test_vertex(0, 0), test_vertex(1, 0), test_vertex(2, 0)});
    convert_stroke_shape_for_geometry_shader(processor, out, lines);
    EXPECT_EQ(out.at(2).vertices.size(), 2u);
    // Unlike the line-shader form, which puts out an empty shape here, this one appends nothing.
    UShape one = polyline({test_vertex(0, 0)}, false);
    convert_stroke_shape_for_geometry_shader(processor, out, one);
    EXPECT_EQ(out.size(), 3u);  // not drawn

    LogCapture log;
    processor.supports_geometry_shader = false;
    // Two conversions, so that a warning given each time would be counted twice. The shapes still
    // come out, in the line-shader form.
    for (int i = 0; i < 2; ++i) {
        UShape s = four_corners(false);
        convert_stroke_shape_for_geometry_shader(processor, out, s);
    }
    EXPECT_EQ(out.back().shader_conversion, 1);
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(log.warnings()[0],
              "'convert_stroke_shape_for_geometry_shader' :: STROKE_RENDER_MODE_GEOMETRY_SHADER "
              "unavailable in this renderer, falling back to STROKE_RENDER_MODE_LINE_SHADER");
}

namespace {

struct Outline : ShapeProcessorTest {};

}  // namespace

TEST_F(Outline, TwoDimensionalFormLandsOnTheStrokeUnderTheCamera) {
    std::vector<UShape> out;
    UShape s = polyline({test_vertex(20, 50), test_vertex(180, 50)}, false, BEVEL_FAST, 10);
    s.transparent = true;
    s.model_matrix[12] = 5;  // the stroke's own translation reaches the outline
    convert_stroke_shape_to_triangles_2D(processor, out, s);
    ASSERT_EQ(out.size(), 1u);
    const UShape& r = out[0];
    EXPECT_EQ(r.mode, TRIANGLES);
    EXPECT_EQ(r.draw_kind, SHAPE_KIND_AS_MODE);
    EXPECT_TRUE(r.filled);
    EXPECT_TRUE(r.transparent);
    // The translation is already in the positions, and any model matrix but the identity would
    // move them again. The width is geometry by now as well, so the weight no longer carries the
    // 10.
    EXPECT_EQ(r.model_matrix, MAT4_IDENTITY);
    EXPECT_EQ(r.stroke_weight, 1);
    ASSERT_FALSE(r.vertices.empty());
    // On screen the outline spans x 25..185 and y 45..55 (flat caps), slightly in front of the
    // stroke, so its model-space positions sit a little nearer the camera.
    float low_x = 1e9f, high_x = -1e9f, low_y = 1e9f, high_y = -1e9f;
    for (const Vertex& v : r.vertices) {
        const float x = graphics.screenX(v.position[0], v.position[1], v.position[2]);
        const float y = graphics.screenY(v.position[0], v.position[1], v.position[2]);
        low_x = std::min(low_x, x);
        high_x = std::max(high_x, x);
        low_y = std::min(low_y, y);
        high_y = std::max(high_y, y);
        EXPECT_EQ(v.position[3], 1);
        EXPECT_GT(v.position[2], 0);
    }
    EXPECT_NEAR(low_x, 25, 0.05f);
    EXPECT_NEAR(high_x, 185, 0.05f);
    EXPECT_NEAR(low_y, 45, 0.05f);
    EXPECT_NEAR(high_y, 55, 0.05f);
}

TEST_F(Outline, InverseIsRecomputedOnlyWhenTheCameraMoves) {
    update_inverse_view_projection(processor);
    EXPECT_TRUE(processor.inverse_valid);
    processor.inverse_view_projection[0] = 42;  // a marker that survives while the cache is used
    update_inverse_view_projection(processor);
    EXPECT_EQ(processor.inverse_view_projection[0], 42);
    graphics.view_matrix[12] += 1;
    update_inverse_view_projection(processor);
    EXPECT_NE(processor.inverse_view_projection[0], 42);
    processor.inverse_view_projection[0] = 42;
    // An element that is not a number has to count as a change. A test such as abs(a - b) > limit
    // is false for NaN and would keep the stale inverse, marker included.
    graphics.view_matrix[0] = NAN;
    update_inverse_view_projection(processor);
    EXPECT_NE(processor.inverse_view_projection[0], 42);
}

// Three equal points have no direction but still put out one shape; a stroke without vertices adds
// none, so the count stays at 1.
TEST_F(Outline, CoincidentOrEmptyStrokes) {
    std::vector<UShape> out;
    UShape same = polyline({test_vertex(5, 5), test_vertex(5, 5), test_vertex(5, 5)}, false);
    convert_stroke_shape_to_triangles_2D(processor, out, same);
    EXPECT_EQ(out.size(), 1u);
    UShape empty = polyline({}, false);
    convert_stroke_shape_to_triangles_2D(processor, out, empty);
    EXPECT_EQ(out.size(), 1u);
}

TEST(OutlineShortcuts, GiveTheBitsOfTheWholeMatrices) {
    // Under the editor's camera, looking straight down at a moved and scaled scene, points of the
    // plane z = 0 are projected and their outlines' corners taken back to the world by a few
    // terms of the matrices. For a table of scenes and strips (rings, dashes, the point under the
    // eye, signed zeros, points off the plane, not finite or huge) every corner and index must be
    // the whole matrices' own, bit for bit.
    PGraphics graphics{true};
    graphics.width = 1920;
    graphics.height = 1080;
    graphics.reset_view();
    ShapeProcessor processor;
    processor.graphics = &graphics;
    const std::array<double, 16>& to_world = update_inverse_view_projection(processor);
    // The view holds pointers to the matrices, so graphics and the inverse must outlive the
    // outliners, and the camera must not change after this. The scenes differ only in the model
    // matrix, which comes in through full.
    StrokeView view{graphics.projection_matrix.data(), graphics.view_matrix.data(), graphics.width, graphics.height};
    view.ndc_to_world = to_world.data();

    // The flag tells whether the short form is expected: moves and scalings qualify, while the
    // turn of 0.3 mixes x and y and needs the whole matrices.
    struct Scene {
        float zoom, pan_x, pan_y, turn;
        bool shortcuts;
    } scenes[] = {
        {1, 0, 0, 0, true},     {0.37f, 123.4f, -56.7f, 0, true}, {2.5f, -96, 54, 0, true},
        {1e-3f, 7, 7, 0, true}, {1, 0, 0, 0.3f, false},
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<std::vector<Vertex>> strips;
    for (const float r : {20.0f, 200.0f, 4000.0f}) {
        std::vector<Vertex> ring;
        // 72 points lie 5 degrees apart, and every third one also starts a dash, so a radius adds
        // 24 dashes and one ring, 75 strips for the three.
        for (int i = 0; i < 72; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / 72.0f;
            ring.push_back(test_vertex(r * std::cos(a) - 17.0f, r * std::sin(a) + 3.0f));
            if (i % 3 == 0)
                strips.push_back({ring.back(), test_vertex(r * std::cos(a + 0.03f), r * std::sin(a + 0.03f))});
        }
        strips.push_back(ring);
    }
    // The point (-123.4, 56.7) cancels the second scene's pan and lands under the eye. From -3e38
    // to 3e38 the difference, 6e38, overflows a float, and 1e-40 is below the smallest normal
    // float, so both ends of the range are tried.
    const std::vector<std::vector<Vertex>> special = {
        {test_vertex(0, 0), test_vertex(10, 0)},
        {test_vertex(-0.0f, -0.0f), test_vertex(0, -0.0f, -0.0f)},
        {test_vertex(-123.4f, 56.7f), test_vertex(-123.4f, 60)},
        {test_vertex(5, 5, 1), test_vertex(50, 5)},
        {test_vertex(1, 1), test_vertex(nan, 2)},
        {test_vertex(1, 1), test_vertex(inf, 1)},
        {test_vertex(-3e38f, 2), test_vertex(3e38f, 2)},
        {test_vertex(1e-40f, 0), test_vertex(0, 1e-40f)},
        {test_vertex(3, 4), test_vertex(3, 4)},
        {test_vertex(0, 0), test_vertex(100, 0), test_vertex(100, 100), test_vertex(0, 100, 2)},
    };
    strips.insert(strips.end(), special.begin(), special.end());
    std::vector<Vertex> off_w = {test_vertex(10, 10), test_vertex(40, 10)};
    off_w[1].position[3] = 2;
    strips.push_back(off_w);

    for (const Scene& scene : scenes) {
        graphics.resetMatrix();
        graphics.translate(graphics.width * 0.5f, graphics.height * 0.5f, 0);
        graphics.scale(scene.zoom);
        graphics.translate(scene.pan_x, scene.pan_y, 0);
        graphics.rotate(scene.turn);
        float full[16];
        stroke_full_matrix(view, graphics.model_matrix.data(), full);
        for (const int join : {MITER_FAST, BEVEL_FAST}) {
            for (const bool indexed : {false, true}) {
                StrokeStyle style;
                style.stroke_join = join;
                OutlineStore fast, whole;
                fast.begin_outline();
                whole.begin_outline();
                StripOutliner shortcut(view, full, style, indexed, fast);
                StripOutliner reference(view, full, style, indexed, whole);
                reference.use_whole_matrices();
                EXPECT_EQ(shortcut.takes_shortcuts(), scene.shortcuts) << scene.zoom;
                for (const std::vector<Vertex>& strip : strips) {
                    const bool closed = strip.size() > 2;
                    shortcut.outline(strip.data(), strip.size(), closed);
                    reference.outline(strip.data(), strip.size(), closed);
                }
                // The sizes must agree before memcmp reads the same length from both. The lower
                // bound of 400 keeps the comparison from passing on stores with next to nothing in
                // them.
                ASSERT_EQ(fast.positions.size(), whole.positions.size());
                ASSERT_GT(fast.positions.size(), 400u) << scene.zoom;
                // Bytes are compared because == would take -0.0 for 0.0 and would reject two
                // identical NaNs.
                EXPECT_EQ(std::memcmp(fast.positions.data(), whole.positions.data(),
                                      fast.positions.size() * sizeof(fast.positions[0])),
                          0)
                    << "zoom " << scene.zoom << " join " << join << " indexed " << indexed;
                ASSERT_EQ(fast.indices.size(), whole.indices.size());
                // Unindexed outlines keep no indices, and memcmp must not be handed their null data.
                EXPECT_TRUE(fast.indices.size() == 0 ||
                            std::memcmp(fast.indices.data(), whole.indices.data(), fast.indices.size() * 4) == 0);
            }
        }
    }
}

TEST(TubeForm, OneMeshPerPrimitiveAndOneWarning) {
    LogCapture log;
    std::vector<UShape> out;
    UShape tri = test_shape(TRIANGLES, {test_vertex(0, 0), test_vertex(1, 0), test_vertex(1, 1), test_vertex(2, 0),
                                        test_vertex(3, 0), test_vertex(3, 1)});
    tri.transparent = true;
    tri.texture_id = 3;
    convert_stroke_shape_to_triangles_3D_tube(out, tri);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].mode, TRIANGLES);
    EXPECT_TRUE(out[0].filled);
    EXPECT_TRUE(out[0].transparent);
    EXPECT_EQ(out[0].texture_id, 3);
    // A closed triangle: four rings (the first repeated), three tube sections of 24 vertices.
    EXPECT_EQ(out[0].vertices.size(), 72u);
    UShape line = polyline({test_vertex(0, 0), test_vertex(4, 0)}, false, BEVEL_FAST, 2);
    convert_stroke_shape_to_triangles_3D_tube(out, line);
    ASSERT_EQ(out.size(), 3u);
    // The stroke runs along x, so y and z alone give the distance from its axis, and a normal that
    // points straight out has x = 0.
    for (const Vertex& v : out[2].vertices) {
        EXPECT_NEAR(std::hypot(v.position[1], v.position[2]), 1, 1e-5f);  // radius = weight / 2
        EXPECT_NEAR(std::hypot(v.normal[1], v.normal[2]), 1, 1e-5f);
        EXPECT_NEAR(v.normal[0], 0, 1e-6f);
    }
    // Once per process: an earlier tube in this process may have given it already.
    const std::vector<std::string> w = log.warnings();
    ASSERT_LE(w.size(), 1u);
    if (!w.empty()) {
        EXPECT_EQ(w[0],
                  "'convert_stroke_shape_to_triangles_3D_tube' :: stroke render mode 'STROKE_RENDER_MODE_TUBE_3D' "
                  "is not tested ...");
    }
}
