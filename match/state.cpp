// SPDX-License-Identifier: MIT
// The match state, the six board layouts, and the two operations that reset
// the match data and build the board for a new match.
#include "match/state.h"

#include <cassert>

#include "common/random.h"

int16_t board[18][18];
int16_t boardsize = 9;
int16_t numplay = 2;
int16_t score[4];
int16_t winstat[4];
int16_t piececolor[4];
int16_t piecechange[4][2];
int16_t centx = 4, centy = 4;
int16_t ocentx[4], ocenty[4];
int16_t playertype[4][26];
char playername[4][20];

// Byte x + 9y is cell (x, y); each line below is one row y, the comment shows
// it with "." empty and "#" blocked. Layout 5 is the only one that is not
// symmetric: it is stored exactly as drawn, never mirrored.
// clang-format off
const int8_t boardtemplate[numlayouts][81] = {
    {  // layout 0
        -1, -1, -1, -1, -1, -1, -1, -1, -1,  // .........
        -1, -1, -2, -1, -1, -1, -2, -1, -1,  // ..#...#..
        -1, -2, -2, -1, -1, -1, -2, -2, -1,  // .##...##.
        -1, -1, -1, -1, -1, -1, -1, -1, -1,  // .........
        -1, -1, -1, -1, -1, -1, -1, -1, -1,  // .........
        -1, -1, -1, -1, -1, -1, -1, -1, -1,  // .........
        -1, -2, -2, -1, -1, -1, -2, -2, -1,  // .##...##.
        -1, -1, -2, -1, -1, -1, -2, -1, -1,  // ..#...#..
        -1, -1, -1, -1, -1, -1, -1, -1, -1,  // .........
    },
    {  // layout 1
        -1, -1, -1, -1, -1, -1, -1, -1, -1,  // .........
        -1, -2, -1, -1, -1, -1, -1, -2, -1,  // .#.....#.
        -1, -1, -1, -1, -1, -1, -1, -1, -1,  // .........
        -1, -1, -1, -1, -2, -1, -1, -1, -1,  // ....#....
        -1, -1, -1, -2, -1, -2, -1, -1, -1,  // ...#.#...
        -1, -1, -1, -1, -2, -1, -1, -1, -1,  // ....#....
        -1, -1, -1, -1, -1, -1, -1, -1, -1,  // .........
        -1, -2, -1, -1, -1, -1, -1, -2, -1,  // .#.....#.
        -1, -1, -1, -1, -1, -1, -1, -1, -1,  // .........
    },
    {  // layout 2
        -1, -1, -1, -1, -2, -1, -1, -1, -1,  // ....#....
        -1, -1, -1, -1, -1, -1, -1, -1, -1,  // .........
        -1, -1, -1, -1, -2, -1, -1, -1, -1,  // ....#....
        -1, -1, -1, -2, -1, -2, -1, -1, -1,  // ...#.#...
        -2, -1, -2, -1, -2, -1, -2, -1, -2,  // #.#.#.#.#
        -1, -1, -1, -2, -1, -2, -1, -1, -1,  // ...#.#...
        -1, -1, -1, -1, -2, -1, -1, -1, -1,  // ....#....
        -1, -1, -1, -1, -1, -1, -1, -1, -1,  // .........
        -1, -1, -1, -1, -2, -1, -1, -1, -1,  // ....#....
    },
    {  // layout 3
        -1, -1, -1, -1, -2, -1, -1, -1, -1,  // ....#....
        -1, -1, -1, -1, -2, -1, -1, -1, -1,  // ....#....
        -1, -1, -1, -1, -2, -1, -1, -1, -1,  // ....#....
        -1, -1, -1, -1, -2, -1, -1, -1, -1,  // ....#....
        -2, -2, -2, -2, -1, -2, -2, -2, -2,  // ####.####
        -1, -1, -1, -1, -2, -1, -1, -1, -1,  // ....#....
        -1, -1, -1, -1, -2, -1, -1, -1, -1,  // ....#....
        -1, -1, -1, -1, -2, -1, -1, -1, -1,  // ....#....
        -1, -1, -1, -1, -2, -1, -1, -1, -1,  // ....#....
    },
    {  // layout 4
        -1, -1, -1, -1, -1, -1, -1, -1, -1,  // .........
        -1, -1, -2, -2, -1, -2, -2, -1, -1,  // ..##.##..
        -1, -2, -1, -1, -1, -1, -1, -2, -1,  // .#.....#.
        -1, -2, -1, -1, -1, -1, -1, -2, -1,  // .#.....#.
        -1, -1, -1, -1, -2, -1, -1, -1, -1,  // ....#....
        -1, -2, -1, -1, -1, -1, -1, -2, -1,  // .#.....#.
        -1, -2, -1, -1, -1, -1, -1, -2, -1,  // .#.....#.
        -1, -1, -2, -2, -1, -2, -2, -1, -1,  // ..##.##..
        -1, -1, -1, -1, -1, -1, -1, -1, -1,  // .........
    },
    {  // layout 5
        -1, -1, -1, -1, -1, -2, -1, -1, -1,  // .....#...
        -1, -1, -2, -1, -1, -1, -1, -2, -1,  // ..#....#.
        -1, -1, -2, -1, -2, -1, -1, -1, -1,  // ..#.#....
        -1, -2, -2, -1, -2, -1, -1, -1, -1,  // .##.#....
        -1, -1, -1, -1, -2, -2, -1, -1, -1,  // ....##...
        -1, -1, -2, -1, -1, -1, -1, -1, -1,  // ..#......
        -1, -1, -2, -1, -2, -2, -2, -1, -1,  // ..#.###..
        -1, -1, -2, -1, -1, -1, -1, -1, -1,  // ..#......
        -1, -1, -1, -1, -1, -2, -1, -1, -1,  // .....#...
    },
};
// clang-format on

