#include "app/model/TarnwickListenerStereo.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "app/model/SceneHost.h"
#include "app/model/TarnwickCanvas.h"
#include "app/model/TarnwickGenerator.h"
#include "app/model/scene_drawing.h"
#include "documents/JSONObject.h"
#include "util/formatting.h"

namespace {

constexpr int pan_table_size = 1024;
// Generators whose fades or pan move within the block are mixed at most this many side by side.
constexpr uint32_t moving_width = 16;

// A point of the table and the rise to the next, kept side by side so that one read fetches
// both; the rise is the difference the interpolation would take, so the result is the same.
struct PanPoint {
    float value;
    float rise;
};

// cos over a quarter turn; sin follows from the mirrored index. Linear interpolation between
// 1025 points keeps the error below 3e-7. A copy of the last point follows, so that every point
// has one after it to read beside it.
const std::array<PanPoint, pan_table_size + 2>& quarter_cosine() {
    static const std::array<PanPoint, pan_table_size + 2> table = [] {
        const auto point = [](int i) {
            const double x = std::numbers::pi / 2.0 * std::min(i, pan_table_size) / static_cast<double>(pan_table_size);
            return static_cast<float>(std::cos(x));
        };
        std::array<PanPoint, pan_table_size + 2> points{};
        for (int i = 0; i < pan_table_size + 2; ++i)
            points[static_cast<size_t>(i)] = {point(i), point(i + 1) - point(i)};
        return points;
    }();
    return table;
}

}  // namespace

void TarnwickListenerStereo::move_to(const float* p) {
    set_position(p);
    std::copy_n(p, 3, anchor);
    anchor_valid = true;
    step_count = 0;
}

void TarnwickListenerStereo::update() {
    TarnwickListener::update();
    std::copy_n(direction, 3, drawn_direction);
}

void TarnwickListenerStereo::carry_slots(const std::vector<int32_t>& from) {
    TarnwickListener::carry_slots(from);
    carry_table(pan, from);
    carry_table(target_pan, from);
    carry_table(pan_looked_up, from, std::numeric_limits<float>::quiet_NaN());
    carry_table(pan_left, from);
    carry_table(pan_right, from);
    renewed_pan.assign(max_renews * from.size(), 0.0f);
}

float TarnwickListenerStereo::pan_position(TarnwickGenerator& generator) {
    const float* p = generator.get_position();
    float dx = p[0] - position[0];
    float dy = p[1] - position[1];
    float d2 = dx * dx + dy * dy;
    if (!(d2 > 0.0f)) return 0.0f;
    return (dy * direction[0] - dx * direction[1]) / std::sqrt(d2);
}

void TarnwickListenerStereo::update_orientation() {
    if (!anchor_valid) {
        std::copy_n(position, 3, anchor);
        anchor_valid = true;
        return;
    }
    float sx = position[0] - anchor[0];
    float sy = position[1] - anchor[1];
    float dist = std::sqrt(sx * sx + sy * sy);
    if (!(dist >= min_step)) return;
    std::copy_n(position, 3, anchor);
    steps[step_index][0] = sx;
    steps[step_index][1] = sy;
    const uint64_t newest = step_index;
    step_index = (step_index + 1) % 16;
    if (step_count < 16) ++step_count;
    float vx = sx, vy = sy, length = dist;
    for (uint64_t n = 1; n < step_count && length < trail_length; ++n) {
        const float* s = steps[(newest + 16 - n) % 16];
        vx += s[0];
        vy += s[1];
        length += std::sqrt(s[0] * s[0] + s[1] * s[1]);
    }
    float sum_length = std::sqrt(vx * vx + vy * vy);
    if (!(sum_length > 0.0001f)) return;
    direction[0] = vx / sum_length;
    direction[1] = vy / sum_length;
    const SceneSettings& settings = host_settings();
    if (settings.snap && dist >= settings.grid * 0.5f) {
        float a = std::round(std::atan2(direction[1], direction[0]) / 0.7853982f) * 0.7853982f;
        direction[0] = std::cos(a);
        direction[1] = std::sin(a);
    }
}

