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

// A pair of draws is the two single draws, and leaves the generator where
// they leave it, from any state.
TEST(Random, PairIsTwoDrawsInARow) {
    struct Case {
        uint32_t seed;
        int n, m;
    };
    const Case cases[] = {{1, 5, 5}, {0, 18, 18}, {0xFFFFFFFFu, 9, 18}, {0x80000000u, 1, 32767}, {987654321u, 10, 2}};
    for (const Case& c : cases) {
        srand15(c.seed);
        int a[50], b[50];
        for (int i = 0; i < 50; i++) {
            a[i] = random(c.n);
            b[i] = random(c.m);
        }
        const int next = rand15();
        srand15(c.seed);
        for (int i = 0; i < 50; i++) {
            int first, second;
            random2(c.n, c.m, first, second);
            ASSERT_EQ(first, a[i]) << "seed " << c.seed << " pair " << i;
            ASSERT_EQ(second, b[i]) << "seed " << c.seed << " pair " << i;
        }
        EXPECT_EQ(rand15(), next) << "seed " << c.seed;
    }
}
