#include "app/editor/retained_rings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "app/model/TarnwickCanvas.h"
#include "graphics/PGraphics.h"

namespace {

constexpr int32_t CIRCLE_RING = 0;
constexpr int32_t DASHED_RING = 1;
constexpr int32_t DISC = 2;

// The point of the current matrix's plane that lands on the canvas centre under the default
// camera: recorded there, a ring that fits on the canvas loses no strip to the outliner's
// skipping of those beside it.
bool canvas_centre(const ostrel::PGraphics& g, float* at) {
    const ostrel::mat4& m = g.model_matrix;
    const float det = m[0] * m[5] - m[4] * m[1];
    if (!(std::fabs(det) > 0.0f) || !std::isfinite(det)) return false;
    const float cx = g.width * 0.5f - m[12];
    const float cy = g.height * 0.5f - m[13];
    at[0] = (m[5] * cx - m[4] * cy) / det;
    at[1] = (m[0] * cy - m[1] * cx) / det;
    return std::isfinite(at[0]) && std::isfinite(at[1]);
}

}  // namespace

size_t RetainedRings::KeyHash::operator()(const Key& k) const {
    uint32_t words[sizeof(Key) / 4];
    std::memcpy(words, &k, sizeof(words));
    uint64_t h = 14695981039346656037ull;
    for (const uint32_t w : words) h = (h ^ w) * 1099511628211ull;
    return static_cast<size_t>(h);
}

RetainedRings::Key RetainedRings::key_of(const ostrel::PGraphics& g, int32_t kind, float size) const {
    Key k{};
    k.kind = kind;
    k.size = size;
    k.detail = kind == DASHED_RING ? 0 : g.ellipse_detail;
    for (int i = 0; i < 4; ++i) k.normal[i] = g.current_normal[i];
    k.forced_transparent = g.force_transparent ? 1 : 0;
    if (kind == DISC) {
        for (int i = 0; i < 4; ++i) k.color[i] = g.fill_color[i];
        return k;
    }
    for (int i = 0; i < 4; ++i) k.color[i] = g.stroke_color[i];
    k.stroke = g;
    return k;
}

template <typename Record>
RetainedRings::Entry* RetainedRings::kept(ostrel::PGraphics* g, const Key& key, bool at_origin, Record record) {
    Entry* found = touch(key);
    if (found == nullptr) return nullptr;
    Entry& e = *found;
    if (e.refused && e.refused_under == g->model_matrix) return nullptr;
    if (!e.geometry.empty() && e.geometry.fits(*g)) return &e;
    entries.kept_vertices -= e.vertex_count();
    e.geometry.clear();
    e.refused = false;
    float at[2] = {0.0f, 0.0f};
    if (entries.kept_vertices >= most_vertices || (!at_origin && !canvas_centre(*g, at))) return nullptr;
    e.geometry.begin_recording(g);
    record(at[0], at[1]);
    if (!e.geometry.end_recording(g, at[0], at[1])) {
        e.refused = true;
        e.refused_under = g->model_matrix;
        return nullptr;
    }
    entries.kept_vertices += e.vertex_count();
    return &e;
}

RetainedRings::Entry* RetainedRings::touch(const Key& key) {
    // The map finds a key of the same bytes (its hash) that also compares equal; a remembered
    // key compares equal to itself (holds no NaN), so the same bytes are enough here. Keys of
    // one kind mostly differ in their size, which is compared first.
    Recent* kind = recent[key.kind];
    Recent* oldest = kind;
    for (size_t i = 0; i < recent_per_kind; ++i) {
        Recent& r = kind[i];
        if (r.entry != nullptr && std::memcmp(&r.key.size, &key.size, sizeof key.size) == 0 &&
            std::memcmp(&r.key, &key, sizeof(Key)) == 0) {
            r.met = ++meetings;
            return r.entry;
        }
        if (r.met < oldest->met) oldest = &r;
    }
    Entry* e = entries.touch_existing(key);
    if (e == nullptr) {
        // A key that holds a NaN equals no key, itself included: each of its meetings is a first.
        if (!(key == key)) return nullptr;
        const size_t hash = KeyHash{}(key);
        MetOnce& now = met_once[this_frame_once];
        if (!met_once[1 - this_frame_once].contains(key, hash) && !now.contains(key, hash)) {
            now.add(key, hash);
            return nullptr;
        }
        e = &entries.touch(key);
    }
    *oldest = {key, e, ++meetings};
    return e;
}

