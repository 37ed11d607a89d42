#pragma once
// The open project's samples and the lookups that hand entities their own playheads on them.
// Entities never own a loaded sample: each gets a sampler that shares its buffer.

#include <string>
#include <vector>

#include "audio/SamplerT.h"

// Owned, in ascending byte order of their names; each sampler's name is its sample name.
extern std::vector<ostrel::SamplerT<float>*> loaded_samples;

// The names of loaded_samples in their order, null entries skipped.
std::vector<std::string> sample_names();
// A new sampler on the buffer of the first sample named `name` (byte for byte), or null.
ostrel::SamplerT<float>* make_sampler_for_sample(const std::string& name);
ostrel::SamplerT<float>* make_sampler_for_sample_in(const std::vector<ostrel::SamplerT<float>*>& samples,
                                                    const std::string& name);
// Deletes every sampler (and the buffers they own) and empties the list.
void clear_samplers(std::vector<ostrel::SamplerT<float>*>& samples);