void TarnwickListenerStereo::control_frame(uint32_t frame) {
    // Turned before its look-ups, which face the new way. Where it stands at its anchor, the
    // step it measures is none.
    if (!anchor_valid || !(min_step > 0.0f) || position[0] != anchor[0] || position[1] != anchor[1])
        update_orientation();
    TarnwickListener::control_frame(frame);
}

void TarnwickListenerStereo::renew_targets(uint32_t row) {
    TarnwickListener::renew_targets(row);
    const size_t count = block_generators->size();
    float* renewed_position = renewed_pan.data() + row * count;
    for (size_t i = 0; i < count; ++i)
        if (TarnwickGenerator* g = (*block_generators)[i]) renewed_position[i] = pan_position(*g);
}

namespace {

using ostrel::floats4;
using ostrel::ints4;

// The moving mix is written once over the lanes of a vector: four (SSE2, which every x86-64
// core has) or eight (AVX2, taken at start-up where the core has it). Each lane's every
// operation is the same single-precision one in either, and no fused multiply-add is enabled,
// so both give the same bits. The forms' entries inline all they call, so eight-lane vectors
// never pass through a call of the default ABI; what takes them takes them by reference.
#pragma GCC diagnostic ignored "-Wpsabi"

using ostrel::every_lane;
using ostrel::floats8;
using ostrel::lanes_of;
using ostrel::load;
using ostrel::mask_of;
using ostrel::store;
using ostrel::transpose;

// Where the positions in q fall in the table: (q + 1) / 2 of it. q + 1 is 0 or at least 2^-24,
// so no product is subnormal.
template <typename V>
[[gnu::always_inline]] inline V table_position(const V& q) {
    return (q + 1.0f) * (0.5f * static_cast<float>(pan_table_size));
}

// Where the positions in q, limited as the pan law limits them, fall in the table.
template <typename V>
[[gnu::always_inline]] inline V limited_position(const V& q) {
    V limited;
    ostrel::limit_to_unit(q, limited);
    return table_position(limited);
}

// Each lane's table points at an index and the one above, and the index half-way between them.
template <typename V>
struct PointPair {
    V value[2], rise[2], middle;
};

// The pairs at the lanes' indices: a lane's two points lie side by side, so one read fetches
// them, into a register of their own (one wide read of narrow stores would wait for them).
template <typename V>
[[gnu::always_inline]] inline void read_pair(const PanPoint* table, const mask_of<V>& index, PointPair<V>& pair) {
    floats4 p[lanes_of<V>];
    for (uint32_t j = 0; j < lanes_of<V>; ++j) std::memcpy(&p[j], &table[index[j]], sizeof p[j]);
    for (uint32_t j = 0; j < lanes_of<V>; j += 4) ostrel::transpose4(p[j], p[j + 1], p[j + 2], p[j + 3]);
    V* rows[] = {&pair.value[0], &pair.rise[0], &pair.value[1], &pair.rise[1]};
    for (uint32_t r = 0; r < 4; ++r) {
        if constexpr (lanes_of<V> == 4)
            *rows[r] = p[r];
        else
            *rows[r] = __builtin_shufflevector(p[r], p[4 + r], 0, 1, 2, 3, 4, 5, 6, 7);
    }
    pair.middle = __builtin_convertvector(index, V) + 0.5f;
}

// The gain of one channel at table position x (at least 0) from whichever point of the pair
// lies at its whole part, as if it were one of them. A pair held at the point of x's whole part
// (see hold_points) needs neither the whole part nor the choice.
template <typename V, bool at_point = false>
[[gnu::always_inline]] inline V interpolate(const PointPair<V>& pair, const V& x) {
    if constexpr (at_point) return pair.value[0] + pair.rise[0] * (x - pair.middle);
    V w;
    ostrel::truncate_lanes(x, w);
    const mask_of<V> upper = w > pair.middle;
    return (upper ? pair.value[1] : pair.value[0]) + (upper ? pair.rise[1] : pair.rise[0]) * (x - w);
}

// Both channels' pairs for a block whose pans start from q towards `target`, where its look-ups
// are expected to fall (the pan moves slowly): a lane's index and the next one the way it moves.
// A pan that falls from the lowest index keeps that index's pair; one whose target is itself
// gets a pair that holds its own points.
template <typename V>
[[gnu::always_inline]] inline void expect_pairs(const PanPoint* table, const V& q, const V& target, PointPair<V>& left,
                                                PointPair<V>& right) {
    using I = mask_of<V>;
    const V x = limited_position(q);
    const I rising = target > q;
    const I i = __builtin_convertvector(x, I) + ~rising;
    const I m = __builtin_convertvector(static_cast<float>(pan_table_size) - x, I) + rising;
    read_pair(table, i < I{} ? I{} : i, left);
    read_pair(table, m < I{} ? I{} : m, right);
}

// Whether every lane's pans `first` and `last` fall in their pairs in both channels: where a
// table position is at least 0 and its whole part is a pair's point, that part less the pair's
// middle is -0.5 or 0.5 (or 0 for pairs held at one point, whose middle is its index: `apart`).
// The pan law's limits need no look at the pans: a pan below -1 or NaN puts x below 0 or makes
// it NaN, and one above 1 puts its mirror below 0 or gives x = 1024 as 1 does.
template <typename V>
[[gnu::always_inline]] inline bool in_pairs(const PointPair<V>& left, const PointPair<V>& right, const V& first,
                                            const V& last, float apart = 0.5f) {
    mask_of<V> strays{};
    for (const V* q : {&first, &last}) {
        const V x = table_position(*q), mirrored = pan_table_size - x;
        V whole, mirrored_whole;
        ostrel::truncate_lanes(x, whole);
        ostrel::truncate_lanes(mirrored, mirrored_whole);
        strays |= ~((x >= 0.0f) & (mirrored >= 0.0f)) | (mask_of<V>)(whole - left.middle) |
                  (mask_of<V>)(mirrored_whole - right.middle);
    }
    return every_lane((strays & 0x7fffffff) == std::bit_cast<int32_t>(apart));
}

// Whether every lane's pans of a run from q that goes no further than `bound` stay at one point
// in both channels, a point of the lane's pairs (left and right): then `held` holds those
// points, each in its first place with its index as the middle, so that looking up at it needs
// no choice.
template <typename V>
[[gnu::always_inline]] inline bool hold_points(const V& q, const V& bound, const PointPair<V> (&pairs)[2],
                                               PointPair<V> (&held)[2]) {
    if (!in_pairs(pairs[0], pairs[1], q, q)) return false;
    const V x = table_position(q);
    ostrel::truncate_lanes(x, held[0].middle);
    ostrel::truncate_lanes(pan_table_size - x, held[1].middle);
    for (uint32_t c = 0; c < 2; ++c) {
        const mask_of<V> upper = held[c].middle > pairs[c].middle;
        held[c].value[0] = upper ? pairs[c].value[1] : pairs[c].value[0];
        held[c].rise[0] = upper ? pairs[c].rise[1] : pairs[c].rise[0];
    }
    return in_pairs(held[0], held[1], q, bound, 0.0f);
}

// The pan left looked up after a block in which the generator was heard on the frames of
// `heard` (bit f for frame f), with pan `pan[f * stride]` on frame f, and `before` looked up
// before the block. A heard frame looks up again only a pan that differs from the last, so
// the last heard pan is the one, unless it equals the one before it: then the pan kept is the
// first of that run of equal ones. Equal floats have equal bits, but for zeros.
float last_looked_up(const float* pan, uint32_t stride, uint64_t heard, float before) {
    int f = 63 - __builtin_clzll(heard);
    const float last = pan[static_cast<uint32_t>(f) * stride];
    if (last != 0.0f) return last == before ? before : last;
    int first = f;
    for (--f; f >= 0; --f) {
        if ((heard >> f & 1u) == 0) continue;
        if (pan[static_cast<uint32_t>(f) * stride] != last) return pan[static_cast<uint32_t>(first) * stride];
        first = f;
    }
    return before == last ? before : pan[static_cast<uint32_t>(first) * stride];
}

// The listener looks the gains up only on a frame where it hears the generator and the pan has
// moved; they are those of the pan (a table look-up is a function of it), so here they are taken
// on every frame, and what the listener keeps of its look-ups (the pan and its gains) is set
// once at the end from the frames on which the generator was heard.
// Up to sixteen generators side by side in the moving mix, a lane each, in one or two groups of
// a vector's lanes: their outputs, targets, fades and pans, each frame's fades, pan gains and
// pan, and the frames on which each was heard.
struct MovingLanes {
    struct Step {
        float fades[moving_width], lefts[moving_width], rights[moving_width], pans[moving_width];
    };
    alignas(32) float t[moving_width] = {}, tp[moving_width] = {}, gain[moving_width] = {}, pan[moving_width] = {};
    const float* out[moving_width];
    alignas(32) Step steps[max_block_frames];
    // The frames on which each lane was heard.
    uint64_t heard[moving_width] = {};
};

// The floats from one frame's step to the next's.
constexpr uint32_t step_floats = sizeof(MovingLanes::Step) / sizeof(float);

// The block as the moving mix reads it: n generators in `slots`, the targets renewed on the
// frames of `renew_frames` (rows of `renewed_gains` and `renewed_pan`, `count` slots each), and
// the sums that it adds to.
struct MovingBlock {
    uint32_t frames, n;
    float k;
    uint32_t renews;
    const uint32_t* renew_frames;
    const float *renewed_gains, *renewed_pan;
    size_t count;
    const size_t* slots;
    float *left, *right;
};

// The group from lane o's look-ups of frames [from, to) again from the pans kept in `steps`,
// where those between two renewals left the pairs expected for them: a few frames at a time from
// the pairs of their first and last frames' pans, or where those are left too, frame by frame.
template <typename V>
[[gnu::always_inline]] inline void look_up_again(const PanPoint* table, MovingLanes::Step* steps, uint32_t o,
                                                 uint32_t from, uint32_t to, bool ordered) {
    for (uint32_t run = from; run < to; run += 8) {
        const uint32_t end = std::min(run + 8, to);
        const V first = load<V>(steps[run].pans + o), last = load<V>(steps[end - 1].pans + o);
        PointPair<V> left_pair, right_pair;
        expect_pairs(table, first, last, left_pair, right_pair);
        const bool paired = ordered && in_pairs(left_pair, right_pair, first, last);
        for (uint32_t f = run; f < end; ++f) {
            const V q = load<V>(steps[f].pans + o), x = limited_position(q);
            if (!paired) expect_pairs(table, q, q, left_pair, right_pair);
            store(steps[f].lefts + o, interpolate(left_pair, x));
            store(steps[f].rights + o, interpolate(right_pair, static_cast<float>(pan_table_size) - x));
        }
    }
}

// The first pass's frames [from, to) between two renewals, G groups in one frame loop, so that
// one group's fades run while another's wait for the step before (each fade is a multiply and
// an add that waits for the last), looked up in their pairs (left and right), or `at_point` in
// points held by hold_points.
template <typename V, bool steady, uint32_t G, bool at_point>
[[gnu::always_inline]] inline void step_run(MovingLanes& lanes, uint32_t from, uint32_t to, const V& keep,
                                            const V (&kt)[G], const V (&ktp)[G], V (&gi)[G], V (&q)[G],
                                            const PointPair<V> (&pairs)[G][2]) {
    for (uint32_t f = from; f < to; ++f) {
        MovingLanes::Step& step = lanes.steps[f];
#pragma GCC unroll 2
        for (uint32_t g = 0, o = 0; g < G; ++g, o += lanes_of<V>) {
            if constexpr (!steady) gi[g] = keep * gi[g] + kt[g];
            if constexpr (!steady) store(step.fades + o, gi[g]);
            q[g] = keep * q[g] + ktp[g];
            const V x = table_position(q[g]);
            store(step.lefts + o, interpolate<V, at_point>(pairs[g][0], x));
            store(step.rights + o, interpolate<V, at_point>(pairs[g][1], static_cast<float>(pan_table_size) - x));
            store(step.pans + o, q[g]);
        }
    }
}

// The first pass: each frame's fades, pan gains and pan, the lanes side by side, the targets
// renewed on their frames. Steady fades are neither stepped nor kept per frame.
template <typename V, bool steady, uint32_t G>
[[gnu::always_inline]] inline void step_moving_lanes(MovingLanes& lanes, const MovingBlock& b) {
    constexpr uint32_t width = lanes_of<V>;
    const PanPoint* table = quarter_cosine().data();
    const V k = V{} + b.k, keep = V{} + (1.0f - b.k);
    V gi[G], q[G];
    PointPair<V> pairs[G][2], points[G][2];
    for (uint32_t g = 0; g < G; ++g) {
        gi[g] = load<V>(lanes.gain + g * width);
        q[g] = load<V>(lanes.pan + g * width);
        expect_pairs(table, q[g], load<V>(lanes.tp + g * width), pairs[g][0], pairs[g][1]);
    }
    // With keep at least 0 a frame's step keeps the order of pans, so between renewals each
    // lane's pan, its table positions and their whole parts move one way: where those of a
    // run's first and last frames fall in their pairs, so do those of every frame between.
    const bool ordered = b.k <= 1.0f;
    // The frames between renewals of the targets, and each renewal.
    for (uint32_t f = 0, renew = 0; f < b.frames; ++renew) {
        const uint32_t next = renew < b.renews ? b.renew_frames[renew] : b.frames;
        const uint32_t first = f;
        // k * t and k * tp, as each frame's fade takes them, change only with the targets.
        // Mostly a run's pans stay at one point: over m frames a pan goes at most m * k of the
        // way to its target.
        V kt[G], ktp[G];
        bool held = ordered;
        const float most = std::min(1.0f, static_cast<float>(next - f) * b.k);
        for (uint32_t g = 0; g < G; ++g) {
            kt[g] = k * load<V>(lanes.t + g * width);
            ktp[g] = k * load<V>(lanes.tp + g * width);
            const V bound = q[g] + (load<V>(lanes.tp + g * width) - q[g]) * most;
            held = held && hold_points(q[g], bound, pairs[g], points[g]);
        }
        if (held)
            step_run<V, steady, G, true>(lanes, f, next, keep, kt, ktp, gi, q, points);
        else
            step_run<V, steady, G, false>(lanes, f, next, keep, kt, ktp, gi, q, pairs);
        f = std::max(f, next);
        const PointPair<V>(&looked_up)[G][2] = held ? points : pairs;
        for (uint32_t g = 0, o = 0; g < G; ++g, o += width)
            if (f > first && !(ordered && in_pairs(looked_up[g][0], looked_up[g][1],
                                                   load<V>(lanes.steps[first].pans + o), q[g], held ? 0.0f : 0.5f)))
                [[unlikely]]
                look_up_again<V>(table, lanes.steps, o, first, f, ordered);
        if (renew < b.renews) {
            const float* row = b.renewed_gains + renew * b.count;
            const float* row_position = b.renewed_pan + renew * b.count;
            for (uint32_t j = 0; j < b.n; ++j) {
                lanes.t[j] = row[b.slots[j]];
                lanes.tp[j] = row_position[b.slots[j]];
            }
        }
    }
    for (uint32_t g = 0; g < G; ++g) {
        store(lanes.gain + g * width, gi[g]);
        store(lanes.pan + g * width, q[g]);
    }
}

// A group's row of the steps of a vector's width of frames from `row`, turned from frame-major
// to generator-major as the outputs and the sums (which add the generators in turn) are: the
// group's generator c's in v[c].
template <typename V>
[[gnu::always_inline]] inline void generator_major(const float* row, V (&v)[lanes_of<V>]) {
#pragma GCC unroll 8
    for (uint32_t c = 0; c < lanes_of<V>; ++c) v[c] = load<V>(row + c * step_floats);
    transpose(v);
}

// One channel's shares of a vector's width of frames (the pan gains in the steps' rows from
// `row`, the faded outputs in sf) added to `sums` in list order: where `all`, every lane of
// every frame is heard; elsewhere each share is added where it is heard, which `heard` records
// unless null.
template <typename V>
[[gnu::always_inline]] inline void add_shares(const float* row, const V* sf, uint32_t n, bool all, uint64_t* heard,
                                              uint32_t f, float* __restrict sums) {
    V sum = load<V>(sums + f);
    V pan_gain[lanes_of<V>];
    generator_major(row, pan_gain);
#pragma GCC unroll 8
    for (uint32_t j = 0; j < lanes_of<V>; ++j) {
        if (j >= n) break;
        const V share = pan_gain[j] * sf[j];
        if (all) {
            sum = sum + share;
            continue;
        }
        const mask_of<V> audible = sf[j] != V{};
        if (heard != nullptr) heard[j] |= uint64_t{static_cast<uint32_t>(ostrel::lanes_set(audible))} << f;
        sum = audible ? sum + share : sum;
    }
    store(sums + f, sum);
}

// The second pass for group g: a vector's width of frames at a time, the outputs through the
// steps into the sums, the share of each lane added in list order. `used` lanes of the group, or
// the rest of the n where 0.
template <typename V, uint32_t used, bool steady>
[[gnu::always_inline]] inline void add_moving_lanes(MovingLanes& lanes, const MovingBlock& b, uint32_t g) {
    constexpr uint32_t width = lanes_of<V>;
    const uint32_t o = g * width, n = used != 0 ? used : b.n - o;
    const float* const* out = lanes.out + o;
    // The frames on which every lane was heard, which each lane's own record leaves out.
    uint64_t all_heard = 0;
    // Steady fades, the same on every frame.
    V gain[width];
    for (uint32_t j = 0; j < width; ++j) gain[j] = V{} + lanes.gain[o + j];
    uint32_t f = 0;
    for (; f + width <= b.frames; f += width) {
        const MovingLanes::Step& step = lanes.steps[f];
        V gi[width], sf[width];
        if constexpr (!steady) generator_major(step.fades + o, gi);
        mask_of<V> every = ~mask_of<V>{};
#pragma GCC unroll 8
        for (uint32_t j = 0; j < width; ++j) {
            if constexpr (steady) gi[j] = gain[j];
            sf[j] = load<V>(out[j] + f) * gi[j];
            if (j < n) every &= sf[j] != V{};
        }
        // Mostly every lane of all frames is heard, and every share is added.
        const bool all = every_lane(every);
        if (all) all_heard |= ((uint64_t{1} << width) - 1) << f;
        add_shares(step.lefts + o, sf, n, all, lanes.heard + o, f, b.left);
        add_shares(step.rights + o, sf, n, all, nullptr, f, b.right);
    }
    for (uint32_t j = o; j < o + n; ++j) lanes.heard[j] |= all_heard;
    for (; f < b.frames; ++f) {
        for (uint32_t j = o; j < o + n; ++j) {
            const float sf = lanes.out[j][f] * (steady ? lanes.gain[j] : lanes.steps[f].fades[j]);
            if (sf != 0.0f) {
                lanes.heard[j] |= uint64_t{1} << f;
                b.left[f] += lanes.steps[f].lefts[j] * sf;
                b.right[f] += lanes.steps[f].rights[j] * sf;
            }
        }
    }
}

// Both passes for G groups of a vector's width of lanes, the groups' shares added in turn; a
// group with all lanes in use, as mostly, needs no check of which are.
template <typename V, bool steady, uint32_t G>
[[gnu::always_inline]] inline void mix_moving_lanes(MovingLanes& lanes, const MovingBlock& block) {
    step_moving_lanes<V, steady, G>(lanes, block);
    for (uint32_t g = 0; g < G; ++g) {
        if (block.n >= (g + 1) * lanes_of<V>)
            add_moving_lanes<V, lanes_of<V>, steady>(lanes, block, g);
        else
            add_moving_lanes<V, 0, steady>(lanes, block, g);
    }
}

// Mostly the pans move while every fade has settled on its gain and the targets renewed within
// the block are that gain's (lanes beyond n fade 0 to 0): then each frame's fade is the gain.
template <typename V, uint32_t G>
[[gnu::always_inline]] inline void mix_moving_lanes(MovingLanes& lanes, const MovingBlock& b) {
    mask_of<V> steady = ~mask_of<V>{};
    for (uint32_t o = 0; o < G * lanes_of<V>; o += lanes_of<V>) {
        const V t = load<V>(lanes.t + o), gi = load<V>(lanes.gain + o);
        steady &= (1.0f - b.k) * gi + b.k * t == gi;
        for (uint32_t renew = 0; renew < b.renews; ++renew) {
            V renewed = t;
            for (uint32_t j = o; j < std::min(b.n, o + lanes_of<V>); ++j)
                renewed[j - o] = b.renewed_gains[renew * b.count + b.slots[j]];
            steady &= renewed == t;
        }
    }
    if (every_lane(steady))
        mix_moving_lanes<V, true, G>(lanes, b);
    else
        mix_moving_lanes<V, false, G>(lanes, b);
}

// Each form takes up to two groups of its widest vector's lanes.
[[gnu::flatten]] void mix_portable(MovingLanes& lanes, const MovingBlock& block) {
    if (block.n > 4)
        mix_moving_lanes<floats4, 2>(lanes, block);
    else
        mix_moving_lanes<floats4, 1>(lanes, block);
}

#if defined(__x86_64__)
[[gnu::flatten, gnu::target("avx2")]] void mix_avx2(MovingLanes& lanes, const MovingBlock& block) {
    if (block.n > 8)
        mix_moving_lanes<floats8, 2>(lanes, block);
    else if (block.n > 4)
        mix_moving_lanes<floats8, 1>(lanes, block);
    else
        mix_moving_lanes<floats4, 1>(lanes, block);
}
#else
constexpr void (*mix_avx2)(MovingLanes&, const MovingBlock&) = nullptr;
#endif

// Chosen before main, so that the audio thread only reads it.
ostrel::FormCode<void(MovingLanes&, const MovingBlock&)> moving_mix{mix_portable, mix_avx2};

}  // namespace

