// Theme files are written by hand and given by name on the command line. Whatever a file
// holds, reading its colours must never crash, and a colour text either parses or leaves the
// field alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/editor/theme.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    silence_logs_once();
    uint32_t color = 0x5A5A5A5Au;
    if (!parse_theme_color(std::string(reinterpret_cast<const char*>(data), size), color) && color != 0x5A5A5A5Au)
        std::abort();
    const std::unique_ptr<ostrel::JSONObject> document = parse_fuzz_object(data, size);
    if (!document) return 0;
    Theme t;
    apply_theme_document(t, *document);
    return 0;
}
