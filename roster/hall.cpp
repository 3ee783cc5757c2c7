// SPDX-License-Identifier: MIT
// The hall of fame: the ten best human characters by career score. When it
// closes, every retired character that is no longer among the ten is deleted,
// which frees its record for a new character.
#include <cstdint>
#include <vector>

#include "match/state.h"
#include "roster/files.h"
#include "roster/roster.h"
#include "screen/board.h"
#include "screen/kit.h"
#include "sound/sound.h"

void viewhall() {
    fg_setpage(2);
    showback(4);
    fg_setpage(1);
    fg_justify(-1, -1);

    // At most 100 records count, so the taken-marks always cover them.
    const int yrecnum = playerrecords();
    if (yrecnum < 0) {
        fg_justify(0, -1);
        return;
    }

    // The roster is read once; the ranking goes over it up to eleven times.
    std::vector<uint8_t> roster;
    playerrosterbytes(roster);

    int16_t toprec[10];
    bool taken[100] = {};
    int currec = 0;
    for (auto& t : toprec) t = -1;

    // Highest score first; a strict comparison lets the lower record number
    // win a tie. Deleted records and negative scores never rank.
    for (bool found = true; found && currec < 10;) {
        int bestscore = -1, bestscorer = -1;
        for (int i = 0; i < yrecnum; i++) {
            loadyplayerfrom(roster, 0, i);
            if (playertype[0][pt::careerscore] > bestscore && playertype[0][pt::active] != standing::deleted &&
                !taken[i]) {
                bestscore = playertype[0][pt::careerscore];
                bestscorer = i;
            }
        }
        found = bestscorer != -1;
        if (found) {
            toprec[currec++] = static_cast<int16_t>(bestscorer);
            taken[bestscorer] = true;
        }
    }

    fg_copypage(2, 1);
    fg_setcolor(14);
    fg_justify(0, -1);
    fg_move(159, 30);
    fg_printc("Hall of Fame", 12);
    fg_justify(-1, -1);
    fg_setcolor(4);
    fg_move(20, 60);
    fg_printc("Player", 6);
    fg_move(200, 60);
    fg_printc("Score", 5);
    for (int i = 0; i < 10 && toprec[i] != -1; i++) {
        loadyplayerfrom(roster, 0, toprec[i]);
        fg_setcolor(playertype[0][pt::active] < standing::inuse ? 6 : 14);
        const int len = namelength(playername[0]);
        const int y = 70 + 10 * i;
        fg_move(20, y);
        fg_printc(playername[0], len);
        if (playertype[0][pt::champion] == 1) {
            fg_move(20 + 8 * len, y);
            fg_printc(", Champion", 10);
        }
        char num2[8];
        const int n = digitstring(playertype[0][pt::careerscore], 5, num2);
        fg_move(200, y);
        fg_printc(num2, n);
    }
    fg_copypage(1, 0);
    playsong(2);

    // Only a fresh click ends the screen: the button that chose it from the
    // menu has to come up first.
    waitfreshclick();

    for (int i = 0; i < yrecnum; i++) {
        loadyplayerfrom(roster, 0, i);
        if (playertype[0][pt::active] != standing::retired) continue;
        bool ranked = false;
        for (int t : toprec) ranked = ranked || t == i;
        if (!ranked) {
            playertype[0][pt::active] = standing::deleted;
            saveyplayer(0, i);
        }
    }
    fg_justify(0, -1);
}
