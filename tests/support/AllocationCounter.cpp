/*
 * Notes the engine's running allocation total when made and reports how far it has risen since.
 */
#include "tests/support/AllocationCounter.h"

#include "engine/core/AllocationCounter.h"

namespace mf::test {

AllocationCounter::AllocationCounter() : _start(AllocationCount()) {}
AllocationCounter::~AllocationCounter() = default;
uint64_t AllocationCounter::Count() const { return AllocationCount() - _start; }

}  // namespace mf::test
