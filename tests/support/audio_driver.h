#pragma once

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstring>

// The audio tests open real devices on SDL's dummy driver, whose devices and formats they know;
// on another driver, or none, they would compare names SDL does not give.
inline ::testing::AssertionResult dummy_audio_driver_selected() {
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver != nullptr && std::strcmp(driver, "dummy") == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "these tests need SDL's dummy audio driver (set SDL_AUDIO_DRIVER=dummy); "
                                         << "the current driver is " << (driver != nullptr ? driver : "none");
}
