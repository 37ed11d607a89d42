/*
 * Checks how a benchmark run turns time stamps into a JSON report. The tests pass their own
 * nanosecond stamps to record_audio_block and record_frame, so no test has to wait for a window to
 * pass. Differences between stamps land as milliseconds in series sized by reserve, which has to
 * come first because a series drops what exceeds its room. In a live run the first audio block
 * fixes the start that the warm-up, the measuring window and the event times count from.
 * report_text builds the JSON from the series, and write_report sends that text to standard output
 * and to a file. The allocation counter and the environment variables are shared by the whole
 * process, so the tests compare against an earlier count or set the variables themselves.
 */
#include "app/shell/Benchmark.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/allocation_counting.h"
#include "support/log_capture.h"

namespace {

// Reserves exactly as many places as there are values, so nothing is dropped and the count in the
// summary equals the size of the input, 0 included.
std::string summary_of(const std::vector<float>& values) {
    Series s;
    s.reserve(values.size());
    for (float v : values) s.append(v);
    return benchmark_summary_json(s);
}

constexpr uint64_t ms = 1000000;  // nanoseconds
// Late enough that t0 - 900 ms, used as a start below, stays above zero in unsigned arithmetic.
constexpr uint64_t t0 = 1000 * ms;

}  // namespace

// Percentiles are values taken from the sorted series, not interpolated: for 0 to 9 the median is
// 5, the upper of the two middle values, while the mean is 4.5. With two values p50 is therefore
// already the larger one. An empty series gives zeros instead of dividing by its count.
TEST(Benchmark, Summaries) {
    const struct {
        std::vector<float> values;
        const char* expected;
    } cases[] = {
        {{}, R"({"p50": 0.0000, "p95": 0.0000, "p99": 0.0000, "max": 0.0000, "mean": 0.0000, "count": 0})"},
        {{2.5f}, R"({"p50": 2.5000, "p95": 2.5000, "p99": 2.5000, "max": 2.5000, "mean": 2.5000, "count": 1})"},
        {{9, 1, 8, 2, 7, 3, 6, 4, 5, 0},
         R"({"p50": 5.0000, "p95": 9.0000, "p99": 9.0000, "max": 9.0000, "mean": 4.5000, "count": 10})"},
        {{0.00005f, 1.23456f},
         R"({"p50": 1.2346, "p95": 1.2346, "p99": 1.2346, "max": 1.2346, "mean": 0.6173, "count": 2})"},
    };
    for (const auto& c : cases) EXPECT_EQ(summary_of(c.values), c.expected);
}

TEST(Benchmark, SeriesDropsWhatDoesNotFit) {
    Series s;
    s.reserve(2);
    for (float v : {1.0f, 2.0f, 3.0f}) s.append(v);
    EXPECT_EQ(s.used(), 2u);
    // With 1 and 2 kept, the upper middle value is 2. Had the 3 replaced either of them, p50 would
    // read 3.
    EXPECT_EQ(benchmark_summary_json(s).substr(0, 15), R"({"p50": 2.0000,)");
}

TEST(Benchmark, JsonQuote) {
    // Quotes and backslashes gain a backslash; the tab, the newline and the byte 1 are left out,
    // not escaped.
    EXPECT_EQ(json_quote("a\"b\\c\td\n\x01"), "\"a\\\"b\\\\cd\"");
    // Bytes from 0x80 up pass unchanged. Where char is signed they are negative, so a plain test
    // for values below 0x20 would take them for control characters.
    EXPECT_EQ(json_quote("caf\xc3\xa9"), "\"caf\xc3\xa9\"");
    EXPECT_EQ(json_quote(""), "\"\"");
}

// A second reserve resizes the series it finds: the frame series goes from 4500 places to none
// once the run is offline.
TEST(Benchmark, ReserveSizesEverySeries) {
    auto b = std::make_unique<Benchmark>();
    b->seconds = 1.0f;
    b->reserve();
    EXPECT_EQ(b->audio_compute.values.size(), 4500u);
    EXPECT_EQ(b->frame_draw.values.size(), 4500u);
    EXPECT_EQ(b->underrun_events.values.size(), 4096u);
    // An offline render draws nothing, and a huge count of seconds does not ask for gigabytes.
    b->offline = true;
    b->seconds = 999999999.0f;
    b->reserve();
    EXPECT_EQ(b->frame_draw.values.size(), 0u);
    EXPECT_LE(b->audio_compute.values.size(), std::size_t{6000000});
}

