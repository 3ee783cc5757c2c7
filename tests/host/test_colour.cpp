// SPDX-License-Identifier: MIT
// The 6-bit to 8-bit colour expansion every picture leaving the program uses.
#include <gtest/gtest.h>

#include "host/colour.h"

TEST(Colour, SixBitComponentsSpreadOverTheWholeByte) {
    const struct {
        unsigned in;
        uint8_t out;
    } cases[] = {{0, 0}, {1, 4}, {15, 60}, {16, 65}, {32, 130}, {62, 251}, {63, 255}, {64, 0}, {127, 255}};
    for (const auto& c : cases) EXPECT_EQ(host::expand6(c.in), c.out) << c.in;
}
