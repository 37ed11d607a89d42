/*
 * Checks PShape, which keeps its vertices, contours, colours and children between draws, by
 * reading its state directly after each change. Geometry is recorded with beginShape, vertex or
 * curve calls and endShape, with contours marked in between. Shapes form a tree in which a child
 * has one parent; bounds are worked out on request from the children through their matrices, and a
 * change below marks the bounds above it as out of date. Calls that are refused or out of range
 * are checked through the captured warnings.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/PShape.h"
#include "support/log_capture.h"
#include "util/colors.h"

using namespace ostrel;

TEST(RetainedShapes, ANewShapeHasTheDefaults) {
    PShape s;
    EXPECT_EQ(s.family, ShapeFamily::DEFAULT);
    EXPECT_EQ(s.kind, POLYGON);
    EXPECT_TRUE(s.fill_enabled);
    EXPECT_FALSE(s.stroke_enabled);
    // The shape has no vertices, so index 0 yields the shape's own default colour.
    EXPECT_EQ(s.getFill(0), color_pack(255, 255, 255, 255));
    EXPECT_EQ(s.getStroke(0), color_pack(0, 0, 0, 255));
    EXPECT_EQ(s.getWidth(), 0);
}

TEST(RetainedShapes, ChildrenHaveOneParent) {
    PShape a(GROUP);
    PShape b(GROUP);
    auto* child = new PShape();
    a.addChild(child);
    LogCapture log;
    // The child still belongs to a, so b refuses it and a keeps it. Only after removeChild has
    // detached it does the same call succeed.
    b.addChild(child);
    b.addChild(nullptr);
    EXPECT_EQ(b.getChildCount(), 0u);
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{
                                  "PShape::addChild() child already has a parent; ignoring (single-parent invariant)",
                                  "PShape::addChild() called with nullptr"}));
    PShape* removed = a.removeChild(0);
    ASSERT_EQ(removed, child);
    b.addChild(child);
    EXPECT_EQ(child->parent, &b);

    auto* first = new PShape();
    auto* last = new PShape();
    // An index past the end appends. Inserting first at 0 then moves the others up, giving first,
    // child, last.
    b.addChild(last, 5);
    b.addChild(first, 0);
    EXPECT_EQ(b.getChildIndex(first), 0);
    EXPECT_EQ(b.getChildIndex(last), 2);
    // A shape cannot be put below itself.
    log.clear();
    // top has no parent, so the single-parent rule would let it through; only a check of the
    // ancestors stops the cycle.
    auto* top = new PShape();
    auto* below = new PShape();
    top->addChild(below);
    below->addChild(top);
    EXPECT_EQ(below->getChildCount(), 0u);
    EXPECT_EQ(log.warnings().size(), 1u);
    // top was never given a parent, so the test deletes it itself.
    delete top;
}

TEST(RetainedShapes, ContoursFromRecording) {
    struct Case {
        bool second_closed;
        bool contour_before_end;
        size_t contours;
    };
    for (const Case c : {Case{true, false, 2}, Case{false, false, 2}, Case{true, true, 2}}) {
        PShape s;
        s.beginShape(POLYGON);
        for (int i = 0; i < 4; ++i) s.vertex(static_cast<float>(i), 0);
        s.beginContour();
        for (int i = 0; i < 3; ++i) s.vertex(static_cast<float>(i), 1);
        s.endContour(c.second_closed);
        // Opens a contour that gets no vertices before endShape; it must be dropped, leaving two.
        if (c.contour_before_end) s.beginContour();
        s.endShape(true);
        ASSERT_EQ(s.contours.size(), c.contours);
        // Contours are pairs of first vertex and vertex count: the outline has vertices 0 to 3,
        // the second contour 4 to 6.
        EXPECT_EQ(s.contours[0], std::make_pair(0, 4));
        EXPECT_EQ(s.contours[1], std::make_pair(4, 3));
        EXPECT_TRUE(s.isContourClosed(0));
        // A contour ended as open stays open although endShape(true) closes the shape.
        EXPECT_EQ(s.isContourClosed(1), c.second_closed);
        EXPECT_EQ(s.family, GEOMETRY);
    }
}

TEST(RetainedShapes, CurvesAppendTheirPoints) {
    PShape s;
    s.beginShape(POLYGON);
    s.bezierVertex(1, 1, 2, 1, 3, 0);
    ASSERT_EQ(s.getVertexCount(), 20);
    EXPECT_EQ(s.getVertexX(19), 3);
    EXPECT_EQ(s.getVertexY(19), 0);
    // Starting again discards the 20 recorded points. Three curve points make no segment yet; the
    // fourth and fifth complete one each, 20 points apiece, without waiting for endShape.
    s.beginShape(POLYGON);
    for (int i = 0; i < 3; ++i) s.curveVertex(static_cast<float>(i), 0);
    EXPECT_EQ(s.getVertexCount(), 0);
    s.curveVertex(3, 0);
    s.curveVertex(4, 0);
    EXPECT_EQ(s.getVertexCount(), 40);
}

TEST(RetainedShapes, OutOfRangeVertexAccess) {
    PShape s;
    s.vertex(1, 2);
    LogCapture log;
    const Vertex v = s.getVertex(-1);
    // The shape has one vertex, so 1 is the first index past the end.
    s.getVertex(1);
    // A bad index still gives a usable vertex, with w = 1 and a colour. getTextureU returns 0
    // without adding a third warning.
    EXPECT_EQ(v.position[3], 1);
    EXPECT_EQ(v.color[0], 1);
    EXPECT_EQ(s.getTextureU(1), 0);
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{"PShape::getVertex() index out of range",
                                                        "PShape::getVertex() index out of range"}));
}

TEST(RetainedShapes, PerVertexStrokesAndColourModes) {
    PShape s;
    for (int i = 0; i < 5; ++i) s.vertex(0, 0);
    const uint32_t red = color_pack(255, 0, 0);
    s.setStroke(2, red);
    // Setting one vertex's stroke creates a list for all five, the others filled with the shape's
    // black. An index beyond the list, such as 7, also falls back to that black.
    ASSERT_EQ(s.vertex_stroke_colors.size(), 5u);
    EXPECT_EQ(s.getStroke(2), red);
    EXPECT_EQ(s.getStroke(1), color_pack(0, 0, 0));
    EXPECT_EQ(s.getStroke(7), color_pack(0, 0, 0));
    // A stroke for the whole shape drops the per-vertex list, which would otherwise hide it.
    s.setStroke(color_pack(0, 255, 0));
    EXPECT_TRUE(s.vertex_stroke_colors.empty());

    s.fill(128);
    EXPECT_NEAR(s.fill_color[0], 0.50196f, 1e-5);
    // fill also recolours vertices that are already recorded: 128 / 255 = 0.50196.
    EXPECT_NEAR(s.vertices[4].color[1], 0.50196f, 1e-5);
    s.colorMode(HSB, 255);
    s.fill(128);
    float h = 0, sat = 0, b = 0;
    rgb_to_hsb(s.fill_color[0], s.fill_color[1], s.fill_color[2], h, sat, b);
    // In HSB the single value also sets the hue, 128 / 255 * 360 = 180.7, where a grey would have
    // none.
    EXPECT_NEAR(h, 180.7f, 0.1f);
    EXPECT_NEAR(b, 0.50196f, 1e-4);
}

TEST(RetainedShapes, BoundsFollowChildMatricesAndDirtyMarks) {
    PShape group(GROUP);
    auto* child = new PShape();
    child->beginShape(POLYGON);
    child->vertex(0, 0);
    child->vertex(1, 0);
    child->vertex(1, 1);
    child->vertex(0, 1);
    child->endShape(true);
    child->translate(5, 5, 0);
    group.addChild(child);
    // The bounds are computed by this call, so it has to come before the fields are read. The unit
    // square moved by (5, 5) spans 5 to 6.
    EXPECT_FLOAT_EQ(group.getWidth(), 1);
    EXPECT_FLOAT_EQ(group.getHeight(), 1);
    EXPECT_FLOAT_EQ(group.bounds_min[0], 5);
    EXPECT_FLOAT_EQ(group.bounds_max[1], 6);

    auto* grandchild = new PShape();
    grandchild->vertex(0, 0);
    child->addChild(grandchild);
    // Called to bring the bounds up to date; marks left from building the tree could otherwise
    // satisfy the checks below. The geometry marks are cleared by hand for the same reason.
    group.getWidth();
    child->geometry_dirty = false;
    grandchild->geometry_dirty = false;
    grandchild->setVertex(0, 3, 3);
    // Moving a vertex marks the bounds of every ancestor, but only the moved shape's own geometry.
    EXPECT_TRUE(group.bounds_dirty);
    EXPECT_TRUE(child->bounds_dirty);
    EXPECT_FALSE(child->geometry_dirty);
    EXPECT_TRUE(grandchild->geometry_dirty);
}

TEST(RetainedShapes, ContainsUsesEvenOddOverAllContours) {
    PShape ring;
    ring.beginShape(POLYGON);
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{0, 0}, {10, 0}, {10, 10}, {0, 10}})
        ring.vertex(x, y);
    ring.beginContour();
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{3, 3}, {7, 3}, {7, 7}, {3, 7}}) ring.vertex(x, y);
    ring.endContour();
    ring.endShape(true);
    // A ray to the right from (5, 5) crosses x = 7 and x = 10, an even count, so it is outside;
    // from (1, 5) it crosses 3, 7 and 10, so it is inside. Both contours run the same way round,
    // so a nonzero winding rule would count the hole as filled.
    EXPECT_FALSE(ring.contains(5, 5));
    EXPECT_TRUE(ring.contains(1, 5));
    EXPECT_FALSE(PShape(GROUP).contains(1, 1));
}

TEST(RetainedShapes, ChildrenByName) {
    PShape root(GROUP);
    auto* child = new PShape();
    auto* grandchild = new PShape();
    grandchild->name = "wheel";
    child->addChild(grandchild);
    root.addChild(child);
    // The search goes below the direct children.
    EXPECT_EQ(root.getChild("wheel"), grandchild);
    PShape other;
    // other is registered under the name without becoming a child, and it takes precedence over
    // the shape of that name in the tree.
    root.addName("wheel", &other);
    EXPECT_EQ(root.getChild("wheel"), &other);
    EXPECT_EQ(root.getChild("none"), nullptr);
}
