// SPDX-License-Identifier: MIT
// The single-game setup: four player slots, each empty, a human character,
// a chosen computer character or a computer character drawn at random, and
// the board size. A right click with two or more slots filled starts the game.
#include "setup/setup.h"

#include <cstdint>
#include <cstdio>

#include "common/random.h"
#include "host/dos.h"
#include "match/seats.h"
#include "match/state.h"
#include "roster/chooser.h"
#include "roster/files.h"
#include "roster/roster.h"
#include "screen/board.h"
#include "screen/kit.h"
#include "sound/sound.h"

namespace {

// The choosers and the notice draw over page 2, the ground that setupplayers copies on each pass,
// so it is made anew after them. The erase must come first: the picture's 0 pixels would otherwise
// let the old list show through. Page 1 is left active.
void rebuildpage2() {
    fg_setpage(2);
    fg_erase();
    showback(2);
    fg_setpage(1);
}

// One row of a chooser list on page 2.
void drawrow(int r) {
    // Rows are 9 pixels apart but 10 high, so neighbours share a border line: row 0 covers y 10 to
    // 19, row 1 covers 19 to 28.
    fg_setcolor(22);
    fg_rect(80, 240, 10 + 9 * r, 19 + 9 * r);
    fg_setcolor(112);
    fg_box(80, 240, 10 + 9 * r, 19 + 9 * r);
}

// Relies on the caller having set centred justification, and prints whatever name the slot holds
// now, so the wanted record must be loaded first.
void drawname(int slot, int r) {
    fg_setcolor(112);
    fg_move(159, 18 + 9 * r);
    fg_printc(playername[slot], namelength(playername[slot]));
}

// The key is read only when one is waiting, so the loops that poll this keep drawing. A key other
// than Esc is taken and dropped.
bool escpressed() { return dos::kbhit() && dos::getch() == 27; }

// Call after the character is loaded: the piece takes its colours from the slot's fields, and the
// starting mood replaces the loaded one.
void setcomputerfields(int i) {
    playertype[i][pt::mood] = 2;
    playertype[i][pt::moodchange] = 0;
    winstat[i] = 0;
    piecechange[i][0] = 0;
    piecechange[i][1] = 0;
    colorpiece(i, playertype[i][pt::red], playertype[i][pt::green], playertype[i][pt::blue]);
}

}  // namespace

// Draws the characters of the "Random Computer" slots: none twice, none that
// another slot has chosen.
void completeslots() {
    int16_t picked[18] = {};
    // A short enemy roster has fewer characters to draw from; the indexes it
    // lacks count as taken.
    const int n = enemyrecords();
    for (int r = n < 0 ? 0 : n; r < 18; r++) picked[r] = 1;
    // Chosen characters of all four slots are marked before any draw, so a random slot cannot take
    // one that a later slot has chosen.
    for (int i = 0; i < 4; i++)
        if (playertype[i][pt::type] == playerkind::computer && playertype[i][pt::rosterindex] != -1)
            picked[playertype[i][pt::rosterindex]] = 1;
    for (int i = 0; i < 4; i++) {
        if (playertype[i][pt::type] == playerkind::computer) {
            if (playertype[i][pt::rosterindex] == -1) {
                // Without a free index the draw loop below would never end.
                bool left = false;
                for (int r = 0; r < 18; r++) left = left || picked[r] == 0;
                if (left) {
                    do {
                        // The draw spans all 18 indexes whatever the roster's size; marked ones
                        // are rejected and drawn again. Each try loads its record, so the accepted
                        // one is what the slot holds at the end.
                        playertype[i][pt::rosterindex] = random(18);
                        loadplayer(i, playertype[i][pt::rosterindex]);
                    } while (picked[playertype[i][pt::rosterindex]] != 0);
                    picked[playertype[i][pt::rosterindex]] = 1;
                } else {
                    // More random slots than characters: share one.
                    playertype[i][pt::rosterindex] = 0;
                    loadplayer(i, 0);
                }
            }
            setcomputerfields(i);
        } else if (playertype[i][pt::type] == playerkind::human) {
            winstat[i] = 0;
            colorpiece(i, -1, -1, -1);
        }
    }
}

// Fills a slot for a guest without reading a roster file. The fields are cleared first so nothing
// of the slot's former character remains; a name too long for the buffer is cut.
void elsewhereplayer(int slot, int index, const char* name) {
    for (int f = 0; f < 26; f++) playertype[slot][f] = 0;
    playertype[slot][pt::type] = 1;
    playertype[slot][pt::rosterindex] = static_cast<int16_t>(index);
    std::snprintf(playername[slot], sizeof playername[slot], "%s", name);
}