bool use_moving_mix_form(ostrel::VectorForm form) { return moving_mix.use(form); }

void equal_power_pan(float q, float& left, float& right) {
    // The moving mix's look-up, in one lane.
    const floats4 q4 = ostrel::splat4(q), x = limited_position(q4);
    PointPair<floats4> left_pair, right_pair;
    expect_pairs(quarter_cosine().data(), q4, q4, left_pair, right_pair);
    left = interpolate(left_pair, x)[0];
    right = interpolate(right_pair, static_cast<float>(pan_table_size) - x)[0];
}

void TarnwickListenerStereo::mix_range(size_t first, size_t last, const float* outputs, uint32_t stride) {
    const uint32_t frames = block_frames;
    const size_t count = block_generators->size();
    const float k = smoothing;
    float* __restrict l = block_left;
    float* __restrict r = block_right;
    // Generators whose fades or pan still move go side by side; those before a settled one
    // are added first, so every frame's sum keeps the order of the list.
    size_t moving[moving_width];
    const float* moving_outputs[moving_width];
    const uint32_t width = moving_mix.code == mix_portable ? 8 : moving_width;
    uint32_t pending = 0;
    const auto mix_pending = [&] {
        if (pending > 0) mix_moving(count, moving, moving_outputs, pending);
        pending = 0;
    };
    for (size_t i = first; i < last; ++i) {
        TarnwickGenerator* g = (*block_generators)[i];
        if (g == nullptr) continue;
        const float* out = outputs + (i - first) * stride;
        const float t = target_gains[i];
        const float tp = target_pan[i];
        const float gi = gains[i];
        const float q = pan[i];
        // Settled fades and a pan already looked up stay as they are for the whole block.
        bool settled = fade(gi, t, k) == gi && fade(q, tp, k) == q && q == pan_looked_up[i];
        for (uint32_t n = 0; n < block_renews; ++n)
            settled = settled && renewed_gains[n * count + i] == t && renewed_pan[n * count + i] == tp;
        if (!settled) {
            moving[pending] = i;
            moving_outputs[pending] = out;
            if (++pending == width) mix_pending();
            continue;
        }
        mix_pending();
        const float gl = pan_left[i];
        const float gr = pan_right[i];
        // Skipped, not added as 0, so that a -0 sum keeps its sign.
        uint32_t f = 0;
        const floats4 g4 = ostrel::splat4(gi), gl4 = ostrel::splat4(gl), gr4 = ostrel::splat4(gr);
        const floats4 zero = ostrel::splat4(0.0f);
        for (; f + 4 <= frames; f += 4) {
            const floats4 sf = ostrel::load4(out + f) * g4;
            const ints4 heard = sf != zero;
            const floats4 lf = ostrel::load4(l + f), rf = ostrel::load4(r + f);
            ostrel::store4(l + f, ostrel::select4(heard, lf + gl4 * sf, lf));
            ostrel::store4(r + f, ostrel::select4(heard, rf + gr4 * sf, rf));
        }
        for (; f < frames; ++f) {
            const float sf = out[f] * gi;
            l[f] = sf != 0.0f ? l[f] + gl * sf : l[f];
            r[f] = sf != 0.0f ? r[f] + gr * sf : r[f];
        }
    }
    mix_pending();
}

