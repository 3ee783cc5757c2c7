// SPDX-License-Identifier: MIT
// The desktop's message boxes (host/sdl/sdl_host.h).
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/sdl/sdl_host.h"

namespace host {

namespace {

MessageWatch& message_watch() {
    static MessageWatch watch;
    return watch;
}

}  // namespace

bool message_box(const std::string& text, const char* go_on, const char* quit, bool fallback) {
    if (message_watch()) return message_watch()(text, go_on, quit);
    // The dummy and offscreen drivers (asked for by tests and benchmarks)
    // show nothing, and without a display there is nowhere to show a box.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!asked) asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && (std::strstr(asked, "dummy") || std::strstr(asked, "offscreen"))) return fallback;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(x11 && *x11) && !(wayland && *wayland)) return fallback;
    // SDL's box does not wrap its lines, and a path runs past the screen:
    // long lines break at blanks.
    std::string shown;
    size_t column = 0, last_blank = std::string::npos;
    for (char c : text) {
        shown += c;
        column = c == '\n' ? 0 : column + 1;
        if (c == ' ') last_blank = shown.size() - 1;
        if (c == '\n') last_blank = std::string::npos;
        if (column > 76 && last_blank != std::string::npos) {
            shown[last_blank] = '\n';
            column = shown.size() - last_blank - 1;
            last_blank = std::string::npos;
        }
    }
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    SDL_MessageBoxButtonData buttons[2] = {};
    const bool offer = go_on && quit;
    if (offer) {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, go_on};
        buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, quit};
    } else {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "OK"};
    }
    SDL_MessageBoxData box{};
    box.flags = offer ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_ERROR;
    box.title = "Turncoat";
    box.message = shown.c_str();
    box.numbuttons = offer ? 2 : 1;
    box.buttons = buttons;
    int hit = -1;
    if (SDL_ShowMessageBox(&box, &hit) != 0) return fallback;
    // A box closed by its window's frame chose nothing: as Escape.
    return offer ? hit == 1 : true;
}

void watch_message_boxes(MessageWatch watch) { message_watch() = std::move(watch); }

}  // namespace host
