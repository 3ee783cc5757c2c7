// The rules of a match: the moves, the captures and their animations, what
// happens after every turn, and the test for the end.
#pragma once

#include "match/state.h"

void copysq(int sx, int sy, int tx, int ty, int player);
void jumpsq(int sx, int sy, int tx, int ty, int player);
void flip(int x, int y, int player);
int checkmove(int turn);
int wincheck();

// The pieces next to (x, y) that lie on the board: for player 0..3 those of
// the other slots (the pieces a move of that slot to (x, y) takes), for 4..7
// those of slot player - 4.
int countaround(int x, int y, int player);
