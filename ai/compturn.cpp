// The computer player: every piece's 24 targets are rated with the
// character's weights, the best target of each piece is kept, and the best
// piece moves. Ties are drawn at random, in a fixed order of draws.
#include "ai/ai.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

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


// Four cells of a column side by side, one in each 16-bit lane of a word,
// lane k the cell k further in y. Read so only where the byte order puts
// the first cell in the lowest lane; elsewhere the cells are read one by one.
constexpr bool lanesread = std::endian::native == std::endian::little;
constexpr uint64_t lanehigh = 0x8000800080008000ull, lanelow = 0x7FFF7FFF7FFF7FFFull;
constexpr uint64_t laneone = 0x0001000100010001ull;

inline uint64_t lanes4(const int16_t* cells) {
    uint64_t w;
    std::memcpy(&w, cells, sizeof w);
    return w;
}

// The high bit of every lane of w that is not 0.
constexpr uint64_t nonzero4(uint64_t w) { return (((w & lanelow) + lanelow) | w) & lanehigh; }

// The high bits of the four lanes as bits 0..3.
constexpr uint32_t gather4(uint64_t h) {
    return static_cast<uint32_t>(((h >> 15) * 0x0000200040008001ull) >> 45) & 0xFu;
}

// The lanes holding v, as high bits.
constexpr uint64_t lanesof(uint64_t w, int v) {
    return ~nonzero4(w ^ (static_cast<uint16_t>(v) * laneone)) & lanehigh;
}

// The cell tests, on a cell and on the four lanes of a word (as high bits).
struct IsEmpty {
    bool operator()(int v) const { return v == -1; }
    uint64_t lanes(uint64_t w) const { return lanesof(w, -1); }
};
struct IsEnemyOf {  // a piece of a slot other than p
    int p;
    bool operator()(int v) const { return (v >= 0) & (v != p); }
    uint64_t lanes(uint64_t w) const { return ~w & nonzero4(w ^ (static_cast<uint16_t>(p) * laneone)); }
};

// The cells of the (2R + 1) x (2R + 1) square around (x, y) that lie on the
// board and pass `is`: bit (2R + 1) * (i + R) + (j + R) for the offset (i, j),
// so that taken lowest bit first they come x offset outer, y offset inner.
template <int R, class Is>
inline uint32_t cellsaround(int x, int y, Is is) {
    constexpr int n = 2 * R + 1;
    const int bs = boardsize;
    uint32_t m = 0;
    if (x >= R && y >= R && x + R < bs && y + R < bs) {
        for (int i = 0; i < n; i++) {
            const int16_t* col = &board[x - R + i][y - R];
            if constexpr (R == 2 && lanesread) {
                m |= (gather4(is.lanes(lanes4(col))) | static_cast<uint32_t>(is(col[4])) << 4) << (n * i);
            } else {
                for (int j = 0; j < n; j++) m |= static_cast<uint32_t>(is(col[j])) << (n * i + j);
            }
        }
        return m;
    }
    const int i0 = x >= R ? 0 : R - x, i1 = x + R < bs ? n - 1 : bs - 1 - x + R;
    if constexpr (R == 2 && lanesread) {
        if (bs >= 4) {
            // Four cells of each column that lie on the board, from s, and
            // the fifth where all five do; bit j of a column is cell y - 2 + j.
            const int s = y < 2 ? 0 : (y - 2 > bs - 4 ? bs - 4 : y - 2);
            const bool fifth = y >= 2 && y + 2 < bs;
            for (int i = i0; i <= i1; i++) {
                const int16_t* col = board[x - 2 + i];
                uint32_t c = (gather4(is.lanes(lanes4(col + s))) << 8) >> (8 - (s - y + 2));
                if (fifth) c |= static_cast<uint32_t>(is(col[y + 2])) << 4;
                m |= (c & 31u) << (5 * i);
            }
            return m;
        }
    }
    const int j0 = y >= R ? 0 : R - y, j1 = y + R < bs ? n - 1 : bs - 1 - y + R;
    for (int i = i0; i <= i1; i++) {
        const int16_t* col = board[x - R + i];
        for (int j = j0; j <= j1; j++) m |= static_cast<uint32_t>(is(col[y - R + j])) << (n * i + j);
    }
    return m;
}

