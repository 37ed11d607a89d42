#pragma once
// Shared by the fuzz targets that read JSON documents.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "documents/JSONObject.h"
#include "documents/json_parser.h"
#include "quiet_logs.h"

// The input as a JSON object, or null when it is not one.
inline std::unique_ptr<ostrel::JSONObject> parse_fuzz_object(const uint8_t* data, size_t size) {
    try {
        return ostrel::json_parser(std::string(reinterpret_cast<const char*>(data), size)).parse_root_object();
    } catch (const ostrel::json_parse_error&) {
        return nullptr;
    }
}
