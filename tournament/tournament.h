// The tournament: seats, the title question, the bracket and the fights.
#pragma once

#include <cstdint>

// tournplayer[seat][column]: seed, reached, seattype, seatindex, alive.
extern int16_t tournplayer[8][5];

namespace tp {
enum : int { seed = 0, reached = 1, seattype = 2, seatindex = 3, alive = 4 };
}

int setuptplayers();
int checkchamp();
void setupthum(int pt);
int tused(int pt);

void tournament();
int findtplayer(int curfight, int curround, int number);
void printtourn(int curfight, int curround);
void prefightshow();
