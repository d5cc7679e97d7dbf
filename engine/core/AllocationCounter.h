// Counts heap allocations, so runs and benchmarks can prove that steady play allocates nothing.
// The count only moves in executables that link the counting hook (target alloc_hook); elsewhere
// it stays 0.
#pragma once

#include <cstdint>

namespace mf {

uint64_t AllocationCount();

}  // namespace mf
