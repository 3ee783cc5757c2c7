// SPDX-License-Identifier: MIT
// Sixteen-bit counters that stop at their ends instead of wrapping: a record
// counter (wins, career score, titles) or a match count that wrapped would
// turn negative, drop a character out of the hall of fame, or read as a
// loss. One policy for every such number.
#pragma once

#include <cstdint>

inline int16_t sat16(int64_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v)); }

// v + d, held within -32768..32767.
inline int16_t add16(int16_t v, int64_t d) { return sat16(static_cast<int64_t>(v) + d); }
