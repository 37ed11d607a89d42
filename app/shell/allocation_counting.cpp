/*
 * Each thread has its own flag, but all share one count.
 */
#include "app/shell/allocation_counting.h"

thread_local bool allocation_counting_enabled = false;
std::atomic<uint64_t> audio_thread_allocation_count{0};
