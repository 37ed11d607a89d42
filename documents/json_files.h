#pragma once
// JSON documents in files. Loaders return a new document that the caller owns, or null after a
// warning; savers replace the file and return false when nothing or not all of it was written.

#include <string>

namespace ostrel {

class JSONObject;
class JSONArray;

JSONObject* loadJSONObject(const std::string& path);
JSONArray* loadJSONArray(const std::string& path);
bool saveJSONObject(const JSONObject* object, const std::string& path, int indent);
bool saveJSONArray(const JSONArray* array, const std::string& path, int indent);

}  // namespace ostrel
