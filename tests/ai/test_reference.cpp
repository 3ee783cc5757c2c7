// SPDX-License-Identifier: MIT
// The rating of a piece's targets written out a second time, step by step as
// it is described (the three terms over countaround, jumpexp and threatval,
// the skill draw after them, the draws among the best targets), and compared
// with killfind over thousands of seeded random positions of both board
// sizes and play styles from the whole range of the records and beyond: the
// same values, the same choices, the same random draws.
#include <gtest/gtest.h>

#include "ai/ai.h"
#include "common/random.h"
#include "match/fixture.h"
#include "match/rules.h"

namespace {
namespace plain {

// killfind's choice: {code, value}.
std::pair<int, int> killfind(int x, int y, int player) {
    const int16_t* me = playertype[player];
    int grid[5][5];
    for (int i = -2; i <= 2; i++)
        for (int j = -2; j <= 2; j++) {
            grid[i + 2][j + 2] = -150;
            const int tx = x + i, ty = y + j;
            if (!onboard(tx, ty) || board[tx][ty] != -1) continue;
            int attackv = countaround(tx, ty, player) * me[pt::attackweight];
            const int own = countaround(tx, ty, player + 4);
            int defendv = own > me[pt::defendmin] ? own * me[pt::defendweight] : 0;
            if (i == -2 || i == 2 || j == -2 || j == 2) {
                defendv += jumpexp(x, y, tx, ty, player) * me[pt::jumpweight];
                defendv += attackv != 0 ? me[pt::jumpbonus] : -1;
            }
            int threatv = threatval(tx, ty, player) * me[pt::threatweight];
            if (random(10) >= me[pt::skill]) attackv = defendv = threatv = 0;
            grid[i + 2][j + 2] = attackv + defendv + threatv;
        }
    int curnum = -100;
    for (auto& col : grid)
        for (int v : col) curnum = v > curnum ? v : curnum;
    int a, b;
    do {
        a = random(5);
        b = random(5);
    } while (!(grid[a][b] >= curnum || curnum == -100));
    return {a + 5 * b, grid[a][b]};
}

}  // namespace plain

TEST(ComputerCounts, SameChoicesAsCountingAfresh) {
    int compared = 0;
    for (uint32_t pos = 1; pos <= 200; pos++) {
        srand15(pos);
        const int size = random(2) ? 18 : 9;
        const int players = 2 + random(3);
        for (int k = 0; k < 4; k++) {
            fixture::Style s{random(21) - 5, random(11) - 3, random(9) - 6, random(7) - 2,
                             random(11),     random(5),      random(7) - 2, random(5)};
            fixture::computerslot(k, s);
        }
        // A random position: a random share of empty, blocked and owned cells.
        const int empty = 20 + random(60), blocked = random(15);
        fixture::emptyboard(size);
        for (int x = 0; x < size; x++)
            for (int y = 0; y < size; y++) {
                const int r = random(100);
                board[x][y] = static_cast<int16_t>(r < empty ? -1 : (r < empty + blocked ? -2 : random(players)));
            }
        const int player = random(players);
        for (int x = 0; x < size; x++)
            for (int y = 0; y < size; y++) {
                if (board[x][y] != player) continue;
                const uint32_t seed = pos * 1000 + static_cast<uint32_t>(x * 18 + y);
                srand15(seed);
                const auto expected = plain::killfind(x, y, player);
                const int nextexpected = rand15();
                srand15(seed);
                killfind(x, y, player);
                ASSERT_EQ(killarray[x][y][0], expected.first) << "position " << pos << " piece " << x << "," << y;
                ASSERT_EQ(killarray[x][y][1], expected.second) << "position " << pos << " piece " << x << "," << y;
                ASSERT_EQ(rand15(), nextexpected) << "position " << pos;
                compared++;
            }
    }
    EXPECT_GT(compared, 3000);
}

}  // namespace
