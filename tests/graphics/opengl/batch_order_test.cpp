/*
 * Checks the order in which draw items are sorted before drawing. Small DrawItem values are tagged
 * with their starting position, sorted, and read back as a list of those positions, so an expected
 * order is just a list of indices. A longer run checks the same rules through the comparison
 * draw_item_before, and a last case covers a depth that is not a number.
 */
#include "graphics/opengl/batch_order.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ostrel;

namespace {

// Leaves transparent at the type's own default; the test that needs the flag sets it afterwards.
DrawItem item(uint8_t pass, uint32_t program = 2, uint32_t texture = 0, uint32_t light = NO_LIGHT_STATE,
              uint32_t mode = 4, float depth = 0) {
    DrawItem d;
    d.pass = pass;
    d.program = program;
    d.texture = texture;
    d.light_state = light;
    d.gl_mode = mode;
    d.depth = depth;
    return d;
}

// Sorts the items after tagging each with its position, and returns the positions in order.
std::vector<uint32_t> sorted_order(std::vector<DrawItem> items) {
    for (size_t i = 0; i < items.size(); ++i) items[i].first = static_cast<uint32_t>(i);
    sort_draw_items(items);
    std::vector<uint32_t> order;
    for (const DrawItem& d : items) order.push_back(d.first);
    return order;
}

}  // namespace

TEST(BatchOrder, KeysInTheirOrderOfPrecedence) {
    struct Case {
        const char* what;
        std::vector<DrawItem> items;
        std::vector<uint32_t> order;
    } cases[] = {
        {"passes first", {item(3), item(0, 9), item(2), item(1)}, {1, 3, 2, 0}},
        {"program", {item(0, 3), item(0, 2)}, {1, 0}},
        {"texture", {item(0, 2, 7), item(0, 2, 5)}, {1, 0}},
        {"no light state last", {item(0, 4, 0, NO_LIGHT_STATE), item(0, 4, 0, 0)}, {1, 0}},
        {"primitive", {item(0, 2, 0, NO_LIGHT_STATE, 4), item(0, 2, 0, NO_LIGHT_STATE, 1)}, {1, 0}},
        {"far transparent first",
         {item(3, 2, 0, 0, 4, 0.2f), item(3, 2, 0, 0, 4, 0.9f), item(3, 2, 0, 0, 4, 0.5f)},
         {1, 2, 0}},
        {"equal depths keep their order whatever else", {item(3, 9, 4, 0, 4, 0.5f), item(3, 2, 1, 0, 4, 0.5f)}, {0, 1}},
        {"equal opaque keep their order", {item(0), item(0), item(0)}, {0, 1, 2}},
        {"equal lines keep their order", {item(2, 8), item(2, 8)}, {0, 1}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sorted_order(c.items), c.order);
    }
    // Same pass and same keys apart from the flag: the opaque item must move ahead although it was
    // given second.
    DrawItem opaque = item(0);
    DrawItem see_through = item(0);
    see_through.transparent = 1;
    EXPECT_EQ(sorted_order({see_through, opaque}), (std::vector<uint32_t>{1, 0}));
}

TEST(BatchOrder, LongVectorsAreSortedStablyToo) {
    std::vector<DrawItem> items;
    // Four passes and three programs make 12 distinct keys, so about 83 items share each one and
    // an unstable sort has many chances to show.
    for (int i = 0; i < 1000; ++i) items.push_back(item(static_cast<uint8_t>(i % 4), static_cast<uint32_t>(i % 3)));
    const std::vector<uint32_t> order = sorted_order(items);
    for (size_t i = 1; i < order.size(); ++i) {
        const DrawItem& a = items[order[i - 1]];
        const DrawItem& b = items[order[i]];
        ASSERT_FALSE(draw_item_before(b, a)) << i;
        // Neither item comes before the other, so they tie and must keep their starting order.
        if (!draw_item_before(a, b)) {
            ASSERT_LT(order[i - 1], order[i]) << i;
        }
    }
}

// A NaN compares false with everything, so a plain comparison of depths would give the sort no
// consistent order. Here it goes last, behind even -0.5.
TEST(BatchOrder, DepthThatIsNotANumberSortsAsNearest) {
    EXPECT_EQ(sorted_order({item(3, 2, 0, 0, 4, NAN), item(3, 2, 0, 0, 4, 0.1f), item(3, 2, 0, 0, 4, -0.5f)}),
              (std::vector<uint32_t>{1, 2, 0}));
}
