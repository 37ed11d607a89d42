/*
 * Checks that driver time adds up the thread's CPU time spent inside DriverCall scopes, counting
 * nested scopes once and nothing while the switch is off. Readings are compared as differences,
 * because the counter runs on from earlier calls.
 */
#include "graphics/driver_time.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "util/clock.h"

namespace {

// Work the thread's clock can see.
void spin() {
    // Volatile keeps the compiler from removing the loop, which would leave no time to measure.
    volatile uint64_t sum = 0;
    for (uint64_t i = 0; i < 3000000; ++i) sum = sum + i;
}

TEST(DriverTime, NestedCallsCountOnceAndNothingCountsWhileOff) {
    using namespace ostrel;
    driver_time_enabled = false;
    uint64_t before = driver_cpu_nanoseconds();
    {
        DriverCall call;
        spin();
    }
    EXPECT_EQ(driver_cpu_nanoseconds(), before);

    driver_time_enabled = true;
    before = driver_cpu_nanoseconds();
    const uint64_t cpu_before = thread_cpu_nanoseconds();
    {
        DriverCall outer;
        spin();
        {
            DriverCall inner;
            spin();
        }
        spin();
    }
    const uint64_t cpu_spent = thread_cpu_nanoseconds() - cpu_before;
    const uint64_t counted = driver_cpu_nanoseconds() - before;
    EXPECT_GT(counted, 0u);
    // Counting the inner call twice would give about four spins against the three spent, and break
    // this bound.
    EXPECT_LE(counted, cpu_spent);

    // Switched on inside a call: that call is not counted, and its end leaves the count alone.
    driver_time_enabled = false;
    before = driver_cpu_nanoseconds();
    {
        DriverCall started_off;
        driver_time_enabled = true;
        {
            DriverCall counted_call;
            spin();
        }
    }
    EXPECT_GT(driver_cpu_nanoseconds(), before);
    driver_time_enabled = false;
}

}  // namespace
