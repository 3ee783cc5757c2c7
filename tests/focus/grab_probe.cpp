// SPDX-License-Identifier: MIT
// On a real X display: the game's window holds the pointer during a match,
// lets it go when another window takes the focus, and holds it again when
// the focus comes back. Run by grab_focus.sh, which starts the display and
// a window manager; prints each step and exits 0 when all hold.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "host/sdl/sdl_host.h"

namespace {

// Pumps the host's events until `done` or `ms` have passed.
bool until(host::SdlHost& h, const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        h.pump_events();
        if (done()) return true;
        SDL_Delay(10);
    }
    return false;
}

int failed(const char* what) {
    std::printf("FAILED: %s\n", what);
    return 1;
}

}  // namespace

int main() {
    host::SdlHost h;
    h.set_paced(false);
    h.set_graphics_mode();
    if (!h.window_open()) return failed("no window");
    SDL_Window* game = SDL_GetKeyboardFocus();
    if (!until(h, [&] { return (game = SDL_GetKeyboardFocus()) != nullptr; }))
        return failed("the game's window never had the focus");
    h.set_mouse_limits(69, 247, 10, 189);
    if (!until(h, [] { return SDL_GetGrabbedWindow() != nullptr; })) return failed("the pointer is not held");
    std::printf("held during a match\n");

    // Another window takes the focus, as after Alt+Tab.
    SDL_Window* other = SDL_CreateWindow("another program", 0, 0, 200, 150, SDL_WINDOW_SHOWN);
    if (!other) return failed("no second window");
    until(
        h, [] { return false; }, 200);  // mapped and placed
    SDL_RaiseWindow(other);
    SDL_SetWindowInputFocus(other);
    if (!until(h, [&] { return SDL_GetKeyboardFocus() == other; })) return failed("the other window got no focus");
    if (!until(h, [&] { return SDL_GetGrabbedWindow() == nullptr && !h.pointer_held(); }))
        return failed("the pointer stayed held without the focus");
    std::printf("let go when another window has the focus\n");

    // Passing over the game's window beside the board, the pointer is not
    // pulled back onto the board: it is the player's while away.
    int gx0, gy0;
    SDL_GetWindowPosition(game, &gx0, &gy0);
    SDL_WarpMouseGlobal(gx0 + 5, gy0 + 5);
    until(
        h, [] { return false; }, 200);
    int x, y, b;
    h.mouse(x, y, b);
    until(
        h, [] { return false; }, 100);
    int gx, gy;
    SDL_GetGlobalMouseState(&gx, &gy);
    if (gx != gx0 + 5 || gy != gy0 + 5) return failed("the pointer was pulled back onto the board");
    std::printf("left where the player put it\n");

    SDL_RaiseWindow(game);
    SDL_SetWindowInputFocus(game);
    if (!until(h, [&] { return SDL_GetKeyboardFocus() == game; })) return failed("the focus never came back");
    if (!until(h, [] { return SDL_GetGrabbedWindow() != nullptr; })) return failed("not held again");
    std::printf("held again with the focus back\n");
    SDL_DestroyWindow(other);
    return 0;
}
