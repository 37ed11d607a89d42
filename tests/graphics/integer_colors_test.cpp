// Integer arguments of the colour-taking functions, as a sketch author writes them: a literal is a
// gray level or a channel value in the current colour mode, a packed colour stays a colour. Every
// case runs through the context's members and through the free functions on `g`.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "graphics/PGraphics.h"
#include "graphics/drawing.h"
#include "graphics/recording_renderer.h"
#include "runtime/Subsystem.h"
#include "util/colors.h"

using namespace ostrel;

namespace {

// Fill, stroke and tint can be read back from fields of the context, but a background is applied
// at once, so this context keeps the last colour that reached background_f. The using declaration
// keeps base overloads of that name visible, which the override would otherwise hide.
struct ColorContext : RecordingContext {
    using PGraphics::background_f;
    void background_f(float r, float g, float b, float a) override {
        last_clear = {r, g, b, a};
        PGraphics::background_f(r, g, b, a);
    }
    // Starts at -1, which no case expects, so a background call that never arrives fails the
    // comparison instead of matching a black or transparent colour.
    color4 last_clear{-1, -1, -1, -1};
};

// One colour-taking function, called with each argument form either on the context or through
// the free function of the same name (then `g` is the context).
struct Channel {
    const char* name;
    // The parameter types of these pointers matter: int, uint32_t and double select different
    // overloads of the function under test, and the integer rule depends on which one is taken.
    void (*one)(ColorContext&, bool free, int);
    void (*packed)(ColorContext&, bool free, uint32_t);
    void (*real)(ColorContext&, bool free, double);
    void (*two)(ColorContext&, bool free, int, int);
    void (*three)(ColorContext&, bool free, int, int, int);
    void (*four)(ColorContext&, bool free, int, int, int, int);
    // Fetches the resulting colour from wherever this function leaves it, so the test loop needs
    // no special case for background.
    color4 (*read)(const ColorContext&);
};

// An overloaded name cannot be stored as one pointer, so each lambda spells out both the free and
// the member call and passes its argument on in its declared type. The parameter `g_` avoids
// hiding the global `g`.
const Channel channels[] = {
    {"fill", [](ColorContext& c, bool f, int v) { f ? fill(v) : c.fill(v); },
     [](ColorContext& c, bool f, uint32_t v) { f ? fill(v) : c.fill(v); },
     [](ColorContext& c, bool f, double v) { f ? fill(v) : c.fill(v); },
     [](ColorContext& c, bool f, int v, int a) { f ? fill(v, a) : c.fill(v, a); },
     [](ColorContext& c, bool f, int r, int g_, int b) { f ? fill(r, g_, b) : c.fill(r, g_, b); },
     [](ColorContext& c, bool f, int r, int g_, int b, int a) { f ? fill(r, g_, b, a) : c.fill(r, g_, b, a); },
     [](const ColorContext& c) { return c.fill_color; }},
    {"stroke", [](ColorContext& c, bool f, int v) { f ? stroke(v) : c.stroke(v); },
     [](ColorContext& c, bool f, uint32_t v) { f ? stroke(v) : c.stroke(v); },
     [](ColorContext& c, bool f, double v) { f ? stroke(v) : c.stroke(v); },
     [](ColorContext& c, bool f, int v, int a) { f ? stroke(v, a) : c.stroke(v, a); },
     [](ColorContext& c, bool f, int r, int g_, int b) { f ? stroke(r, g_, b) : c.stroke(r, g_, b); },
     [](ColorContext& c, bool f, int r, int g_, int b, int a) { f ? stroke(r, g_, b, a) : c.stroke(r, g_, b, a); },
     [](const ColorContext& c) { return c.stroke_color; }},
    {"tint", [](ColorContext& c, bool f, int v) { f ? tint(v) : c.tint(v); },
     [](ColorContext& c, bool f, uint32_t v) { f ? tint(v) : c.tint(v); },
     [](ColorContext& c, bool f, double v) { f ? tint(v) : c.tint(v); },
     [](ColorContext& c, bool f, int v, int a) { f ? tint(v, a) : c.tint(v, a); },
     [](ColorContext& c, bool f, int r, int g_, int b) { f ? tint(r, g_, b) : c.tint(r, g_, b); },
     [](ColorContext& c, bool f, int r, int g_, int b, int a) { f ? tint(r, g_, b, a) : c.tint(r, g_, b, a); },
     [](const ColorContext& c) { return c.tint_color; }},
    {"background", [](ColorContext& c, bool f, int v) { f ? background(v) : c.background(v); },
     [](ColorContext& c, bool f, uint32_t v) { f ? background(v) : c.background(v); },
     [](ColorContext& c, bool f, double v) { f ? background(v) : c.background(v); },
     [](ColorContext& c, bool f, int v, int a) { f ? background(v, a) : c.background(v, a); },
     [](ColorContext& c, bool f, int r, int g_, int b) { f ? background(r, g_, b) : c.background(r, g_, b); },
     [](ColorContext& c, bool f, int r, int g_, int b, int a) {
         f ? background(r, g_, b, a) : c.background(r, g_, b, a);
     },
     [](const ColorContext& c) { return c.last_clear; }},
};

struct Case {
    const char* call;
    float mode_max;  // colorMode(RGB, mode_max) first
    void (*apply)(const Channel&, ColorContext&, bool free);
    // Red, green, blue and alpha as floats from 0 to 1.
    color4 want;
};

// One step of an 8-bit channel on the 0 to 1 scale, so 128 * third is about 0.502.
const float third = 1.0f / 255.0f;

// An int from 0 up to the mode's maximum is a gray level; other ints are packed, with red in the
// lowest byte and alpha in the highest. 0x7F00FF00 thus has alpha 127, green 255 and no red or
// blue. In colorMode(RGB, 1) the value 2 is above the maximum, so it is read as red 2/255 with
// alpha 0. The row using color(255, 0, 0) gives the same red with `g` null or set, as its mode
// maximum is 255.
const Case cases[] = {
    {"(0) black", 255, [](const Channel& ch, ColorContext& c, bool f) { ch.one(c, f, 0); }, {0, 0, 0, 1}},
    {"(255) white", 255, [](const Channel& ch, ColorContext& c, bool f) { ch.one(c, f, 255); }, {1, 1, 1, 1}},
    {"(128) gray",
     255,
     [](const Channel& ch, ColorContext& c, bool f) { ch.one(c, f, 128); },
     {128 * third, 128 * third, 128 * third, 1}},
    {"(0x00FF00) above the gray maximum: packed, alpha 0",
     255,
     [](const Channel& ch, ColorContext& c, bool f) { ch.one(c, f, 0x00FF00); },
     {0, 1, 0, 0}},
    {"(int with an alpha byte) packed",
     255,
     [](const Channel& ch, ColorContext& c, bool f) { ch.one(c, f, 0x7F00FF00); },
     {0, 1, 0, 127 * third}},
    {"(-1) packed white", 255, [](const Channel& ch, ColorContext& c, bool f) { ch.one(c, f, -1); }, {1, 1, 1, 1}},
    {"(color(255, 0, 0)) packed",
     255,
     [](const Channel& ch, ColorContext& c, bool f) { ch.packed(c, f, color(255, 0, 0)); },
     {1, 0, 0, 1}},
    {"(0xFF0000FF) packed red",
     255,
     [](const Channel& ch, ColorContext& c, bool f) { ch.packed(c, f, 0xFF0000FF); },
     {1, 0, 0, 1}},
    {"(0u) unsigned: transparent black",
     255,
     [](const Channel& ch, ColorContext& c, bool f) { ch.packed(c, f, 0u); },
     {0, 0, 0, 0}},
    {"(255, 128) gray and alpha",
     255,
     [](const Channel& ch, ColorContext& c, bool f) { ch.two(c, f, 255, 128); },
     {1, 1, 1, 128 * third}},
    {"(255, 0, 0)", 255, [](const Channel& ch, ColorContext& c, bool f) { ch.three(c, f, 255, 0, 0); }, {1, 0, 0, 1}},
    {"(0, 255, 0)", 255, [](const Channel& ch, ColorContext& c, bool f) { ch.three(c, f, 0, 255, 0); }, {0, 1, 0, 1}},
    {"(0, 0, 255, 51)",
     255,
     [](const Channel& ch, ColorContext& c, bool f) { ch.four(c, f, 0, 0, 255, 51); },
     {0, 0, 1, 0.2f}},
    {"(0.5) in colorMode(RGB, 1)",
     1,
     [](const Channel& ch, ColorContext& c, bool f) { ch.real(c, f, 0.5); },
     {0.5f, 0.5f, 0.5f, 1}},
    {"(1) at colorMode(RGB, 1)'s maximum: white",
     1,
     [](const Channel& ch, ColorContext& c, bool f) { ch.one(c, f, 1); },
     {1, 1, 1, 1}},
    {"(2) above colorMode(RGB, 1)'s maximum: packed",
     1,
     [](const Channel& ch, ColorContext& c, bool f) { ch.one(c, f, 2); },
     {2 * third, 0, 0, 0}},
    {"(100) at colorMode(RGB, 100)'s maximum: white",
     100,
     [](const Channel& ch, ColorContext& c, bool f) { ch.one(c, f, 100); },
     {1, 1, 1, 1}},
};

}  // namespace

