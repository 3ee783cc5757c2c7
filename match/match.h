// The match loop with the human turn, and the result.
#pragma once

#include "match/state.h"

// One whole match; 2 = left with Escape, else postgame's result.
int mainloop(int mult);
int taketurn(int player);
// "Click here to start" in its box at the foot of the screen.
void drawstartbutton();
// 1 = a single winner, 0 = a tie.
int postgame(int mult);
