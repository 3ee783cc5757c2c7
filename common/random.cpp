// SPDX-License-Identifier: MIT
#include "common/random.h"

#include "host/host.h"

namespace {
// A program that never seeds starts from 1 and draws the same sequence in each run.
uint32_t next_state = 1;
}

void srand15(uint32_t seed) { next_state = seed; }
uint32_t randomstate() { return next_state; }

int rand15() {
    next_state = next_state * 1103515245u + 12345u;
    return static_cast<int>((next_state / 65536u) % 32768u);
}

// With n = 6, the largest draw gives 32767 * 6 / 32768 = 5.
int16_t random(int n) {
    // rand() * n / 32768 in 32-bit arithmetic.
    return static_cast<int16_t>((static_cast<int32_t>(rand15()) * n) / 32768);
}

void randomize() { srand15(host::current().clock_seed()); }
