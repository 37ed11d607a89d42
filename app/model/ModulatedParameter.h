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

    ModulatedParameter() = default;
    ModulatedParameter(float value, float min_factor, float max_factor, bool exponential)
        : value(value), min_factor(min_factor), max_factor(max_factor), exponential(exponential) {}

    // One sample of smoothing: a thousandth of the remaining way to the limited target.
    void modulate() {
        float target = 1.0f;
        if (offset != 0.0f) target = exponential ? std::exp2(offset) : 1.0f + offset;
        if (target < min_factor) {
            target = min_factor;
        } else if (target > max_factor) {
            target = max_factor;
        }
        factor += (target - factor) * 0.001f;
    }
    float effective() const { return value * factor; }
};

void modulated_parameter_to_json(ostrel::JSONObject& json, const std::string& value_key,
                                 const std::string& range_prefix, const ModulatedParameter& p);
void modulated_parameter_from_json(const ostrel::JSONObject& json, const std::string& value_key,
                                   const std::string& range_prefix, ModulatedParameter& p);
