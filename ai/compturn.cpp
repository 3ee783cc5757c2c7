// SPDX-License-Identifier: MIT
// The computer player: every piece's 24 targets are rated with the
// character's weights, the best target of each piece is kept, and the best
// piece moves. Ties are drawn at random, in a fixed order of draws. Every
// term is counted afresh on the board for every target; a whole choice on a
// crowded large board takes well under a millisecond.
#include "ai/ai.h"

#include <cassert>
#include <cstdint>

#include "common/random.h"
#include "common/saturate.h"
#include "match/rules.h"
#include "screen/board.h"
#include "screen/kit.h"

int16_t killarray[18][18][2];

namespace {

// The value of every target of every piece of the last compturn, kept only
// for the rare turn where no target is worth more than -100.
int16_t allgrids[18][18][25];

// When every legal target of every piece is worth -100 or less (possible
// only with strongly negative weights) the character still moves: it takes
// the best-valued legal move, ties at random. False when nothing can move.
bool fallbackmove(int& px, int& py, int& code) {
    int best = -32768, count = 0;
    bool any = false;
    for (int x = 0; x < boardsize; x++)
        for (int y = 0; y < boardsize; y++) {
            if (killarray[x][y][0] == -1) continue;
            for (int c = 0; c < 25; c++) {
                const int dx = c % 5 - 2, dy = c / 5 - 2;
                if (!onboard(x + dx, y + dy) || board[x + dx][y + dy] != -1) continue;
                const int v = allgrids[x][y][c];
                if (!any || v > best) {
                    best = v;
                    count = 0;
                    any = true;
                }
                if (v == best) count++;
            }
        }
    if (!any) return false;
    int pick = random(count);
    for (int x = 0; x < boardsize; x++)
        for (int y = 0; y < boardsize; y++) {
            if (killarray[x][y][0] == -1) continue;
            for (int c = 0; c < 25; c++) {
                const int dx = c % 5 - 2, dy = c / 5 - 2;
                if (!onboard(x + dx, y + dy) || board[x + dx][y + dy] != -1) continue;
                if (allgrids[x][y][c] != best) continue;
                if (pick-- == 0) {
                    px = x;
                    py = y;
                    code = c;
                    return true;
                }
            }
        }
    return false;
}

}  // namespace

void compturn(int player) {
    // Only the match loop calls this, for a computer slot on a board it set up.
    assert(player >= 0 && player <= 3);
    assert(boardsizeok());
    for (int x = 0; x < boardsize; x++) {
        for (int y = 0; y < boardsize; y++) {
            killarray[x][y][0] = -1;
            killarray[x][y][1] = 0;
            if (board[x][y] == player) killfind(x, y, player);
        }
    }

    int bestnum = -100;
    for (int x = 0; x < boardsize; x++)
        for (int y = 0; y < boardsize; y++)
            if (killarray[x][y][0] != -1 && killarray[x][y][1] > bestnum) bestnum = killarray[x][y][1];

    int x = 0, y = 0, code = 0;
    if (bestnum > -100) {
        // Every piece whose chosen target has the best value has the same chance.
        do {
            x = random(boardsize);
            y = random(boardsize);
        } while (!(killarray[x][y][0] != -1 && killarray[x][y][1] == bestnum));
        code = killarray[x][y][0];
    } else if (!fallbackmove(x, y, code)) {
        return;  // no piece can move: the match loop never asks for this
    }

    const int dx = code % 5 - 2, dy = code / 5 - 2;
    const int tx = x + dx, ty = y + dy;

    // The view follows the move; the board page shows the position before it.
    centx = clampview(tx);
    centy = clampview(ty);
    redrawboard();

    if (dx == 2 || dx == -2 || dy == 2 || dy == -2)
        jumpsq(x, y, tx, ty, player);
    else
        copysq(x, y, tx, ty, player);
}

void killfind(int x, int y, int player) {
    assert(boardsizeok() && player >= 0 && player <= 3);
    assert(onboard(x, y) && board[x][y] == player);
    const int16_t* me = playertype[player];
    const int32_t attackweight = me[pt::attackweight], defendweight = me[pt::defendweight];
    const int32_t jumpweight = me[pt::jumpweight], jumpbonus = me[pt::jumpbonus];
    const int32_t threatweight = me[pt::threatweight];
    const int skill = me[pt::skill], defendmin = me[pt::defendmin];

    // grid[i + 2][j + 2]: the value of the target at the offset (i, j).
    int16_t grid[5][5];
    for (int i = -2; i <= 2; i++) {
        for (int j = -2; j <= 2; j++) {
            grid[i + 2][j + 2] = -150;
            const int tx = x + i, ty = y + j;
            if (!onboard(tx, ty) || board[tx][ty] != -1) continue;

            // Each term is at most 16 x 32767 in size: 32 bits hold the sum.
            int32_t attackv = countaround(tx, ty, player) * attackweight;
            const int own = countaround(tx, ty, player + 4);
            int32_t defendv = own > defendmin ? own * defendweight : 0;
            if (i == -2 || i == 2 || j == -2 || j == 2) {
                defendv += jumpexp(x, y, tx, ty, player) * jumpweight;
                // The test is on the weighted term: with attackweight 0 every
                // jump costs its 1.
                if (attackv != 0)
                    defendv += jumpbonus;
                else
                    defendv -= 1;
            }
            int32_t threatv = threatval(tx, ty, player) * threatweight;
            // One draw per legal target, after its three terms.
            if (random(10) >= skill) attackv = defendv = threatv = 0;
            grid[i + 2][j + 2] = sat16(attackv + defendv + threatv);
        }
    }

    int curnum = -100;
    for (int a = 0; a < 5; a++)
        for (int b = 0; b < 5; b++)
            if (grid[a][b] > curnum) curnum = grid[a][b];

    // When no target is worth more than -100 the first draw stands.
    int a, b;
    do {
        a = random(5);
        b = random(5);
    } while (!(grid[a][b] >= curnum || curnum == -100));

    killarray[x][y][0] = static_cast<int16_t>(a + 5 * b);
    killarray[x][y][1] = grid[a][b];
    for (int c = 0; c < 25; c++) allgrids[x][y][c] = grid[c % 5][c / 5];
}

// Exposure of the source (x, y) after a jump to (jx, jy): how many of the
// mover's pieces would border the hole, if an enemy could reach it.
int jumpexp(int x, int y, int jx, int jy, int player) {
    // The mover's pieces around the cell the jump leaves empty...
    int ret = countaround(x, y, player + 4);

    // ...and the enemy pieces next to both cells, which the jump converts.
    for (int cx = x - 1; cx <= x + 1; cx++)
        for (int cy = y - 1; cy <= y + 1; cy++) {
            const int ex = cx > jx ? cx - jx : jx - cx, ey = cy > jy ? cy - jy : jy - cy;
            if (ex <= 1 && ey <= 1 && onboard(cx, cy) && board[cx][cy] >= 0 && board[cx][cy] != player) ret++;
        }

    // Only counts if some enemy piece that survives the jump (one not next
    // to the target) is within reach of the hole.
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

// Threat removed by a move to the empty cell (x, y): over the enemy pieces
// the move takes, the best capture each could otherwise make against the
// mover (the most of its pieces around an empty cell within the enemy's
// reach, counted only above threatmin).
int threatval(int x, int y, int player) {
    const int threatmin = playertype[player][pt::threatmin];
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
                    if (m > mostkilled && m > threatmin) mostkilled = m;
                }
            ret += mostkilled;
        }
    return ret;
}
