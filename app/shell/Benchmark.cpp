/*
 * Collects timings while the program runs or renders offline, and turns them into percentiles and
 * a JSON text at the end. reserve has to come first, because a series without capacity drops what
 * is appended. The first call of record_audio_block sets the start time, and the measuring window
 * for both blocks and frames counts from it. A live run leaves out the first half second, while an
 * offline render records from its first block. report_text then summarises the stored series, and
 * write_report prints the result and can store it.
 */
#include "app/shell/Benchmark.h"

#include <sys/utsname.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <locale>
#include <sstream>
#include <utility>

#include "app/shell/allocation_counting.h"
#include "app/shell/app_globals.h"
#include "runtime/logging.h"
#include "util/formatting.h"

namespace {

// One hour of blocks and frames; longer runs keep their first hour (the rest is dropped like
// any value beyond a series' capacity) instead of failing on a huge allocation.
constexpr std::size_t max_series_entries = static_cast<std::size_t>((3600.0f + 2.0f) * 1500.0f);
constexpr std::size_t max_underrun_events = 4096;

// printf's "%.Nf" without the C locale's decimal separator.
std::string fixed(double value, int decimals) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

// A stream's default formatting: six significant digits, no trailing zeros.
std::string general(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// The stamps are unsigned, so an equal or reversed pair gives 0 instead of a wrapped difference;
// 2,500,000 ns apart gives 2.5.
double milliseconds_between(uint64_t a, uint64_t b) { return b > a ? static_cast<double>(b - a) * 1e-6 : 0.0; }

float to_milliseconds(uint64_t ns) { return static_cast<float>(ns) * 1e-6f; }

// An unset variable reads as empty text, which report_text takes as the sign to ask uname.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

const char* phase_name(int32_t phase) {
    switch (phase) {
        case Benchmark::FIRST_FRAME:
            return "first_frame";
        case Benchmark::STEADY:
            return "steady";
        default:
            return "startup";
    }
}

// The summaries of an object's members, one to a line; `closing` leaves the comma off the last
// line, which ends the object.
std::string summary_lines(const char* indent, std::initializer_list<std::pair<const char*, const Series*>> named,
                          bool closing = true) {
    // left counts the members still to come, so 0 marks the last line, where JSON allows no comma
    // before the closing brace. The names are written unescaped and have to be plain literals.
    std::string lines;
    std::size_t left = named.size();
    for (const auto& [name, series] : named) {
        --left;
        lines += std::string(indent) + "\"" + name + "\": " + benchmark_summary_json(*series) +
                 (left == 0 && closing ? "\n" : ",\n");
    }
    return lines;
}

}  // namespace

std::string benchmark_summary_json(const Series& series) {
    // The count is read once. Entries below it were written before it was raised, and those
    // appended meanwhile are missing from both the copy and the reported count.
    const std::size_t n = static_cast<std::size_t>(series.used());
    std::vector<float> sorted(series.values.begin(), series.values.begin() + static_cast<std::ptrdiff_t>(n));
    std::sort(sorted.begin(), sorted.end());
    double p50 = 0.0, p95 = 0.0, p99 = 0.0, max = 0.0, mean = 0.0;
    if (n > 0) {
        double sum = 0.0;
        for (float v : sorted) sum += v;
        mean = sum / static_cast<double>(n);
        // Takes the sorted entry at q times n, rounded down: of 10 values p50 is index 5, the
        // sixth smallest, while p95 and p99 are both index 9, the largest. Without values all
        // figures stay 0.
        const auto at = [&](double q) {
            return sorted[std::min(n - 1, static_cast<std::size_t>(q * static_cast<double>(n)))];
        };
        p50 = at(0.5);
        p95 = at(0.95);
        p99 = at(0.99);
        max = sorted.back();
    }
    return "{\"p50\": " + fixed(p50, 4) + ", \"p95\": " + fixed(p95, 4) + ", \"p99\": " + fixed(p99, 4) +
           ", \"max\": " + fixed(max, 4) + ", \"mean\": " + fixed(mean, 4) + ", \"count\": " + std::to_string(n) + "}";
}

std::string json_quote(const std::string& text) {
    std::string kept;
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 32) kept += c;
    // The report is printed on the terminal and read as JSON, which is UTF-8: the other controls
    // and the bytes that are no UTF-8 are shown as \xNN, as in the log.
    std::string quoted = "\"";
    // Quotes and backslashes are escaped last, so the backslash of a \xNN is doubled as well and a
    // JSON reader gets those four characters back as text.
    for (const char c : ostrel::escape_control_bytes(kept)) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

void Benchmark::set_audio_config(uint32_t buffer_frames, uint32_t rate) {
    buffer_size = buffer_frames;
    sample_rate = rate;
}

// Needs seconds and offline to be set already, as both decide the sizes. Another call empties the
// series.
void Benchmark::reserve() {
    // Room for 1500 entries a second with two seconds to spare: 10 s gives 18,000. The bounds are
    // tested before the cast because converting a float outside the range of size_t is undefined;
    // a NaN fails both tests and gives 0.
    const float wanted = (seconds + 2.0f) * 1500.0f;
    const std::size_t n = wanted >= static_cast<float>(max_series_entries) ? max_series_entries
                          : wanted > 0.0f                                  ? static_cast<std::size_t>(wanted)
                                                                           : 0;
    for (Series* s : {&audio_lock_wait, &audio_compute, &audio_transporters, &audio_manipulators, &audio_generators,
                      &audio_listeners, &audio_reverb})
        s->reserve(n);
    // An offline render draws no frames.
    const std::size_t frames = offline ? 0 : n;
    for (Series* s : {&frame_interval, &frame_draw, &frame_draw_cpu, &frame_lock_wait, &frame_lock_held, &frame_update,
                      &frame_scene, &frame_blit, &frame_osd, &frame_second_window, &frame_main_cpu, &frame_driver_cpu,
                      &frame_build_cpu})
        s->reserve(frames);
    underrun_events.reserve(max_underrun_events);
}

// The start time is 0 until the first audio block, so a live run measures nothing before that. The
// window is half open: with seconds at 10 it includes 0.5 s and ends just short of 10.5 s.
bool Benchmark::is_measuring(uint64_t now_ns) const {
    if (offline) return true;
    const uint64_t start = start_ns.load(std::memory_order_relaxed);
    if (start == 0) return false;
    const double t = now_ns > start ? static_cast<double>(now_ns - start) * 1e-9 : 0.0;
    return t >= 0.5 && t < static_cast<double>(seconds) + 0.5;
}

// Waits 0.2 s beyond the measuring window, so a run of 10 s is finished after 10.7 s. Before the
// first audio block it is false, however long that takes.
bool Benchmark::is_finished() const {
    const uint64_t start = start_ns.load(std::memory_order_relaxed);
    if (start == 0) return false;
    const uint64_t now = steady_nanoseconds();
    const double t = now > start ? static_cast<double>(now - start) * 1e-9 : 0.0;
    return t > (static_cast<double>(seconds) + 0.5) + 0.2;
}

void Benchmark::record_audio_block(uint64_t start, uint64_t lock_wait, uint64_t compute, const BlockTiming& timing,
                                   uint32_t underruns) {
    uint64_t first = start_ns.load(std::memory_order_relaxed);
    if (first == 0) {
        start_ns.store(start, std::memory_order_relaxed);
        first = start;
    }
    // underruns is a running total, and a rise is logged as one event whatever its size: from 2 to
    // 5 adds one. This stands before the measuring test so that underruns during start-up are
    // logged too.
    if (underruns > last_underrun_count) {
        last_underrun_count = underruns;
        const double time = start > first ? static_cast<double>(start - first) * 1e-9 : 0.0;
        underrun_events.append({time, phase.load(std::memory_order_relaxed)});
    }
    if (!offline && !is_measuring(start)) return;
    // The first measured block sets the baseline, which leaves out earlier allocations. The result
    // is overwritten with the growth since then, not summed.
    const uint64_t counted = audio_thread_allocation_count.load(std::memory_order_seq_cst);
    if (!baseline_taken) {
        allocation_baseline = counted;
        baseline_taken = true;
    }
    allocations = counted - allocation_baseline;
    // The seven series are appended together and have equal capacity, so one index means the same
    // block in each.
    audio_lock_wait.append(to_milliseconds(lock_wait));
    audio_compute.append(to_milliseconds(compute));
    audio_transporters.append(to_milliseconds(timing.transporters));
    audio_manipulators.append(to_milliseconds(timing.manipulators));
    audio_generators.append(to_milliseconds(timing.generators));
    audio_listeners.append(to_milliseconds(timing.listeners));
    audio_reverb.append(to_milliseconds(timing.reverb));
}

void Benchmark::record_frame(const FrameTimestamps& stamps) {
    // The previous stamps are replaced even when this frame is not measured, so the first measured
    // frame gets its interval from the frame just before it.
    const uint64_t previous = previous_frame_start;
    const uint64_t previous_cpu = previous_frame_cpu;
    const uint64_t previous_driver = previous_frame_driver_cpu;
    previous_frame_start = stamps.start;
    previous_frame_cpu = stamps.cpu_start;
    previous_frame_driver_cpu = stamps.driver_cpu_start;
    if (!offline && !is_measuring(stamps.start)) return;
    const auto ms = [](uint64_t a, uint64_t b) { return static_cast<float>(milliseconds_between(a, b)); };
    if (previous != 0) {
        frame_interval.append(ms(previous, stamps.start));
        const float main = ms(previous_cpu, stamps.cpu_start);
        const float driver = ms(previous_driver, stamps.driver_cpu_start);
        frame_main_cpu.append(main);
        frame_driver_cpu.append(driver);
        // The driver's time is a share of the main thread's: 6 ms with 2.5 ms in the driver leaves
        // 3.5 ms. The floor of 0 covers a driver reading above the total.
        frame_build_cpu.append(main > driver ? main - driver : 0.0f);
    }
    frame_draw.append(ms(stamps.start, stamps.end));
    frame_draw_cpu.append(ms(stamps.cpu_start, stamps.cpu_end));
    // lock_held and update both begin at locked and differ in their end. From unlocked on, each
    // span begins where the one before ended, so a skipped stage adds 0 when its stamp equals the
    // preceding one.
    frame_lock_wait.append(ms(stamps.start, stamps.locked));
    frame_lock_held.append(ms(stamps.locked, stamps.lock_released));
    frame_update.append(ms(stamps.locked, stamps.unlocked));
    frame_scene.append(ms(stamps.unlocked, stamps.scene_drawn));
    frame_blit.append(ms(stamps.scene_drawn, stamps.blitted));
    frame_osd.append(ms(stamps.blitted, stamps.osd_drawn));
    frame_second_window.append(ms(stamps.osd_drawn, stamps.second_window_drawn));
}

void Benchmark::set_window_info(int32_t window_width, int32_t window_height, int32_t window_density,
                                int32_t second_window_width, int32_t second_window_height, bool is_fullscreen,
                                const std::string& gpu_name) {
    // Without a call the report shows sizes of 0 and an empty GPU name.
    width = window_width;
    height = window_height;
    density = window_density;
    second_width = second_window_width;
    second_height = second_window_height;
    fullscreen = is_fullscreen;
    gpu = gpu_name;
}

std::string Benchmark::report_text() const {
    // Named by the Windows variables where they exist, else by the host name and machine type.
    std::string model = environment("COMPUTERNAME");
    std::string cpu = environment("PROCESSOR_ARCHITECTURE");
    utsname host{};
    // Each name falls back on its own, so a variable that is set is kept. If uname fails, the
    // missing name stays empty.
    if ((model.empty() || cpu.empty()) && uname(&host) == 0) {
        if (model.empty()) model = host.nodename;
        if (cpu.empty()) cpu = host.machine;
    }
    // 512 frames at 48,000 Hz make 10.6667 ms. A rate still at 0 gives 0 instead of a division by
    // zero.
    const double block_ms =
        sample_rate == 0 ? 0.0 : static_cast<double>(buffer_size) * 1000.0 / static_cast<double>(sample_rate);

    // Counts logged events, not single underruns, and stops at the capacity of 4096.
    const uint64_t stored = underrun_events.used();
    uint64_t after_startup = 0;
    std::string events;
    for (uint64_t i = 0; i < stored; ++i) {
        const UnderrunEvent& e = underrun_events.values[static_cast<std::size_t>(i)];
        // The same half second at which is_measuring opens its window.
        if (e.time >= 0.5) ++after_startup;
        events += (i == 0 ? "" : ", ");
        events += "{\"time\": " + fixed(e.time, 3) + ", \"phase\": \"" + phase_name(e.phase) + "\"}";
    }

    std::string r;
    r += "{\n";
    r += "  \"mode\": " + json_quote(offline ? "offline" : "benchmark") + ",\n";
    r += "  \"version\": " + json_quote(TARNWICK_VERSION) + ",\n";
    r += "  \"project\": " + json_quote(project) + ",\n";
    r += "  \"build\": " + json_quote("release") + ",\n";
    r += "  \"seconds\": " + general(static_cast<double>(seconds)) + ",\n";
    r += "  \"machine\": {\"model\": " + json_quote(model) + ", \"cpu\": " + json_quote(cpu) +
         ", \"gpu\": " + json_quote(gpu) + ", \"os\": " + json_quote("Linux") + "},\n";
    r += "  \"window\": {\"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height) +
         ", \"density\": " + std::to_string(density) + ", \"fullscreen\": " + (fullscreen ? "true" : "false") +
         ", \"second_width\": " + std::to_string(second_width) +
         ", \"second_height\": " + std::to_string(second_height) + "},\n";
    r += "  \"audio_config\": {\"buffer_size\": " + std::to_string(buffer_size) +
         ", \"sample_rate\": " + std::to_string(sample_rate) + ", \"block_ms\": " + general(block_ms) + "},\n";
    r += "  \"frames\": {\n";
    r += summary_lines("    ", {{"interval", &frame_interval},
                                {"draw", &frame_draw},
                                {"draw_cpu", &frame_draw_cpu},
                                {"lock_wait", &frame_lock_wait},
                                {"lock_held", &frame_lock_held},
                                {"update", &frame_update},
                                {"scene", &frame_scene},
                                {"blit", &frame_blit},
                                {"osd", &frame_osd},
                                {"second_window", &frame_second_window},
                                {"main_cpu", &frame_main_cpu},
                                {"build_cpu", &frame_build_cpu},
                                {"driver_cpu", &frame_driver_cpu}});
    r += "  },\n";
    r += "  \"audio\": {\n";
    // The split object follows inside the same braces, so the last line here keeps its comma.
    r += summary_lines("    ", {{"lock_wait", &audio_lock_wait}, {"compute", &audio_compute}}, false);
    r += "    \"split\": {\n";
    r += summary_lines("      ", {{"transporters", &audio_transporters},
                                  {"manipulators", &audio_manipulators},
                                  {"generators", &audio_generators},
                                  {"listeners", &audio_listeners},
                                  {"reverb", &audio_reverb}});
    r += "    }\n";
    r += "  },\n";
    r += "  \"underruns\": {\"total\": " + std::to_string(stored) +
         ", \"after_startup\": " + std::to_string(after_startup) + ", \"events\": [" + events + "]},\n";
    r += "  \"allocations\": {\"audio_thread\": " + std::to_string(allocations) + "}\n";
    r += "}\n";
    return r;
}

void Benchmark::write_report() const {
    const std::string text = report_text();
    // Passed as an argument and not as the format, so a percent sign in a project name prints as
    // it is.
    std::printf("%s", text.c_str());
    std::fflush(stdout);
    if (report_path.empty()) return;
    std::ofstream out(report_path, std::ios::binary | std::ios::trunc);
    if (out) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Flushing before the check lets a failed write show in the stream's state. A file that
        // did not open reaches the same warning.
        out.flush();
    }
    if (!out) {
        ostrel::warning("could not write report '", ostrel::escape_control_bytes(report_path), "'");
        return;
    }
    ostrel::console("benchmark report written to '", ostrel::escape_control_bytes(report_path), "'");
}
