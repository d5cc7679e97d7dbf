// A programmer error that MOWFIELD_ASSERT must stop (in builds with asserts, which test builds are
// unless configured otherwise).
#pragma once

#include <gtest/gtest.h>

#include "engine/core/Assert.h"

#if MOWFIELD_ASSERTS
#define EXPECT_ASSERTION(statement) EXPECT_DEATH(statement, "MOWFIELD_ASSERT")
#else
#define EXPECT_ASSERTION(statement) GTEST_SKIP() << "built without MOWFIELD_ASSERT"
#endif
