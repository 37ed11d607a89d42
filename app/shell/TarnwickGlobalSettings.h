#pragma once
// The project-wide settings: default sample, pitch grid, snapping, tempo and quantisation,
// master gain and reverb. One live instance, guarded by scene_mutex like the scene; the scene
// reads the part it plays by (SceneSettings) through its host record.

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/SceneSettings.h"

namespace ostrel {
class JSONObject;
}
class TweakParameter;

class TarnwickGlobalSettings : public SceneSettings {
  public:
    static constexpr int32_t DEFAULT_SCALE = 17;  // "MAJOR_CHORD_7"

    std::string sample;
    int32_t scale = DEFAULT_SCALE;
    int32_t root = 0;
    float tune = 440.0f;
    bool explode_on_hover = true;
    float master = 1.0f;
    float reverb_wet = 0.3333f;
    float reverb_room = 0.5f;
    float reverb_damp = 0.5f;

    float scale_degree_frequency(uint32_t base_note, int32_t degree) const;
    float step_frequency(float frequency, int32_t steps) const;

    // -1 without loaded samples; else the index of `sample` among them, 0 when absent.
    int32_t sample_index() const;
    int32_t sample_index(const std::vector<std::string>& names) const;

    void to_json(ostrel::JSONObject& out) const;
    void to_json(ostrel::JSONObject& out, const std::vector<std::string>& names) const;
    void from_json(const ostrel::JSONObject& in);

    // The parameter panel's global page, bound to this instance.
    std::vector<TweakParameter> get_tweak_parameters();
    static TweakParameter reverb_tweak_parameter(const std::string& name, float& value);
};

TarnwickGlobalSettings& global_settings();

// The index of the sync division nearest to a quantisation length in beats.
int32_t nearest_sync_division(float beats);
