// The move choice written out a second time, step by step as it is
// described, and compared with the program's over thousands of seeded random
// positions of both board sizes and play styles from the whole range of the
// records and beyond: the same values, the same choices, the same random
// draws, and nothing kept from one board to the next.
#include <gtest/gtest.h>

#include "ai/ai.h"
#include "common/random.h"
#include "match/fixture.h"
#include "match/match.h"

namespace {
namespace plain {

bool onboard(int x, int y) { return x >= 0 && y >= 0 && x < boardsize && y < boardsize; }

int jumpexp(int x, int y, int jx, int jy, int player) {
    int ret = countaround(x, y, player + 4);
    for (int cx = x - 1; cx <= x + 1; cx++)
        for (int cy = y - 1; cy <= y + 1; cy++) {
            const int ex = cx > jx ? cx - jx : jx - cx, ey = cy > jy ? cy - jy : jy - cy;
            if (ex <= 1 && ey <= 1 && onboard(cx, cy) && board[cx][cy] >= 0 && board[cx][cy] != player) ret++;
        }
    bool ok = false;
    for (int i = -2; i <= 2 && !ok; i++)
        for (int j = -2; j <= 2 && !ok; j++) {
            const int cx = x + i, cy = y + j;
            if (!onboard(cx, cy) || board[cx][cy] < 0 || board[cx][cy] == player) continue;
            const int ex = cx > jx ? cx - jx : jx - cx, ey = cy > jy ? cy - jy : jy - cy;
            ok = ex > 1 || ey > 1;
        }
    return ok ? ret : 0;
}

int threatval(int x, int y, int player) {
    int ret = 0;
    for (int i = -1; i <= 1; i++)
        for (int j = -1; j <= 1; j++) {
            const int nx = x + i, ny = y + j;
            if ((i == 0 && j == 0) || !onboard(nx, ny) || board[nx][ny] < 0 || board[nx][ny] == player) continue;
            int mostkilled = 0;
            for (int k = -2; k <= 2; k++)
                for (int l = -2; l <= 2; l++) {
                    const int cx = nx + k, cy = ny + l;
                    if (!onboard(cx, cy) || board[cx][cy] != -1) continue;
                    const int m = countaround(cx, cy, player + 4);
                    if (m > mostkilled && m > playertype[player][pt::threatmin]) mostkilled = m;
                }
            ret += mostkilled;
        }
    return ret;
}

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
            fixture::Style s{random(21) - 5, random(11) - 3, random(9) - 6, random(7) - 2, random(11),
                             random(5),      random(7) - 2, random(5)};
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
                // The two terms on their own, also for cells that are not targets.
                const int tx = x + (static_cast<int>(seed) % 5) - 2, ty = y + (static_cast<int>(seed / 5) % 5) - 2;
                if (plain::onboard(tx, ty)) {
                    ASSERT_EQ(jumpexp(x, y, tx, ty, player), plain::jumpexp(x, y, tx, ty, player));
                    ASSERT_EQ(threatval(tx, ty, player), plain::threatval(tx, ty, player));
                }
            }
        // The same board changed by one cell must not be judged by stale counts.
        for (int x = 0; x < size; x++)
            if (board[x][size / 2] == -1) {
                threatval(x, size / 2, player);  // counts made for the old board
                board[x][size / 2] = static_cast<int16_t>((player + 1) % players);
                break;
            }
        for (int x = 0; x < size; x++)
            for (int y = 0; y < size; y++)
                if (board[x][y] == -1) {
                    ASSERT_EQ(threatval(x, y, player), plain::threatval(x, y, player));
                }
        // Thresholds beyond the drawn ones: the ends of the field's range,
        // below every count, and at and above the most an enemy can take.
        const int16_t threatmin = playertype[player][pt::threatmin];
        for (const int16_t t : {-32768, -1, 7, 8, 9, 32767}) {
            playertype[player][pt::threatmin] = t;
            for (int x = 0; x < size; x++)
                for (int y = 0; y < size; y++)
                    if (board[x][y] == -1) {
                        ASSERT_EQ(threatval(x, y, player), plain::threatval(x, y, player)) << "threatmin " << t;
                    }
        }
        playertype[player][pt::threatmin] = threatmin;
    }
    EXPECT_GT(compared, 3000);
}

}  // namespace
