#include "engine/core/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace mf::detail {

// Straight to stderr: the log may be what went wrong.
void AssertionFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: MOWFIELD_ASSERT(%s) failed\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace mf::detail
