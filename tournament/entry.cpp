// SPDX-License-Identifier: MIT
// Tournament entry: the seats, the title question, the seat chooser, the
// seating rule, and the drawing of computer characters and bracket positions.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/random.h"
#include "host/dos.h"
#include "match/seats.h"
#include "match/state.h"
#include "roster/chooser.h"
#include "roster/files.h"
#include "roster/roster.h"
#include "screen/board.h"
#include "screen/kit.h"
#include "tournament/local.h"
#include "tournament/tournament.h"

// Fills the eight-seat table that a tournament starts from. setuptplayers resets the table, has
// checkchamp settle the title question, then loops over the mouse: the left button sets a seat to
// human or computer, the right button ends the choosing. Human seats go through setupthum, which
// tests each candidate with tused; computer characters and bracket positions are drawn at random
// after the loop. Player slot 0 is scratch space for nearly every step, so its contents do not
// survive a call. Pictures are built on page 1 over the background kept on page 2, then copied to
// page 0.
int16_t tournplayer[8][5];

// Any type other than human is read from the computer roster, undrawn included. An undrawn seat
// may hold index -1, so test the type before calling.
void loadseat(int slot, int seat) {
    if (tournplayer[seat][tp::seattype] == seatkind::human)
        loadyplayer(slot, tournplayer[seat][tp::seatindex]);
    else
        loadplayer(slot, tournplayer[seat][tp::seatindex]);
}

namespace {

// Seat buttons: rows, and the columns of the human and computer buttons.
struct SeatButtons {
    // Both ends of each range count as inside the button.
    int16_t miny, maxy, humminx, hummaxx, compminx, compmaxx;
};
// Rows of neighbouring seats overlap, but their columns do not: at y 40, x 50 is the human button
// of seat 0 and x 10 that of seat 1. One point therefore never hits two seats.
const SeatButtons seatbuttons[8] = {
    {21, 43, 41, 63, 257, 279},   {37, 59, 3, 25, 295, 317},   {54, 76, 41, 63, 257, 279},
    {70, 92, 3, 25, 295, 317},    {87, 109, 41, 63, 257, 279}, {103, 125, 3, 25, 295, 317},
    {120, 142, 41, 63, 257, 279}, {136, 158, 3, 25, 295, 317},
};

}  // namespace

// Returns 1 to go on, 0 to abort. With no human title holder there is no question and the answer
// is 1. Every exit sets the text justification back to (0, -1).
int checkchamp() {
    fg_justify(-1, -1);
    int count = rosterrecords(false, 100);
    int holder = -1;
    for (int i = 0; i < count && holder == -1; i++) {
        loadyplayer(0, i);
        if (playertype[0][pt::champion] == 1) holder = i;
    }
    if (holder == -1) {
        fg_justify(0, -1);
        return 1;
    }

    loadyplayer(0, holder);
    int n = namelength(playername[0]);
    // The question is drawn in the colour the menu leaves current (31).
    fg_setcolor(31);
    // Keys are polled once per redraw; any key but Enter, Esc and Space is dropped and the
    // question stays up.
    for (;;) {
        fg_setpage(1);
        fg_erase();
        if (dos::kbhit()) {
            int key = dos::getch();
            if (key == 13) {
                fg_justify(0, -1);
                return 1;
            }
            if (key == 27) {
                fg_justify(0, -1);
                return 0;
            }
            if (key == 32) {
                // The forfeit is stored at once: it stands even when the
                // tournament is abandoned afterwards.
                playertype[0][pt::champion] = 0;
                // Slot 0 still holds the record loaded before the loop, so only the title flag
                // changes in what is saved.
                saveyplayer(0, holder);
                fg_justify(0, -1);
                return 1;
            }
        }
        fg_move(20, 20);
        fg_printc("Does", 4);
        fg_move(60, 20);
        fg_printc(playername[0], n);
        fg_move(20 + 6 * n, 30);
        fg_printc("Wish to Defend the Title?", 25);
        fg_move(20, 40);
        fg_printc("Press Enter to Defend the Title.", 32);
        fg_move(20, 50);
        fg_printc("Press Space to Forfeit the Title.", 33);
        fg_move(20, 60);
        fg_printc("Press Esc to Abort the Tournament.", 34);
        fg_copypage(1, 0);
    }
}

// Returns 1 when the seat's character also sits elsewhere, or when any human seat, not just this
// one, holds the title or has a standing below inuse. Overwrites slot 0.
int tused(int seat) {
    for (int i = 0; i < 8; i++) {
        if (i == seat) continue;
        // Type and index must both match, since human 3 and computer 3 are different characters.
        // Index -1 means no character, so two such seats do not clash.
        if (tournplayer[i][tp::seattype] == tournplayer[seat][tp::seattype] &&
            tournplayer[i][tp::seatindex] == tournplayer[seat][tp::seatindex] &&
            tournplayer[seat][tp::seatindex] != -1)
            return 1;
    }
    for (int i = 0; i < 8; i++) {
        if (tournplayer[i][tp::seattype] != seatkind::human) continue;
        loadyplayer(0, tournplayer[i][tp::seatindex]);
        if (playertype[0][pt::champion] == 1 || playertype[0][pt::active] < standing::inuse) return 1;
    }
    return 0;
}

