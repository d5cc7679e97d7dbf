#include "engine/core/AllocationCounter.h"

namespace mf {

// Provided by the counting hook when it is linked; a weak default keeps other programs at 0.
[[gnu::weak]] uint64_t AllocationCountFromHook() { return 0; }

uint64_t AllocationCount() { return AllocationCountFromHook(); }

namespace {
thread_local bool t_excluded = false;
}

void ExcludeThisThreadFromAllocationCount() { t_excluded = true; }
bool AllocationCountExcludesThisThread() { return t_excluded; }

}  // namespace mf
