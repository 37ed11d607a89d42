/*
 * Checks what all entities share: ids, JSON, picking, drawn positions and the default drawing.
 * set_position changes the model, and update then copies the position into the drawn and icon
 * positions, so tests call update before they pick an entity or draw its ring. Ids come from the
 * shared counter next_entity_id, and icon sizes depend on the zoom in scene_drawing_state(). The
 * fixture resets the drawing state but not the counter.
 */
#include "app/model/TarnwickEntity.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/model/model_test_support.h"
#include "app/model/scene_drawing.h"
#include "app/model/test_entities.h"
#include "documents/JSONObject.h"
#include "support/log_capture.h"

namespace {

// The drawing state is shared by the whole program, so it is reset on both sides of a test. A zoom
// of 4 left behind would change the hit radius in the next one.
class EntityTest : public ::testing::Test {
  protected:
    void SetUp() override { scene_drawing_state() = SceneDrawingState(); }
    void TearDown() override { scene_drawing_state() = SceneDrawingState(); }
};

TEST_F(EntityTest, IdsComeFromTheSharedCounter) {
    next_entity_id = 1;
    TestGenerator first;
    TestListener second;
    EXPECT_EQ(first.id, 1u);
    EXPECT_EQ(second.id, 2u);
    EXPECT_EQ(next_entity_id, 3u);
    EXPECT_TRUE(first.pickable);
    EXPECT_EQ(first.kind(), GENERATOR);
    EXPECT_EQ(second.kind(), LISTENER);
}

TEST_F(EntityTest, CounterNeverWraps) {
    // At the largest value the counter stays where it is, since wrapping would start handing out
    // small ids again.
    next_entity_id = std::numeric_limits<uint32_t>::max();
    TestPlain a;
    TestPlain b;
    EXPECT_EQ(a.id, std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(next_entity_id, std::numeric_limits<uint32_t>::max());
    next_entity_id = 5;
    // Raising sets the counter to one above the given id, 9 to 10, and never lowers it, so 3 has
    // no effect. Above the largest id there is no room, so the counter stops there.
    raise_entity_id_above(9);
    EXPECT_EQ(next_entity_id, 10u);
    raise_entity_id_above(3);
    EXPECT_EQ(next_entity_id, 10u);
    raise_entity_id_above(std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(next_entity_id, std::numeric_limits<uint32_t>::max());
    // The fixture does not restore the counter, so later tests would otherwise start at its end.
    next_entity_id = 1;
}

TEST_F(EntityTest, JsonRoundTripKeepsIdAndDropsZ) {
    TestPlain source;
    source.id = 3000000000u;  // above the int range
    source.pickable = false;
    const float p[3] = {12.5f, -4.0f, 9.0f};
    source.set_position(p);
    source.radius = 77.0f;
    ostrel::JSONObject json;
    source.to_json(json);
    EXPECT_EQ(json.getString("type"), "test");
    EXPECT_FALSE(json.getBoolean("pickable"));
    EXPECT_EQ(json.getFloat("radius"), 77.0f);
    EXPECT_FALSE(json.getJSONObject("position")->hasKey("z"));

    uint32_t counter = next_entity_id;
    TestPlain loaded;
    // Read again after loaded is built, because its constructor takes an id. From here on
    // from_json must leave the counter alone.
    counter = next_entity_id;
    loaded.from_json(json);
    EXPECT_EQ(loaded.id, 3000000000u);
    EXPECT_EQ(next_entity_id, counter);
    EXPECT_FALSE(loaded.pickable);
    EXPECT_EQ(loaded.position[0], 12.5f);
    EXPECT_EQ(loaded.position[1], -4.0f);
    EXPECT_EQ(loaded.position[2], 0.0f);
    EXPECT_EQ(loaded.radius, 77.0f);
}

TEST_F(EntityTest, LoadingReadsOnlyPresentKeysAndWarnsOnBadOnes) {
    struct Case {
        const char* json;
        float x, y, radius;
        uint32_t id;
        bool pickable;
        std::vector<std::string> warnings;
    };
    // Missing keys keep the values set before loading: x 1, y 2, radius 100. A key of the wrong
    // type warns, and a bad id becomes 0 or a bad pickable false. Inside a position object a
    // missing y warns and becomes 0. An id of 0 in a row without an "id" key means that the fresh
    // id stays.
    const Case cases[] = {
        {R"({"id": 7})", 1, 2, 100, 7, true, {}},
        {R"({"position": {"x": 3}})", 3, 0, 100, 0, true, {"JSONObject::getFloat: 'y' not found"}},
        {R"({"position": 5, "radius": 20})",
         1,
         2,
         20,
         0,
         true,
         {"JSONObject::getJSONObject: 'position' not an object"}},
        {R"({"pickable": 1, "id": "x"})",
         1,
         2,
         100,
         0,
         false,
         {"JSONObject::getInt: 'id' is not numeric", "JSONObject::getBoolean: 'pickable' not a bool"}},
        {R"({"id": -4})", 1, 2, 100, 0, true, {}},
    };
    for (const Case& c : cases) {
        TestPlain e;
        const uint32_t fresh = e.id;
        const float start[3] = {1, 2, 5};
        e.set_position(start);
        LogCapture log;
        ostrel::JSONObject json = parse(c.json);
        e.from_json(json);
        EXPECT_EQ(e.id, c.id == 0 && !json.hasKey("id") ? fresh : c.id) << c.json;
        EXPECT_EQ(e.pickable, c.pickable) << c.json;
        EXPECT_EQ(e.position[0], c.x) << c.json;
        EXPECT_EQ(e.position[1], c.y) << c.json;
        // The z is reset to 0 when a position object is read. An x of 1 marks the rows where none
        // was, including the one with "position": 5, and these keep z at 5.
        EXPECT_EQ(e.position[2], json.hasKey("position") && c.x != 1 ? 0.0f : 5.0f) << c.json;
        EXPECT_EQ(e.radius, c.radius) << c.json;
        EXPECT_EQ(log.warnings(), c.warnings) << c.json;
    }
}

// With a fixed radius the 300 from the file is ignored and 16 stays.
TEST_F(EntityTest, FixedRadiusIsRestoredThroughTheSetter) {
    TestComment e;
    e.fixed_radius = true;
    e.radius = 16.0f;
    e.position_from_json(parse(R"({"radius": 300})"));
    EXPECT_EQ(e.radius, 16.0f);
}

TEST_F(EntityTest, HitTestFindsTheNearestPickableIcon) {
    TestPlain near_entity, far_entity, same_distance;
    const float a[3] = {10, 0, 0}, b[3] = {-20, 0, 0}, c[3] = {-10, 0, 0};
    near_entity.set_position(a);
    far_entity.set_position(b);
    same_distance.set_position(c);
    for (TarnwickEntity* e : std::initializer_list<TarnwickEntity*>{&near_entity, &far_entity, &same_distance})
        e->update();
    const float origin[3] = {0, 0, 0};
    // best is carried from call to call as the smallest distance so far: 20 after the far entity,
    // then 10. An entity must be strictly nearer than best to be found.
    float best = std::numeric_limits<float>::max();
    EXPECT_EQ(far_entity.hit_test(origin, best), &far_entity);
    EXPECT_EQ(near_entity.hit_test(origin, best), &near_entity);
    EXPECT_EQ(same_distance.hit_test(origin, best), nullptr);  // the first at that distance keeps it
    EXPECT_EQ(best, 10.0f);

    near_entity.pickable = false;
    // The point is exactly on the entity and best is reset, so pickable alone makes this a miss.
    best = std::numeric_limits<float>::max();
    EXPECT_EQ(near_entity.hit_test(a, best), nullptr);
}

TEST_F(EntityTest, HitRadiusIsTheClampedIconSize) {
    struct Case {
        float zoom, distance;
        bool hit;
    };
    // The icon is 48 world units, held between 16 and 96 pixels on screen. At zoom 0.1 it would be
    // 4.8 pixels, so it gets 16, which is 160 units; at zoom 4 it would be 192, so it gets 96,
    // which is 24 units. The boundary itself is a miss.
    const Case cases[] = {
        {1.0f, 47.9f, true},  {1.0f, 48.0f, false},
        {0.1f, 159.0f, true}, {0.1f, 160.0f, false},  // 16 pixels at least: 160 world units
        {4.0f, 23.9f, true},  {4.0f, 24.0f, false},   // 96 pixels at most: 24 world units
    };
    for (const Case& c : cases) {
        scene_drawing_state().view_zoom = c.zoom;
        TestPlain e;
        e.update();
        const float point[3] = {0, c.distance, 0};
        float best = std::numeric_limits<float>::max();
        EXPECT_EQ(e.hit_test(point, best) != nullptr, c.hit) << c.zoom << " " << c.distance;
    }
}

TEST_F(EntityTest, UpdateCopiesPositionAndRingCentresOnTheIcon) {
    TestTransporter e;
    const float p[3] = {3, 4, 0};
    e.set_position(p);
    e.update();
    EXPECT_EQ(e.drawn_position[0], 3.0f);
    EXPECT_EQ(e.icon_position[1], 4.0f);
    e.icon_position[0] = 30.0f;  // the editor spreads overlapping icons
    RecordingCanvas g;
    e.draw_ring(&g, 4.0f);
    // The ring follows the icon at x 30, not the entity at x 3. The last number is a diameter: 48
    // plus the margin of 4 on both sides.
    EXPECT_EQ(g.calls, (std::vector<std::string>{"circle 30 4 56"}));
}

TEST_F(EntityTest, DefaultsOfTheVirtualInterface) {
    TestPlain e;
    EXPECT_EQ(e.display_name(), "");
    EXPECT_EQ(e.owner(), nullptr);
    EXPECT_EQ(e.kind(), MANIPULATOR);
    EXPECT_TRUE(e.get_tweak_parameters().empty());
    std::vector<TarnwickEntity*> out;
    e.collect_nested(out);
    EXPECT_TRUE(out.empty());
    const float p[3] = {1, 2, 3};
    e.move_to(p);
    // move_to keeps z, unlike loading from JSON, which sets it to 0.
    EXPECT_EQ(e.position[2], 3.0f);
}

TEST_F(EntityTest, RadiusParameter) {
    TestPlain e;
    e.radius = 5.4f;
    TweakParameter p = e.radius_tweak_parameter();
    EXPECT_EQ(p.name, "RADIUS");
    EXPECT_EQ(p.shown_text(), "5");
    // The big step is 10: 5.4 - 10 falls below the minimum and gives 1, and the next step up gives
    // 11. The text is rounded, but the steps work on the value itself.
    p.step_value(-1, true);
    EXPECT_EQ(e.radius, 1.0f);
    p.step_value(+1, true);
    EXPECT_EQ(e.radius, 11.0f);
}

TEST_F(EntityTest, PointFromJsonNeedsAnObject) {
    float point[3] = {9, 9, 9};
    // A missing key returns false and leaves the point as it was.
    EXPECT_FALSE(point_from_json(parse("{}"), "position", point));
    EXPECT_EQ(point[0], 9.0f);
    ostrel::JSONObject json;
    const float in[2] = {1.5f, -2.0f};
    vec2_to_json(json, "pan", in);
    EXPECT_TRUE(point_from_json(json, "pan", point));
    EXPECT_EQ(point[0], 1.5f);
    EXPECT_EQ(point[1], -2.0f);
    // The stored pair has no z, so the old 9 is overwritten with 0.
    EXPECT_EQ(point[2], 0.0f);
}

TEST_F(EntityTest, DefaultIconAndForegroundAlpha) {
    scene_drawing_state().foreground = 0xFF112233u;
    EXPECT_EQ(foreground_with_alpha(1.0f), 0xFF112233u);
    // Half of 255 is 127.5, which is cut to 0x7F, not rounded up. Alphas below 0 give 0.
    EXPECT_EQ(foreground_with_alpha(0.5f), 0x7F112233u);
    EXPECT_EQ(foreground_with_alpha(-1.0f), 0x00112233u);
    TestPlain e;
    RecordingCanvas g;
    const float at[3] = {1, 2, 0};
    draw_entity_icon(&g, e, at, 1.0f, 48.0f);
    // The style changes stay between pushStyle and popStyle, so the caller's style survives the
    // icon.
    EXPECT_EQ(g.calls.front(), "pushStyle");
    EXPECT_EQ(g.calls[3], "circle 1 2 48");
    EXPECT_EQ(g.calls.back(), "popStyle");
}

}  // namespace
