#pragma once
// A JSON object: keys kept in byte order (std::string compares as unsigned bytes), each at most
// once. Getters never throw: a missing or mistyped key warns and gives a neutral value.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ostrel {

class JSONValue;
class JSONArray;

class JSONObject {
  public:
    using Map = std::map<std::string, JSONValue>;

    JSONObject();
    JSONObject(const JSONObject& other);
    JSONObject(JSONObject&& other) noexcept;
    JSONObject& operator=(const JSONObject& other);
    JSONObject& operator=(JSONObject&& other) noexcept;
    ~JSONObject();

    std::string getString(const std::string& key) const;
    int getInt(const std::string& key) const;
    float getFloat(const std::string& key) const;
    bool getBoolean(const std::string& key) const;
    JSONArray* getJSONArray(const std::string& key) const;
    JSONObject* getJSONObject(const std::string& key) const;
    bool hasKey(const std::string& key) const;
    bool isNull(const std::string& key) const;

    void setString(const std::string& key, const std::string& value);
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setBoolean(const std::string& key, bool value);
    void setJSONObject(const std::string& key, const JSONObject& value);
    void setJSONArray(const std::string& key, const JSONArray& value);

    std::string format(int indent) const;

    // Entries in key order; a moved-from object has none.
    std::vector<std::string> keys() const;
    std::size_t size() const;
    const JSONValue* find(const std::string& key) const;
    const Map& values() const;
    // Stores a value as it is (the reader's entry point); replaces an existing key.
    void set_value(const std::string& key, JSONValue value);

  private:
    std::unique_ptr<Map> map_;
};

}  // namespace ostrel
