// SPDX-License-Identifier: MIT
// The computer player's move choice.
#pragma once

#include <cstdint>

extern int16_t killarray[18][18][2];

void compturn(int player);
void killfind(int x, int y, int player);
int jumpexp(int x, int y, int jx, int jy, int player);
int threatval(int x, int y, int player);