TEST(IntegerColors, EveryColourFunctionReadsIntegersAsTheAuthorMeansThem) {
    for (const Channel& ch : channels) {
        for (const Case& k : cases) {
            for (const bool free : {false, true}) {
                // A fresh context for each combination, so a colour left by an earlier call cannot
                // satisfy a later check.
                ColorContext c;
                c.colorMode(RGB, k.mode_max);
                // With `g` null on the member path, a member that worked through the global
                // instead of its own object would not produce the expected colour.
                g = free ? &c : nullptr;
                k.apply(ch, c, free);
                // Reset before the checks, because `c` ends with this iteration and `g` must not
                // outlive it.
                g = nullptr;
                const color4 got = ch.read(c);
                for (size_t i = 0; i < 4; ++i) {
                    EXPECT_NEAR(got[i], k.want[i], 1e-6f)
                        << ch.name << k.call << (free ? " (free function)" : " (context)") << " channel " << i;
                }
            }
        }
    }
}

// Integers of every width an author's arithmetic gives (a size_t loop counter, elapsedMillis() %
// 256): each compiles with all four functions, on the context and free, and reads as an int
// would. Only the 32-bit unsigned type is always a packed colour (the case above).
struct WideCase {
    // Wide enough for each row, including the one beyond 32 bits; the test converts it to the type
    // under test.
    long long value;
    color4 want;
};

