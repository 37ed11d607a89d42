/*
 * Moves whole entities by an offset and swaps the sample of a sampler generator. The two functions
 * share no state.
 */
#include "app/editor/group_moves.h"

#include <vector>

#include "app/model/TarnwickEntity.h"
#include "app/model/TarnwickGeneratorSampler.h"
#include "audio/SamplerT.h"

void move_entity_group(TarnwickEntity* entity, const float* offset, bool animated) {
    if (entity == nullptr) return;
    std::vector<TarnwickEntity*> points;
    entity->collect_children(points);
    // An entity with children is moved through them alone; one without is its own single point.
    if (points.empty()) points.push_back(entity);
    for (TarnwickEntity* e : points) {
        const float* at = e->get_position();
        const float to[3] = {at[0] + offset[0], at[1] + offset[1], at[2] + offset[2]};
        if (animated)
            e->move_to(to);
        else
            e->set_position(to);
    }
}

void replace_sampler(TarnwickGeneratorSampler& generator, ostrel::SamplerT<float>* sample) {
    // Handing back the sample it already plays must not delete it under itself.
    if (sample != nullptr && sample == generator.sample.get()) return;
    // The generator takes ownership of the new sample and gives up the one it held before.
    generator.sample.reset(sample);
    // Null leaves the generator without a sample, so its voice state is cleared and the setup
    // below, which needs one, is skipped.
    if (sample == nullptr) {
        generator.last_output = 0.0f;
        generator.voice_active = false;
        generator.pending_mode = 0;
        return;
    }
    sample->listeners.push_back(&generator);
    sample->amplitude = 0.7f;
    sample->interpolation = 1;
    generator.apply_section();
    generator.pending_mode = 0;
    generator.switch_fade = 1.0f;
    generator.set_loop_mode(generator.playback == TarnwickGenerator::TRIGGERED
                                ? TarnwickGeneratorSampler::LOOP_STOP
                                : TarnwickGeneratorSampler::LOOP_CROSSFADED);
}
