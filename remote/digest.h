// SPDX-License-Identifier: MIT
// What every machine of a game must agree on after a move: the board, the
// counts, the tallies, whose turn it is and where the random numbers stand
// (the computer players draw from them), folded into 16 bytes.
#pragma once

#include "remote/message.h"

namespace remote {

Digest statedigest(int turn);

}  // namespace remote
