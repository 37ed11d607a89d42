/*
 * Hands out samplers that play sample data already loaded. A lookup walks the list in order, takes
 * the first entry whose name matches and builds a new sampler on that entry's buffer, so the
 * loaded list must outlive the samplers made from it.
 */
#include "app/shell/sample_lookup.h"

std::vector<ostrel::SamplerT<float>*> loaded_samples;

std::vector<std::string> sample_names() {
    std::vector<std::string> names;
    names.reserve(loaded_samples.size());
    for (const ostrel::SamplerT<float>* s : loaded_samples)
        if (s != nullptr) names.push_back(s->name);
    return names;
}

ostrel::SamplerT<float>* make_sampler_for_sample_in(const std::vector<ostrel::SamplerT<float>*>& samples,
                                                    const std::string& name) {
    for (const ostrel::SamplerT<float>* s : samples) {
        if (s == nullptr || s->name != name) continue;
        auto* shared = new ostrel::SamplerT<float>(s->buffer, s->length, s->sample_rate);
        // Otherwise deleting this sampler would free the buffer that the loaded one still plays.
        shared->owns_buffer = false;
        shared->name = s->name;
        return shared;
    }
    return nullptr;
}

ostrel::SamplerT<float>* make_sampler_for_sample(const std::string& name) {
    return make_sampler_for_sample_in(loaded_samples, name);
}

void clear_samplers(std::vector<ostrel::SamplerT<float>*>& samples) {
    for (ostrel::SamplerT<float>* s : samples) delete s;
    samples.clear();
}
