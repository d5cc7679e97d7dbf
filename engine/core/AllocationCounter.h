// Counts heap allocations, so runs and benchmarks can prove that steady play allocates nothing.
// The count only moves in executables that link the counting hook (target alloc_hook); elsewhere
// it stays 0. It counts the allocations of the frame loop's thread and of any other thread that
// does not opt out.
#pragma once

#include <cstdint>

namespace mf {

uint64_t AllocationCount();

// Worker threads (ad loading and the like) call this once: their allocations are their own business
// and do not count towards the frame's.
void ExcludeThisThreadFromAllocationCount();
// True on a thread that called the above (read by the counting hook).
bool AllocationCountExcludesThisThread();

}  // namespace mf