void setupthum(int seat) {
    int count = rosterrecords(false, 100);
    if (count < 0) return;
    bool anyone = false;
    // Only asks whether the roster has an eligible player at all; those already seated are weeded
    // out later by offer.
    for (int i = 0; i < count && !anyone; i++) {
        loadyplayer(0, i);
        if (playertype[0][pt::active] >= standing::inuse && playertype[0][pt::champion] == 0) anyone = true;
    }
    const bool guests = seathooks && seathooks->guests() > 0;
    if (!anyone && !guests) return;

    // The chooser of the single game, its names drawn through slot 0; the
    // players of other machines after the roster's.
    auto offer = [&](int i) {
        // tused reads its candidate from the table, so each one is written into the seat for the
        // test. The seat's earlier occupant is lost, which is why both outcomes below write the
        // seat again; cancelling leaves it undrawn.
        tournplayer[seat][tp::seattype] = seatkind::human;
        tournplayer[seat][tp::seatindex] = static_cast<int16_t>(i);
        return tused(seat) == 0;
    };
    HumanPages pages = humanpages(count, offer);
    if (guests) offerelsewhere(pages, offer);
    const int selected = choosehuman(pages, 0);
    if (selected != -1) {
        tournplayer[seat][tp::seattype] = seatkind::human;
        tournplayer[seat][tp::seatindex] = static_cast<int16_t>(selected);
    } else {
        tournplayer[seat][tp::seattype] = seatkind::undrawn;
        tournplayer[seat][tp::seatindex] = -1;
    }
    fg_copypage(2, 1);
}

// Returns 1 with all eight seats filled and seeded, or 0 if the player leaves with Esc here or at
// the title question.
int setuptplayers() {
    fg_setpage(2);
    showback(3);
    fg_setpage(1);
    fg_mouselim(0, 319, 0, 199);

    for (auto& seat : tournplayer) {
        seat[tp::seed] = -1;
        seat[tp::reached] = 1;
        seat[tp::seattype] = seatkind::undrawn;
        seat[tp::seatindex] = 0;
    }
    // Must come before any seat is chosen: a forfeit clears the flag that makes tused refuse the
    // former holder.
    if (checkchamp() == 0) return 0;

    int16_t picked[18];
    for (;;) {
        if (dos::kbhit() && dos::getch() == 27) return 0;
        int x, y, buttons;
        fg_copypage(2, 1);
        fg_mousepos(&x, &y, &buttons);
        fg_setcolor(112);
        for (int i = 0; i < 8; i++) {
            fg_move(159, 38 + 17 * i);
            if (tournplayer[i][tp::seattype] == seatkind::undrawn) {
                fg_printc("Computer", 8);
            } else {
                loadseat(0, i);
                fg_printc(playername[0], namelength(playername[0]));
            }
        }
        printmouse(x, y);
        fg_copypage(1, 0);

        if (buttons & 1) {
            for (int i = 0; i < 8; i++) {
                const SeatButtons& b = seatbuttons[i];
                if (y < b.miny || y > b.maxy) continue;
                if (x >= b.humminx && x <= b.hummaxx) {
                    setupthum(i);
                    fg_setpage(2);
                    fg_erase();
                    showback(3);
                    fg_setpage(1);
                } else if (x >= b.compminx && x <= b.compmaxx) {
                    tournplayer[i][tp::seattype] = seatkind::undrawn;
                    tournplayer[i][tp::seatindex] = -1;
                }
            }
        }
        if (buttons & 2) {
            // The computer title holder never takes a seat, and the eight
            // seats never share a character. An enemy roster with fewer
            // records than it should have offers only the records it holds;
            // when they cannot fill the computer seats the click does nothing.
            int enemies = rosterrecords(true, numenem);
            // Nonzero marks a record that may not be drawn.
            for (int k = 0; k < 18; k++) picked[k] = k < enemies ? 0 : 1;
            for (int k = 0; k < enemies; k++) {
                loadplayer(0, k);
                if (playertype[0][pt::champion] == 1) {
                    picked[k] = 1;
                    break;
                }
            }
            int free = 0, wanted = 0;
            for (int k = 0; k < 18; k++) free += picked[k] == 0;
            for (auto& seat : tournplayer) wanted += seat[tp::seattype] == seatkind::undrawn;
            // This test lets the random draw below finish. Six records, one of them the title
            // holder's, leave 5 free: enough with three human seats, too few with two.
            if (wanted <= free) break;
        }
    }

    for (auto& seat : tournplayer) {
        if (seat[tp::seattype] != seatkind::undrawn) continue;
        do {
            seat[tp::seatindex] = random(18);
        } while (picked[seat[tp::seatindex]] != 0);
        picked[seat[tp::seatindex]] = 1;
        seat[tp::seattype] = seatkind::computer;
    }

    // The first eight entries now track bracket positions. Eight seats draw from eight values
    // without repeats, so each position from 0 to 7 is given out once.
    for (int k = 0; k < 8; k++) picked[k] = 0;
    for (auto& seat : tournplayer) {
        do {
            seat[tp::seed] = random(8);
        } while (picked[seat[tp::seed]] != 0);
        picked[seat[tp::seed]] = 1;
        seat[tp::alive] = 1;
    }

    fg_mouselim(69, 247, 10, 189);
    return 1;
}