// Serves as both test and count: 0 for fewer than two filled slots, otherwise 2 to 4.
int enoughplayers() {
    int n = 0;
    for (int i = 0; i < 4; i++)
        if (playertype[i][pt::type] != playerkind::unused) n++;
    return n >= 2 ? n : 0;
}

// Returns 0 on Esc and 1 when a game is to start. On a start, page 2 is left blank and active,
// with the mouse held to x 69 to 247 and y 10 to 189.
int setupplayers() {
    fg_setpage(2);
    showback(2);
    fg_setpage(1);
    fg_mouselim(0, 319, 0, 199);
    fg_justify(0, -1);
    for (int i = 0; i < 4; i++) {
        // Index -1 beside the computer type means "draw at random", so both fields are needed to
        // tell the kinds of slot apart.
        playertype[i][pt::type] = playerkind::unused;
        playertype[i][pt::rosterindex] = -1;
    }
    // The board button toggles once per press: at 70 frames a second a
    // click holds the button for several passes.
    bool leftwasdown = false;
    for (;;) {
        if (escpressed()) return 0;
        fg_copypage(2, 1);
        int x, y, buttons;
        fg_mousepos(&x, &y, &buttons);
        // Compared with the previous pass before that state is updated; the other order would
        // never see a press.
        const bool leftpress = (buttons & 1) && !leftwasdown;
        leftwasdown = (buttons & 1) != 0;
        fg_setcolor(112);
        for (int i = 0; i < 4; i++) {
            fg_move(159, 38 + 33 * i);
            if (playertype[i][pt::type] == playerkind::unused)
                fg_printc("None", 4);
            else if (playertype[i][pt::rosterindex] != -1)
                fg_printc(playername[i], namelength(playername[i]));
            else
                fg_printc("Random Computer", 15);
        }
        fg_move(159, 175);
        if (boardsize == 9)
            fg_printc("Small Board", 11);
        else
            fg_printc("Large Board", 11);
        printmouse(x, y);
        fg_copypage(1, 0);

        // A held button acts again on every pass, but for the board button.
        if (buttons & 1) {
            int row = -1;
            // Bands are 23 pixels high and 33 apart: slot 0 takes y 21 to 43, slot 1 takes 54 to
            // 76. A click in a gap leaves row at -1.
            for (int i = 0; i < 4; i++)
                if (y >= 21 + 33 * i && y <= 43 + 33 * i) row = i;
            if (row != -1) {
                if (x >= 3 && x <= 25) {
                    playertype[row][pt::type] = playerkind::unused;
                    playertype[row][pt::rosterindex] = -1;
                } else if (x >= 47 && x <= 69) {
                    setuphum(row);
                    rebuildpage2();
                } else if (x >= 251 && x <= 273) {
                    setupcomp(row);
                    rebuildpage2();
                } else if (x >= 295 && x <= 317) {
                    // No record is loaded yet; completeslots draws one when the game starts.
                    playertype[row][pt::type] = playerkind::computer;
                    playertype[row][pt::rosterindex] = -1;
                }
            } else if (leftpress && y >= 166 && y <= 176 && x >= 111 && x <= 209) {
                boardsize = boardsize == 9 ? 18 : 9;
            }
        }
        if ((buttons & 2) && enoughplayers() != 0) break;
    }

    numplay = static_cast<int16_t>(enoughplayers());
    completeslots();
    fg_justify(-1, -1);
    fg_setpage(2);
    fg_erase();
    fg_mouselim(69, 247, 10, 189);
    return 1;
}

