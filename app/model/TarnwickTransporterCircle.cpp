/*
 * Places the carry point on a circle, at an angle made of the phase as a share of a full turn and
 * the rotation in degrees. The cosine and sine are kept between placings and taken again only when
 * phase or rotation has changed; centre and radius are applied fresh each time, so moving or
 * resizing needs no reset.
 */
#include "app/model/TarnwickTransporterCircle.h"

#include <bit>
#include <cmath>
#include <limits>

#include "app/model/TarnwickCanvas.h"
#include "app/model/scene_drawing.h"
#include "documents/JSONObject.h"
#include "util/clock.h"
#include "util/formatting.h"

void TarnwickTransporterCircle::turn() {
    if (std::bit_cast<uint32_t>(rotation) != turned_rotation) {
        turn_origin = ostrel::radians(rotation - 90.0f);
        turned_rotation = std::bit_cast<uint32_t>(rotation);
    }
    // At rotation 0 the origin is -90 degrees, so phase 0 gives sine -1, straight above the
    // centre, and phase 0.25 gives cosine 1, to its right.
    const double theta = phase * 6.2831854820251465 + static_cast<double>(turn_origin);
    turn_cos = std::cos(theta);
    turn_sin = std::sin(theta);
    turned_phase = std::bit_cast<uint64_t>(phase);
}

void TarnwickTransporterCircle::place_carry_point() {
    if (std::bit_cast<uint64_t>(phase) != turned_phase || std::bit_cast<uint32_t>(rotation) != turned_rotation) turn();
    carry_point[0] = static_cast<float>(centre[0] + static_cast<double>(radius) * turn_cos);
    carry_point[1] = static_cast<float>(centre[1] + static_cast<double>(radius) * turn_sin);
}

void TarnwickTransporterCircle::set_rotation(float degrees) {
    // Keeps NaN out of `rotation`, which the first placing relies on.
    if (!std::isfinite(degrees)) return;
    // The inner remainder keeps the sign of its input, hence the added turn: -90 becomes 270,
    // while 450 becomes 90, then 450, then 90 again.
    rotation = std::fmod(std::fmod(degrees, 360.0f) + 360.0f, 360.0f);
}

TweakParameter TarnwickTransporterCircle::rotation_tweak_parameter() {
    return TweakParameter(
        "ROTATION", [this] { return rotation; }, [this](float a) { set_rotation(a); }, 1.0f, 45.0f,
        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
        [this] { return ostrel::formatNumber(rotation, 0) + "deg"; });
}

std::vector<TweakParameter> TarnwickTransporterCircle::get_tweak_parameters() {
    std::vector<TweakParameter> page = TarnwickTransporter::get_tweak_parameters();
    // Index 4 lies between START and MUTE, so this depends on the order of the base's page.
    page.insert(page.begin() + 4, {rotation_tweak_parameter(), radius_tweak_parameter()});
    return page;
}

void TarnwickTransporterCircle::to_json(ostrel::JSONObject& json) {
    TarnwickTransporter::to_json(json);
    json.setFloat("rotation", rotation);
}

void TarnwickTransporterCircle::from_json(const ostrel::JSONObject& json) {
    TarnwickTransporter::from_json(json);
    if (json.hasKey("rotation")) set_rotation(json.getFloat("rotation"));
}

void TarnwickTransporterCircle::draw(TarnwickCanvas* g) {
    if (g == nullptr) return;
    const float a = outline_style(g);
    // Taken afresh, since `turn_origin` follows a new rotation only at the next placing.
    const float phi = ostrel::radians(rotation - 90.0f);
    const float c = std::cos(phi), s = std::sin(phi);
    const float* p = drawn_position;
    g->strokeWeight(4.0f);
    g->line(p[0] + (radius - 10.0f) * c, p[1] + (radius - 10.0f) * s, p[0] + (radius + 10.0f) * c,
            p[1] + (radius + 10.0f) * s);
    g->strokeWeight(1.0f);
    g->circle(p[0], p[1], 2.0f * radius);
    g->popStyle();
    draw_entity_icon(g, *this, icon_position, a, 48.0f);
}
