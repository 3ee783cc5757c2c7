// SPDX-License-Identifier: MIT
// The tournament: seats, the title question, the bracket and the fights.
#pragma once

#include <cstdint>

// tournplayer[seat][column]: seed, reached, seattype, seatindex, alive.
extern int16_t tournplayer[8][5];

namespace tp {
enum : int { seed = 0, reached = 1, seattype = 2, seatindex = 3, alive = 4 };
}

// Who takes a seat (tournplayer[seat][tp::seattype]): a computer seat whose
// character is not drawn yet, a computer character, a human character.
namespace seatkind {
enum : int { undrawn = -1, computer = 0, human = 1 };
}

int setuptplayers();
int checkchamp();
void setupthum(int seat);
int tused(int seat);

void tournament();
// The title holder as this machine's rosters have it: the first record with
// the title, enemy roster first (kind playerkind, index -1 for none). Slot 0
// is used to read the records.
void rosterchamp(int16_t& kind, int16_t& index);
int findtplayer(int curfight, int curround, int number);
// The fight the next click on the bracket starts: round 1..5, fight 1..4.
extern int16_t curround;
extern int16_t curfight;
// A fight of rounds 1..3 has been won by seat `winner` over seat `loser`:
// the winner moves on, the loser is out, and (curfight, curround) advance.
void advancefight(int winner, int loser);
void printtourn(int curfight, int curround);
void prefightshow();
