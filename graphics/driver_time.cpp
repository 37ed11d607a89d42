/*
 * Adds up the thread CPU time of outermost DriverCall scopes: depth makes nested scopes add
 * nothing, and counted makes a scope opened while timing was off leave depth alone.
 */
#include "graphics/driver_time.h"

#include "util/clock.h"

namespace ostrel {

bool driver_time_enabled = false;

namespace {

uint64_t total_ns = 0;
int depth = 0;

}  // namespace

uint64_t driver_cpu_nanoseconds() { return total_ns; }

DriverCall::DriverCall() {
    if (!driver_time_enabled) return;
    counted = true;
    if (depth++ != 0) return;
    outermost = true;
    start = thread_cpu_nanoseconds();
}

DriverCall::~DriverCall() {
    if (!counted) return;
    --depth;
    if (!outermost) return;
    const uint64_t end = thread_cpu_nanoseconds();
    if (end > start) total_ns += end - start;
}

}  // namespace ostrel
