// SPDX-License-Identifier: MIT
// The match loop with the human turn, and the result.
#pragma once

#include "match/state.h"

// One whole match; 2 = left with Escape, else postgame's result.
int mainloop(int mult);
int taketurn(int player);
// "Click here to start" in its box at the foot of the screen.
void drawstartbutton();
// A band behind lines of text centred on x = 159, the first printed at
// y = first, the last at y = last, the longest `chars` wide, so that they
// read on the pale cells: black, or white behind an ink too dark for black.
void textband(int first, int last, int chars, int ink);
// 1 = a single winner, 0 = a tie.
int postgame(int mult);
// When set, postgame calls it once the records of the match are updated,
// before any is written, with 1 for a match with a winner and 0 for a tie:
// the match's records and the saves it adds are then written as one change
// (beginsaves in roster/roster.h), before the result is shown. The player
// slots are kept for the result screen whatever it loads into them.
extern void (*resultchange)(int decided);
