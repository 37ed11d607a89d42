#pragma once
// The JSON writer: keys in sorted order, floats always with a point or an exponent so that they
// read back as floats. An indent of 0 or less writes compact text.

#include <string>

namespace ostrel {

class JSONObject;
class JSONArray;
class JSONValue;

std::string format_json_object(const JSONObject& object, int indent, int depth);
std::string format_json_array(const JSONArray& array, int indent, int depth);
std::string format_json_value(const JSONValue& value, int indent, int depth);
std::string format_json_float(double value);
std::string quote_json_string(const std::string& bytes);

}  // namespace ostrel
