#include "util/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <numbers>
#include <thread>

using namespace ostrel;

TEST(Clock, MillisCountFromTheFirstReading) {
    struct Reading {
        int64_t at_ns;
        int64_t millis;
    };
    const Reading readings[] = {
        {7'000'400'000, 0},     // the first, whenever it comes, is the origin
        {7'001'399'999, 0},     // whole milliseconds only
        {7'001'400'000, 1},     // the first whole one
        {7'250'400'001, 250},   // a quarter of a second on
        {6'000'000'000, 0},     // taken before the origin by a slower thread
        {9'000'400'000, 2000},  // later still
    };
    MillisSinceFirstReading millis;
    for (const Reading& r : readings) EXPECT_EQ(millis.read(r.at_ns), r.millis) << r.at_ns;
}

TEST(Clock, ElapsedMillisFollowsTheSteadyClock) {
    // Whoever read it first in this process, a sleep of 15 ms adds at least 15.
    const int64_t before = elapsedMillis();
    EXPECT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    EXPECT_GE(elapsedMillis() - before, 15);
}

TEST(Clock, DateFieldsMatchTheLocalTime) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        const int s = second(), mi = minute(), h = hour(), d = day(), mo = month(), y = year();
        if (std::time(nullptr) != now) continue;  // a second went by between the readings
        EXPECT_EQ(s, t.tm_sec);
        EXPECT_EQ(mi, t.tm_min);
        EXPECT_EQ(h, t.tm_hour);
        EXPECT_EQ(d, t.tm_mday);
        EXPECT_EQ(mo, t.tm_mon + 1);
        EXPECT_EQ(y, t.tm_year + 1900);
        EXPECT_GE(y, 2024);
        return;
    }
}

TEST(Clock, AngleUnits) {
    EXPECT_FLOAT_EQ(degrees(std::numbers::pi_v<float>), 180.0f);
    EXPECT_FLOAT_EQ(radians(180.0f), std::numbers::pi_v<float>);
    EXPECT_FLOAT_EQ(degrees(radians(37.5f)), 37.5f);
    EXPECT_EQ(degrees(0.0f), 0.0f);
}
