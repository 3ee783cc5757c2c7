// SPDX-License-Identifier: MIT
// Seeded computer-against-computer matches on both boards with two, three
// and four players, played by the rules with the screen drawing into memory:
// the scores always equal the pieces on the board, every match ends, and it
// ends on a full board or with one colour left.
#include <gtest/gtest.h>

#include "common/random.h"
#include "match/fixture.h"
#include "match/session.h"

namespace {

struct Config {
    int size;
    int players;
};

class ComputerMatches : public session::MatchTest, public ::testing::WithParamInterface<Config> {};

TEST_P(ComputerMatches, KeepTheirInvariantsAndEnd) {
    const Config c = GetParam();
    // Styles from plain greedy to random and defensive, so many kinds of
    // position are met.
    // clang-format off
    const fixture::Style styles[4] = {
        {10, 2, -1, 0, 10, 0, 1, 2},
        {3, 5, -3, 4, 6, 3, 2, 1},
        {6, 0, 0, 0, 0, 0, 0, 0},
        {8, 3, -2, 2, 9, 2, 3, 3},
    };
    // clang-format on
    const int seeds = c.size == 9 ? 2 : 1;
    for (int seed = 1; seed <= seeds; seed++) {
        for (int k = 0; k < 4; k++) fixture::emptyslot(k);
        // With fewer than four players, leave a gap so slot 0 is not always in play.
        const int first = c.players == 4 ? 0 : seed % 2;
        for (int i = 0; i < c.players; i++) {
            const int k = (first + i) % 4;
            fixture::computerslot(k, styles[(k + seed) % 4], k);
        }
        numplay = static_cast<int16_t>(c.players);
        boardsize = static_cast<int16_t>(c.size);
        srand15(static_cast<uint32_t>(1000 * c.size + 10 * c.players + seed));
        setupboard();

        int checks = 0;
        const auto invariant = [&] {
            for (int k = 0; k < 4; k++) {
                ASSERT_EQ(score[k], fixture::countcells(k)) << "slot " << k << " after check " << checks;
                if (playertype[k][pt::type] == -1) {
                    ASSERT_EQ(score[k], 0);
                }
            }
            checks++;
        };
        const int turns = fixture::playcomputers(invariant, 2000);
        ASSERT_GT(turns, 0) << "seed " << seed << ": the match did not end";
        if (HasFatalFailure()) return;

        int colours = 0;
        for (int k = 0; k < 4; k++) colours += fixture::countcells(k) > 0;
        EXPECT_TRUE(fixture::countcells(-1) == 0 || colours == 1)
            << "seed " << seed << ": ended with " << fixture::countcells(-1) << " empty cells and " << colours
            << " colours";
    }
}

INSTANTIATE_TEST_SUITE_P(Boards, ComputerMatches,
                         ::testing::Values(Config{9, 2}, Config{9, 3}, Config{9, 4}, Config{18, 2}, Config{18, 3},
                                           Config{18, 4}),
                         [](const auto& info) {
                             return "size" + std::to_string(info.param.size) + "_players" +
                                    std::to_string(info.param.players);
                         });

}  // namespace
