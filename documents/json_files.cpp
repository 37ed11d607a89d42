/*
 * Moves JSON documents between files and memory. Loading reads the whole text through loadString,
 * parses it with a json_parser that lives for one call, and hands the root out as a raw pointer.
 * Saving goes the other way: the tree is formatted into one string from depth 0 and passed to
 * saveString.
 */
#include "documents/json_files.h"

#include <exception>

#include "documents/json_format.h"
#include "documents/json_parser.h"
#include "runtime/logging.h"
#include "util/files.h"
#include "util/formatting.h"

namespace ostrel {

JSONObject* loadJSONObject(const std::string& path) {
    const std::string text = loadString(path);
    // An empty text counts as a failed read, so a file of zero bytes ends here and not in a parse
    // error.
    if (text.empty()) {
        warning("loadJSONObject: could not read '", escape_control_bytes(path), "'");
        return nullptr;
    }
    try {
        // The parser keeps a reference to text and not a copy, so text has to outlive it.
        json_parser parser(text);
        return parser.parse_root_object().release();
    } catch (const std::exception& e) {
        warning("loadJSONObject: parse error in '", escape_control_bytes(path), "': ", e.what());
        return nullptr;
    }
}

JSONArray* loadJSONArray(const std::string& path) {
    const std::string text = loadString(path);
    if (text.empty()) {
        warning("loadJSONArray: could not read '", escape_control_bytes(path), "'");
        return nullptr;
    }
    try {
        json_parser parser(text);
        return parser.parse_root_array().release();
    } catch (const std::exception& e) {
        warning("loadJSONArray: parse error in '", escape_control_bytes(path), "': ", e.what());
        return nullptr;
    }
}

bool saveJSONObject(const JSONObject* object, const std::string& path, int indent) {
    if (!object) {
        warning("saveJSONObject: null pointer");
        return false;
    }
    return saveString(path, format_json_object(*object, indent, 0), false);
}

bool saveJSONArray(const JSONArray* array, const std::string& path, int indent) {
    if (!array) {
        warning("saveJSONArray: null pointer");
        return false;
    }
    return saveString(path, format_json_array(*array, indent, 0), false);
}

}  // namespace ostrel
