#pragma once
// What a room loader hands to the entity factories: the audio rate and the way to find a
// sample by name.

#include <functional>
#include <string>

#include "audio/SamplerT.h"

// Returns a new sampler on the named sample, owned by the caller, or null.
using SampleLookup = std::function<ostrel::SamplerT<float>*(const std::string& name)>;

struct EntityLoadContext {
    float sample_rate = 48000.0f;
    SampleLookup find_sample;
};
