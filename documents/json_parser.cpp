/*
 * Builds a JSON tree from text in one forward pass over position_, which never moves back. The
 * root methods check the opening byte and call parse_object or parse_array, which recurse through
 * parse_value. Whoever calls parse_object, parse_array or parse_string must already have consumed
 * the opening brace, bracket or quote, while parse_number starts on the number's own first byte.
 * Each leaves position_ just after what it read. Errors travel up as exceptions, and the partly
 * built values are destroyed on the way.
 */
#include "documents/json_parser.h"

#include <charconv>
#include <system_error>

#include "util/formatting.h"

namespace ostrel {

namespace {

// Wider than the JSON standard, which doesn't allow vertical tab or form feed between tokens.
bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for a byte that is no hex digit, so callers use the sign as the test.
int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the four bytes of a \u escape the way a base-16 strtoul would: leading white space, a
// sign, an optional 0x, then digits up to the first non-digit.
uint32_t read_escape_number(const char* bytes, std::size_t count) {
    std::size_t i = 0;
    while (i < count && is_white_space(bytes[i])) ++i;
    bool negative = false;
    if (i < count && (bytes[i] == '+' || bytes[i] == '-')) negative = bytes[i++] == '-';
    // The prefix is skipped only when a hex digit follows it: "0x1F" gives 31, while in "0xZZ" the
    // 0 is read as a digit and reading stops at the x, giving 0.
    if (i + 2 < count && bytes[i] == '0' && (bytes[i + 1] == 'x' || bytes[i + 1] == 'X') &&
        hex_digit_value(bytes[i + 2]) >= 0)
        i += 2;
    uint32_t value = 0;
    bool any = false;
    for (; i < count && hex_digit_value(bytes[i]) >= 0; ++i) {
        value = value * 16 + static_cast<uint32_t>(hex_digit_value(bytes[i]));
        any = true;
    }
    if (!any) throw json_parse_error("stoul: no conversion");
    // The minus wraps in 32 bits: "-001" gives 0xFFFFFFFF.
    return negative ? 0u - value : value;
}

}  // namespace

void json_parser::skip_white_space() {
    while (!at_end() && is_white_space(peek())) ++position_;
}

// Counts open containers, the root included, so the 257th level throws. parse_object and
// parse_array lower the count on both of their normal exits, which keeps siblings from adding up.
// A throw leaves it raised, so a parser shouldn't be used again after an error.
void json_parser::enter() {
    if (++depth_ > max_depth) throw json_parse_error("nesting too deep");
}

std::unique_ptr<JSONObject> json_parser::parse_root_object() {
    skip_white_space();
    if (at_end() || peek() != '{') throw json_parse_error("expected '{' at start of JSON object");
    ++position_;
    return std::make_unique<JSONObject>(parse_object());
}

std::unique_ptr<JSONArray> json_parser::parse_root_array() {
    skip_white_space();
    if (at_end() || peek() != '[') throw json_parse_error("expected '[' at start of JSON array");
    ++position_;
    return std::make_unique<JSONArray>(parse_array());
}

JSONValue json_parser::parse_value() {
    skip_white_space();
    if (at_end()) throw json_parse_error("unexpected end of JSON");
    const char c = peek();
    // Literals are recognised by their first byte only; the position never passes the end.
    const auto skip_literal = [this](uint64_t length) {
        // Comparing the bytes left with the length handles a cut-off literal: "tru" at the end of
        // the text still gives true and leaves the position at the end.
        position_ = text_.size() - position_ < length ? text_.size() : position_ + length;
    };
    switch (c) {
        case '"':
            ++position_;
            return JSONValue::make_string(parse_string());
        case '[':
            ++position_;
            return JSONValue::make_array(parse_array());
        case '{':
            ++position_;
            return JSONValue::make_object(parse_object());
        case 't':
            skip_literal(4);
            return JSONValue::make_bool(true);
        case 'f':
            skip_literal(5);
            return JSONValue::make_bool(false);
        case 'n':
            skip_literal(4);
            return JSONValue::make_null();
        default:
            // A leading plus or point is refused here, though parse_number would accept a point
            // after a minus, as in "-.5".
            if (c == '-' || is_digit(c)) return parse_number();
            throw json_parse_error("unexpected character: " + escape_control_bytes(std::string_view(&c, 1)));
    }
}

JSONObject json_parser::parse_object() {
    enter();
    JSONObject object;
    skip_white_space();
    if (!at_end() && peek() == '}') {
        ++position_;
        --depth_;
        return object;
    }
    for (;;) {
        skip_white_space();
        // After a comma the loop comes back here and insists on a key, so {"a":1,} is an error.
        if (at_end() || peek() != '"') throw json_parse_error("expected '\"' for object key");
        ++position_;
        std::string key = parse_string();
        skip_white_space();
        if (at_end() || peek() != ':') throw json_parse_error("expected ':' after key");
        ++position_;
        object.set_value(key, parse_value());
        skip_white_space();
        if (at_end()) throw json_parse_error("expected ',' or '}'");
        const char c = text_[position_++];
        if (c == '}') break;
        if (c != ',') throw json_parse_error("expected ',' or '}'");
    }
    --depth_;
    return object;
}

JSONArray json_parser::parse_array() {
    enter();
    JSONArray array;
    skip_white_space();
    if (!at_end() && peek() == ']') {
        ++position_;
        --depth_;
        return array;
    }
    for (;;) {
        // A trailing comma fails inside parse_value, which finds the closing bracket where a value
        // has to start.
        array.append_value(parse_value());
        skip_white_space();
        if (at_end()) throw json_parse_error("expected ',' or ']'");
        const char c = text_[position_++];
        if (c == ']') break;
        if (c != ',') throw json_parse_error("expected ',' or ']'");
    }
    --depth_;
    return array;
}

std::string json_parser::parse_string() {
    std::string out;
    while (!at_end()) {
        const char c = text_[position_++];
        if (c == '"') return out;
        // A backslash as the very last byte is kept as text, but the loop then ends and the string
        // is reported as unterminated. Raw control bytes, line breaks included, are accepted.
        if (c != '\\' || at_end()) {
            out += c;
            continue;
        }
        const char escaped = text_[position_++];
        switch (escaped) {
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                append_unicode_escape(out);
                break;
            // Covers the escaped quote, backslash and slash; an unknown escape loses only its
            // backslash, so \q gives q.
            default:
                out += escaped;
                break;
        }
    }
    throw json_parse_error("unterminated string");
}

void json_parser::append_unicode_escape(std::string& out) {
    // With fewer than four bytes left the escape gives nothing and reading goes on after the 'u'.
    if (text_.size() - position_ < 4) return;
    const uint32_t c = read_escape_number(text_.data() + position_, 4);
    position_ += 4;
    // Surrogates are encoded one by one, as three bytes each; pairs are not combined.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>((0xE0 | (c >> 12)) & 0xFF);
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// First finds how far the number reaches, then converts that range. A point or an exponent makes
// it a float, so 5 and 5.0 give different types.
JSONValue json_parser::parse_number() {
    const uint64_t start = position_;
    bool is_float = false;
    const auto take_digits = [this] {
        while (!at_end() && is_digit(peek())) ++position_;
    };
    if (!at_end() && peek() == '-') ++position_;
    take_digits();
    if (!at_end() && peek() == '.') {
        is_float = true;
        ++position_;
        take_digits();
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
        is_float = true;
        ++position_;
        if (!at_end() && (peek() == '+' || peek() == '-')) ++position_;
        take_digits();
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + position_;
    // from_chars reads the longest valid number at the start and never looks at the locale.
    if (is_float) {
        double value = 0.0;
        // The conversion may stop before last, but position_ is already past the whole range: "1e"
        // gives 1.0 and its e is dropped.
        const auto result = std::from_chars(first, last, value, std::chars_format::general);
        if (result.ec == std::errc::invalid_argument) throw json_parse_error("stod: no conversion");
        if (result.ec == std::errc::result_out_of_range) throw json_parse_error("stod: out of range");
        return JSONValue::make_float(value);
    }
    int64_t value = 0;
    const auto result = std::from_chars(first, last, value, 10);
    if (result.ec == std::errc::invalid_argument) throw json_parse_error("stoll: no conversion");
    // An integer too large for 64 bits, such as 9223372036854775808, is an error and doesn't fall
    // back to a float.
    if (result.ec == std::errc::result_out_of_range) throw json_parse_error("stoll: out of range");
    return JSONValue::make_int(value);
}

}  // namespace ostrel
