#pragma once
// Waits for what another thread (or process) makes true. The bound is generous, as a loaded
// machine under the sanitizers may take seconds; a test asserts the result, so a condition that
// never comes fails the test instead of hanging it.

#include <chrono>
#include <thread>

template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds bound = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
