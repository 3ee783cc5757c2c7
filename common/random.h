// The program's random numbers: a 15-bit linear congruential generator (the
// same sequence on every platform) and random(n) = rand() * n / 32768.
#pragma once

#include <cstdint>

void srand15(uint32_t seed);
int rand15();            // 0..32767
int16_t random(int n);   // 0..n-1
void randomize();        // seed from the host's clock
