// The computer player: every piece's 24 targets are rated with the
// character's weights, the best target of each piece is kept, and the best
// piece moves. Ties are drawn at random, in a fixed order of draws.
#include "ai/ai.h"

#include <cstring>

#include "common/random.h"
#include "match/match.h"
#include "screen/board.h"
#include "screen/kit.h"

int16_t killarray[18][18][2];

namespace {

// The value of every target of every piece of the last compturn, kept only
// for the rare turn where no target is worth more than -100.
int16_t allgrids[18][18][25];

bool onboard(int x, int y) { return x >= 0 && y >= 0 && x < boardsize && y < boardsize && x < 18 && y < 18; }

int16_t sat16(long v) { return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v)); }

int16_t clampview(int v) {
    if (v < 4) v = 4;
    if (v > boardsize - 5) v = boardsize - 5;
    return static_cast<int16_t>(v);
}

// When every legal target of every piece is worth -100 or less (possible
// only with strongly negative weights) the character still moves: it takes
// the best-valued legal move, ties at random. False when nothing can move.
bool fallbackmove(int& px, int& py, int& code) {
    int best = -32768, count = 0;
    bool any = false;
    for (int x = 0; x < boardsize && x < 18; x++)
        for (int y = 0; y < boardsize && y < 18; y++) {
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
    for (int x = 0; x < boardsize && x < 18; x++)
        for (int y = 0; y < boardsize && y < 18; y++) {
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


// The board does not change while a move is chosen, so the neighbour counts
// every rating needs are counted once per cell, and the best counter-capture
// of each enemy piece once per piece, instead of again for every target. The
// tables are rebuilt whenever the board, the mover or its threatmin differ
// from those they were counted for, so every result is the same as counting
// afresh.
struct Counts {
    int16_t forboard[18][18];
    int player = -1, size = -1, threatmin = 0;
    bool valid = false;
    int8_t own[18][18];        // the mover's pieces around the cell
    int8_t foe[18][18];        // other slots' pieces around the cell
    int8_t mostkilled[18][18]; // an enemy piece's best capture above threatmin; -1 not yet counted
};
Counts counts;

void prepare(int player) {
    const int threatmin = playertype[player][21];
    if (counts.valid && counts.player == player && counts.size == boardsize && counts.threatmin == threatmin &&
        std::memcmp(counts.forboard, board, sizeof board) == 0)
        return;
    std::memcpy(counts.forboard, board, sizeof board);
    counts.player = player;
    counts.size = boardsize;
    counts.threatmin = threatmin;
    counts.valid = true;
    // Both of countaround's counts (player + 4: the mover's pieces; player:
    // everyone else's) in one look at each cell's neighbours.
    const int n = boardsize < 18 ? boardsize : 18;
    for (int x = 0; x < n; x++)
        for (int y = 0; y < n; y++) {
            int own = 0, foe = 0;
            for (int cx = x - 1; cx <= x + 1; cx++) {
                if (cx < 0 || cx >= n) continue;
                for (int cy = y - 1; cy <= y + 1; cy++) {
                    if (cy < 0 || cy >= n || (cx == x && cy == y)) continue;
                    const int v = board[cx][cy];
                    own += v == player;
                    foe += v >= 0 && v != player;
                }
            }
            counts.own[x][y] = static_cast<int8_t>(own);
            counts.foe[x][y] = static_cast<int8_t>(foe);
            counts.mostkilled[x][y] = -1;
        }
}

// The best capture the enemy piece at (nx, ny) could make against the mover:
// the most of the mover's pieces around an empty cell within its reach,
// counted only above threatmin.
int mostkilledby(int nx, int ny) {
    int8_t& cached = counts.mostkilled[nx][ny];
    if (cached >= 0) return cached;
    int mostkilled = 0;
    for (int k = -2; k <= 2; k++) {
        for (int l = -2; l <= 2; l++) {
            const int cx = nx + k, cy = ny + l;
            if (!onboard(cx, cy) || board[cx][cy] != -1) continue;
            const int m = counts.own[cx][cy];
            if (m > mostkilled && m > counts.threatmin) mostkilled = m;
        }
    }
    cached = static_cast<int8_t>(mostkilled);
    return mostkilled;
}

int threatcounted(int x, int y, int player) {
    int ret = 0;
    for (int i = -1; i <= 1; i++) {
        for (int j = -1; j <= 1; j++) {
            if (i == 0 && j == 0) continue;
            const int nx = x + i, ny = y + j;
            if (!onboard(nx, ny) || board[nx][ny] < 0 || board[nx][ny] == player) continue;
            ret += mostkilledby(nx, ny);
        }
    }
    return ret;
}

int jumpcounted(int x, int y, int jx, int jy, int player) {
    // The mover's pieces around the cell the jump leaves empty...
    int ret = counts.own[x][y];

    // ...and the enemy pieces next to both cells, which the jump converts.
    const int lox = (x > jx ? x : jx) - 1, hix = (x < jx ? x : jx) + 1;
    const int loy = (y > jy ? y : jy) - 1, hiy = (y < jy ? y : jy) + 1;
    for (int cx = lox; cx <= hix; cx++)
        for (int cy = loy; cy <= hiy; cy++)
            if (onboard(cx, cy) && board[cx][cy] >= 0 && board[cx][cy] != player) ret++;

    // Only counts if some enemy piece that survives the jump could reach the hole.
    for (int i = -2; i <= 2; i++) {
        for (int j = -2; j <= 2; j++) {
            const int cx = x + i, cy = y + j;
            if (!onboard(cx, cy)) continue;
            const int v = board[cx][cy];
            if (v < 0 || v == player) continue;
            const int ex = cx > jx ? cx - jx : jx - cx, ey = cy > jy ? cy - jy : jy - cy;
            if (ex > 1 || ey > 1) return ret;
        }
    }
    return 0;
}

}  // namespace

void compturn(int player) {
    if (player < 0 || player > 3) return;
    for (int x = 0; x < boardsize && x < 18; x++) {
        for (int y = 0; y < boardsize && y < 18; y++) {
            killarray[x][y][0] = -1;
            killarray[x][y][1] = 0;
            if (board[x][y] == player) killfind(x, y, player);
        }
    }

    int bestnum = -100;
    for (int x = 0; x < boardsize && x < 18; x++)
        for (int y = 0; y < boardsize && y < 18; y++)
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
    if (player < 0 || player > 3 || !onboard(x, y)) return;
    prepare(player);
    const int16_t* me = playertype[player];
    const long attackweight = me[4], defendweight = me[5], jumpweight = me[6], jumpbonus = me[7];
    const int skill = me[8], defendmin = me[18];
    const long threatweight = me[20];

    int grid[5][5];
    for (int i = -2; i <= 2; i++) {
        for (int j = -2; j <= 2; j++) {
            grid[i + 2][j + 2] = -150;
            const int tx = x + i, ty = y + j;
            if (!onboard(tx, ty) || board[tx][ty] != -1) continue;

            long attackv = counts.foe[tx][ty] * attackweight;
            const int own = counts.own[tx][ty];
            long defendv = own * defendweight;
            if (own <= defendmin) defendv = 0;
            if (i == -2 || i == 2 || j == -2 || j == 2) {
                defendv += jumpcounted(x, y, tx, ty, player) * jumpweight;
                // The test is on the weighted term: with attackweight 0 every
                // jump costs its 1.
                if (attackv != 0)
                    defendv += jumpbonus;
                else
                    defendv -= 1;
            }
            long threatv = threatcounted(tx, ty, player) * threatweight;
            // One draw per legal target, after its three terms.
            if (random(10) >= skill) attackv = defendv = threatv = 0;
            grid[i + 2][j + 2] = sat16(attackv + defendv + threatv);
        }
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
    if (player < 0 || player > 3 || !onboard(x, y)) return 0;
    prepare(player);
    return jumpcounted(x, y, jx, jy, player);
}

// Threat removed by a move to the empty cell (x, y): over the enemy pieces
// the move takes, the best capture each could otherwise make.
int threatval(int x, int y, int player) {
    if (player < 0 || player > 3) return 0;
    prepare(player);
    return threatcounted(x, y, player);
}
