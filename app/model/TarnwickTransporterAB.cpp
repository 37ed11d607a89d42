/*
 * Places the carry point on the straight line between two handles, at the share of the way given
 * by the base's `phase`: 0 is handle A and 1 is handle B. Nothing about the line is stored, so a
 * moved handle counts from the next placing on. Picking and attaching choose the nearer handle,
 * while drawing, saving and the radius treat both as a pair.
 */
#include "app/model/TarnwickTransporterAB.h"

#include "app/model/TarnwickCanvas.h"
#include "documents/JSONObject.h"

// `handle_radius` is declared after the handles, so it has no value yet while they are built and
// can't be passed to them here.
TarnwickTransporterAB::TarnwickTransporterAB(float sample_rate)
    : TarnwickTransporter(sample_rate), handle_a(this), handle_b(this) {}

void TarnwickTransporterAB::set_radius(float r) {
    handle_radius = r;
    handle_a.radius = r;
    handle_b.radius = r;
}

void TarnwickTransporterAB::draw_ring(TarnwickCanvas* g, float margin) {
    handle_a.draw_ring(g, margin);
    handle_b.draw_ring(g, margin);
}

// The pointers lead to members, so they last only as long as this transporter and must not be
// deleted.
void TarnwickTransporterAB::collect_children(std::vector<TarnwickEntity*>& out) {
    out.push_back(&handle_a);
    out.push_back(&handle_b);
}

TarnwickEntity* TarnwickTransporterAB::hit_test(const float* point, float& best_distance) {
    // Only the nearer handle may be hit.
    const bool a = distance3(handle_a.icon_position, point) < distance3(handle_b.icon_position, point);
    return (a ? handle_a : handle_b).hit_test(point, best_distance);
}

void TarnwickTransporterAB::position_to_json(ostrel::JSONObject& json) {
    json.setFloat("radius", handle_radius);
    vec2_to_json(json, "position_a", handle_a.position);
    vec2_to_json(json, "position_b", handle_b.position);
    id_to_json(json, "handle_a_id", handle_a.id);
    id_to_json(json, "handle_b_id", handle_b.id);
}

void TarnwickTransporterAB::position_from_json(const ostrel::JSONObject& json) {
    if (json.hasKey("radius")) set_radius(json.getFloat("radius"));
    float p[3];
    if (point_from_json(json, "position_a", p)) handle_a.set_position(p);
    if (point_from_json(json, "position_b", p)) handle_b.set_position(p);
    id_from_json(json, "handle_a_id", handle_a.id);
    id_from_json(json, "handle_b_id", handle_b.id);
}

void TarnwickTransporterAB::place_carry_point() {
    // With A at (100, 50), B at (300, 150) and a phase of 0.25, the point is (100 + 0.25 * 200, 50
    // + 0.25 * 100) = (150, 75).
    const double t = phase;
    const float* a = handle_a.position;
    const float* b = handle_b.position;
    const float dx = b[0] - a[0];
    const float dy = b[1] - a[1];
    carry_point[0] = static_cast<float>(a[0] + t * dx);
    carry_point[1] = static_cast<float>(a[1] + t * dy);
}

bool TarnwickTransporterAB::is_near(const float* point, float distance) {
    return TarnwickTransporter::is_near(point, distance) || distance3(handle_a.position, point) < distance ||
           distance3(handle_b.position, point) < distance;
}

void TarnwickTransporterAB::get_attach_point(const float* point, float* out) {
    // On a tie the comparison is false and B is taken.
    const bool a = distance3(handle_a.position, point) < distance3(handle_b.position, point);
    copy_point(out, a ? handle_a.position : handle_b.position);
}

void TarnwickTransporterAB::draw(TarnwickCanvas* g) {
    if (g == nullptr) return;
    const float a = outline_style(g);
    g->line(handle_a.drawn_position[0], handle_a.drawn_position[1], handle_b.drawn_position[0],
            handle_b.drawn_position[1]);
    handle_a.alpha = a;
    handle_b.alpha = a;
    handle_a.draw(g);
    handle_b.draw(g);
    g->circle(handle_a.drawn_position[0], handle_a.drawn_position[1], 20.0f);
    g->popStyle();
}
