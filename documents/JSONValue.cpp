/*
 * Gives JSON values deep copies and moves that leave the source null. Each factory starts from a
 * null value, then sets the tag together with the member it selects, so the other members keep
 * their defaults. Copying clones nested objects and arrays, which copy their own values in turn,
 * so the recursion follows the nesting. The move constructor and the copy assignment both end in
 * the move assignment, the one place that resets a source.
 */
#include "documents/JSONValue.h"

#include <cmath>
#include <limits>
#include <utility>

#include "documents/JSONArray.h"
#include "documents/JSONObject.h"

namespace ostrel {

JSONValue::JSONValue() = default;

JSONValue::JSONValue(const JSONValue& other)
    : type(other.type),
      bool_value(other.bool_value),
      int_value(other.int_value),
      float_value(other.float_value),
      string_value(other.string_value),
      object(other.object ? std::make_unique<JSONObject>(*other.object) : nullptr),
      array(other.array ? std::make_unique<JSONArray>(*other.array) : nullptr) {}

// Moves as the assignment does, which leaves `other` a null value.
JSONValue::JSONValue(JSONValue&& other) noexcept { *this = std::move(other); }

JSONValue& JSONValue::operator=(const JSONValue& other) {
    if (this != &other) {
        // Copying first lets `other` live inside this value's own containers, and leaves this
        // value unchanged if the copy throws.
        JSONValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

JSONValue& JSONValue::operator=(JSONValue&& other) noexcept {
    if (this != &other) {
        type = other.type;
        bool_value = other.bool_value;
        int_value = other.int_value;
        float_value = other.float_value;
        string_value = std::move(other.string_value);
        object = std::move(other.object);
        array = std::move(other.array);
        // The moved pointers are already null, so the tag must be reset with them, or the source
        // would still claim a container.
        other.type = JSON_NULL;
        other.bool_value = false;
        other.int_value = 0;
        other.float_value = 0.0;
        // A moved-from string has unspecified content, hence the explicit clear.
        other.string_value.clear();
    }
    return *this;
}

// Defined here because the unique pointers need the complete JSONObject and JSONArray types to
// delete them.
JSONValue::~JSONValue() = default;

JSONValue JSONValue::make_null() { return JSONValue(); }

JSONValue JSONValue::make_bool(bool value) {
    JSONValue v;
    v.type = JSON_BOOL;
    v.bool_value = value;
    return v;
}

JSONValue JSONValue::make_int(int64_t value) {
    JSONValue v;
    v.type = JSON_INT;
    v.int_value = value;
    return v;
}

JSONValue JSONValue::make_float(double value) {
    JSONValue v;
    v.type = JSON_FLOAT;
    v.float_value = value;
    return v;
}

JSONValue JSONValue::make_string(std::string value) {
    JSONValue v;
    v.type = JSON_STRING;
    v.string_value = std::move(value);
    return v;
}

// The explicit temporary selects the overload for rvalues; passing `value` on directly would call
// this function again.
JSONValue JSONValue::make_object(const JSONObject& value) { return make_object(JSONObject(value)); }

JSONValue JSONValue::make_object(JSONObject&& value) {
    JSONValue v;
    v.type = JSON_OBJECT;
    v.object = std::make_unique<JSONObject>(std::move(value));
    return v;
}

JSONValue JSONValue::make_array(const JSONArray& value) { return make_array(JSONArray(value)); }

JSONValue JSONValue::make_array(JSONArray&& value) {
    JSONValue v;
    v.type = JSON_ARRAY;
    v.array = std::make_unique<JSONArray>(std::move(value));
    return v;
}

int32_t JSONValue::to_int() const {
    if (type == JSON_INT) return static_cast<int32_t>(int_value);  // the low 32 bits, by design
    // NaN has to be caught here, since it fails both range comparisons below and would reach the
    // cast.
    if (type != JSON_FLOAT || std::isnan(float_value)) return 0;
    // Truncation toward zero, saturated: a plain cast of an out-of-range double is undefined.
    constexpr double lowest = std::numeric_limits<int32_t>::min();
    // Both limits are exact as doubles, so the comparisons lose nothing: 3e9 gives 2147483647.
    constexpr double highest = std::numeric_limits<int32_t>::max();
    if (float_value <= lowest) return std::numeric_limits<int32_t>::min();
    if (float_value >= highest) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(float_value);
}

float JSONValue::to_float() const {
    if (type == JSON_INT) return static_cast<float>(int_value);
    if (type != JSON_FLOAT) return 0.0f;
    constexpr double largest = std::numeric_limits<float>::max();
    // The range is checked before the cast because converting a double beyond float's range is
    // undefined: 1e39 becomes infinity. NaN fails both tests and stays NaN.
    if (float_value > largest) return std::numeric_limits<float>::infinity();
    if (float_value < -largest) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(float_value);
}

}  // namespace ostrel
