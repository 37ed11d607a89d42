#pragma once
// A JSON array: values in index order. Getters never throw: a bad index or a mistyped value
// warns and gives a neutral value. Setters past the end grow the array with nulls.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ostrel {

class JSONValue;
class JSONObject;

class JSONArray {
  public:
    using Vector = std::vector<JSONValue>;

    JSONArray();
    JSONArray(const JSONArray& other);
    JSONArray(JSONArray&& other) noexcept;
    JSONArray& operator=(const JSONArray& other);
    JSONArray& operator=(JSONArray&& other) noexcept;
    ~JSONArray();

    uint64_t size() const;

    std::string getString(int index) const;
    int getInt(int index) const;
    float getFloat(int index) const;
    bool getBoolean(int index) const;
    JSONArray* getJSONArray(int index) const;
    JSONObject* getJSONObject(int index) const;
    bool isNull(int index) const;

    std::vector<std::string> getStringArray() const;
    std::vector<int> getIntArray() const;

    void append(const std::string& value);
    void append(const char* value);
    void append(int value);
    void append(float value);
    void append(bool value);
    void append(const JSONObject& value);
    void append(const JSONArray& value);

    void setString(int index, const std::string& value);
    void setInt(int index, int value);
    void setFloat(int index, float value);
    void setBoolean(int index, bool value);
    void setJSONObject(int index, const JSONObject& value);
    void setJSONArray(int index, const JSONArray& value);

    void remove(int index);

    std::string format(int indent) const;

    // Values in order; a moved-from array has none.
    const Vector& values() const;
    // Stores a value as it is (the reader's entry point).
    void append_value(JSONValue value);

  private:
    const JSONValue* at(int index) const;
    bool in_bounds(int index) const;
    void set_value(int index, JSONValue value);

    std::unique_ptr<Vector> values_;
};

}  // namespace ostrel
