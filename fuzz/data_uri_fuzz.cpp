// "data:" URIs arrive from sketches and documents as outside text; decoding never fails.
#include <cstddef>
#include <cstdint>
#include <string>

#include "quiet_logs.h"
#include "util/data_uri.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    silence_warnings_once();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> bytes;
    ostrel::decode_data_uri("data:" + text, bytes);
    const std::vector<uint8_t> base64 = ostrel::decode_base64(text);
    if (base64.size() > text.size()) __builtin_trap();
    const std::vector<uint8_t> percent = ostrel::percent_decode(text);
    if (percent.size() > text.size()) __builtin_trap();
    return 0;
}