// Each record is loaded into the slot itself, because used() judges what the slot holds. The
// slot's former character is therefore lost, and Esc leaves the slot empty.
void setupcomp(int slot) {
    int16_t direct[18];
    int16_t selected = -1;
    for (auto& d : direct) d = -1;
    // Only whole records count, at most 18 (the list has 18 rows).
    const int recnum = enemyrecords();
    int rows = 0;
    for (int i = 0; i < recnum; i++) {
        loadplayer(slot, i);
        playertype[slot][pt::type] = playerkind::computer;
        playertype[slot][pt::rosterindex] = static_cast<int16_t>(i);
        // Free characters are packed upwards: if only record 1 of 0, 1, 2 is taken, rows 0 and 1
        // stand for records 0 and 2.
        if (used(slot) == 0) direct[rows++] = static_cast<int16_t>(i);
    }

    fg_setpage(2);
    fg_justify(0, -1);
    for (int r = 0; r < 18; r++) {
        drawrow(r);
        if (direct[r] != -1) {
            loadplayer(slot, direct[r]);
            drawname(slot, r);
        }
    }
    fg_setpage(1);

    bool escaped = false;
    while (selected == -1) {
        if (escpressed()) {
            escaped = true;
            break;
        }
        int x, y, buttons;
        pointerframe(x, y, buttons);
        // The limits keep the row within 0 to 17: y 171 gives 160 / 9 = 17. A click on an empty
        // row yields -1, so the loop goes on.
        if ((buttons & 1) && x >= 81 && x <= 239 && y >= 11 && y <= 171) selected = direct[(y - 11) / 9];
    }

    if (!escaped) {
        playertype[slot][pt::type] = playerkind::computer;
        playertype[slot][pt::rosterindex] = selected;
        // Loaded again, since drawing the list left the last listed character in the slot.
        loadplayer(slot, selected);
        colorpiece(slot, playertype[slot][pt::red], playertype[slot][pt::green], playertype[slot][pt::blue]);
        // Set before loadface, which picks the face by mood.
        playertype[slot][pt::mood] = 2;
        playertype[slot][pt::moodchange] = 0;
        fg_setcolor(16);
        fg_rect(134, 186, 74, 126);
        fg_setcolor(112);
        fg_box(134, 186, 74, 126);
        winstat[slot] = 0;
        score[slot] = 1;
        loadface(slot);
        // Images are placed by their lower-left pixel, so the face covers x 135 to 184 and y 76 to
        // 125, inside the frame.
        fg_move(135, 125);
        fg_clpimage(face50, 50, 50);
        fg_copypage(1, 0);
        playsound(snd::firstvoice + selected);
        waitfreshclick();
    } else {
        playertype[slot][pt::type] = playerkind::unused;
        playertype[slot][pt::rosterindex] = -1;
    }
    fg_copypage(2, 1);
}

void setuphum(int slot) {
    // The roster must exist and hold a character in use. The search reads
    // the file directly, never into the slot.
    const int recnum = playerrecords();
    bool anyactive = false;
    for (int i = 0; i < recnum && !anyactive; i++) {
        int16_t active = 0;
        // An unreadable record ends the search; those after it are not tried.
        if (!recordactive(i, active)) break;
        anyactive = active >= 0;
    }
    const bool guests = seathooks && seathooks->guests() > 0;
    if (!anyactive && !guests) {
        // This way out leaves the slot as it was, unlike a cancelled choice below, which empties
        // it.
        makehumwindow();
        return;
    }

    // The test loads each candidate into the slot, so the chosen one must be loaded again
    // afterwards.
    HumanPages pages = humanpages(recnum, [&](int i) {
        loadyplayer(slot, i);
        playertype[slot][pt::type] = playerkind::human;
        playertype[slot][pt::rosterindex] = static_cast<int16_t>(i);
        return used(slot) == 0;
    });
    if (guests)
        offerelsewhere(pages, [&](int i) {
            elsewhereplayer(slot, i, seathooks->guestname(i - elsewherebase));
            return used(slot) == 0;
        });
    const int selected = choosehuman(pages, slot);

    // Indexes from elsewherebase up are guests, offered only when seathooks is set, so it can be
    // used here without another check.
    if (selected >= elsewherebase) {
        elsewhereplayer(slot, selected, seathooks->guestname(selected - elsewherebase));
        colorpiece(slot, -1, -1, -1);
    } else if (selected != -1) {
        playertype[slot][pt::type] = playerkind::human;
        playertype[slot][pt::rosterindex] = static_cast<int16_t>(selected);
        loadyplayer(slot, selected);
        colorpiece(slot, -1, -1, -1);
    } else {
        playertype[slot][pt::type] = playerkind::unused;
        playertype[slot][pt::rosterindex] = -1;
    }
    fg_copypage(2, 1);
}

void makehumwindow() {
    fg_setpage(2);
    fg_setcolor(15);
    fg_rect(50, 270, 50, 92);
    // One pixel smaller on each side than the fill before it, which leaves a thin border.
    fg_setcolor(8);
    fg_rect(51, 269, 51, 91);
    fg_setcolor(15);
    fg_justify(0, -1);
    fg_move(159, 60);
    fg_print("To Create a Player", 18);
    fg_move(159, 70);
    fg_print("Return to Main Menu", 19);
    fg_move(159, 80);
    fg_print("Press Edit Player Roster", 24);
    fg_move(159, 90);
    fg_print("Select Create Player", 20);
    // Shown straight from page 2, so no pointer appears while the notice waits for its click.
    fg_copypage(2, 0);
    fg_setpage(1);
    waitfreshclick();
}