void cleararrays() {
    for (int k = 0; k < 4; k++) {
        piececolor[k] = -1;
        score[k] = -1;
        winstat[k] = -1;
    }
    for (int x = 0; x < 18; x++)
        for (int y = 0; y < 18; y++) board[x][y] = -1;
    for (int k = 0; k < 4; k++)
        for (int f = 0; f < 26; f++) playertype[k][f] = -1;
    for (int k = 0; k < 4; k++) {
        piecechange[k][0] = -1;
        piecechange[k][1] = -1;
    }
    centx = 4;
    centy = 4;
    numplay = 2;
    boardsize = 9;
}

namespace {

void copylayout(int layout, int ox, int oy) {
    for (int x = 0; x < 9; x++)
        for (int y = 0; y < 9; y++) board[x + ox][y + oy] = boardtemplate[layout][x + 9 * y];
}

void place(int slot, int x, int y) { board[x][y] = static_cast<int16_t>(slot); }

}  // namespace

void setupboard() {
    const int s = boardsize == 18 ? 18 : 9;  // the board never grows past the array

    // Terrain: one layout, or one per quadrant (top left, top right, bottom
    // left, bottom right), each drawn independently.
    if (s == 9) {
        copylayout(random(numlayouts), 0, 0);
    } else {
        for (int q = 0; q < 4; q++) copylayout(random(numlayouts), 9 * (q % 2), 9 * (q / 2));
    }

    for (int k = 0; k < 4; k++) score[k] = 0;

    if (numplay == 2) {
        int availplay[2] = {-1, -1};
        int n = 0;
        for (int k = 0; k < 4 && n < 2; k++)
            if (playertype[k][pt::type] != playerkind::unused) availplay[n++] = k;
        assert(n == 2 && "the setup fills two slots for a two-player game");

        // The draw decides who takes the (0,0)-(S-1,S-1) diagonal.
        int a = availplay[0], b = availplay[1];
        if (random(2) == 0) {
            a = availplay[1];
            b = availplay[0];
        }
        place(a, 0, 0);
        place(a, s - 1, s - 1);
        place(b, s - 1, 0);
        place(b, 0, s - 1);
        ocentx[a] = 0;
        ocenty[a] = 0;
        ocentx[b] = 0;
        ocenty[b] = static_cast<int16_t>(s - 1);
        score[a] = 2;
        score[b] = 2;

        if (s == 18) {
            // The centre four cells, whatever the corner draw gave.
            const int lo = availplay[0], hi = availplay[1];
            place(lo, 8, 8);
            place(lo, 9, 9);
            place(hi, 9, 8);
            place(hi, 8, 9);
            score[lo] = 4;
            score[hi] = 4;
            ocentx[lo] = 8;
            ocenty[lo] = 8;
            ocentx[hi] = 9;
            ocenty[hi] = 8;
        }
    } else {
        // One piece each in a random free corner; every layout keeps its
        // corners empty, so the search always ends.
        for (int k = 0; k < 4; k++) {
            if (playertype[k][pt::type] == playerkind::unused) continue;
            int x, y;
            do {
                x = random(2) * (s - 1);
                y = random(2) * (s - 1);
            } while (board[x][y] != -1);
            place(k, x, y);
            score[k] = 1;
            ocentx[k] = static_cast<int16_t>(x);
            ocenty[k] = static_cast<int16_t>(y);
        }
    }

    if (s == 9) {
        centx = 4;
        centy = 4;
    } else {
        centx = 8;
        centy = 8;
    }
}
