// Libraries opened on first use: a function comes from the library named, and a library that is not
// installed stops the game with its name rather than crashing somewhere in the middle of play.
#include "engine/core/LazyLibrary.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mf {
namespace {

LazyLibrary g_maths("libm.so.6");

TEST(LazyLibrary, AFunctionComesFromTheLibraryNamed) {
    auto* cosine = reinterpret_cast<double (*)(double)>(g_maths.Function("cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
}

TEST(LazyLibraryDeathTest, AMissingLibraryOrFunctionIsNamedAndStopsTheGame) {
    EXPECT_DEATH(
        {
            LazyLibrary missing("libmowfield-not-installed.so.1");
            missing.Function("anything");
        },
        "cannot load libmowfield-not-installed.so.1");
    EXPECT_DEATH(g_maths.Function("mowfield_no_such_function"), "cannot load mowfield_no_such_function");
}

}  // namespace
}  // namespace mf
