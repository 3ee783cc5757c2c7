// The SDL suites run without a display or a sound card: before SDL starts,
// its offscreen video driver and dummy audio driver are chosen, unless the
// environment already names others (ctest sets the same two).
#pragma once

#include <cstdlib>

namespace sdl_offscreen {

inline const int chosen = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return 0;
}();

}  // namespace sdl_offscreen
