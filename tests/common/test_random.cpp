// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "common/random.h"

// The generator is the classic portable one: the first draws after seed 1 are
// the well-known 16838, 5758, 10113, 17515, 31051 on every platform.
TEST(Random, FirstDrawsAfterSeedOne) {
    srand15(1);
    const int expected[] = {16838, 5758, 10113, 17515, 31051};
    for (int e : expected) EXPECT_EQ(rand15(), e);
}

TEST(Random, FarDownTheSequence) {
    srand15(12345);
    for (int i = 0; i < 9999; ++i) rand15();
    EXPECT_EQ(rand15(), 21176);
}

TEST(Random, ScaledDrawIsRandTimesNOver32768) {
    srand15(42);
    const int expected[] = {3, 3, 2, 4, 2};
    for (int e : expected) EXPECT_EQ(random(6), e);
}

TEST(Random, ScaledDrawStaysInRange) {
    srand15(7);
    for (int i = 0; i < 20000; ++i) {
        int v = random(18);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 18);
    }
}
