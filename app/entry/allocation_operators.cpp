// The program's global allocation operators: the standard behaviour, plus a count of the
// allocations made on flagged threads. Linked into the executable only; a sanitizer build keeps
// the sanitizer's own operators (and so counts nothing).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNWICK_SANITIZED_BUILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TARNWICK_SANITIZED_BUILD 1
#endif

#ifndef TARNWICK_SANITIZED_BUILD
#include <cstddef>
#include <cstdlib>
#include <new>

#include "app/shell/allocation_counting.h"

namespace {
void* allocate(std::size_t size) {
    count_allocation();
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (!memory) throw std::bad_alloc();
    return memory;
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

#endif
