#include "app/model/ModulatedParameter.h"

#include <cmath>
#include <utility>

#include "documents/JSONObject.h"

void ModulatedParameter::modulate() {
    float target = 1.0f;
    if (offset != 0.0f) target = exponential ? std::exp2(offset) : 1.0f + offset;
    if (target < min_factor) {
        target = min_factor;
    } else if (target > max_factor) {
        target = max_factor;
    }
    factor += (target - factor) * 0.001f;
}

void modulated_parameter_to_json(ostrel::JSONObject& json, const std::string& value_key,
                                 const std::string& range_prefix, const ModulatedParameter& p) {
    json.setFloat(value_key, p.value);
    json.setFloat(range_prefix + "_min", p.min_factor);
    json.setFloat(range_prefix + "_max", p.max_factor);
}

void modulated_parameter_from_json(const ostrel::JSONObject& json, const std::string& value_key,
                                   const std::string& range_prefix, ModulatedParameter& p) {
    if (json.hasKey(value_key)) p.value = json.getFloat(value_key);
    if (json.hasKey(range_prefix + "_min")) p.min_factor = json.getFloat(range_prefix + "_min");
    if (json.hasKey(range_prefix + "_max")) p.max_factor = json.getFloat(range_prefix + "_max");
    if (p.min_factor > p.max_factor) std::swap(p.min_factor, p.max_factor);
}
