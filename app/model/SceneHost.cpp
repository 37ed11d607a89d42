/*
 * Calls through the host's function pointers, with a fallback where one is null: the frequency
 * unchanged, an empty list or a null sampler.
 */
#include "app/model/SceneHost.h"

constinit SceneHost scene_host;

float host_step_frequency(float frequency, int32_t steps) {
    return scene_host.scale_step ? scene_host.scale_step(frequency, steps) : frequency;
}

std::vector<std::string> host_sample_names() {
    return scene_host.list_samples ? scene_host.list_samples() : std::vector<std::string>{};
}

ostrel::SamplerT<float>* host_sampler_for_sample(const std::string& name) {
    return scene_host.share_sample ? scene_host.share_sample(name) : nullptr;
}
