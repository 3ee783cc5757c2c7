// SPDX-License-Identifier: MIT
#include "sound/sound.h"

// One short word per computer character, in enemy-roster order: character k
// speaks qz<tag>1.dwd and qz<tag>2.dwd.
const char* const voicetag[18] = {
    "daisy", "boris", "mirage", "sam", "crash",  "fred",    "lola",    "plod", "baron",
    "steel", "count", "venom",  "rex", "hermit", "duchess", "general", "zed",  "master",
};
