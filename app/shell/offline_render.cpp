#include "app/shell/offline_render.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/model/BlockTiming.h"
#include "app/model/TarnwickGenerator.h"
#include "app/shell/Reverb.h"
#include "app/shell/allocation_counting.h"
#include "app/shell/app_globals.h"
#include "app/shell/audio_engine.h"
#include "app/shell/project.h"
#include "app/shell/project_document.h"
#include "app/shell/sample_library.h"
#include "audio/AudioUnitInfo.h"
#include "audio/WavWriter.h"
#include "runtime/logging.h"
#include "util/formatting.h"

namespace {

// The render must not overwrite the project it reads (its document, a sample): the out file may
// not lie inside the project folder, links followed.
bool out_lies_inside_project(const std::string& out) {
    const std::string folder = find_project_file(benchmark.project);
    if (folder.empty() || out.empty()) return false;
    std::error_code error, out_error;
    const std::filesystem::path project = std::filesystem::canonical(folder, error);
    const std::filesystem::path target = std::filesystem::weakly_canonical(out, out_error);
    return !error && !out_error && path_lies_within(target, project);
}

}  // namespace

int render_offline() {
    if (requested_sample_rate == -1) requested_sample_rate = 44100;
    if (requested_buffer_size == -1) requested_buffer_size = 1024;
    const uint32_t rate = static_cast<uint32_t>(requested_sample_rate);
    const uint32_t frames = static_cast<uint32_t>(requested_buffer_size);
    benchmark.set_audio_config(frames, rate);
    benchmark.reserve();
    if (reverb == nullptr) reverb = new Reverb();

    if (out_lies_inside_project(benchmark.out_path)) {
        ostrel::error("cannot write '", ostrel::escape_control_bytes(benchmark.out_path),
                      "': it lies inside the project being rendered");
        return 1;
    }
    if (!open_project(benchmark.project)) {
        ostrel::error("cannot open '", benchmark.project, "' for the offline render");
        return 1;
    }
    ostrel::WavWriter writer;
    const bool writing = !benchmark.out_path.empty();
    if (writing && !writer.open(benchmark.out_path, 2, rate)) {
        ostrel::error("cannot write '", benchmark.out_path, "'");
        return 1;
    }
    std::vector<float> left(frames, 0.0f);
    std::vector<float> right(frames, 0.0f);
    std::vector<float> interleaved(static_cast<size_t>(frames) * 2, 0.0f);

    // Single precision, as the live render counts its blocks.
    const uint64_t blocks =
        static_cast<uint64_t>(std::ceil(static_cast<float>(rate) * benchmark.seconds / static_cast<float>(frames)));
    const uint64_t t0 = steady_nanoseconds();
    bool write_failed = false;
    for (uint64_t block = 0; block < blocks; ++block) {
        BlockTiming timing;
        const uint64_t start = steady_nanoseconds();
        allocation_counting_enabled = true;
        prepare_audio_block();
        // No other thread touches the scene: no device, no window.
        render_audio_block(left.data(), right.data(), frames, rate, &timing);
        // Only every 16th frame is timed.
        timing.transporters *= 16;
        timing.manipulators *= 16;
        timing.generators *= 16;
        timing.listeners *= 16;
        timing.reverb *= 16;
        allocation_counting_enabled = false;
        benchmark.record_audio_block(start, 0, steady_nanoseconds() - start, timing, 0);
        report_modulation_faults(top_room);
        if (writing && !write_failed) {
            ostrel::interleave_stereo(left.data(), right.data(), interleaved.data(), frames);
            write_failed = writer.write(interleaved.data(), frames) != frames;
        }
    }
    const double elapsed = static_cast<double>(steady_nanoseconds() - t0) * 1e-9;
    if (writing) {
        if (!writer.close() || write_failed) {
            ostrel::error("cannot write '", benchmark.out_path, "'");
            return 1;
        }
        ostrel::console("wrote '", benchmark.out_path, "'");
    }
    const double speed = elapsed > 0.0 ? static_cast<double>(benchmark.seconds) / elapsed : 0.0;
    ostrel::console("rendered ", benchmark.seconds, " s in ", elapsed, " s ( ", speed, "x realtime )");
    benchmark.write_report();
    return 0;
}

void run_offline_render() {
    const int status = render_offline();
    // The process ends here, without the framework's shutdown: free what the render loaded.
    top_room.clear();
    clear_samplers(loaded_samples);
    delete reverb;
    reverb = nullptr;
    std::exit(status);
}
