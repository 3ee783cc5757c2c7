// The match engine: rules, animations, the match loop and the result.
#pragma once

#include "match/state.h"

// Rules (with their animations).
void copysq(int sx, int sy, int tx, int ty, int player);
void jumpsq(int sx, int sy, int tx, int ty, int player);
void flip(int x, int y, int player);
int checkmove(int turn);
// What a move of `player` from (sx, sy) to (tx, ty) would be on the board as
// it stands: 1 a copy, 2 a jump, 0 not a legal move (cells off the board, a
// source not the player's, a target not empty or out of reach).
[[gnu::pure]] int movekind(int sx, int sy, int tx, int ty, int player);
int wincheck();

// countaround for any cell, with a bounds test per neighbour. Pure: it only
// reads the board, so the compiler may merge two counts of the same cell
// with no change to the board between them.
[[gnu::pure]] int countaroundedge(int x, int y, int player);

// The pieces next to (x, y) that lie on the board: for player 0..3 those of
// the other slots (the pieces a move of that slot to (x, y) takes), for 4..7
// those of slot player - 4. The computer player counts around thousands of
// cells a turn, nearly all with their eight neighbours on the board: those
// are counted here, inlined into the callers, without a bounds test per
// neighbour and without branches.
inline int countaround(int x, int y, int player) {
    if (x >= 1 && y >= 1 && x + 1 < boardsize && y + 1 < boardsize) {
        const int16_t* a = &board[x - 1][y - 1];
        const int16_t* b = &board[x][y - 1];
        const int16_t* c = &board[x + 1][y - 1];
        const int v[8] = {a[0], a[1], a[2], b[0], b[2], c[0], c[1], c[2]};
        int n = 0;
        if (player < 4) {
            for (int k = 0; k < 8; k++) n += (v[k] >= 0) & (v[k] != player);
        } else {
            for (int k = 0; k < 8; k++) n += v[k] == player - 4;
        }
        return n;
    }
    return countaroundedge(x, y, player);
}

// One whole match; 2 = left with Escape, else postgame's result.
int mainloop(int mult);
int taketurn(int player);
// "Click here to start" in its box at the foot of the screen.
void drawstartbutton();
// 1 = a single winner, 0 = a tie.
int postgame(int mult);
// When set, postgame calls it once the records of the match are updated,
// before any is written, with 1 for a match with a winner and 0 for a tie:
// the match's records and the saves it adds are then written as one change
// (beginsaves in roster/roster.h), before the result is shown. The player
// slots are kept for the result screen whatever it loads into them.
extern void (*resultchange)(int decided);
