// The computer player: every piece's 24 targets are rated with the
// character's weights, the best target of each piece is kept, and the best
// piece moves. Ties are drawn at random, in a fixed order of draws.
#include "ai/ai.h"

#include <cassert>
#include <cstdint>

#include "common/random.h"
#include "common/saturate.h"
#include "match/match.h"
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

    // The empty cells within reach, bit (i + 2) * 5 + (j + 2) for the offset
    // (i, j): taken lowest bit first they come in the order of the rating,
    // x offset outer, y offset inner.
    const int bs = boardsize;
    const int ilo = x >= 2 ? -2 : -x, ihi = x + 2 < bs ? 2 : bs - 1 - x;
    const int jlo = y >= 2 ? -2 : -y, jhi = y + 2 < bs ? 2 : bs - 1 - y;
    uint32_t targets = 0;
    for (int i = ilo; i <= ihi; i++) {
        const int16_t* col = board[x + i];
        for (int j = jlo; j <= jhi; j++)
            targets |= static_cast<uint32_t>(col[y + j] == -1) << ((i + 2) * 5 + (j + 2));
    }

    int grid[5][5];
    for (auto& col : grid)
        for (int& v : col) v = -150;
    for (; targets != 0; targets &= targets - 1) {
        const int c = __builtin_ctz(targets);
        const int i = c / 5 - 2, j = c % 5 - 2;
        const int tx = x + i, ty = y + j;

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

    int curnum = -100;
    for (int a = 0; a < 5; a++)
        for (int b = 0; b < 5; b++)
            if (grid[a][b] > curnum) curnum = grid[a][b];

    int a, b;
    do {
        a = random(5);
        b = random(5);
    } while (!(grid[a][b] >= curnum || curnum == -100));

    killarray[x][y][0] = static_cast<int16_t>(a + 5 * b);
    killarray[x][y][1] = static_cast<int16_t>(grid[a][b]);
    for (int c = 0; c < 25; c++) allgrids[x][y][c] = static_cast<int16_t>(grid[c % 5][c / 5]);
}

// Exposure of the source (x, y) after a jump to (jx, jy): how many of the
// mover's pieces would border the hole, if an enemy could reach it.
int jumpexp(int x, int y, int jx, int jy, int player) {
    const int bs = boardsize;
    // Only counts if some enemy piece that survives the jump (one not next
    // to the target) is within reach of the hole.
    bool reached = false;
    const int x0 = x >= 2 ? x - 2 : 0, x1 = x + 2 < bs ? x + 2 : bs - 1;
    const int y0 = y >= 2 ? y - 2 : 0, y1 = y + 2 < bs ? y + 2 : bs - 1;
    for (int cx = x0; cx <= x1 && !reached; cx++) {
        const int16_t* col = board[cx];
        const bool nearx = cx >= jx - 1 && cx <= jx + 1;
        for (int cy = y0; cy <= y1; cy++) {
            const int v = col[cy];
            const bool survives = !nearx || cy < jy - 1 || cy > jy + 1;
            reached |= (v >= 0) & (v != player) & survives;
        }
    }
    if (!reached) return 0;

    // The mover's pieces around the cell the jump leaves empty...
    int ret = countaround(x, y, player + 4);

    // ...and the enemy pieces next to both cells, which the jump converts
    // (cells of the 3 x 3 block around the source that are next to the target).
    const int lox = (x > jx ? x : jx) - 1, hix = (x < jx ? x : jx) + 1;
    const int loy = (y > jy ? y : jy) - 1, hiy = (y < jy ? y : jy) + 1;
    for (int cx = lox < 0 ? 0 : lox; cx <= hix && cx < bs; cx++)
        for (int cy = loy < 0 ? 0 : loy; cy <= hiy && cy < bs; cy++) {
            const int v = board[cx][cy];
            ret += (v >= 0) & (v != player);
        }
    return ret;
}

