/*
 * Turns a JSON tree into text. The write_ functions append to one string passed by reference:
 * write_value picks the form by type, and write_object and write_array call it again for what they
 * hold, with depth one higher. The format_ functions and quote_json_string each start an empty
 * string, make one such call and return the result. Nothing is kept between calls.
 */
#include "documents/json_format.h"

#include <charconv>
#include <cmath>

#include "documents/JSONArray.h"
#include "documents/JSONObject.h"
#include "documents/JSONValue.h"

namespace ostrel {

namespace {

// Declared ahead because write_object and write_array call it while it calls them.
void write_value(std::string& out, const JSONValue& value, int indent, int depth);
void write_quoted(std::string& out, const std::string& bytes);

void write_float(std::string& out, double value) {
    // There is no JSON text for these; null keeps the document readable.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // At 15 digits the longest text, such as -1.23456789012345e-308, has 22 characters, so the
    // conversion can't run out of room and its error code isn't looked at.
    char buffer[64];
    // Fifteen significant digits keep 0.1 as 0.1, but a double that needs 17 is rounded: 0.1 + 0.2
    // is written as 0.3 and reads back slightly different.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out += text;
    // 3.0 comes out of to_chars as "3" and becomes "3.0"; 1e20 comes out as "1e+20" and stays as
    // it is. Without the suffix the parser would read the first as an integer.
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void write_object(std::string& out, const JSONObject& object, int indent, int depth) {
    // Without this early exit, an indented empty object would be spread over several lines, with a
    // blank one between its braces.
    if (object.size() == 0) {
        out += "{}";
        return;
    }
    const bool pretty = indent >= 1;
    // Members sit one level deeper than the closing brace: with indent 2 and depth 1 they get 4
    // spaces and the brace gets 2. In compact mode the pad is empty, so a negative indent never
    // reaches the multiplication as a size.
    const std::string pad = pretty ? std::string(static_cast<std::size_t>(indent) * (depth + 1), ' ') : "";
    out += '{';
    if (pretty) out += '\n';
    bool first = true;
    for (const auto& [key, value] : object.values()) {
        // The comma goes before each member but the first, so none is left hanging before the
        // closing brace.
        if (!first) {
            out += ',';
            if (pretty) out += '\n';
        }
        first = false;
        out += pad;
        write_quoted(out, key);
        out += pretty ? ": " : ":";
        write_value(out, value, indent, depth + 1);
    }
    if (pretty) {
        out += '\n';
        out.append(static_cast<std::size_t>(indent) * depth, ' ');
    }
    out += '}';
}

void write_array(std::string& out, const JSONArray& array, int indent, int depth) {
    if (array.size() == 0) {
        out += "[]";
        return;
    }
    const bool pretty = indent >= 1;
    const std::string pad = pretty ? std::string(static_cast<std::size_t>(indent) * (depth + 1), ' ') : "";
    out += '[';
    if (pretty) out += '\n';
    bool first = true;
    for (const JSONValue& value : array.values()) {
        if (!first) {
            out += ',';
            if (pretty) out += '\n';
        }
        first = false;
        out += pad;
        write_value(out, value, indent, depth + 1);
    }
    if (pretty) {
        out += '\n';
        out.append(static_cast<std::size_t>(indent) * depth, ' ');
    }
    out += ']';
}

void write_value(std::string& out, const JSONValue& value, int indent, int depth) {
    switch (value.type) {
        case JSON_BOOL:
            out += value.bool_value ? "true" : "false";
            break;
        case JSON_INT: {
            // A 64-bit integer needs at most 20 characters, sign included.
            char buffer[24];
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.int_value);
            out.append(buffer, result.ptr);
            break;
        }
        case JSON_FLOAT:
            write_float(out, value.float_value);
            break;
        case JSON_STRING:
            write_quoted(out, value.string_value);
            break;
        case JSON_OBJECT:
            // A value can carry the object type with a null pointer; it is written as null and not
            // dereferenced.
            if (value.object)
                write_object(out, *value.object, indent, depth);
            else
                out += "null";
            break;
        case JSON_ARRAY:
            if (value.array)
                write_array(out, *value.array, indent, depth);
            else
                out += "null";
            break;
        default:
            out += "null";
            break;
    }
}

void write_quoted(std::string& out, const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    out += '"';
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 up would be negative, pass the test below 0x20 and
        // index digits out of bounds. As unsigned they reach the last branch, and UTF-8 goes
        // through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case 0x08:
                out += "\\b";
                break;
            case 0x09:
                out += "\\t";
                break;
            case 0x0A:
                out += "\\n";
                break;
            case 0x0C:
                out += "\\f";
                break;
            case 0x0D:
                out += "\\r";
                break;
            case 0x22:
                out += "\\\"";
                break;
            case 0x5C:
                out += "\\\\";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += digits[byte >> 4];
                    out += digits[byte & 0x0F];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

}  // namespace

// The opening brace gets no padding, so the result can follow a key on the same line; depth shifts
// only the members and the closing brace.
std::string format_json_object(const JSONObject& object, int indent, int depth) {
    std::string out;
    write_object(out, object, indent, depth);
    return out;
}

std::string format_json_array(const JSONArray& array, int indent, int depth) {
    std::string out;
    write_array(out, array, indent, depth);
    return out;
}

std::string format_json_value(const JSONValue& value, int indent, int depth) {
    std::string out;
    write_value(out, value, indent, depth);
    return out;
}

std::string format_json_float(double value) {
    std::string out;
    write_float(out, value);
    return out;
}

std::string quote_json_string(const std::string& bytes) {
    std::string out;
    write_quoted(out, bytes);
    return out;
}

}  // namespace ostrel