// The cells of the 5 x 5 square around a cell (bits as cellsaround<2>) that
// are next to, or at, the offset (di, dj) from it.
inline uint32_t nextto(int di, int dj) {
    // The columns j + 2 = 0..4 with |j - dj| <= 1, spread over the rows.
    auto band = [](int d) { return d < -3 || d > 3 ? 0u : ((7u << (d + 3)) >> 2) & 31u; };
    const uint32_t cols = band(dj), rows = band(di);
    return cols * ((rows & 1u) | (rows & 2u) << 4 | (rows & 4u) << 8 | (rows & 8u) << 12 | (rows & 16u) << 16);
}

inline int bitcount(uint32_t v) {
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    return static_cast<int>((((v + (v >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
}

}  // namespace

void compturn(int player) {
    // Only the match loop calls this, for a computer slot on a board it set up.
    assert(player >= 0 && player <= 3);
    assert(boardsizeok());
    // The best value of a piece's chosen target, and bit y of bestat[x] for
    // each piece (x, y) whose choice has it.
    int bestnum = -100;
    uint32_t bestat[18] = {};
    for (int x = 0; x < boardsize; x++) {
        for (int y = 0; y < boardsize; y++) {
            killarray[x][y][0] = -1;
            killarray[x][y][1] = 0;
            if (board[x][y] != player) continue;
            killfind(x, y, player);
            const int v = killarray[x][y][1];
            if (v > bestnum) {
                bestnum = v;
                for (uint32_t& b : bestat) b = 0;
            }
            if (v == bestnum) bestat[x] |= 1u << y;
        }
    }

    int x = 0, y = 0, code = 0;
    if (bestnum > -100) {
        // Every piece whose chosen target has the best value has the same chance.
        do {
            random2(boardsize, boardsize, x, y);
        } while (!((bestat[x] >> y) & 1u));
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

// The values of a piece's targets before they are rated: none is a legal move.
constexpr std::array<int16_t, 25> nomoves = [] {
    std::array<int16_t, 25> a{};
    a.fill(-150);
    return a;
}();

// Flattened: countaround, jumpexp, threatval and the draws are inlined into
// the rating of each target.
[[gnu::flatten]] void killfind(int x, int y, int player) {
    assert(boardsizeok() && player >= 0 && player <= 3);
    assert(onboard(x, y) && board[x][y] == player);
    const int16_t* me = playertype[player];
    const int32_t attackweight = me[pt::attackweight], defendweight = me[pt::defendweight];
    const int32_t jumpweight = me[pt::jumpweight], jumpbonus = me[pt::jumpbonus];
    const int32_t threatweight = me[pt::threatweight];
    const int skill = me[pt::skill], defendmin = me[pt::defendmin];

    // The value of each target by its code (i + 2) + 5 * (j + 2), the best
    // value and the codes of the targets that have it.
    int16_t grid[25];
    std::memcpy(grid, nomoves.data(), sizeof grid);
    int curnum = -100;
    uint32_t best = 0;
    for (uint32_t targets = cellsaround<2>(x, y, IsEmpty{}); targets != 0;
         targets &= targets - 1) {
        const int t = __builtin_ctz(targets);
        const int i = t / 5 - 2, j = t % 5 - 2;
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
        const int code = (i + 2) + 5 * (j + 2);
        const int16_t v = sat16(attackv + defendv + threatv);
        grid[code] = v;
        const uint32_t bit = 1u << code;
        best = v > curnum ? bit : (v == curnum ? best | bit : best);
        curnum = v > curnum ? v : curnum;
    }

    // When no target is worth more than -100 the first draw stands.
    int code;
    do {
        int a, b;
        random2(5, 5, a, b);
        code = a + 5 * b;
    } while (!((best >> code) & 1u || curnum == -100));

    killarray[x][y][0] = static_cast<int16_t>(code);
    killarray[x][y][1] = grid[code];
    std::memcpy(allgrids[x][y], grid, sizeof grid);
}

// Exposure of the source (x, y) after a jump to (jx, jy): how many of the
// mover's pieces would border the hole, if an enemy could reach it.
int jumpexp(int x, int y, int jx, int jy, int player) {
    const uint32_t enemies = cellsaround<2>(x, y, IsEnemyOf{player});
    const uint32_t neartarget = nextto(jx - x, jy - y);
    // Only counts if some enemy piece that survives the jump (one not next
    // to the target) is within reach of the hole.
    const bool reached = (enemies & ~neartarget) != 0;
    // The mover's pieces around the cell the jump leaves empty, and the
    // enemy pieces next to both cells, which the jump converts.
    const int exposure = countaround(x, y, player + 4) + bitcount(enemies & neartarget & nextto(0, 0));
    return reached ? exposure : 0;
}

namespace {
// Small counts (0..127) side by side, one in each byte of a word: in
// threatsum, one count for each cell of a column of the square around the
// target (x, y), byte k for the cell y - 4 + k (the pieces read) or
// y - 3 + k (the counts made from them, bytes 0..6).
using Counts8 = uint64_t;
constexpr Counts8 lowbits8 = 0x0101010101010101ull, lowbits7 = 0x0001010101010101ull;
constexpr Counts8 highbits7 = 0x0080808080808080ull;

// Bits 0..7 of b as the counts 0 or 1.
constexpr Counts8 spread8(uint32_t b) {
    const Counts8 bit = (static_cast<Counts8>(b & 0xFFu) * lowbits8) & 0x8040201008040201ull;
    return ((bit + 0x7F7F7F7F7F7F7F7Full) >> 7) & lowbits8;
}

// The high bits of the four 16-bit lanes of h as the counts 0 or 1 in bytes 0..3.
constexpr Counts8 bytes4(uint64_t h) {
    const uint64_t t = ((h >> 15) | (h >> 23)) & 0x0000FFFF0000FFFFull;
    return (t | (t >> 16)) & 0xFFFFFFFFull;
}

// The larger count of a and b, in each of bytes 0..6.
constexpr Counts8 max7(Counts8 a, Counts8 b) {
    const Counts8 age = ((((a | highbits7) - b) & highbits7) >> 7) * 0xFF;
    return (a & age) | (b & ~age);
}

// threatval's sum for the enemy pieces `enemies` next to (x, y) (bit
// 3 * (i + 1) + (j + 1) for the offset (i, j)).
[[gnu::noinline]] int threatsum(int x, int y, int player, uint32_t enemies) {
    const int bs = boardsize, threatmin = playertype[player][pt::threatmin];
    // The cells within the enemies' reach lie in the box two cells around
    // them; the counts need the mover's pieces one cell further: columns
    // x0 .. x1, cells y0 .. y1 of the 9 x 9 square around the target, on the
    // board.
    int imin = 1, imax = -1, jmin = 1, jmax = -1;
    for (uint32_t e = enemies; e != 0; e &= e - 1) {
        const int c = __builtin_ctz(e), i = c / 3 - 1, j = c % 3 - 1;
        imin = i < imin ? i : imin;
        imax = i > imax ? i : imax;
        jmin = j < jmin ? j : jmin;
        jmax = j > jmax ? j : jmax;
    }
    const int x0 = x + imin - 3 < 0 ? 0 : x + imin - 3, x1 = x + imax + 3 >= bs ? bs - 1 : x + imax + 3;
    const int y0 = y + jmin - 3 < 0 ? 0 : y + jmin - 3, y1 = y + jmax + 3 >= bs ? bs - 1 : y + jmax + 3;
    // Column cx - x + 4: the mover's pieces and the empty cells y - 4 ..
    // y + 3 in bytes 0..7, and whether y + 4 holds a piece of the mover;
    // cells off the board are neither.
    Counts8 own[9] = {}, empty[9] = {};
    uint32_t ownlast[9] = {};
    const bool wholecolumns = lanesread && y >= 4 && y + 4 < bs;
    for (int cx = x0; cx <= x1; cx++) {
        const int u = cx - x + 4;
        if (wholecolumns) {
            // The nine cells of the column, cells outside the box too.
            const int16_t* col = &board[cx][y - 4];
            const uint64_t lo = lanes4(col), hi = lanes4(col + 4);
            own[u] = bytes4(lanesof(lo, player)) | bytes4(lanesof(hi, player)) << 32;
            empty[u] = bytes4(lanesof(lo, -1)) | bytes4(lanesof(hi, -1)) << 32;
            ownlast[u] = col[8] == player;
        } else {
            const int16_t* col = board[cx];
            uint32_t o = 0, e = 0;
            for (int cy = y0; cy <= y1; cy++) {
                const int v = col[cy];
                o |= static_cast<uint32_t>(v == player) << (cy - y + 4);
                e |= static_cast<uint32_t>(v == -1) << (cy - y + 4);
            }
            own[u] = spread8(o);
            empty[u] = spread8(e);
            ownlast[u] = o >> 8;
        }
    }

    // The mover's pieces around each cell of the 7 x 7 square: three cells
    // in y, then three columns in x. What an enemy would take on a cell: that
    // count on an empty cell, if more than threatmin, else 0. A cell outside
    // every enemy's reach is never looked at below.
    Counts8 ysum[9];
    for (int u = 0; u < 9; u++)
        ysum[u] = own[u] + (own[u] >> 8) + (own[u] >> 16) + (static_cast<Counts8>(ownlast[u]) << 48);
    const int t = threatmin < -1 ? -1 : (threatmin > 9 ? 9 : threatmin);
    const Counts8 above = static_cast<Counts8>(127 - t) * lowbits7;
    Counts8 take[9];
    for (int u = 1; u < 8; u++) {
        const Counts8 m = ysum[u - 1] + ysum[u] + ysum[u + 1];
        const Counts8 counts = (((m + above) & highbits7) >> 7) * 0xFF;
        take[u] = m & counts & (((empty[u] >> 8) & lowbits7) * 0xFF);
    }

    // The most an enemy at offset (i, j) could take: the largest value in
    // columns i + 2 .. i + 6 (of the 9) and cells j + 1 .. j + 5 (of the 7).
    const Counts8 mid = max7(max7(take[3], take[4]), take[5]);
    const Counts8 reach[3] = {max7(mid, max7(take[1], take[2])), max7(mid, max7(take[2], take[6])),
                              max7(mid, max7(take[6], take[7]))};
    int ret = 0;
    for (uint32_t e = enemies; e != 0; e &= e - 1) {
        const int c = __builtin_ctz(e), i = c / 3 - 1, j = c % 3 - 1;
        const Counts8 r = reach[i + 1];
        const Counts8 two = max7(r, r >> 8), five = max7(max7(two, r >> 16), two >> 24);
        ret += static_cast<int>((five >> (8 * (j + 1))) & 0xFF);
    }
    return ret;
}

}  // namespace

// Threat removed by a move to the empty cell (x, y): over the enemy pieces
// the move takes, the best capture each could otherwise make against the
// mover (the most of its pieces around an empty cell within the enemy's
// reach, counted only above threatmin).
int threatval(int x, int y, int player) {
    // Most targets have no enemy piece next to them.
    if (countaround(x, y, player) == 0) return 0;
    uint32_t enemies = cellsaround<1>(x, y, IsEnemyOf{player});
    enemies &= ~(1u << 4);  // the target itself
    return threatsum(x, y, player, enemies);
}