namespace {

// threatval's sum for the enemy pieces `enemies` next to (x, y) (bit
// 3 * (i + 1) + (j + 1) for the offset (i, j)).
[[gnu::noinline]] int threatsum(int x, int y, int player, uint32_t enemies) {
    const int bs = boardsize, threatmin = playertype[player][pt::threatmin];
    // The cells within the enemies' reach: the box two cells around them, on
    // the board. Local arrays hold the 9 x 9 square around the target, index
    // [cx - x + 4][cy - y + 4].
    int imin = 1, imax = -1, jmin = 1, jmax = -1;
    for (uint32_t e = enemies; e != 0; e &= e - 1) {
        const int c = __builtin_ctz(e), i = c / 3 - 1, j = c % 3 - 1;
        imin = i < imin ? i : imin;
        imax = i > imax ? i : imax;
        jmin = j < jmin ? j : jmin;
        jmax = j > jmax ? j : jmax;
    }
    const int rx0 = x + imin - 2 < 0 ? 0 : x + imin - 2, rx1 = x + imax + 2 >= bs ? bs - 1 : x + imax + 2;
    const int ry0 = y + jmin - 2 < 0 ? 0 : y + jmin - 2, ry1 = y + jmax + 2 >= bs ? bs - 1 : y + jmax + 2;

    // The mover's pieces in the box and one cell around it, summed over
    // three cells in y...
    int8_t own[9][9] = {};
    const int ox0 = rx0 > 0 ? rx0 - 1 : 0, ox1 = rx1 + 1 < bs ? rx1 + 1 : bs - 1;
    const int oy0 = ry0 > 0 ? ry0 - 1 : 0, oy1 = ry1 + 1 < bs ? ry1 + 1 : bs - 1;
    for (int cx = ox0; cx <= ox1; cx++)
        for (int cy = oy0; cy <= oy1; cy++) own[cx - x + 4][cy - y + 4] = board[cx][cy] == player;
    int8_t ysum[9][9];
    for (int u = rx0 - x + 3; u <= rx1 - x + 5; u++)
        for (int w = ry0 - y + 4; w <= ry1 - y + 4; w++)
            ysum[u][w] = static_cast<int8_t>(own[u][w - 1] + own[u][w] + own[u][w + 1]);
    // ...and then in x: what an enemy would take on each empty cell of the
    // box, if more than threatmin.
    int8_t take[9][9];
    for (int cx = rx0; cx <= rx1; cx++) {
        const int u = cx - x + 4;
        for (int cy = ry0; cy <= ry1; cy++) {
            const int w = cy - y + 4;
            const int m = ysum[u - 1][w] + ysum[u][w] + ysum[u + 1][w];
            take[u][w] = static_cast<int8_t>(board[cx][cy] == -1 && m > threatmin ? m : 0);
        }
    }

    int ret = 0;
    for (uint32_t e = enemies; e != 0; e &= e - 1) {
        const int c = __builtin_ctz(e), nx = x + c / 3 - 1, ny = y + c % 3 - 1;
        int mostkilled = 0;
        for (int cx = nx >= 2 ? nx - 2 : 0; cx <= nx + 2 && cx < bs; cx++)
            for (int cy = ny >= 2 ? ny - 2 : 0; cy <= ny + 2 && cy < bs; cy++) {
                const int m = take[cx - x + 4][cy - y + 4];
                mostkilled = m > mostkilled ? m : mostkilled;
            }
        ret += mostkilled;
    }
    return ret;
}

}  // namespace

// Threat removed by a move to the empty cell (x, y): over the enemy pieces
// the move takes, the best capture each could otherwise make against the
// mover (the most of its pieces around an empty cell within the enemy's
// reach, counted only above threatmin).
int threatval(int x, int y, int player) {
    const int bs = boardsize;
    uint32_t enemies = 0;
    for (int i = -1; i <= 1; i++) {
        const int nx = x + i;
        if (nx < 0 || nx >= bs) continue;
        for (int j = -1; j <= 1; j++) {
            const int ny = y + j;
            if (ny < 0 || ny >= bs) continue;
            const int v = board[nx][ny];
            enemies |= static_cast<uint32_t>((v >= 0) & (v != player)) << (3 * (i + 1) + (j + 1));
        }
    }
    enemies &= ~(1u << 4);  // the target itself
    return enemies != 0 ? threatsum(x, y, player, enemies) : 0;
}