// The gray test must look at the whole value before anything is cut off. (1LL << 32) + 255 has 255
// in its low 32 bits, which on its own would be white; since the full value is above the maximum,
// those bits are read as packed red with alpha 0.
const WideCase wide_cases[] = {
    {0, {0, 0, 0, 1}},
    {128, {128 * third, 128 * third, 128 * third, 1}},
    {255, {1, 1, 1, 1}},
    {0x00FFFFFF, {1, 1, 1, 0}},         // above the gray maximum: packed, alpha 0
    {0xFF0000FFLL, {1, 0, 0, 1}},       // a packed colour held in a wider type
    {-1, {1, 1, 1, 1}},                 // as int -1: packed white
    {(1LL << 32) + 255, {1, 0, 0, 0}},  // beyond 32 bits: the low 32 bits, packed
};

// Runs the rows that fit T through all four functions, as members and as free functions. The calls
// pass a real T, so an overload set that is ambiguous for that type already fails to compile.
template <class T>
void expect_reads_as_int(const char* type) {
    for (const WideCase& k : wide_cases) {
        // A cast would wrap values that T cannot hold and test something else. std::in_range
        // compares by value across signedness, so -1 is skipped for unsigned types; int8_t keeps
        // only 0 and -1, unsigned char 0, 128 and 255.
        if (!std::in_range<T>(k.value)) continue;
        const T value = static_cast<T>(k.value);
        for (const bool free : {false, true}) {
            // No colorMode call here: the expected values rely on a new context reading channels
            // in 0..255.
            ColorContext c;
            g = free ? &c : nullptr;
            if (free) {
                fill(value);
                stroke(value);
                tint(value);
                background(value);
            } else {
                c.fill(value);
                c.stroke(value);
                c.tint(value);
                c.background(value);
            }
            g = nullptr;
            const std::pair<const char*, color4> got[] = {{"fill", c.fill_color},
                                                          {"stroke", c.stroke_color},
                                                          {"tint", c.tint_color},
                                                          {"background", c.last_clear}};
            for (const auto& [name, colour] : got) {
                for (size_t i = 0; i < 4; ++i) {
                    // The message prints k.value, not `value`, because a one-byte T would be
                    // streamed as a character.
                    EXPECT_NEAR(colour[i], k.want[i], 1e-6f)
                        << name << "(" << type << " " << k.value << ")" << (free ? " (free function)" : " (context)")
                        << " channel " << i;
                }
            }
        }
    }
}

