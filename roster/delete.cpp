// SPDX-License-Identifier: MIT
// Deleting and retiring one human character, and deleting the whole player
// roster. Deletion marks a record vacant (active -1) for the next creation;
// retirement (active -2) takes the character out of play but keeps it in the
// hall of fame while it ranks there.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/dos.h"
#include "host/shutdown.h"
#include "match/state.h"
#include "roster/files.h"
#include "roster/roster.h"
#include "screen/board.h"
#include "screen/kit.h"

namespace {

void drawback4() {
    fg_setpage(2);
    showback(4);
    fg_setpage(1);
    fg_justify(-1, -1);
}

// One screen for both: offer the characters in use, Enter marks the one
// offered, Escape leaves the file as it was.
void markplayer(const char* question, const char* confirm, int16_t mark) {
    drawback4();
    const int recnum = playerrecords();
    if (recnum < 0) {
        fg_justify(0, -1);
        return;
    }
    int number = 0;
    for (int i = 0; i < recnum && !number; i++) {
        loadyplayer(0, i);
        if (playertype[0][pt::active] >= standing::inuse) number = 1;
    }
    if (!number) return;
    int currecnum = stepinuse(0, 1, recnum);
    for (;;) {
        fg_copypage(2, 1);
        if (dos::kbhit()) {
            const int key = dos::getch();
            if (key == 13) break;
            if (key == 27) return;
        }
        int x, y, buttons;
        fg_mousepos(&x, &y, &buttons);
        if (buttons & 1) currecnum = stepinuse(currecnum - 1, -1, recnum);
        if (buttons & 2) currecnum = stepinuse(currecnum + 1, 1, recnum);
        fg_setcolor(14);
        fg_move(20, 20);
        fg_printc(question, 23);
        fg_move(20, 30);
        fg_printc(playername[0], namelength(playername[0]));
        fg_move(20, 40);
        fg_printc(confirm, 22);
        fg_move(20, 50);
        fg_printc("Press Esc to Abort.", 19);
        fg_copypage(1, 0);
    }
    // Slot 0 still holds the record offered: only its active field changes.
    playertype[0][pt::active] = mark;
    saveyplayer(0, currecnum);
}

}  // namespace

void deleteplayer() { markplayer("Delete Which Character?", "Press Enter to Delete.", standing::deleted); }

void retireplayer() { markplayer("Retire Which Character?", "Press Enter to Retire.", standing::retired); }

void deleteroster() {
    drawback4();
    const int recnum = playerrecords();
    if (recnum < 0) {
        fg_justify(0, -1);
        return;
    }
    // Retired characters still count: they live on in the hall of fame.
    bool any = false;
    for (int i = 0; i < recnum && !any; i++) {
        loadyplayer(0, i);
        any = playertype[0][pt::active] >= standing::inuse || playertype[0][pt::active] == standing::retired;
    }
    if (!any) return;
    for (;;) {
        fg_copypage(2, 1);
        if (dos::kbhit()) {
            const int key = dos::getch();
            if (key == 13) break;
            if (key == 27) return;
        }
        fg_setcolor(14);
        fg_move(20, 20);
        fg_printc("Delete All Characters?", 22);
        fg_move(20, 40);
        fg_printc("Press Enter to Delete.", 22);
        fg_move(20, 50);
        fg_printc("Press Esc to Abort.", 19);
        fg_copypage(1, 0);
    }
    // A roster that is already gone is what the user asked for. Any other
    // failure must not look like success: the program stops and says why,
    // the file left as it was.
    if (std::remove(playerroster) != 0 && errno != ENOENT) {
        const int err = errno;
        // Told in the window first, as the editor tells a failed write: a
        // player with no console would otherwise see the game vanish.
        const std::string why = std::strerror(err);
        fg_copypage(2, 1);
        fg_setcolor(14);
        fg_justify(0, -1);
        fg_move(159, 30);
        fg_printc("The roster could not be deleted:", 32);
        fg_move(159, 40);
        fg_printc(why.c_str(), static_cast<int>(why.size() > 39 ? 39 : why.size()));
        fg_move(159, 60);
        fg_printc("Press a key to end the game.", 28);
        fg_copypage(1, 0);
        dos::getch();
        host::run_shutdown();
        errno = err;
        std::perror(playerroster);
        dos::getch();
        dos::getch();
        dos::exit(0);
    }
}
