// SPDX-License-Identifier: MIT
// The sound kit's error display: a fixed message per error number on the
// console, then a key wait.
//
// Messages issued while the graphics screen is up (a sound or song that fails
// to load during play) would otherwise go to a console nobody watches, so they
// are also drawn in the window, and the wait then takes a key or a click there.
#include "sound/err/err.h"

#include <cstdio>
#include <string>

#include "host/host.h"
#include "host/notice.h"
#include "screen/kit.h"

namespace {

const char* const dws_messages[21] = {
    "DWS: I'm confused!  There is no error number!\n",
    "DWS: The sound kit was not initialized\n",
    "DWS: The sound kit was already initialized\n",
    "DWS: Function not supported\n",
    "DWS: The system (or DOS box) is unstable!\n"
    "     If not in a multitasking system, please power down!\n",
    "DWS: Bad port address\n",
    "DWS: Bad DMA channel\n",
    "DWS: Bad IRQ level\n",
    "DWS: Get rid of your TSR, pal!\n",
    "DWS: Bad mixer level\n",
    "DWS: Pointer does not point to a .DWD\n",
    "DWS: Please reconvert this file using the sound converter\n"
    "     which came with this library\n",
    "DWS: An internal error has occured\n"
    "     Please report this problem\n",
    "DWS: No more room for new digitized sounds right now\n",
    "DWS: Playback frequency too low\n",
    "DWS: Playback frequency too high\n",
    "DWS: Pointer does not point to a .DWM\n",
    "DWS: Please reconvert this file using the music converter\n"
    "     which came with this library\n",
    "DWS: An internal error has occured\n"
    "     Please report this problem\n",
    "DWS: Busy now, please call again later.\n",
    "DWS: Interrupts are disabled.\n",
};

const char* const dwdsp_messages[5] = {
    "DWDSP: I'm confused!  There is no error number!\n",
    "DWDSP: Pointer does not point to a .DWD\n",
    "DWDSP: A NULL pointer was passed to a function.\n",
    "DWDSP: The length is too short to be useable.\n",
    "DWDSP: Can't use the same ptr.\n",
};

constexpr int columns = 40;  // 8 x 8 characters across the 320-pixel screen

// The message on the visible screen: white text on black from the top left,
// long lines broken at a space (or hard at the edge).
void show_in_window(const std::string& text) {
    fg_setpage(1);
    fg_erase();
    fg_setcolor(15);
    fg_justify(-1, -1);
    int row = 1;
    size_t start = 0;
    while (start <= text.size() && row < 25) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        do {
            std::string part = line;
            if (static_cast<int>(part.size()) > columns) {
                size_t cut = line.rfind(' ', columns);
                if (cut == std::string::npos || cut == 0) cut = columns;
                part = line.substr(0, cut);
                size_t rest = line.find_first_not_of(' ', cut);
                line = rest == std::string::npos ? "" : line.substr(rest);
            } else {
                line.clear();
            }
            fg_move(0, 8 * row + 7);
            fg_printc(part.c_str(), static_cast<int>(part.size()));
            ++row;
        } while (!line.empty() && row < 25);
        start = end + 1;
    }
    fg_copypage(1, 0);
}

// A key, or a fresh press of a mouse button (one still held from the click
// that led here does not count).
void wait_in_window() {
    host::Host& h = host::current();
    int x, y, buttons;
    h.mouse(x, y, buttons);
    int held = buttons;
    for (;;) {
        if (h.kbhit()) {
            h.getch();
            return;
        }
        h.mouse(x, y, buttons);
        if (buttons == 0)
            held = 0;
        else if (held == 0)
            return;
    }
}

}  // namespace

void err_Display(uint16_t errornum, int module) {
    std::string text;
    if (module == err_DWS) {
        if (errornum <= 20) text = dws_messages[errornum];
    } else if (module == err_DWDSP) {
        if (errornum <= 4) {
            text = dwdsp_messages[errornum];
        } else {
            char line[64];
            std::snprintf(line, sizeof line, "       The ERROR number is: %d\n", static_cast<int>(errornum));
            text = "DWDSP: I'm confused!  Where am I?  HOW DID I GET HERE?\n";
            text += line;
        }
    } else {
        text = "Unknown module specified!\n";
    }

    host::Host& h = host::current();
    if (module == err_DWS && errornum == 4) {
        // The machine cannot be trusted any more: no prompt, no return, and
        // none of the shut-down that would go through the kit again. The
        // program ends as a failed sound start-up does (status -1). In the
        // window the message stays up until a key or click, as it would on a
        // halted machine, so that it is read before the window closes.
        h.console_write(text);
        if (kit::graphics_mode) {
            show_in_window(text);
            wait_in_window();
        } else {
            host::notice(text);  // before any window: a terminal nobody may read
        }
        host::exit_program(-1);
    }

    const std::string said = text;
    text += "\n\nPress any key to continue..\n\n";
    h.console_write(text);
    if (kit::graphics_mode) {
        show_in_window(text);
        wait_in_window();
    } else {
        host::notice(said);  // the box's button is the key to press
        h.console_waitkey();
    }
}