bool RetainedRings::MetOnce::contains(const Key& key, size_t hash) const {
    if (slots.empty()) return false;
    const size_t mask = slots.size() - 1;
    for (size_t i = hash & mask; slots[i] != 0; i = (i + 1) & mask) {
        if (keys[slots[i] - 1] == key) return true;
    }
    return false;
}

void RetainedRings::MetOnce::add(const Key& key, size_t hash) {
    keys.push_back(key);
    hashes.push_back(hash);
    // At most half the slots taken, so that a search ends soon at an empty one.
    if (2 * keys.size() > slots.size()) {
        slots.assign(std::bit_ceil(std::max<size_t>(64, 4 * keys.size())), 0);
        for (uint32_t k = 0; k < keys.size(); ++k) place(k);
    } else {
        place(static_cast<uint32_t>(keys.size() - 1));
    }
}

void RetainedRings::MetOnce::place(uint32_t index) {
    const size_t mask = slots.size() - 1;
    size_t i = hashes[index] & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = index + 1;
}

void RetainedRings::MetOnce::clear() {
    keys.clear();
    hashes.clear();
    std::fill(slots.begin(), slots.end(), 0);
}

void RetainedRings::forget_recent() {
    for (auto& kind : recent) {
        for (Recent& r : kind) r = {};
    }
}

void RetainedRings::begin_frame(const ostrel::PGraphics* canvas) {
    frame_canvas = canvas;
    // The entries met last frame are marked for it alone, and some are forgotten now.
    forget_recent();
    entries.begin_frame();
    this_frame_once = 1 - this_frame_once;
    met_once[this_frame_once].clear();
}

void RetainedRings::circle(ostrel::PGraphics* g, float x, float y, float diameter) {
    // A disc's points are its centre plus those of the circle only in the centred ellipse mode;
    // the key holds no texture, so a textured one is drawn as it comes.
    const bool ring = g->stroke_enabled && !g->fill_enabled;
    const bool disc =
        g->fill_enabled && !g->stroke_enabled && g->ellipse_mode == ostrel::CENTER && g->texture_image == nullptr;
    if (!(ring || disc) || !std::isfinite(diameter)) {
        g->circle(x, y, diameter);
        return;
    }
    Entry* e = kept(g, key_of(*g, disc ? DISC : CIRCLE_RING, diameter), disc,
                    [&](float ax, float ay) { g->circle(ax, ay, diameter); });
    if (e != nullptr) {
        e->geometry.draw(g, x, y);
    } else {
        g->circle(x, y, diameter);
    }
}

void RetainedRings::dashed_ring(TarnwickCanvas* canvas, ostrel::PGraphics* g, float x, float y, float radius) {
    if (!g->stroke_enabled || !std::isfinite(radius)) {
        canvas->TarnwickCanvas::dashed_ring(x, y, radius);
        return;
    }
    Entry* e = kept(g, key_of(*g, DASHED_RING, radius), false,
                    [&](float ax, float ay) { canvas->TarnwickCanvas::dashed_ring(ax, ay, radius); });
    if (e != nullptr) {
        e->geometry.draw(g, x, y);
    } else {
        canvas->TarnwickCanvas::dashed_ring(x, y, radius);
    }
}

void RetainedRings::clear() {
    forget_recent();
    entries.clear();
    for (MetOnce& once : met_once) once.clear();
}

RetainedRings& scene_rings() {
    static RetainedRings rings;
    return rings;
}
