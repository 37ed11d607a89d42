#pragma once
// Counting of the allocations made on flagged threads (the audio thread while a benchmark or an
// offline render measures). The executable's replacement of the global allocation operators
// calls count_allocation; the library and the test programs keep the standard operators.

#include <atomic>
#include <cstdint>

extern thread_local bool allocation_counting_enabled;
extern std::atomic<uint64_t> audio_thread_allocation_count;

inline void count_allocation() {
    if (allocation_counting_enabled) audio_thread_allocation_count.fetch_add(1, std::memory_order_seq_cst);
}