TEST(Benchmark, MeasuringWindowStartsAfterTheWarmUp) {
    auto b = std::make_unique<Benchmark>();
    b->seconds = 2.0f;
    b->reserve();
    // Before the first block there is no start to count from, so the run is neither measuring nor
    // finished.
    EXPECT_FALSE(b->is_measuring(t0));
    EXPECT_FALSE(b->is_finished());
    const BlockTiming timing{1 * ms, 2 * ms, 3 * ms, 4 * ms, 5 * ms};
    b->record_audio_block(t0, 0, 1 * ms, timing, 0);  // sets the start, inside the warm-up
    EXPECT_EQ(b->start_ns.load(), t0);
    EXPECT_EQ(b->audio_compute.used(), 0u);
    const struct {
        // The window is half open: with 2 seconds asked for, it takes in t0 + 500 ms and ends just
        // before t0 + 2500 ms.
        uint64_t at;
        bool measuring;
    } cases[] = {{t0 + 499 * ms, false}, {t0 + 500 * ms, true}, {t0 + 2499 * ms, true}, {t0 + 2500 * ms, false}};
    for (const auto& c : cases) EXPECT_EQ(b->is_measuring(c.at), c.measuring) << c.at;
    // The second argument is the wait for the lock and the third the compute time. This block
    // fills place 0 because the one in the warm-up left no entry.
    b->record_audio_block(t0 + 600 * ms, 2 * ms, 3 * ms, timing, 0);
    EXPECT_EQ(b->audio_compute.used(), 1u);
    EXPECT_EQ(b->audio_lock_wait.values[0], 2.0f);
    EXPECT_EQ(b->audio_compute.values[0], 3.0f);
    EXPECT_EQ(b->audio_reverb.values[0], 5.0f);
    EXPECT_TRUE(b->is_finished());  // the stamps lie far in the past of the steady clock
}

// Offline there is no warm-up: the block that sets the start counts too, and so does the next, one
// nanosecond later.
TEST(Benchmark, OfflineMeasuresEveryBlock) {
    auto b = std::make_unique<Benchmark>();
    b->offline = true;
    b->reserve();
    b->record_audio_block(t0, 0, 1 * ms, {}, 0);
    b->record_audio_block(t0 + 1, 0, 1 * ms, {}, 0);
    EXPECT_EQ(b->audio_compute.used(), 2u);
    EXPECT_EQ(b->allocations, 0u);
}

// The last argument is a running total, and a block makes an event only when that total has grown.
// The step from 1 to 3 is one event, so the report's total is 2, not 3. Events are kept during the
// warm-up as well, as the one at 0.2 s shows.
TEST(Benchmark, UnderrunEvents) {
    auto b = std::make_unique<Benchmark>();
    b->reserve();
    b->record_audio_block(t0, 0, 0, {}, 0);
    b->record_audio_block(t0 + 200 * ms, 0, 0, {}, 1);
    b->record_audio_block(t0 + 300 * ms, 0, 0, {}, 1);  // no new underrun
    // An event carries the phase in force when it is recorded; after_startup leaves out the one
    // from the startup phase.
    b->phase = Benchmark::STEADY;
    b->record_audio_block(t0 + 900 * ms, 0, 0, {}, 3);
    const std::string report = b->report_text();
    EXPECT_NE(report.find(R"("underruns": {"total": 2, "after_startup": 1, "events": [{"time": 0.200, "phase": )"
                          R"("startup"}, {"time": 0.900, "phase": "steady"}]},)"),
              std::string::npos)
        << report;
}

