/*
 * Reads the steady, CPU and wall clocks and converts angles. elapsedMillis() feeds the steady
 * clock into one static counter, so all callers share its origin. Each date function takes its own
 * wall-clock reading, so hour() and minute() called in turn can fall on either side of a change.
 */
#include "util/clock.h"

#include <chrono>
#include <ctime>
#include <numbers>

namespace ostrel {

namespace {

std::tm local_now() {
    const std::time_t now = std::time(nullptr);
    std::tm fields{};
    localtime_r(&now, &fields);
    return fields;
}

}  // namespace

// A thread that loses the exchange finds the winner's origin in its local variable and measures
// from that. With an origin of 5,000,000 ns, a reading of 7,900,000 gives 2, as part milliseconds
// are dropped.
int64_t MillisSinceFirstReading::read(int64_t now_ns) {
    int64_t origin = origin_ns.load(std::memory_order_relaxed);
    if (origin == unset && origin_ns.compare_exchange_strong(origin, now_ns, std::memory_order_relaxed)) return 0;
    return now_ns > origin ? (now_ns - origin) / 1000000 : 0;
}

uint64_t steady_nanoseconds() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

int64_t elapsedMillis() {
    static MillisSinceFirstReading millis;
    return millis.read(static_cast<int64_t>(steady_nanoseconds()));
}

uint64_t thread_cpu_nanoseconds() {
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

int second() { return local_now().tm_sec; }
int minute() { return local_now().tm_min; }
int hour() { return local_now().tm_hour; }
int day() { return local_now().tm_mday; }
// tm_mon counts from 0 and tm_year from 1900.
int month() { return local_now().tm_mon + 1; }
int year() { return local_now().tm_year + 1900; }

float degrees(float radians) { return static_cast<float>(static_cast<double>(radians * 180.0f) / std::numbers::pi); }
float radians(float degrees) { return static_cast<float>(static_cast<double>(degrees) * std::numbers::pi / 180.0); }

}  // namespace ostrel
