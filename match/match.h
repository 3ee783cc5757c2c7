// The match engine: rules, animations, the match loop and the result.
#pragma once

#include "match/state.h"

// Rules (with their animations).
void copysq(int sx, int sy, int tx, int ty, int player);
void jumpsq(int sx, int sy, int tx, int ty, int player);
void flip(int x, int y, int player);
int countaround(int x, int y, int player);
int checkmove(int turn);
int wincheck();

// One whole match; 2 = left with Escape, else postgame's result.
int mainloop(int mult);
int taketurn(int player);
// "Click here to start" in its box at the foot of the screen.
void drawstartbutton();
// 1 = a single winner, 0 = a tie.
int postgame(int mult);
