// SPDX-License-Identifier: MIT
// The rules of a match: the moves, the captures and their animations, what
// happens after every turn, and the test for the end.
#pragma once

#include "match/state.h"

void copysq(int sx, int sy, int tx, int ty, int player);
void jumpsq(int sx, int sy, int tx, int ty, int player);
void flip(int x, int y, int player);
int checkmove(int turn);
// What a move of `player` from (sx, sy) to (tx, ty) would be on the board as
// it stands: 1 a copy, 2 a jump, 0 not a legal move (cells off the board, a
// source not the player's, a target not empty or out of reach).
[[gnu::pure]] int movekind(int sx, int sy, int tx, int ty, int player);
int wincheck();

// The pieces next to (x, y) that lie on the board: for player 0..3 those of
// the other slots (the pieces a move of that slot to (x, y) takes), for 4..7
// those of slot player - 4.
int countaround(int x, int y, int player);
