// What the two tournament files share.
#pragma once

#include <cstdint>

// Records of a roster that can really be read: the count in its header,
// bounded by the complete records the file holds and by `limit`; -1 when
// the file cannot be opened.
int tournrecords(bool enemy, int limit);

// Load the character of seat `seat` into player slot `slot` (name and record).
void loadseat(int slot, int seat);
