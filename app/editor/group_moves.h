#pragma once
// Two operations several editor commands share: moving an entity together with the points it
// owns, and giving a sampler generator a new sample (or none) while it keeps its sample name.

namespace ostrel {
template <typename T>
class SamplerT;
}

class TarnwickEntity;
class TarnwickGeneratorSampler;

// Adds the offset (x, y, z) to the entity's position, or to each of its owned points when it has some
// (a transporter with handles follows them). Animated moves are a performer's moves
// (`move_to`); the others plain placement (`set_position`).
void move_entity_group(TarnwickEntity* entity, const float* offset, bool animated);

// The generator's member operation `replace_sampler`, kept beside the other shared editor
// operations. Takes ownership of the sample; null leaves the generator silent. The generator's
// sample name is never changed, so a later reload that finds the name plays it again.
void replace_sampler(TarnwickGeneratorSampler& generator, ostrel::SamplerT<float>* sample);
