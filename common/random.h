// The program's random numbers: a 15-bit linear congruential generator (the
// same sequence on every platform) and random(n) = rand() * n / 32768.
#pragma once

#include <cstdint>
#include <cstdlib>

void srand15(uint32_t seed);
void randomize();        // seed from the host's clock

// The generator's state. Only srand15 and the draws below change it; the
// draws are inline because the computer player makes thousands a turn.
namespace randomstate {
inline uint32_t next = 1;
constexpr uint32_t mul = 1103515245u, add = 12345u;
// rand() of a state: its bits 16..30.
constexpr int value(uint32_t state) { return static_cast<int>((state / 65536u) % 32768u); }
// random(n) of a state: rand() * n / 32768 in 32-bit arithmetic.
constexpr int16_t scaled(uint32_t state, int n) {
    return static_cast<int16_t>((static_cast<int32_t>(value(state)) * n) / 32768);
}
}  // namespace randomstate

// One step of the generator: the new state.
inline uint32_t randomstep() { return randomstate::next = randomstate::next * randomstate::mul + randomstate::add; }

// 0..32767
inline int rand15() { return randomstate::value(randomstep()); }

// 0..n-1
inline int16_t random(int n) { return randomstate::scaled(randomstep(), n); }

// random(n), then random(m): the same two draws as two calls. The second
// state is reached from the one before the first in one step, so a loop of
// pairs waits on one multiply-add per pair instead of two.
inline void random2(int n, int m, int& first, int& second) {
    using namespace randomstate;
    const uint32_t s = next;
    next = s * (mul * mul) + (add * mul + add);
    first = scaled(s * mul + add, n);
    second = scaled(next, m);
}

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
