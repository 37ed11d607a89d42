#include "app/model/SceneHost.h"

constinit SceneHost scene_host;

float host_step_frequency(float frequency, int32_t steps) {
    return scene_host.step_frequency ? scene_host.step_frequency(frequency, steps) : frequency;
}

std::vector<std::string> host_sample_names() {
    return scene_host.sample_names ? scene_host.sample_names() : std::vector<std::string>{};
}

ostrel::SamplerT<float>* host_sampler_for_sample(const std::string& name) {
    return scene_host.sampler_for_sample ? scene_host.sampler_for_sample(name) : nullptr;
}
