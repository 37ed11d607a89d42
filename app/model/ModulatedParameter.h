#pragma once
// A generator setting that manipulators push around while it plays: the performer's value,
// this sample's summed offset, and a factor that follows the offset smoothly within limits.

namespace ostrel {
class JSONObject;
}

#include <cmath>
#include <string>

struct ModulatedParameter {
    float value = 0.0f;
    float offset = 0.0f;
    float min_factor = 1.0f;
    float max_factor = 1.0f;
    float factor = 1.0f;
    bool exponential = false;
    // Raised on the audio thread when a sample's modulation gave no finite setting; the main
    // thread reports it (`TarnwickGenerator::take_modulation_fault`).
    bool gave_nonfinite = false;

    ModulatedParameter() = default;
    ModulatedParameter(float value, float min_factor, float max_factor, bool exponential)
        : value(value), min_factor(min_factor), max_factor(max_factor), exponential(exponential) {}

    // One sample of smoothing: a thousandth of the remaining way to the limited target. A
    // factor or setting that would not be finite (offsets or limits beyond the float range)
    // would stay in the filters and phases for good, so that sample's offset is dropped, and
    // when even that gives nothing finite the factor stays where it was.
    void modulate() {
        float next = step(offset);
        if (!std::isfinite(value * next)) {
            gave_nonfinite = true;
            next = step(0.0f);
            if (!std::isfinite(value * next)) next = factor;
        }
        factor = next;
    }
    float effective() const { return value * factor; }
    // Whether a sample with no offset would leave the factor as it is: modulate's outcome,
    // without a copy to run it on.
    bool settled() const {
        const float next = step_toward(1.0f);
        // Not finite, modulate keeps the factor, which equals itself unless it is NaN.
        if (!std::isfinite(value * next)) return factor == factor;
        return next == factor;
    }

    // Whether a sample with this offset would leave the factor as it is. An offset that modulate
    // would drop counts as a change, so that the sample that drops it runs.
    bool settled_under(float with_offset) {
        const float next = step(with_offset);
        return std::isfinite(value * next) && next == factor;
    }

  private:
    // A manipulator that stays put gives the same offset on every sample.
    float exp2_offset = 0.0f;
    float exp2_value = 1.0f;
    float power_of_two(float x) {
        if (x != exp2_offset) {
            exp2_offset = x;
            exp2_value = std::exp2(x);
        }
        return exp2_value;
    }
    float step(float with_offset) {
        float target = 1.0f;
        if (with_offset != 0.0f) target = exponential ? power_of_two(with_offset) : 1.0f + with_offset;
        return step_toward(target);
    }
    // The factor one sample later, on its way to the target within the limits.
    float step_toward(float target) const {
        target = target < min_factor ? min_factor : target > max_factor ? max_factor : target;
        return factor + (target - factor) * 0.001f;
    }
};

void modulated_parameter_to_json(ostrel::JSONObject& json, const std::string& value_key,
                                 const std::string& range_prefix, const ModulatedParameter& p);
void modulated_parameter_from_json(const ostrel::JSONObject& json, const std::string& value_key,
                                   const std::string& range_prefix, ModulatedParameter& p);
