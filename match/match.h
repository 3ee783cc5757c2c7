// The match engine: rules, animations, the match loop and the result.
#pragma once

#include "match/state.h"

// Rules (with their animations).
void copysq(int sx, int sy, int tx, int ty, int player);
void jumpsq(int sx, int sy, int tx, int ty, int player);
void flip(int x, int y, int player);
int checkmove(int turn);
int wincheck();

// The pieces next to (x, y) that lie on the board: for player 0..3 those of
// the other slots (the pieces a move of that slot to (x, y) takes), for 4..7
// those of slot player - 4.
int countaround(int x, int y, int player);

// One whole match; 2 = left with Escape, else postgame's result.
int mainloop(int mult);
int taketurn(int player);
// "Click here to start" in its box at the foot of the screen.
void drawstartbutton();
// 1 = a single winner, 0 = a tie.
int postgame(int mult);
