#pragma once
// The JSON reader: recursive descent over one text held in memory. Lenient about literals,
// numbers, escapes and text after the root; strict about structure. A syntax error throws
// json_parse_error, whose text the file loaders log; they never let it escape.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "documents/JSONArray.h"
#include "documents/JSONObject.h"
#include "documents/JSONValue.h"

namespace ostrel {

class json_parse_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class json_parser {
  public:
    // Deeper input is refused rather than allowed to exhaust the stack.
    static constexpr int max_depth = 256;

    explicit json_parser(const std::string& text) : text_(text) {}

    std::unique_ptr<JSONObject> parse_root_object();
    std::unique_ptr<JSONArray> parse_root_array();

    JSONValue parse_value();
    JSONObject parse_object();
    JSONArray parse_array();
    std::string parse_string();
    JSONValue parse_number();

    uint64_t position() const { return position_; }

  private:
    bool at_end() const { return position_ >= text_.size(); }
    char peek() const { return text_[position_]; }
    void skip_white_space();
    void enter();
    void append_unicode_escape(std::string& out);

    const std::string& text_;
    uint64_t position_ = 0;
    int depth_ = 0;
};

}  // namespace ostrel
