#include "app/shell/midi_time.h"

#include <atomic>
#include <chrono>

namespace {

// Set once by whichever thread asks first; an atomic rather than a function-local static so
// that the audio thread never waits on an initialisation guard.
std::atomic<int64_t> time_base_ns{0};

int64_t steady_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t elapsed_ns() {
    const int64_t now = steady_now_ns();
    int64_t base = time_base_ns.load(std::memory_order_acquire);
    if (base == 0) {
        int64_t expected = 0;
        // 0 marks "not taken yet", so a steady clock that reads 0 starts one tick later.
        const int64_t mine = now != 0 ? now : 1;
        base = time_base_ns.compare_exchange_strong(expected, mine, std::memory_order_acq_rel) ? mine : expected;
    }
    return now - base;
}

}  // namespace

int32_t midi_time_ms() { return static_cast<int32_t>(elapsed_ns() / 1000000); }
