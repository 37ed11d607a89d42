#pragma once
// "data:" URIs: the payload after the first comma, Base64 when the header holds ";base64",
// percent-encoded otherwise. Malformed payloads are decoded as far as they go, never refused.

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

std::vector<uint8_t> decode_base64(const std::string& payload);
std::vector<uint8_t> percent_decode(const std::string& payload);
// The argument starts with "data:"; false (after the "Malformed data URI." warning) without a comma.
bool decode_data_uri(const std::string& uri, std::vector<uint8_t>& bytes);

}  // namespace ostrel