TEST(IntegerColors, IntegersOfEveryWidthReadAsAnIntWould) {
    // long and long long are distinct types even where both have 64 bits, and int64_t or size_t is
    // an alias of a type that varies by platform. Naming them all covers each choice; a type
    // tested twice does no harm.
    expect_reads_as_int<long>("long");
    expect_reads_as_int<unsigned long>("unsigned long");
    expect_reads_as_int<long long>("long long");
    expect_reads_as_int<unsigned long long>("unsigned long long");
    expect_reads_as_int<int64_t>("int64_t");
    expect_reads_as_int<uint64_t>("uint64_t");
    expect_reads_as_int<size_t>("size_t");
    expect_reads_as_int<std::ptrdiff_t>("ptrdiff_t");
    expect_reads_as_int<short>("short");
    expect_reads_as_int<unsigned short>("unsigned short");
    expect_reads_as_int<unsigned char>("unsigned char");
    expect_reads_as_int<int8_t>("int8_t");
}

// There is no state to compare without a context. The test passes if each call returns without
// touching the null `g`.
TEST(IntegerColors, FreeFunctionsWithoutAContextDoNothing) {
    g = nullptr;
    fill(0);
    stroke(255, 0, 0);
    tint(255);
    tint(255, 128);
    background(255);
    fill(0.5);
    SUCCEED();
}

TEST(IntegerColors, FreeColorFollowsTheContextsColourMode) {
    g = nullptr;
    // Without a context the values are read in 0..255; nothing is clamped.
    EXPECT_EQ(color(128), color_pack(128, 128, 128, 255));
    // color() does not apply the packed rule of fill and the others: 300 stays a gray level, and
    // packing keeps its low 8 bits, 300 - 256 = 44.
    EXPECT_EQ(color(300), color_pack(44, 44, 44, 255));
    EXPECT_EQ(color(10, 20), color_pack(10, 10, 10, 20));
    // The literal pins the byte order: red 1 in the lowest byte, then green 2, blue 3 and alpha
    // 255 on top.
    EXPECT_EQ(color(1, 2, 3), 0xFF030201u);
    EXPECT_EQ(color(1, 2, 3, 4), 0x04030201u);
    colorMode(HSB, 360, 100, 100);  // no context: nothing to change
    // Had the mode change been remembered, this would be pure green as it is below; instead the
    // three numbers go straight in as channel bytes.
    EXPECT_EQ(color(120, 100, 100), color_pack(120, 100, 100, 255));

    PGraphics c;
    g = &c;
    EXPECT_EQ(color(128), color_pack(128, 128, 128, 255));
    colorMode(HSB, 360, 100, 100);
    // Hue 120 of 360 at full saturation and brightness is green, so the result is converted to RGB
    // before it is packed.
    EXPECT_EQ(color(120, 100, 100), color_pack(0, 255, 0, 255));
    // Three maxima leave the alpha range at 255, so 51 comes back unchanged.
    EXPECT_EQ(color(240, 100, 100, 51), color_pack(0, 0, 255, 51));
    colorMode(RGB, 1);
    EXPECT_EQ(color(1), color_pack(255, 255, 255, 255));
    // 0.5 * 255 = 127.5 is cut to 127, not rounded up.
    EXPECT_EQ(color(0.5f, 0, 0), color_pack(127, 0, 0, 255));
    // `c` is a local, so the global must let go of it before the test returns.
    g = nullptr;
}

TEST(IntegerColors, TheGrayRuleAtItsEdges) {
    struct Case {
        int32_t value;
        float gray_max;
        bool gray;
    };
    // Gray needs a value from 0 up to and including gray_max, and also an empty top byte. The two
    // rows with 1e9f separate the conditions: 0x00FFFFFF and 0x01000000 are both below that
    // maximum, but the second has a bit in the alpha byte and so is a packed colour.
    const Case cases[] = {
        {0, 255, true},
        {255, 255, true},
        {256, 255, false},
        {1, 1, true},
        {2, 1, false},
        {360, 360, true},
        {-1, 255, false},
        {0x00FFFFFF, 1e9f, true},
        {0x01000000, 1e9f, false},
        {INT32_MIN, 255, false},
    };
    for (const Case& k : cases) EXPECT_EQ(is_gray_level(k.value, k.gray_max), k.gray) << k.value << " " << k.gray_max;
}
