#include "util/font_loading.h"

#include <cstdint>
#include <vector>

#include "graphics/PFont.h"
#include "runtime/logging.h"
#include "runtime/platform.h"
#include "util/files.h"
#include "util/paths.h"

namespace ostrel {

PFont* loadFont(const std::string& path, float size, const std::string& charset) {
    std::vector<uint8_t> bytes;
    if (is_url(path)) {
        bytes = loadBytes(path);
    } else {
        // Only the data folder is looked in; a missing file is reported once, below.
        const std::string resolved = dataPath(path);
        if (file_exists(resolved)) bytes = load_file(resolved);
    }
    if (bytes.empty()) {
        error("loadFont() failed: '", path, "'");
        return nullptr;
    }
    return new PFont(bytes.data(), bytes.size(), size, charset);
}

PFont* loadFont(const std::string& path, float size) { return loadFont(path, size, DEFAULT_FONT_CHARSET); }

}  // namespace ostrel
