// SPDX-License-Identifier: MIT
// Where the fields of a character record lie in the two roster files, named
// once for every test that reads or writes the files' bytes. The fields are
// those of a playertype row (pt:: in match/state.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "match/state.h"
#include "support/test_support.h"

namespace records {

constexpr size_t enemysize = 12564, playersize = 46;

// Record k of each file, after the two-byte header.
constexpr size_t enemyat(int k) { return 2 + enemysize * static_cast<size_t>(k); }
constexpr size_t playerat(int k) { return 2 + playersize * static_cast<size_t>(k); }

// An enemy record: the name (20 bytes), fields 1..11, fields 15..25, then
// the five faces (50 x 50 bytes each) from byte 64 of the record.
constexpr long faceat(int k, int n) { return 2 + static_cast<long>(enemysize) * k + 64 + 2500L * n; }
constexpr size_t enemyfield(int f) {
    return f <= 11 ? 20 + 2 * static_cast<size_t>(f - 1) : 42 + 2 * static_cast<size_t>(f - 15);
}

// A player record: the name (20 bytes), then fields 1 2 3 15 16 17 19..25.
constexpr size_t playerfield(int f) {
    return 20 + 2 * static_cast<size_t>(f <= 3 ? f - 1 : f <= 17 ? f - 12 : f - 13);
}

static_assert(enemyfield(pt::wins) == 20 && enemyfield(pt::careerscore) == 42 && enemyfield(pt::champion) == 50);
static_assert(playerfield(pt::careerscore) == 26 && playerfield(pt::champion) == 32 && playerfield(pt::active) == 34 &&
              playerfield(pt::field25) == 44);

// Field f of record k in a file's bytes.
inline int16_t enemy(const std::vector<uint8_t>& file, int k, int f) {
    return testsupport::get16(file, enemyat(k) + enemyfield(f));
}
inline int16_t player(const std::vector<uint8_t>& file, int k, int f) {
    return testsupport::get16(file, playerat(k) + playerfield(f));
}

}  // namespace records
