// Counts heap allocations made through operator new while a scope is watching, so tests can check
// that steady play allocates nothing per frame. The whole game test binary allocates through the
// counting operator new; it only counts while at least one AllocationCounter is alive.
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
