// The counting allocation hook replaces every form of operator new and delete, the non-throwing
// ones included: the standard library's temporary buffers (std::stable_sort) use those, and memory
// from one allocator freed by the other is what the sanitizer build rejected.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <numeric>
#include <vector>

#include "engine/core/AllocationCounter.h"

namespace mf::test {
namespace {

struct alignas(64) Wide {
    float lanes[16];
};

TEST(AllocationHook, CountsEveryFormOfNewAndFreesWithItsOwnDelete) {
    const uint64_t start = AllocationCount();
    int* one = new (std::nothrow) int(7);
    int* many = new (std::nothrow) int[9];
    Wide* wide = new (std::nothrow) Wide;
    Wide* wides = new (std::nothrow) Wide[3];
    ASSERT_NE(one, nullptr);
    ASSERT_NE(many, nullptr);
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(wides, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wides) % 64, 0u);
    EXPECT_EQ(AllocationCount() - start, 4u) << "the non-throwing forms go through the hook";
    delete one;
    delete[] many;
    delete wide;
    delete[] wides;
    operator delete(operator new(16, std::nothrow), std::nothrow);
    operator delete[](operator new[](16, std::nothrow), std::nothrow);
    operator delete(operator new(64, std::align_val_t(64), std::nothrow), std::align_val_t(64), std::nothrow);
    operator delete[](operator new[](64, std::align_val_t(64), std::nothrow), std::align_val_t(64), std::nothrow);
    EXPECT_EQ(AllocationCount() - start, 8u);

    // stable_sort takes its buffer with the non-throwing new and gives it back with plain delete
    std::vector<int> values(5000);
    std::iota(values.rbegin(), values.rend(), 0);
    const uint64_t beforeSort = AllocationCount();
    std::stable_sort(values.begin(), values.end());
    EXPECT_GT(AllocationCount(), beforeSort);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
}

}  // namespace
}  // namespace mf::test
