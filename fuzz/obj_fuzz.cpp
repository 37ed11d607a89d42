// OBJ and MTL files come from outside; reading any text through the loader must never crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "util/obj_loading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The loader reads files, so each input becomes one OBJ file (and its own material file).
    static const std::string folder = [] {
        char pattern[] = "/tmp/obj_fuzz_XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    const std::string obj = folder + "/in.obj";
    const std::string mtl = folder + "/in.mtl";
    for (const std::string& path : {obj, mtl}) {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return 0;
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    (void)ostrel::loadOBJ(obj, true);
    (void)ostrel::loadOBJ(obj, false);
    return 0;
}