void TarnwickListenerStereo::mix_moving(size_t count, const size_t* slots, const float* const* outputs, uint32_t n) {
    static const float silent[max_block_frames] = {};
    const uint32_t frames = block_frames;
    // Lanes beyond n fade nothing and are never heard.
    MovingLanes lanes;
    for (uint32_t j = 0; j < moving_width; ++j) lanes.out[j] = silent;
    for (uint32_t j = 0; j < n; ++j) {
        const size_t i = slots[j];
        lanes.out[j] = outputs[j];
        lanes.t[j] = target_gains[i];
        lanes.tp[j] = target_pan[i];
        lanes.gain[j] = gains[i];
        lanes.pan[j] = pan[i];
    }
    moving_mix.code(lanes, {frames, n, smoothing, block_renews, block_renew_frames, renewed_gains.data(),
                            renewed_pan.data(), count, slots, block_left, block_right});
    for (uint32_t j = 0; j < n; ++j) {
        const size_t i = slots[j];
        target_gains[i] = lanes.t[j];
        target_pan[i] = lanes.tp[j];
        gains[i] = lanes.gain[j];
        pan[i] = lanes.pan[j];
        const uint64_t frames_heard = lanes.heard[j];
        if (frames_heard == 0) continue;
        const float before = pan_looked_up[i];
        const float seen = last_looked_up(&lanes.steps[0].pans[j], step_floats, frames_heard, before);
        if (std::memcmp(&seen, &before, sizeof seen) == 0) continue;
        pan_looked_up[i] = seen;
        if (frames_heard >> (frames - 1) != 0) {
            // Heard on the last frame: the gains of its pan, already looked up.
            pan_left[i] = lanes.steps[frames - 1].lefts[j];
            pan_right[i] = lanes.steps[frames - 1].rights[j];
        } else {
            equal_power_pan(seen, pan_left[i], pan_right[i]);
        }
    }
}