TEST(Benchmark, FrameRecords) {
    auto b = std::make_unique<Benchmark>();
    b->reserve();
    // 900 ms is past the 500 ms warm-up, so the very first frame is measured.
    b->start_ns = t0 - 900 * ms;  // the first audio block came 0.9 s earlier
    FrameTimestamps f{t0,          t0 + 1 * ms,  t0 + 3 * ms, t0 + 6 * ms, t0 + 7 * ms,
                      t0 + 9 * ms, t0 + 10 * ms, t0 + 3 * ms, t0 + 12 * ms};
    f.cpu_start = 5 * ms;
    f.cpu_end = 9 * ms;
    b->record_frame(f);
    // An interval needs a previous frame, so the first frame leaves this series and frame_main_cpu
    // empty. Their indices run one behind those of frame_draw from here on.
    EXPECT_EQ(b->frame_interval.used(), 0u);
    EXPECT_EQ(b->frame_draw.values[0], 12.0f);
    EXPECT_EQ(b->frame_draw_cpu.values[0], 4.0f);
    EXPECT_EQ(b->frame_lock_wait.values[0], 1.0f);
    EXPECT_EQ(b->frame_lock_held.values[0], 2.0f);
    EXPECT_EQ(b->frame_update.values[0], 2.0f);
    EXPECT_EQ(b->frame_scene.values[0], 3.0f);
    EXPECT_EQ(b->frame_blit.values[0], 1.0f);
    EXPECT_EQ(b->frame_osd.values[0], 2.0f);
    EXPECT_EQ(b->frame_second_window.values[0], 1.0f);
    EXPECT_EQ(b->frame_main_cpu.used(), 0u);
    FrameTimestamps g{};
    g.start = t0 + 16 * ms;  // the other stamps before the start count as 0
    g.cpu_start = 15 * ms;
    b->record_frame(g);
    EXPECT_EQ(b->frame_interval.values[0], 16.0f);
    EXPECT_EQ(b->frame_draw.values[1], 0.0f);
    // Counted from one cpu_start to the next, 15 - 5 = 10 ms, so work done after the previous
    // frame's cpu_end of 9 ms is included.
    EXPECT_EQ(b->frame_main_cpu.values[0], 10.0f);
    EXPECT_EQ(b->frame_driver_cpu.values[0], 0.0f);
    EXPECT_EQ(b->frame_build_cpu.values[0], 10.0f);

    // From one frame's start to the next: the main thread's time, its part in the driver and the
    // rest. A driver total that ran ahead of the thread's clock leaves nothing to the build.
    struct Step {
        uint64_t cpu_start, driver_start;
        float main, driver, build;
    };
    // Both stamps are running totals. First step: 21 - 15 = 6 ms on the thread, 2 - 0 = 2 ms in
    // the driver, 4 ms left. Second: 24 - 21 = 3 and 6 - 2 = 4, where an unsigned 3 - 4 would wrap
    // to a huge number, so the build gets 0.
    const Step steps[] = {{21 * ms, 2 * ms, 6.0f, 2.0f, 4.0f}, {24 * ms, 6 * ms, 3.0f, 4.0f, 0.0f}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        FrameTimestamps h{};
        h.start = t0 + (17 + i) * ms;
        h.cpu_start = steps[i].cpu_start;
        h.driver_cpu_start = steps[i].driver_start;
        b->record_frame(h);
        EXPECT_EQ(b->frame_main_cpu.values[i + 1], steps[i].main) << i;
        EXPECT_EQ(b->frame_driver_cpu.values[i + 1], steps[i].driver) << i;
        EXPECT_EQ(b->frame_build_cpu.values[i + 1], steps[i].build) << i;
    }
}

