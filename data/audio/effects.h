// SPDX-License-Identifier: MIT
// The three move effects, synthesized at the clip rate (11,025 Hz).
#pragma once

#include "data/audio/wave.h"

namespace gen {

Samples effect_copy();  // a short rising blip: a piece grows into the next cell
Samples effect_jump();  // a quick spring with a whoosh: a piece hops two cells
Samples effect_flip();  // a bright falling zap: pieces change colour

}  // namespace gen
