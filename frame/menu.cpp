// SPDX-License-Identifier: MIT
// The title sequence and the main menu.
#include <cstdint>

#include "frame/frame.h"
#include "host/dos.h"
#include "host/host.h"
#include "match/match.h"
#include "match/seats.h"
#include "match/state.h"
#include "roster/roster.h"
#include "screen/board.h"
#include "screen/kit.h"
#include "setup/setup.h"
#include "sound/dws.h"
#include "sound/sound.h"
#include "tournament/tournament.h"

namespace {

void discardkeys() {
    while (dos::kbhit()) dos::getch();
}

// The five items: text, cursor y, and the rows (exclusive) that select them.
struct MenuItem {
    const char* text;
    int n;
    int16_t y;
    int16_t miny, maxy;
};
// clang-format off
const MenuItem items[5] = {
    {"Single Game", 11, 110, 102, 111},
    {"Tournament", 10, 120, 112, 121},
    {"View Hall of Fame", 17, 130, 122, 131},
    {"View Enemy Roster", 17, 140, 132, 141},
    {"Edit Player Roster", 18, 150, 142, 151},
};
// clang-format on

void runitem(int option) {
    switch (option) {
        case 0:
            if (setupplayers() != 0) mainloop(1);
            break;
        case 1:
            if (setuptplayers() != 0) tournament();
            break;
        case 2: viewhall(); break;
        case 3: rosterview(); break;
        case 4: yrosterview(); break;
        default: break;
    }
}

}  // namespace

void pregame() {
    int16_t option;
    int16_t pressed;
    int16_t rety;
    int x, y, buttons;

    // The title sequence. None of it can be skipped; keys typed meanwhile
    // stay queued for the menu.
    discardkeys();
    cleararrays();
    fg_mouselim(0, 319, 0, 199);
    fg_setpage(2);
    fg_erase();
    showback(6);
    fg_copypage(2, 0);

    // The opening tune plays once, to its end.
    playsong(2);
    do {
        DWS_MSONGSTATUS(&songstatus);
    } while (songstatus != 0);

    fg_erase();
    showback(1);
    fg_copypage(2, 0);
    playsong(0);

    // Any button goes on; there is no pointer on this screen.
    fg_setpage(1);
    do {
        fg_copypage(2, 1);
        fg_mousepos(&x, &y, &buttons);
        fg_copypage(1, 0);
    } while (buttons == 0);

    // Picture 5 slides up over picture 1 from the bottom edge.
    loadback(5);
    for (rety = 299; rety >= 199; rety -= 25) {
        fg_copypage(2, 1);
        fg_move(0, rety);
        fg_clpimage(background, 320, 200);
        fg_copypage(1, 0);
    }
    fg_copypage(1, 2);

    // A greeting from the third computer character, heard to its end.
    playsound(snd::firstvoice + 2);
    do {
        DWS_DSOUNDSTATUS(dplay.soundnum, &soundstatus);
    } while (soundstatus != 0);
    dos::delay(5000);

    // A guest of a game hosted on another machine plays it before the menu,
    // and comes back to the menu as from any of its items.
    if (seathooks && seathooks->beforemenu) {
        fg_setcolor(31);
        fg_justify(0, -1);
        seathooks->beforemenu();
        if (cursong != 0) playsong(0);
        fg_setpage(2);
        fg_erase();
        showback(1);
        showback(5);
        fg_setpage(1);
    }

    // A button still held from the title does not select an item.
    fg_mousepos(&x, &y, &buttons);
    pressed = static_cast<int16_t>(buttons);
    fg_justify(0, -1);
    option = -1;

    for (;;) {
        // Between the screens nothing of the rosters is held: the host may
        // take records from outside now.
        host::current().records_quiet();
        if (dos::kbhit() && dos::getch() == 27) return;
        fg_copypage(2, 1);
        fg_mousepos(&x, &y, &buttons);
        if (buttons == 0) pressed = 0;

        fg_setcolor(8);
        fg_rect(80, 240, 98, 195);
        fg_setcolor(4);
        fg_box(80, 240, 98, 195);
        fg_setcolor(15);
        for (const MenuItem& it : items) {
            fg_move(159, it.y);
            fg_printc(it.text, it.n);
        }
        fg_setcolor(31);
        fg_move(160, 180);
        fg_printc("Press Escape to Exit", 20);
        printmouse(x, y);
        fg_copypage(1, 0);

        // Clicks are taken on the press only: holding the button does not
        // select again.
        if ((buttons & 1) && pressed == 0) {
            if (x > 80 && x < 240) {
                for (int i = 0; i < 5; i++)
                    if (y > items[i].miny && y < items[i].maxy) option = static_cast<int16_t>(i);
            }
            if (option != -1) {
                playsound(snd::copy);
                // The setup and the title question draw with what the menu
                // leaves in force: centred text in colour 31.
                fg_setcolor(31);
                fg_justify(0, -1);
                runitem(option);
                // Back from a screen that played its own song: the menu music.
                if (cursong != 0) playsong(0);
            }
            option = -1;
            fg_mousepos(&x, &y, &buttons);
            pressed = static_cast<int16_t>(buttons);
            discardkeys();
            fg_justify(0, -1);

            fg_setpage(2);
            fg_erase();
            showback(1);
            showback(5);
            fg_setpage(1);
        }
    }
}
