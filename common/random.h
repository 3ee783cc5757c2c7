// SPDX-License-Identifier: MIT
// The program's random numbers: a 15-bit linear congruential generator (the
// same sequence on every platform) and random(n) = rand() * n / 32768.
#pragma once

#include <cstdint>
#include <cstdlib>

void srand15(uint32_t seed);
int rand15();           // 0..32767
int16_t random(int n);  // 0..n-1
void randomize();       // seed from the host's clock
// The generator's state as it stands: what two machines playing one game
// must agree on.
uint32_t randomstate();

// The C library has a random() of its own, without an argument: a call that
// forgets the argument would silently draw from a different generator and
// change every seeded run. Marked deprecated here, so such a call is always
// warned about, and refused where warnings are errors (the test build;
// tests/CMakeLists.txt checks that it is).
#ifdef __GLIBC__
extern "C" {
[[deprecated("the game draws with random(n), from its own generator")]] long random() noexcept;
}
#endif