TEST(Benchmark, ReportLayout) {
    // The quotes in the name check that text from the environment is escaped like the project
    // name.
    setenv("COMPUTERNAME", "Studio \"A\"", 1);
    setenv("PROCESSOR_ARCHITECTURE", "x86_64", 1);
    auto b = std::make_unique<Benchmark>();
    b->offline = true;
    b->project = "p\"\\\t.tarnwick";
    b->seconds = 10.0f;
    b->set_audio_config(512, 48000);
    b->reserve();
    const std::string empty =
        R"({"p50": 0.0000, "p95": 0.0000, "p99": 0.0000, "max": 0.0000, "mean": 0.0000, "count": 0})";
    // The text is compared whole, so key order, spacing and number formats are all fixed here.
    // Version, build kind and system are literals too and must change along with what the report
    // prints.
    std::string expected =
        "{\n"
        "  \"mode\": \"offline\",\n"
        "  \"version\": \"0.5.1\",\n"
        "  \"project\": \"p\\\"\\\\.tarnwick\",\n"
        "  \"build\": \"release\",\n"
        "  \"seconds\": 10,\n"
        "  \"machine\": {\"model\": \"Studio \\\"A\\\"\", \"cpu\": \"x86_64\", \"gpu\": \"\", "
        "\"os\": \"Linux\"},\n"
        "  \"window\": {\"width\": 0, \"height\": 0, \"density\": 0, \"fullscreen\": false, "
        "\"second_width\": 0, \"second_height\": 0},\n"
        "  \"audio_config\": {\"buffer_size\": 512, \"sample_rate\": 48000, \"block_ms\": 10.6667},\n"
        "  \"frames\": {\n";
    for (const char* key : {"interval", "draw", "draw_cpu", "lock_wait", "lock_held", "update", "scene", "blit", "osd"})
        expected += std::string("    \"") + key + "\": " + empty + ",\n";
    for (const char* key : {"second_window", "main_cpu", "build_cpu"})
        expected += std::string("    \"") + key + "\": " + empty + ",\n";
    // The last key of each object is added outside its loop, since JSON allows no comma after it.
    expected += "    \"driver_cpu\": " + empty + "\n  },\n  \"audio\": {\n";
    expected += "    \"lock_wait\": " + empty + ",\n    \"compute\": " + empty + ",\n    \"split\": {\n";
    for (const char* key : {"transporters", "manipulators", "generators", "listeners"})
        expected += std::string("      \"") + key + "\": " + empty + ",\n";
    expected += "      \"reverb\": " + empty + "\n    }\n  },\n";
    expected += "  \"underruns\": {\"total\": 0, \"after_startup\": 0, \"events\": []},\n";
    expected += "  \"allocations\": {\"audio_thread\": 0}\n}\n";
    EXPECT_EQ(b->report_text(), expected);

    // With a rate of 0 the block length would be a division by zero, and JSON has no way to write
    // infinity.
    b->set_audio_config(1024, 0);
    EXPECT_NE(b->report_text().find("\"block_ms\": 0}"), std::string::npos);

    // Without the Windows variables the host names the machine.
    unsetenv("COMPUTERNAME");
    unsetenv("PROCESSOR_ARCHITECTURE");
    // What replaces the variables depends on the host, so the test asks only that it is not empty.
    EXPECT_EQ(b->report_text().find("\"model\": \"\""), std::string::npos);
    EXPECT_EQ(b->report_text().find("\"cpu\": \"\""), std::string::npos);
}

TEST(Benchmark, ReportFile) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-report-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, hence the writable string.
    const std::filesystem::path folder = mkdtemp(pattern.data());
    auto b = std::make_unique<Benchmark>();
    b->offline = true;
    b->reserve();
    b->report_path = (folder / "r.json").string();
    {
        LogCapture log;
        testing::internal::CaptureStdout();
        b->write_report();
        const std::string printed = testing::internal::GetCapturedStdout();
        std::ifstream in(b->report_path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), printed);
        EXPECT_EQ(printed, b->report_text());
        EXPECT_EQ(log.console(), std::vector<std::string>{"benchmark report written to '" + b->report_path + "'"});
    }
    // The first path fails on opening, as its folder does not exist. /dev/full opens normally and
    // refuses the data, so that failure shows only if the result of writing is checked as well.
    for (const std::string& path : {(folder / "missing" / "r.json").string(), std::string("/dev/full")}) {
        LogCapture log;
        b->report_path = path;
        testing::internal::CaptureStdout();
        b->write_report();
        // The text is not needed, but the capture has to be ended: googletest allows one capture
        // of standard output at a time, and the next pass starts another.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(log.warnings(), std::vector<std::string>{"could not write report '" + path + "'"});
        EXPECT_TRUE(log.console().empty());
    }
    std::filesystem::remove_all(folder);
}

TEST(Benchmark, AllocationsCountOnFlaggedThreadsOnly) {
    // The counter runs on across the process, so only its growth is compared.
    const uint64_t before = audio_thread_allocation_count.load();
    std::thread other([] { count_allocation(); });
    other.join();
    EXPECT_EQ(audio_thread_allocation_count.load(), before);
    std::thread flagged([] {
        allocation_counting_enabled = true;
        count_allocation();
        count_allocation();
    });
    flagged.join();
    EXPECT_EQ(audio_thread_allocation_count.load(), before + 2);
    // The flag belongs to each thread: setting it in the other one left this thread's unset.
    EXPECT_FALSE(allocation_counting_enabled);

    auto b = std::make_unique<Benchmark>();
    b->offline = true;
    b->reserve();
    b->record_audio_block(t0, 0, 0, {}, 0);
    audio_thread_allocation_count += 3;
    b->record_audio_block(t0 + 1, 0, 0, {}, 0);
    // The first block's count is the baseline, so the two allocations counted above are not in the
    // result.
    EXPECT_EQ(b->allocations, 3u);
}
