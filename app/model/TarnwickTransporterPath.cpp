/*
 * Moves the carry point along straight sides through a list of handles, in list order, with the
 * phase as a share of the total length rather than of the number of points. The path owns its
 * handles: `add_point` creates them and the destructor deletes them. Side lengths are kept between
 * placings and checked against the corners they were measured from, so code that moves, adds or
 * closes points has no cache to reset.
 */
#include "app/model/TarnwickTransporterPath.h"

#include <algorithm>
#include <cstring>

#include "app/model/TarnwickCanvas.h"
#include "documents/JSONArray.h"
#include "documents/JSONObject.h"
#include "documents/JSONValue.h"

TarnwickTransporterPath::~TarnwickTransporterPath() {
    for (TarnwickHandle* p : points) delete p;
}

void TarnwickTransporterPath::set_radius(float r) {
    handle_radius = r;
    for (TarnwickHandle* p : points) p->radius = r;
}

TarnwickHandle* TarnwickTransporterPath::add_point(size_t index, float x, float y) {
    auto* handle = new TarnwickHandle(this, handle_radius);
    const float p[3] = {x, y, 0.0f};
    handle->set_position(p);
    // An index past the end appends: with three points, index 9 inserts at 3.
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(std::min(index, points.size())), handle);
    return handle;
}

void TarnwickTransporterPath::draw_ring(TarnwickCanvas* g, float margin) {
    for (TarnwickHandle* p : points) p->draw_ring(g, margin);
}

void TarnwickTransporterPath::collect_children(std::vector<TarnwickEntity*>& out) {
    out.insert(out.end(), points.begin(), points.end());
}

std::vector<TweakParameter> TarnwickTransporterPath::get_tweak_parameters() {
    std::vector<TweakParameter> page = TarnwickTransporter::get_tweak_parameters();
    // Index 3 puts CLOSED between LOOP and START in the base's page.
    page.insert(page.begin() + 3, TweakParameter::make_bool(
                                      "CLOSED", [this] { return closed; }, [this](bool c) { closed = c; }));
    return page;
}

TarnwickEntity* TarnwickTransporterPath::hit_test(const float* point, float& best_distance) {
    TarnwickEntity* hit = nullptr;
    // The last handle to answer wins, so for the nearest to be picked a handle must answer only
    // when it beats `best_distance`.
    for (TarnwickHandle* p : points)
        if (TarnwickEntity* h = p->hit_test(point, best_distance)) hit = h;
    return hit;
}

void TarnwickTransporterPath::position_to_json(ostrel::JSONObject& json) {
    json.setFloat("radius", handle_radius);
    ostrel::JSONArray array;
    for (TarnwickHandle* p : points) {
        ostrel::JSONObject point;
        id_to_json(point, "id", p->id);
        point.setFloat("x", p->position[0]);
        point.setFloat("y", p->position[1]);
        array.append(point);
    }
    json.setJSONArray("points", array);
}

void TarnwickTransporterPath::position_from_json(const ostrel::JSONObject& json) {
    // The radius comes first because `add_point` gives the current `handle_radius` to each handle
    // it makes.
    if (json.hasKey("radius")) set_radius(json.getFloat("radius"));
    ostrel::JSONArray* array = json.hasKey("points") ? json.getJSONArray("points") : nullptr;
    if (array == nullptr) return;
    for (const ostrel::JSONValue& value : array->values()) {
        if (!value.is_object()) continue;
        const ostrel::JSONObject& point = *value.object;
        // Appending keeps the saved order, which is the order of travel; points already in the
        // path stay ahead of the loaded ones.
        TarnwickHandle* handle = add_point(points.size(), point.getFloat("x"), point.getFloat("y"));
        id_from_json(point, "id", handle->id);
    }
}

void TarnwickTransporterPath::to_json(ostrel::JSONObject& json) {
    TarnwickTransporter::to_json(json);
    json.setBoolean("closed", closed);
}

void TarnwickTransporterPath::from_json(const ostrel::JSONObject& json) {
    TarnwickTransporter::from_json(json);
    if (json.hasKey("closed")) closed = json.getBoolean("closed");
}

