/*
 * Stores a modulated parameter as its value and two factor limits and reads them back; the running
 * offset and factor are not written, and a missing key leaves its member as it was.
 */
#include "app/model/ModulatedParameter.h"

#include <utility>

#include "documents/JSONObject.h"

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
    // step_toward tests the lower limit first, so crossed limits such as 2 and 0.5 are put in
    // order here.
    if (p.min_factor > p.max_factor) std::swap(p.min_factor, p.max_factor);
}
