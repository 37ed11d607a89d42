// Encoded images come from outside; decoding any bytes into an image must never crash, and a
// decoded image must survive the operations that walk its pixels.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <stb/stb_image.h>

#include "fuzz_support.h"
#include "graphics/PImage.h"
#include "graphics/image_operations.h"
#include "runtime/logging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    silence_logs_once();
    static const bool quiet_errors = [] {
        ostrel::set_error_log_hook([](const std::string&) {});
        return true;
    }();
    (void)quiet_errors;
    if (size > (1u << 20)) return 0;
    // Headers may promise images far larger than the fuzzer's memory; those prove nothing here.
    int w = 0, h = 0, channels = 0;
    if (stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels) &&
        int64_t{w} * h > int64_t{2048} * 2048) {
        return 0;
    }
    ostrel::PImage image(data, static_cast<int32_t>(size));
    if (image.pixels == nullptr || image.width * image.height > 4096.0f * 4096.0f) return 0;
    std::unique_ptr<ostrel::PImage> part(image.get(1, 1, 3, 3));
    image.filter(ostrel::ERODE);
    image.resize(5, 0, nullptr);
    return 0;
}
