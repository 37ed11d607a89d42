#pragma once
// One tagged JSON value. Every member exists at once; the tag says which one is meaningful and
// the others stay zero, empty or null. Nested containers are owned and copied deeply.

#include <cstdint>
#include <memory>
#include <string>

namespace ostrel {

class JSONObject;
class JSONArray;

enum JSONValueType : int32_t {
    JSON_NULL = 0,
    JSON_BOOL = 1,
    JSON_INT = 2,
    JSON_FLOAT = 3,
    JSON_STRING = 4,
    JSON_OBJECT = 5,
    JSON_ARRAY = 6,
};

class JSONValue {
  public:
    int32_t type = JSON_NULL;
    bool bool_value = false;
    int64_t int_value = 0;
    double float_value = 0.0;
    std::string string_value;
    std::unique_ptr<JSONObject> object;
    std::unique_ptr<JSONArray> array;

    JSONValue();
    JSONValue(const JSONValue& other);
    JSONValue(JSONValue&& other) noexcept;
    JSONValue& operator=(const JSONValue& other);
    JSONValue& operator=(JSONValue&& other) noexcept;
    ~JSONValue();

    static JSONValue make_null();
    static JSONValue make_bool(bool value);
    static JSONValue make_int(int64_t value);
    static JSONValue make_float(double value);
    static JSONValue make_string(std::string value);
    static JSONValue make_object(const JSONObject& value);
    static JSONValue make_object(JSONObject&& value);
    static JSONValue make_array(const JSONArray& value);
    static JSONValue make_array(JSONArray&& value);

    bool is_null() const { return type == JSON_NULL; }
    bool is_numeric() const { return type == JSON_INT || type == JSON_FLOAT; }
    // A tag without its container (only possible by hand) reads as no container at all.
    bool is_object() const { return type == JSON_OBJECT && object != nullptr; }
    bool is_array() const { return type == JSON_ARRAY && array != nullptr; }

    // The conversions shared by the object and array getters.
    int32_t to_int() const;
    float to_float() const;
};

}  // namespace ostrel
