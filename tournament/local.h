// SPDX-License-Identifier: MIT
// What the two tournament files share.
#pragma once

#include <cstdint>

// Load the character of seat `seat` into player slot `slot` (name and record).
void loadseat(int slot, int seat);
