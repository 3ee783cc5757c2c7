// SPDX-License-Identifier: MIT
// The SDL suites run without a display or a sound card: before SDL starts,
// its offscreen video driver and dummy audio driver are chosen, unless the
// environment already names others (ctest sets the same two).
#pragma once

#include <SDL.h>

#include <cstdlib>

namespace sdl_offscreen {

inline const int chosen = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return 0;
}();

}  // namespace sdl_offscreen

// A key pressed and let go, as the window would get it.
inline void push_key(SDL_Keycode k, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = k;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}
