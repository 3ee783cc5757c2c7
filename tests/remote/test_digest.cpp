// SPDX-License-Identifier: MIT
// The digest after a move changes with anything the machines must agree on.
#include <gtest/gtest.h>

#include "common/random.h"
#include "match/fixture.h"
#include "remote/digest.h"

TEST(Digest, FollowsTheBoardTheCountsTheTurnAndTheRandomNumbers) {
    fixture::setboard({"0..", ".1.", "..#"});
    for (auto& p : piecechange) p[0] = p[1] = 0;
    srand15(5);
    const remote::Digest d = remote::statedigest(1);
    EXPECT_EQ(remote::statedigest(1), d);
    EXPECT_NE(remote::statedigest(2), d);
    board[2][0] = 0;
    EXPECT_NE(remote::statedigest(1), d);
    board[2][0] = -1;
    score[3] = 1;
    EXPECT_NE(remote::statedigest(1), d);
    score[3] = 0;
    piecechange[1][1] = 1;
    EXPECT_NE(remote::statedigest(1), d);
    piecechange[1][1] = 0;
    EXPECT_EQ(remote::statedigest(1), d);
    (void)random(2);
    EXPECT_NE(remote::statedigest(1), d);
    // Cells outside the board in play do not count.
    srand15(5);
    board[10][10] = 3;
    EXPECT_EQ(remote::statedigest(1), d);
}
