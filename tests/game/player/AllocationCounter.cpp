/*
 * Replaces the global operator new and delete so that allocations can be counted. The total only
 * grows while a counter is alive and is not reset; each counter remembers the total at its start
 * and reports the difference, so counters may overlap.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int> g_watchers{0};
std::atomic<uint64_t> g_allocations{0};

void* Allocate(std::size_t size, std::size_t alignment) {
    if (g_watchers.load(std::memory_order_relaxed) > 0) g_allocations.fetch_add(1, std::memory_order_relaxed);
    // new must return a real pointer even for size 0, while malloc(0) may return null, which would
    // be thrown as bad_alloc below.
    if (size == 0) size = 1;
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else {
        // aligned_alloc wants a size that is a multiple of the alignment.
        p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

// libstdc++ routes the array and nothrow forms through these two.
void* operator new(std::size_t size) { return Allocate(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return Allocate(size, static_cast<std::size_t>(alignment));
}
// free takes memory from both malloc and aligned_alloc, so the delete forms need no distinction.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace mf::test {

AllocationCounter::AllocationCounter() : _start(g_allocations.load()) { ++g_watchers; }
AllocationCounter::~AllocationCounter() { --g_watchers; }
uint64_t AllocationCounter::Count() const { return g_allocations.load() - _start; }

}  // namespace mf::test
