// SPDX-License-Identifier: MIT
// The roster screens: the enemy roster viewer, the player roster editor and
// viewer, the hall of fame, deletion and retirement.
#pragma once

// Numbers on the roster screens: at most k digits, leading zeros dropped.
// Writes the digits (no NUL) into out and returns how many there are.
int digitstring(int v, int k, char* out);
// wins-losses-ties, three digits each; returns the length.
int recordstring(int wins, int losses, int ties, char* out);

// Characters of a 20-byte name to print: up to its NUL, at most 19.
int namelength(const char* name);
// The name, record, shut-out, score and title lines of both roster viewers
// for slot p, the labels at x0 (120 in the enemy viewer, 70 for players).
void printrecord(int p, int x0);
// The line under both viewers' box that says how to step and to leave.
void printviewhint();
// The next player record in use (active 0 or more) from record `from` on,
// stepping by dir (+1 or -1) and wrapping within recnum records; every record
// passed is loaded into slot 0. `from` when none is in use.
int stepinuse(int from, int dir, int recnum);

// Screens.
void rosterview();
void yrosterview();
void createplayer();
void viewplayers();
void viewhall();
void deleteplayer();
void retireplayer();
void deleteroster();