void TarnwickTransporterPath::place_carry_point() {
    const size_t n = points.size();
    // Without points the carry point stays where it was.
    if (n == 0) return;
    // Three points have two sides when open and three when closed. A closed pair has two, there
    // and back.
    const size_t segments = closed ? n : n - 1;
    // `shape_unchanged` is tested first to spare the corner comparison on the later frames of a
    // run, which use what the first frame measured.
    if (!shape_unchanged && !lengths_kept()) {
        const bool keep = n <= kept_points;
        double total = 0.0;
        for (size_t i = 1; i <= segments; ++i) {
            const float length = distance3(points[i - 1]->position, points[i % n]->position);
            total += length;
            if (keep) kept_lengths[i - 1] = length;
        }
        kept_total = total;
        // A path with more than `kept_points` points keeps only its total. The count of 0 matches
        // no path that gets this far, so the lengths are measured again unless `shape_unchanged`
        // is set.
        kept_count = keep ? n : 0;
        kept_closed = closed;
        for (size_t i = 0; keep && i < n; ++i) copy_point(kept_corners[i], points[i]->position);
    }
    // A single point, or points that all stand together.
    if (!(kept_total > 0.0)) {
        // The negated test brings a NaN total here too.
        copy_point(carry_point, points[0]->position);
        return;
    }
    const bool kept = kept_count == n;
    // Sides of 30 and 10 make a total of 40. At phase 0.875, `d` is 35: the first side is used up,
    // leaving 5, and half of the second gives `u` = 0.5.
    double d = phase * kept_total;
    size_t i = 1;
    double s = 0.0;
    for (;; ++i) {
        s = kept ? kept_lengths[i - 1] : distance3(points[i - 1]->position, points[i % n]->position);
        // The last side ends the walk even if rounding leaves `d` a little beyond it, which keeps
        // the index within the path.
        if (s >= d || i == segments) break;
        d -= s;
    }
    const float* p = points[i - 1]->position;
    const float* q = points[i % n]->position;
    // A side of no length, between two points in one place, would otherwise divide by zero.
    const double u = s > 0.0 ? d / s : 0.0;
    carry_point[0] = static_cast<float>(p[0] + u * (q[0] - p[0]));
    carry_point[1] = static_cast<float>(p[1] + u * (q[1] - p[1]));
}

bool TarnwickTransporterPath::lengths_kept() const {
    const size_t n = points.size();
    // The count goes first: it also keeps the loop below within the corners that were stored.
    if (kept_count != n || kept_closed != closed) return false;
    // Compared by bits: a NaN corner is a corner like any other.
    for (size_t i = 0; i < n; ++i)
        if (std::memcmp(kept_corners[i], points[i]->position, sizeof kept_corners[i]) != 0) return false;
    return true;
}

bool TarnwickTransporterPath::is_near(const float* point, float distance) {
    // Only the carry point and the corners count; a spot halfway along a side is not near by
    // itself.
    if (TarnwickTransporter::is_near(point, distance)) return true;
    return std::any_of(points.begin(), points.end(),
                       [&](TarnwickHandle* p) { return distance3(p->position, point) < distance; });
}

void TarnwickTransporterPath::get_attach_point(const float* point, float* out) {
    if (points.empty()) return copy_point(out, carry_point);
    auto nearer = [&](TarnwickHandle* a, TarnwickHandle* b) {
        return distance3(a->position, point) < distance3(b->position, point);
    };
    // Of equally near points the earliest in the path is taken.
    copy_point(out, (*std::min_element(points.begin(), points.end(), nearer))->position);
}

void TarnwickTransporterPath::draw(TarnwickCanvas* g) {
    if (g == nullptr) return;
    const float a = outline_style(g);
    const size_t n = points.size();
    // A closed path of three or more points draws its last side back to the first point too.
    const size_t sides = closed && n >= 3 ? n : std::max<size_t>(n, 1) - 1;
    // A closed pair is drawn as one line, though the carry point travels it both ways. The `max`
    // above keeps an empty path from wrapping the unsigned count below zero.
    for (size_t i = 1; i <= sides; ++i)
        g->line(points[i - 1]->drawn_position[0], points[i - 1]->drawn_position[1], points[i % n]->drawn_position[0],
                points[i % n]->drawn_position[1]);
    for (TarnwickHandle* p : points) {
        p->alpha = a;
        p->draw(g);
    }
    if (n >= 1) g->circle(points[0]->drawn_position[0], points[0]->drawn_position[1], 20.0f);
    g->popStyle();
}
