// SVG files come from outside; reading any text as a shape tree or an image must never crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "graphics/PImage.h"
#include "graphics/PShape.h"
#include "graphics/svg_loading.h"
#include "runtime/logging.h"

// Each input goes to disk and is read back through its path twice, first as a shape tree that is
// also rasterized, then directly as an image.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    silence_logs_once();
    // Runs on the first input only, so later inputs reuse the same path; if mkdtemp fails, the
    // file sits directly in /tmp.
    static const std::string file = [] {
        ostrel::set_error_log_hook([](const std::string&) {});
        char pattern[] = "/tmp/svg_fuzz_XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp") + "/in.svg";
    }();
    // Mode "wb" truncates, so a short input keeps no tail of a longer earlier one.
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    std::unique_ptr<ostrel::PShape> root(ostrel::load_svg_shape(file));
    if (root) {
        root->getWidth();
        std::unique_ptr<ostrel::PImage> fitted(root->rasterize(32, 32));
    }
    std::unique_ptr<ostrel::PImage> image(ostrel::loadSVGImage(file, 0.25f));
    return 0;
}
