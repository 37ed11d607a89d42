#include "app/shell/offline_render.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/model/BlockTiming.h"
#include "app/model/TarnwickRoom.h"
#include "app/shell/Reverb.h"
#include "app/shell/allocation_counting.h"
#include "app/shell/app_globals.h"
#include "app/shell/audio_engine.h"
#include "app/shell/project.h"
#include "app/shell/project_document.h"
#include "app/shell/project_folders.h"
#include "app/shell/sample_library.h"
#include "audio/AudioUnitInfo.h"
#include "audio/WavWriter.h"
#include "runtime/logging.h"
#include "util/files.h"
#include "util/formatting.h"

namespace fs = std::filesystem;

bool benchmark_output_allowed(const std::string& output) {
    const OutputConflict conflict = output_conflict(output, find_project_file(benchmark.project));
    if (conflict == OutputConflict::none) return true;
    ostrel::error("cannot write '", ostrel::escape_control_bytes(output), "': ",
                  conflict == OutputConflict::inside_project ? "it lies inside the project being rendered"
                                                             : "it is a file of the project being rendered");
    return false;
}

int render_offline() {
    if (requested_sample_rate == -1) requested_sample_rate = 44100;
    if (requested_buffer_size == -1) requested_buffer_size = 1024;
    const uint32_t rate = static_cast<uint32_t>(requested_sample_rate);
    const uint32_t frames = static_cast<uint32_t>(requested_buffer_size);
    benchmark.set_audio_config(frames, rate);
    benchmark.reserve();
    if (reverb == nullptr) reverb = new Reverb();

    if (!benchmark_output_allowed(benchmark.out_path) || !benchmark_output_allowed(benchmark.report_path)) return 1;
    // The report is written last and would replace the render it reports on.
    if (same_output_file(benchmark.out_path, benchmark.report_path)) {
        ostrel::error("cannot write '", ostrel::escape_control_bytes(benchmark.out_path),
                      "': '--report' names the same file");
        return 1;
    }
    if (!open_project(benchmark.project)) {
        ostrel::error("cannot open '", ostrel::escape_control_bytes(benchmark.project), "' for the offline render");
        return 1;
    }
    const std::string shown_out = ostrel::escape_control_bytes(benchmark.out_path);
    // Single precision, as the live render counts its blocks.
    const uint64_t blocks =
        static_cast<uint64_t>(std::ceil(static_cast<float>(rate) * benchmark.seconds / static_cast<float>(frames)));
    ostrel::WavWriter writer;
    const bool writing = !benchmark.out_path.empty();
    // Said before the render, not found when the file is full after hours of it.
    const uint64_t frame_bytes = 2 * sizeof(float);
    if (writing && blocks * frames * frame_bytes > writer.data_limit) {
        ostrel::error("cannot write '", shown_out, "': a WAV file holds at most ",
                      writer.data_limit / frame_bytes / rate, " s at ", rate, " Hz");
        return 1;
    }
    if (writing && !writer.open(benchmark.out_path, 2, rate)) {
        ostrel::error("cannot write '", shown_out, "': ", ostrel::system_reason(errno));
        return 1;
    }
    std::vector<float> left(frames, 0.0f);
    std::vector<float> right(frames, 0.0f);
    std::vector<float> interleaved(static_cast<size_t>(frames) * 2, 0.0f);

    const uint64_t t0 = steady_nanoseconds();
    bool write_failed = false;
    for (uint64_t block = 0; block < blocks; ++block) {
        BlockTiming timing;
        const uint64_t start = steady_nanoseconds();
        allocation_counting_enabled = true;
        prepare_audio_block();
        // No other thread touches the scene: no device, no window.
        render_audio_block(left.data(), right.data(), frames, rate, &timing);
        allocation_counting_enabled = false;
        benchmark.record_audio_block(start, 0, steady_nanoseconds() - start, timing, 0);
        report_modulation_faults(top_room);
        if (writing && !write_failed) {
            ostrel::interleave_stereo(left.data(), right.data(), interleaved.data(), frames);
            write_failed = writer.write(interleaved.data(), frames) != frames;
            // A full disk: rendering on would only fill the report with a file that is not there.
            if (write_failed) break;
        }
    }
    const double elapsed = static_cast<double>(steady_nanoseconds() - t0) * 1e-9;
    if (writing) {
        int error = writer.error();
        if (!writer.close() || write_failed) {
            if (error == 0) error = errno;
            // A cut-off render is no render: what it left would pass for the whole piece.
            std::error_code ignored;
            const fs::path written = fs::canonical(benchmark.out_path, ignored);
            // Only a file of its own: never a device or whatever else the path named.
            if (fs::is_regular_file(fs::symlink_status(written, ignored))) fs::remove(written, ignored);
            ostrel::error("cannot write '", shown_out, "': ", ostrel::system_reason(error != 0 ? error : EIO),
                          ". removed the part written.");
            return 1;
        }
        ostrel::console("wrote '", shown_out, "'");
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
