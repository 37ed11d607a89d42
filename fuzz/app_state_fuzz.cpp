// Arbitrary bytes as "app-state.json": whatever the file holds, the loaded record keeps its
// ranges, OSC stays on a named address, and saving and loading again gives the same record.
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "app/shell/AppState.h"
#include "fuzz_support.h"

namespace {

// One folder of its own for the whole run, removed when the run ends.
struct StateFolder {
    std::filesystem::path folder;
    std::string file;
    StateFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "app-state-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern;
        file = (folder / "app-state.json").string();
    }
    ~StateFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const std::string& state_path() {
    static const StateFolder state;
    return state.file;
}

// Floats are written with a few decimals only.
bool close(float a, float b) { return std::fabs(a - b) <= 1e-3f * std::max(1.0f, std::fabs(a)); }

bool same(const AppState& a, const AppState& b) {
    return a.snap == b.snap && close(a.grid, b.grid) && a.show_info == b.show_info && a.show_ops == b.show_ops &&
           a.fullscreen == b.fullscreen && a.midi_clock_out == b.midi_clock_out && a.midi_port == b.midi_port &&
           close(a.midi_offset, b.midi_offset) && a.osc == b.osc && a.osc_port == b.osc_port &&
           a.osc_host == b.osc_host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    silence_logs_once();
    const std::string& path = state_path();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    AppState state;
    state.load(path);
    if (!(state.grid >= 1.0f && state.grid <= 1000.0f) ||
        !(state.midi_offset >= -100.0f && state.midi_offset <= 100.0f) || state.osc_port < 1 ||
        state.osc_port > 65535 || state.osc_host.empty())
        std::abort();
    if (!state.save(path)) std::abort();
    AppState again;
    if (!again.load(path) || !same(state, again)) std::abort();
    return 0;
}
