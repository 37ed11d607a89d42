#include "app/model/TarnwickManipulatorTrigger.h"

#include "app/model/TarnwickCanvas.h"
#include "app/model/TarnwickGenerator.h"
#include "app/model/TarnwickRoom.h"
#include "app/model/TarnwickTransporter.h"
#include "app/model/scene_drawing.h"
#include "util/clock.h"

void TarnwickManipulatorTrigger::apply(TarnwickRoom& room) {
    links.clear();
    int count = 0;
    const float r2 = radius * radius;
    const uint64_t bit = uint64_t{1} << (id % 64);
    auto hit = [&](size_t i, TarnwickGenerator * g) __attribute__((always_inline)) {
        room.mark_reached(i);
        ++g->trigger_count;
        g->trigger_mask |= bit;
        ++count;
        const float* p = g->position;
        if (links.size() < links.capacity()) links.push_back({p[0], p[1], p[2], 1.0f});
    };
    const size_t generators = room.generators.size();
    if (mute) {
        // Triggers nothing.
    } else if (room.positions_gathered) {
        // Four distance tests at a time, as the modulating kinds do; the triggered generators
        // within reach then follow in list order. Empty slots and padding are NaN, never within.
        room.visit_gathered_within(position[0], position[1], r2, generators, [&](size_t i, float) {
            TarnwickGenerator* g = room.generators[i];
            if (g->playback == TarnwickGenerator::TRIGGERED) hit(i, g);
        });
    } else {
        for (size_t i = 0; i < generators; ++i) {
            TarnwickGenerator* g = room.generators[i];
            if (g == nullptr || g->playback != TarnwickGenerator::TRIGGERED) continue;
            const float* p = g->get_position();
            const float dx = position[0] - p[0];
            const float dy = position[1] - p[1];
            if (!(r2 > dx * dx + dy * dy)) continue;
            hit(i, g);
        }
    }
    if (count > generator_hits) fired.exchange(true);
    generator_hits = count;
}

void TarnwickManipulatorTrigger::apply_to_transporters(std::vector<TarnwickTransporter*>& transporters) {
    int count = 0;
    for (TarnwickTransporter* t : transporters) {
        if (t == nullptr || mute || t->loop) continue;
        if (!t->is_near(position, radius) || t->carries(this)) continue;
        ++t->trigger_count;
        ++count;
    }
    if (count > transporter_hits) fired.exchange(true);
    transporter_hits = count;
}

std::vector<TweakParameter> TarnwickManipulatorTrigger::get_tweak_parameters() {
    std::vector<TweakParameter> page;
    page.push_back(radius_tweak_parameter());
    page.push_back(TweakParameter::make_bool(
        "MUTE", [this] { return mute; }, [this](bool m) { mute = m; }));
    return page;
}

void TarnwickManipulatorTrigger::draw(TarnwickCanvas* g) {
    if (g == nullptr) return;
    g->pushStyle();
    const float a = entity_alpha(mute);
    draw_links(g, a);
    const int64_t now = ostrel::elapsedMillis();
    if (fired.exchange(false)) flash_until = now + 120;
    if (now < flash_until) {
        g->noStroke();
        g->fill(foreground_with_alpha(0.3f));
        g->circle(drawn_position[0], drawn_position[1], 2.0f * radius);
    }
    g->noFill();
    g->stroke(foreground_with_alpha(a));
    g->strokeWeight(1.0f);
    g->circle(drawn_position[0], drawn_position[1], 2.0f * radius);
    g->popStyle();
    draw_entity_icon(g, *this, icon_position, a, 48.0f);
}
