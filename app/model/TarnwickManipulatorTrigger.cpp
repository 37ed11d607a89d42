/*
 * Adds a trigger to each TRIGGERED generator in reach and to nearby one-shot transporters. Either
 * pass raises `fired` when it counts more than on its previous run. Drawing takes that flag and
 * flashes the circle.
 */
#include "app/model/TarnwickManipulatorTrigger.h"

#include "app/model/GatheredPositions.h"
#include "app/model/TarnwickCanvas.h"
#include "app/model/TarnwickGenerator.h"
#include "app/model/TarnwickTransporter.h"
#include "app/model/scene_drawing.h"
#include "util/clock.h"

// Leaves `kept_in_entries` false, so the room calls this on every frame, never `apply_settled`.
void TarnwickManipulatorTrigger::apply(const GatheredPositions& frame) {
    if (frame.draws_links) links.clear();
    int count = 0;
    // Ids 64 apart share a bit: 3 and 67 both give bit 3.
    const uint64_t bit = uint64_t{1} << (id % 64);
    // The triggered generators within reach, in list order.
    if (!mute)
        visit_reach(frame, radius * radius, [&](size_t i, float) {
            TarnwickGenerator* g = frame.generators[i];
            if (g->playback != TarnwickGenerator::TRIGGERED) return;
            FrameModulation& left = frame.leave(i);
            ++left.trigger_count;
            left.trigger_mask |= bit;
            ++count;
            const float* p = g->position;
            if (frame.draws_links && links.size() < links.capacity()) links.push_back({p[0], p[1], p[2], 1.0f});
        });
    // One entering as another leaves keeps the count equal and raises nothing.
    if (count > generator_hits) fired.exchange(true);
    generator_hits = count;
}

void TarnwickManipulatorTrigger::apply_to_transporters(std::vector<TarnwickTransporter*>& transporters) {
    int count = 0;
    for (TarnwickTransporter* t : transporters) {
        if (t == nullptr || mute || t->loop) continue;
        // A transporter is not triggered by a manipulator it carries itself.
        if (!t->is_near(position, radius) || t->carries(this)) continue;
        ++t->trigger_count;
        ++count;
    }
    if (count > transporter_hits) fired.exchange(true);
    transporter_hits = count;
}

void TarnwickManipulatorTrigger::draw_inside(TarnwickCanvas* g) {
    const int64_t now = ostrel::elapsedMillis();
    // Taking the flag clears it, so one rise starts one 120 ms flash.
    if (fired.exchange(false)) flash_until = now + 120;
    if (now < flash_until) {
        g->noStroke();
        g->fill(foreground_with_alpha(0.3f));
        g->circle(drawn_position[0], drawn_position[1], 2.0f * radius);
    }
}
