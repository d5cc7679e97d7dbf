// Programmer errors: misuse of the house's own code (an index past the end, a mesh whose triangles
// name missing vertices). MOWFIELD_ASSERT stops the program at the faulty call in debug and test
// builds, naming the condition and the place; other builds compile it away, and the call is then
// the caller's promise. Data from files, the network and the command line is never checked with
// it: that is refused with a message naming what and where (DataError, outcomes).
#pragma once

#ifndef MOWFIELD_ASSERTS
#define MOWFIELD_ASSERTS 0
#endif

namespace mf::detail {
[[noreturn]] void AssertionFailed(const char* condition, const char* file, int line);
}  // namespace mf::detail

#if MOWFIELD_ASSERTS
#define MOWFIELD_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : ::mf::detail::AssertionFailed(#condition, __FILE__, __LINE__))
#else
#define MOWFIELD_ASSERT(condition) static_cast<void>(sizeof(condition))
#endif
