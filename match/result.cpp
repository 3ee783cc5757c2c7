// SPDX-License-Identifier: MIT
// The end of a match: winner, tie or shut-out, every character's record
// updated and written back at once, the final board with the result, and a
// fresh click to leave.
#include <algorithm>
#include <cstring>

#include "common/saturate.h"
#include "match/match.h"
#include "roster/files.h"
#include "match/seats.h"
#include "roster/roster.h"
#include "screen/board.h"
#include "screen/kit.h"
#include "sound/sound.h"

void (*resultchange)(int decided) = nullptr;

int postgame(int mult) {
    int curscore = -1, winner = -1;
    for (int i = 0; i < 4; i++) {
        if (score[i] == curscore) winner = -1;
        if (score[i] > curscore) {
            curscore = score[i];
            winner = i;
            playertype[i][pt::mood] = 3;
        }
    }

    int shutout = 0;
    clearwritefailure();
    if (resultchange) beginsaves();
    // Records are 16-bit: they stop at the top instead of wrapping negative
    // (a negative career score would drop a character out of the hall of
    // fame).
    for (int i = 0; i < 4; i++) {
        int16_t* rec = playertype[i];
        if (score[i] == curscore && winner == -1) {
            rec[pt::ties] = add16(rec[pt::ties], 1);
            rec[pt::mood] = 1;
            rec[pt::moodchange] = 0;
        }
        if (score[i] == curscore && winner != -1) {
            rec[pt::wins] = add16(rec[pt::wins], 1);
            bool alone = true;
            for (int k = 0; k < 4; k++)
                if (k != i && playertype[k][pt::type] != playerkind::unused && score[k] != 0) alone = false;
            if (alone) {
                rec[pt::shutoutwins] = add16(rec[pt::shutoutwins], 1);
                score[i] = static_cast<int16_t>(score[i] + 100);
                shutout = 1;
            }
        }
        if (score[i] < curscore) {
            winstat[i] = -1;
            rec[pt::losses] = add16(rec[pt::losses], 1);
            rec[pt::mood] = 0;
            if (score[i] == 0) rec[pt::shutoutlosses] = add16(rec[pt::shutoutlosses], 1);
        }
        if (rec[pt::type] == playerkind::computer) {
            rec[pt::careerscore] = add16(rec[pt::careerscore], score[i] * mult);
            saveplayer(i, rec[pt::rosterindex]);
        } else if (rec[pt::type] == playerkind::human) {
            rec[pt::careerscore] = add16(rec[pt::careerscore], score[i] * mult);
            // A human from another machine has its career in that machine's
            // roster, written there.
            if (!playedelsewhere(i)) saveyplayer(i, rec[pt::rosterindex]);
        }
    }

    if (resultchange) {
        int16_t rows[4][26];
        char names[4][20];
        std::memcpy(rows, playertype, sizeof rows);
        std::memcpy(names, playername, sizeof names);
        resultchange(winner != -1 ? 1 : 0);
        std::memcpy(playertype, rows, sizeof rows);
        std::memcpy(playername, names, sizeof names);
        endsaves();
    }

    for (int i = 0; i < 4; i++) {
        score[i] = sat16(static_cast<int64_t>(score[i]) * mult);
    }

    // The final board shows the match scores and the faces of the outcome.
    redrawboard();
    fg_copypage(2, 1);
    fg_justify(0, -1);
    // A band behind the result, and one behind the failure lines below it.
    textband(winner != -1 ? 104 : 113, 113,
             winner == -1 ? 12 : std::max(namelength(playername[winner]), shutout ? 18 : 5), 15);
    if (!writefailure().empty())
        textband(122, 131, std::max(31, std::min(39, static_cast<int>(writefailure().size()))), 15);
    int ret;
    if (winner != -1) {
        fg_move(159, 104);
        fg_printc(playername[winner], namelength(playername[winner]));
        fg_move(159, 113);
        const int idx = playertype[winner][pt::rosterindex];
        if (playertype[winner][pt::type] == playerkind::computer && idx >= 0 && idx < numenem)
            playsound(snd::secondvoice + idx);
        if (shutout)
            fg_printc("Wins By Shut-Out!!", 18);
        else
            fg_printc("Wins!", 5);
        ret = 1;
    } else {
        fg_move(159, 113);
        fg_printc("It is a tie!", 12);
        ret = 0;
    }
    // A record that did not reach its file is told here, where the player
    // looks for the outcome, not only on a console nobody may see.
    if (!writefailure().empty()) {
        const std::string& why = writefailure();
        fg_move(159, 122);
        fg_printc("The results could not be saved:", 31);
        fg_move(159, 131);
        fg_printc(why.c_str(), static_cast<int>(why.size() > 39 ? 39 : why.size()));
    }
    fg_justify(-1, -1);
    fg_copypage(1, 0);

    // A button still held from the last move must be let go first; then any
    // button leaves.
    waitfreshclick();

    fg_setpage(2);
    return ret;
}
