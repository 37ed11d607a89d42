#include "app/editor/retained_rings.h"

#include <cmath>
#include <cstring>

#include "app/model/TarnwickCanvas.h"
#include "graphics/PGraphics.h"

namespace {

constexpr int32_t CIRCLE_RING = 0;
constexpr int32_t DASHED_RING = 1;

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
    for (int i = 0; i < 4; ++i) k.color[i] = g.stroke_color[i];
    k.weight = g.stroke_weight;
    k.join = g.stroke_join;
    k.cap = g.stroke_cap;
    k.join_resolution = g.join_round_resolution;
    k.cap_resolution = g.cap_round_resolution;
    k.miter_limit = g.miter_angle_limit;
    k.detail = kind == CIRCLE_RING ? g.ellipse_detail : 0;
    return k;
}

template <typename Record>
RetainedRings::Entry* RetainedRings::kept(ostrel::PGraphics* g, const Key& key, Record record) {
    auto [found, fresh] = entries.try_emplace(key);
    Entry& e = found->second;
    e.last_frame = frame;
    if (fresh) return nullptr;
    if (e.refused && e.refused_under == g->model_matrix) return nullptr;
    if (!e.geometry.empty() && e.geometry.fits(*g)) return &e;
    kept_vertices -= e.geometry.vertex_count();
    e.geometry.clear();
    e.refused = false;
    float at[2];
    if (kept_vertices >= most_vertices || !canvas_centre(*g, at)) return nullptr;
    e.geometry.begin_recording(g);
    record(at[0], at[1]);
    if (!e.geometry.end_recording(g, at[0], at[1])) {
        e.refused = true;
        e.refused_under = g->model_matrix;
        return nullptr;
    }
    kept_vertices += e.geometry.vertex_count();
    return &e;
}

void RetainedRings::begin_frame() {
    for (auto e = entries.begin(); e != entries.end();) {
        if (e->second.last_frame < frame) {
            kept_vertices -= e->second.geometry.vertex_count();
            e = entries.erase(e);
        } else {
            ++e;
        }
    }
    ++frame;
}

void RetainedRings::circle(ostrel::PGraphics* g, float x, float y, float diameter) {
    if (g->fill_enabled || !g->stroke_enabled || !std::isfinite(diameter)) {
        g->circle(x, y, diameter);
        return;
    }
    Entry* e = kept(g, key_of(*g, CIRCLE_RING, diameter), [&](float ax, float ay) { g->circle(ax, ay, diameter); });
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
    Entry* e = kept(g, key_of(*g, DASHED_RING, radius),
                    [&](float ax, float ay) { canvas->TarnwickCanvas::dashed_ring(ax, ay, radius); });
    if (e != nullptr) {
        e->geometry.draw(g, x, y);
    } else {
        canvas->TarnwickCanvas::dashed_ring(x, y, radius);
    }
}

void RetainedRings::clear() {
    entries.clear();
    kept_vertices = 0;
}

RetainedRings& scene_rings() {
    static RetainedRings rings;
    return rings;
}
