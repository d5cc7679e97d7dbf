// Counts the heap allocations made since it was made, so tests can check that steady play allocates
// nothing per frame (a suite that uses it links the engine's counting allocation hook, alloc_hook).
#pragma once

#include <cstdint>

namespace mf::test {

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations made since this counter was made.
    uint64_t Count() const;

private:
    uint64_t _start;
};

}  // namespace mf::test
