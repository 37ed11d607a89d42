/*
 * Turns a resource's bytes into a PFont; the shorter overload only fills in the default character
 * set.
 */
#include "util/font_loading.h"

#include <cstdint>
#include <vector>

#include "graphics/PFont.h"
#include "runtime/logging.h"
#include "runtime/platform.h"
#include "util/files.h"
#include "util/formatting.h"
#include "util/paths.h"

namespace ostrel {

PFont* loadFont(const std::string& path, float size, const std::string& charset) {
    const std::vector<uint8_t> bytes = load_resource_bytes(path);
    if (bytes.empty()) {
        error("loadFont() failed: '", escape_control_bytes(path), "'");
        return nullptr;
    }
    // The byte vector is freed on return, so the pointer passed here is good only during
    // construction.
    return new PFont(bytes.data(), bytes.size(), size, charset);
}

PFont* loadFont(const std::string& path, float size) { return loadFont(path, size, DEFAULT_FONT_CHARSET); }

}  // namespace ostrel
