#include "graphics/vertex_streaming.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace ostrel;

TEST(IndexStreaming, WritesTheSameIndicesAsAPlainLoopAtEveryAlignmentAndLength) {
    // Starts on and beside a 16-byte boundary, lengths around the four-index step, and the
    // words beyond the written ones untouched.
    const uint32_t base = 0xFFFFFFF0u;  // wraps as the plain sum does
    std::vector<uint32_t> from(13);
    for (uint32_t i = 0; i < from.size(); ++i) from[i] = (i * 7) % 13;
    for (uint32_t offset = 0; offset < 4; ++offset) {
        for (uint32_t count = 0; count <= 13; ++count) {
            alignas(16) uint32_t listed[24];
            alignas(16) uint32_t run[24];
            for (uint32_t i = 0; i < 24; ++i) listed[i] = run[i] = 0xABCDu;
            put_indices(listed + offset, from.data(), count, base);
            put_index_run(run + offset, count, base);
            end_streaming();
            for (uint32_t i = 0; i < 24; ++i) {
                const bool written = i >= offset && i < offset + count;
                SCOPED_TRACE(testing::Message() << "offset " << offset << " count " << count << " word " << i);
                EXPECT_EQ(listed[i], written ? base + from[i - offset] : 0xABCDu);
                EXPECT_EQ(run[i], written ? base + (i - offset) : 0xABCDu);
            }
        }
    }
}
