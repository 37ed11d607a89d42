#pragma once
// What the scene reads of the instrument that plays it: the live global settings, the scale's
// pitch steps, the transport's beat and the loaded samples. The shell owns all of them and fills
// `scene_host` while its files initialise; the model reads through it and knows nothing of the
// shell. Unfilled (the model on its own), the scene plays by the default settings at beat 0,
// with no scale and no samples. What it points at is guarded by scene_mutex like the scene.

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/SceneSettings.h"

namespace ostrel {
template <typename T>
class SamplerT;
}

using SampleNamesSource = std::vector<std::string> (*)();

struct SceneHost {
    const SceneSettings* settings = nullptr;
    const double* beat = nullptr;
    // The frequency moved by steps along the settings' scale.
    float (*scale_step)(float frequency, int32_t steps) = nullptr;
    // The loaded samples' names in library order, and a new sampler sharing the buffer of the
    // one of a name (null without one).
    SampleNamesSource list_samples = nullptr;
    ostrel::SamplerT<float>* (*share_sample)(const std::string& name) = nullptr;
};

extern constinit SceneHost scene_host;

inline const SceneSettings& host_settings() {
    static constexpr SceneSettings defaults;
    return scene_host.settings ? *scene_host.settings : defaults;
}

inline double host_beat() { return scene_host.beat ? *scene_host.beat : 0.0; }

float host_step_frequency(float frequency, int32_t steps);
std::vector<std::string> host_sample_names();
ostrel::SamplerT<float>* host_sampler_for_sample(const std::string& name);
