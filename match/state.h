// SPDX-License-Identifier: MIT
// The match state: fixed global tables that live for the whole run.
#pragma once

#include <cstdint>

// board[x][y]: -1 empty, -2 blocked, 0..3 a piece of that slot.
extern int16_t board[18][18];
extern int16_t boardsize;  // 9 or 18
extern int16_t numplay;    // occupied slots, 2..4
extern int16_t score[4];
extern int16_t winstat[4];         // 0 in the match, -1 lost
extern int16_t piececolor[4];      // 0 blue 1 red 2 green 3 yellow, -1 own colour
extern int16_t piecechange[4][2];  // [k][0] captured by k, [k][1] lost by k
extern int16_t centx, centy;       // view centre
extern int16_t ocentx[4], ocenty[4];
extern int16_t playertype[4][26];
extern char playername[4][20];

// The built-in 9 x 9 layouts, byte x + 9y is cell (x, y): -1 empty, -2 blocked.
constexpr int numlayouts = 6;
extern const int8_t boardtemplate[numlayouts][81];

// Field numbers of a playertype row.
namespace pt {
enum : int {
    type = 0,
    wins = 1,
    losses = 2,
    ties = 3,
    attackweight = 4,
    defendweight = 5,
    jumpweight = 6,
    jumpbonus = 7,
    skill = 8,
    red = 9,
    green = 10,
    blue = 11,
    mood = 12,
    rosterindex = 13,
    moodchange = 14,
    careerscore = 15,
    shutoutwins = 16,
    shutoutlosses = 17,
    defendmin = 18,
    champion = 19,
    active = 20,        // human characters
    threatweight = 20,  // computer characters: the same field
    threatmin = 21,
    titlestaken = 22,
    titlesdefended = 23,
    field24 = 24,
    field25 = 25,
};
}  // namespace pt

// What plays in a slot: the `type` field of a playertype row (and of a
// character record, where it says which roster the record came from).
namespace playerkind {
enum : int { unused = -1, computer = 0, human = 1 };
}

// A human character's `active` field: in use (0 or more), deleted (its
// record free for a new character) or retired.
namespace standing {
enum : int { inuse = 0, deleted = -1, retired = -2 };
}

// Only the program sets boardsize (9 or 18; tests build other sizes): the
// engine asserts this at its entry instead of bounding every loop by 18.
inline bool boardsizeok() { return boardsize >= 1 && boardsize <= 18; }

// A cell of the board in play (the neighbours of an edge cell are not).
inline bool onboard(int x, int y) { return x >= 0 && y >= 0 && x < boardsize && y < boardsize; }

// The view centre nearest v that keeps the 9 x 9 view on the board.
inline int16_t clampview(int v) {
    if (v < 4) v = 4;
    if (v > boardsize - 5) v = boardsize - 5;
    return static_cast<int16_t>(v);
}

void cleararrays();
void setupboard();