float TarnwickListenerStereo::orientation() const {
    float a = std::atan2(direction[0], -direction[1]) * 57.29578f;
    if (a < 0.0f) a += 360.0f;
    return a;
}

void TarnwickListenerStereo::set_orientation(float degrees) {
    // A non-finite angle would leave no direction to face; the listener keeps its own.
    if (!std::isfinite(degrees)) return;
    float a = std::fmod(std::fmod(degrees, 360.0f) + 360.0f, 360.0f) * 0.01745329f;
    direction[0] = std::sin(a);
    direction[1] = -std::cos(a);
}

std::vector<TweakParameter> TarnwickListenerStereo::get_tweak_parameters() {
    std::vector<TweakParameter> page;
    page.emplace_back(
        "ORIENTATION", [this] { return orientation(); }, [this](float a) { set_orientation(a); }, 1.0f, 45.0f,
        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
        [this] { return ostrel::formatNumber(orientation(), 0) + "deg"; });
    page.push_back(volume_tweak_parameter());
    page.push_back(mute_tweak_parameter());
    return page;
}

void TarnwickListenerStereo::to_json(ostrel::JSONObject& json) {
    TarnwickListener::to_json(json);
    json.setFloat("orientation", orientation());
}

void TarnwickListenerStereo::from_json(const ostrel::JSONObject& json) {
    TarnwickListener::from_json(json);
    if (json.hasKey("orientation")) set_orientation(json.getFloat("orientation"));
}

void TarnwickListenerStereo::draw(TarnwickCanvas* g) {
    if (g == nullptr) return;
    float alpha = entity_alpha(muted);
    draw_listener(g, alpha);
    g->pushStyle();
    g->stroke(foreground_with_alpha(alpha));
    g->strokeWeight(4.0f);
    const float* p = drawn_position;
    const float* d = drawn_direction;
    g->line(p[0] + 28.0f * d[0], p[1] + 28.0f * d[1], p[0] + 48.0f * d[0], p[1] + 48.0f * d[1]);
    g->line(p[0] - 28.0f * d[0], p[1] - 28.0f * d[1], p[0] - 34.666668f * d[0], p[1] - 34.666668f * d[1]);
    g->popStyle();
}
