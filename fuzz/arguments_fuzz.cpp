// Command-line "key=value" arguments come from outside; reading them may throw, never crash.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "util/formatting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        (void)ostrel::get_int_from_argument(text);
    } catch (const std::exception&) {
    }
    try {
        (void)ostrel::get_string_from_argument(text);
    } catch (const std::exception&) {
    }
    (void)ostrel::split(text, ",");
    (void)ostrel::splitTokens(text, " ;");
    return 0;
}
