// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "host/pacer.h"

using host::Pacer;

TEST(Pacer, KeepsA70HzBeatWithoutDrift) {
    Pacer p{7000};                // 100 ticks a frame
    EXPECT_EQ(p.wait(1000), 0u);  // the first frame starts the beat
    EXPECT_EQ(p.wait(1010), 90u);
    EXPECT_EQ(p.wait(1105), 95u);  // slept 5 ticks too long: the next deadline stays at 1200
    EXPECT_EQ(p.wait(1300), 0u);   // exactly on time
    EXPECT_EQ(p.wait(1350), 50u);
    EXPECT_EQ(p.wait(1450), 50u);  // up to a frame late: shown at once, beat kept
    EXPECT_EQ(p.wait(1500), 100u);
}

TEST(Pacer, StartsAFreshBeatAfterAStall) {
    Pacer p{7000};
    p.wait(0);
    EXPECT_EQ(p.wait(5000), 0u);  // a long stall (loading): no burst of frames after it
    EXPECT_EQ(p.wait(5000), 100u);
    EXPECT_EQ(p.wait(5100), 100u);
}

TEST(Pacer, FractionalFrameLengthsDoNotAccumulate) {
    Pacer p{1000000000};  // nanoseconds: 14,285,714.28... a frame
    uint64_t now = 0;
    p.wait(now);
    for (int i = 0; i < 70 * 60; ++i) now += p.wait(now);
    EXPECT_EQ(now, 60ull * 1000000000);  // 4200 frames after the first: exactly a minute
}
