// SPDX-License-Identifier: MIT
// The player roster editor: its submenu, character creation and the
// character viewer. The screens work in player slot 0, loading record after
// record into it, so slot 0 holds the last record loaded when they return.
#include <cstdint>
#include <string>

#include "host/dos.h"
#include "match/state.h"
#include "roster/files.h"
#include "roster/roster.h"
#include "screen/board.h"
#include "screen/kit.h"

namespace {

// Background picture 4 over whatever page 2 holds (its 0 pixels let that
// show through).
void drawback4() {
    fg_setpage(2);
    showback(4);
}

}  // namespace

// The next record in use from `from` on, stepping by `dir` with wrap-around;
// every record passed is loaded into slot 0. Callers know one is in use.
int stepinuse(int from, int dir, int recnum) {
    int r = from;
    for (int tries = 0; tries < recnum; tries++) {
        if (r < 0) r = recnum - 1;
        if (r >= recnum) r = 0;
        loadyplayer(0, r);
        if (playertype[0][pt::active] >= standing::inuse) return r;
        r += dir;
    }
    return from;
}

void yrosterview() {
    static const struct {
        const char* text;
        int len;
        int y;
        void (*screen)();
    } items[5] = {
        {"Create Character", 16, 70, createplayer},      {"Delete Character", 16, 100, deleteplayer},
        {"Delete Entire Roster", 20, 130, deleteroster}, {"Retire Character", 16, 160, retireplayer},
        {"View Characters", 15, 190, viewplayers},
    };
    fg_mouselim(0, 319, 0, 199);
    drawback4();
    // A creation or deletion that could not be stored is told on the menu it
    // returns to, until the next choice.
    std::string failure;
    for (;;) {
        fg_justify(0, -1);
        fg_setpage(1);
        if (dos::kbhit() && dos::getch() == 27) return;
        fg_copypage(2, 1);
        int x, y, buttons;
        fg_mousepos(&x, &y, &buttons);
        fg_setcolor(14);
        for (const auto& it : items) {
            fg_move(159, it.y);
            fg_printc(it.text, it.len);
        }
        if (!failure.empty()) {
            fg_move(159, 30);
            fg_printc("The roster could not be saved:", 30);
            fg_move(159, 40);
            fg_printc(failure.c_str(), static_cast<int>(failure.size() > 39 ? 39 : failure.size()));
        }
        printmouse(x, y);
        fg_copypage(1, 0);
        if (buttons & 1) {
            int option = 5;
            if (x > 100 && x < 220) {
                for (int i = 0; i < 5; i++)
                    if (y > items[i].y - 8 && y < items[i].y + 1) option = i;
            }
            if (option != 5) {
                clearwritefailure();
                items[option].screen();
                failure = writefailure();
                drawback4();
            }
        }
    }
}

void createplayer() {
    drawback4();
    fg_setpage(1);
    fg_justify(-1, -1);

    // A missing roster (or one too short to hold its header) starts anew
    // with the header 0; one that cannot be read is left as it is, and
    // nothing can be created in it.
    const int recnum = ensureplayerroster();
    if (recnum < 0) {
        fg_justify(0, -1);
        return;
    }

    int place = 0;
    if (recnum >= maxplayers) {
        bool vacant = false;
        for (int i = 0; i < maxplayers && !vacant; i++) {
            loadyplayer(0, i);
            vacant = playertype[0][pt::active] == standing::deleted;
        }
        if (!vacant) return;  // the roster is full
    }

    char name[20] = {};
    for (bool done = false; !done;) {
        fg_copypage(2, 1);
        if (dos::kbhit()) {
            const int com = dos::getch();
            if (com >= 32 && com <= 255) {
                if (place <= 18) name[place++] = static_cast<char>(com);
            } else if (com == 8) {
                name[place] = '\0';
                if (place > 0) place--;
            } else if (com == 13) {
                name[place] = '\0';
                // A name of nothing (or of blanks alone) would be a character
                // nobody can see in the chooser: it is not taken.
                for (int i = 0; i < place && !done; i++) done = name[i] != ' ';
            } else if (com == 27) {
                return;
            } else if (com == 0) {
                // A cursor or function key comes as 0 and a second code; the
                // second is not a letter of the name.
                if (dos::kbhit()) dos::getch();
            }
        }
        fg_setcolor(14);
        fg_move(20, 20);
        fg_printc("Please Enter Your Name", 22);
        fg_move(20, 30);
        fg_printc(name, place);
        fg_copypage(1, 0);
    }

    int oldslot = -1;
    for (int i = 0; i < recnum; i++) {
        loadyplayer(0, i);
        if (playertype[0][pt::active] == standing::deleted) {
            oldslot = i;
            break;
        }
    }

    // A new character is appended right behind the last whole record,
    // whatever the header claimed.
    createrecord(oldslot != -1 ? oldslot : recnum, name, recnum);
    fg_justify(0, -1);
}

void viewplayers() {
    const int recnum = playerrecords();
    if (recnum < 0) return;
    int number = 0;
    for (int i = 0; i < recnum && !number; i++) {
        loadyplayer(0, i);
        if (playertype[0][pt::active] >= standing::inuse) number = 1;
    }
    if (!number) return;
    fg_justify(-1, -1);
    int rostnum = stepinuse(0, 1, recnum);
    for (;;) {
        fg_erase();
        fg_setcolor(26);
        fg_rect(60, 260, 20, 180);
        if (dos::kbhit() && dos::getch() == 27) {
            fg_justify(0, -1);
            return;
        }
        int x, y, buttons;
        fg_mousepos(&x, &y, &buttons);
        loadyplayer(0, rostnum);
        fg_setcolor(16);
        printrecord(0, 70);
        printviewhint();
        fg_copypage(1, 0);
        if (buttons & 1) rostnum = stepinuse(rostnum - 1, -1, recnum);
        if (buttons & 2) rostnum = stepinuse(rostnum + 1, 1, recnum);
    }
}
