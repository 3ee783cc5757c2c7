// SPDX-License-Identifier: MIT
// The generator's sounds: the three effects, the 36 voice clips and the five
// songs, written into the output directory from the text sources in data/.
#pragma once

#include <string>

namespace gen {

// Writes qzcopy.dwd, qzjump.dwd, qzflip.dwd, qz<tag>1.dwd / qz<tag>2.dwd for
// every character, and qzl1.dwm .. qzl5.dwm into outdir. srcdir is the data/
// folder of the source tree. Returns false (after saying why on stderr) when
// something could not be made.
bool make_audio(const std::string& outdir, const std::string& srcdir);

}  // namespace gen
