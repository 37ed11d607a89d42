/*
 * Holds a JSON array as a heap vector of JSONValue, whose pointer is null once the array has been
 * moved from. Reads go through values(), which shows a null pointer as an empty vector, and the
 * append and set methods create the vector again when needed. The typed getters look an element up
 * with at() and answer a bad index or a wrong type with a warning and a neutral value instead of
 * an exception.
 */
#include "documents/JSONArray.h"

#include <utility>

#include "documents/JSONObject.h"
#include "documents/JSONValue.h"
#include "documents/json_format.h"
#include "runtime/logging.h"

namespace ostrel {

namespace {
const JSONArray::Vector empty_vector;
}

JSONArray::JSONArray() : values_(std::make_unique<Vector>()) {}
JSONArray::JSONArray(const JSONArray& other) : values_(std::make_unique<Vector>(other.values())) {}
// Leaves other with a null values_, so code that dereferences values_ directly must first create
// it or prove the array non-empty.
JSONArray::JSONArray(JSONArray&& other) noexcept : values_(std::move(other.values_)) {}

// The copy is complete before the old vector is released, so other may be an array nested inside
// this one, and a copy that throws leaves this array unchanged.
JSONArray& JSONArray::operator=(const JSONArray& other) {
    if (this != &other) values_ = std::make_unique<Vector>(other.values());
    return *this;
}

JSONArray& JSONArray::operator=(JSONArray&& other) noexcept {
    if (this != &other) values_ = std::move(other.values_);
    return *this;
}

JSONArray::~JSONArray() = default;

const JSONArray::Vector& JSONArray::values() const { return values_ ? *values_ : empty_vector; }

uint64_t JSONArray::size() const { return values().size(); }

bool JSONArray::in_bounds(int index) const { return index >= 0 && static_cast<uint64_t>(index) < size(); }

// The pointer leads into the vector's storage, so an append, a growing set or a remove can leave
// it dangling.
const JSONValue* JSONArray::at(int index) const {
    if (!in_bounds(index)) {
        warning("JSONArray: index out of bounds: ", index);
        return nullptr;
    }
    return &values()[static_cast<std::size_t>(index)];
}

// Numbers are not converted to text; they give an empty string. A bad index logs two warnings, one
// from at() and one here, whereas getInt and getFloat return before their second.
std::string JSONArray::getString(int index) const {
    const JSONValue* v = at(index);
    if (!v || v->type != JSON_STRING) {
        warning("JSONArray::getString: not a string at ", index);
        return "";
    }
    return v->string_value;
}

int JSONArray::getInt(int index) const {
    const JSONValue* v = at(index);
    if (!v) return 0;
    if (!v->is_numeric()) {
        warning("JSONArray::getInt: not numeric at ", index);
        return 0;
    }
    return v->to_int();
}

float JSONArray::getFloat(int index) const {
    const JSONValue* v = at(index);
    if (!v) return 0.0f;
    if (!v->is_numeric()) {
        warning("JSONArray::getFloat: not numeric at ", index);
        return 0.0f;
    }
    return v->to_float();
}

bool JSONArray::getBoolean(int index) const {
    const JSONValue* v = at(index);
    if (!v || v->type != JSON_BOOL) {
        warning("JSONArray::getBoolean: not a bool at ", index);
        return false;
    }
    return v->bool_value;
}

// The pointer is borrowed, so the caller must not delete it. It is non-const although this method
// is const, so the nested array can be changed through it.
JSONArray* JSONArray::getJSONArray(int index) const {
    const JSONValue* v = at(index);
    if (!v || !v->is_array()) {
        warning("JSONArray::getJSONArray: not an array at ", index);
        return nullptr;
    }
    return v->array.get();
}

JSONObject* JSONArray::getJSONObject(int index) const {
    const JSONValue* v = at(index);
    if (!v || !v->is_object()) {
        warning("JSONArray::getJSONObject: not an object at ", index);
        return nullptr;
    }
    return v->object.get();
}

// An index out of bounds also counts as null, after the warning from at(), so true does not prove
// that an element exists.
bool JSONArray::isNull(int index) const {
    const JSONValue* v = at(index);
    return !v || v->is_null();
}

// Elements that are not strings become empty strings without a warning, which keeps each result at
// its element's index.
std::vector<std::string> JSONArray::getStringArray() const {
    std::vector<std::string> result;
    result.reserve(values().size());
    for (const JSONValue& v : values()) result.push_back(v.type == JSON_STRING ? v.string_value : std::string());
    return result;
}

std::vector<int> JSONArray::getIntArray() const {
    std::vector<int> result;
    result.reserve(values().size());
    for (const JSONValue& v : values()) result.push_back(v.to_int());
    return result;
}

void JSONArray::append_value(JSONValue value) {
    if (!values_) values_ = std::make_unique<Vector>();
    values_->push_back(std::move(value));
}

void JSONArray::append(const std::string& value) { append_value(JSONValue::make_string(value)); }
// Without this overload a string literal would choose append(bool), because pointer to bool is a
// standard conversion and is preferred over constructing a std::string.
void JSONArray::append(const char* value) { append_value(JSONValue::make_string(value ? value : "")); }
void JSONArray::append(int value) { append_value(JSONValue::make_int(value)); }
void JSONArray::append(float value) { append_value(JSONValue::make_float(value)); }
void JSONArray::append(bool value) { append_value(JSONValue::make_bool(value)); }
void JSONArray::append(const JSONObject& value) { append_value(JSONValue::make_object(value)); }
void JSONArray::append(const JSONArray& value) { append_value(JSONValue::make_array(value)); }

// Unlike the getters, accepts an index past the end and grows the array to reach it: index 5 in an
// array of two resizes it to six, with default JSONValues in slots 2 to 4. An existing element is
// replaced whole, so its type may change.
void JSONArray::set_value(int index, JSONValue value) {
    if (index < 0) {
        warning("JSONArray: index out of bounds: ", index);
        return;
    }
    if (!values_) values_ = std::make_unique<Vector>();
    const auto slot = static_cast<std::size_t>(index);
    if (slot >= values_->size()) values_->resize(slot + 1);
    (*values_)[slot] = std::move(value);
}

void JSONArray::setString(int index, const std::string& value) { set_value(index, JSONValue::make_string(value)); }
void JSONArray::setInt(int index, int value) { set_value(index, JSONValue::make_int(value)); }
void JSONArray::setFloat(int index, float value) { set_value(index, JSONValue::make_float(value)); }
void JSONArray::setBoolean(int index, bool value) { set_value(index, JSONValue::make_bool(value)); }
void JSONArray::setJSONObject(int index, const JSONObject& value) { set_value(index, JSONValue::make_object(value)); }
void JSONArray::setJSONArray(int index, const JSONArray& value) { set_value(index, JSONValue::make_array(value)); }

// The bounds check also covers a null values_, whose size counts as 0. Later elements move down by
// one: removing index 1 of three puts the last at index 1, so a loop that removes several should
// run from the end.
void JSONArray::remove(int index) {
    if (!in_bounds(index)) {
        warning("JSONArray::remove: index out of bounds: ", index);
        return;
    }
    values_->erase(values_->begin() + index);
}

std::string JSONArray::format(int indent) const { return format_json_array(*this, indent, 0); }

}  // namespace ostrel
