// The end of a match: winner, tie or shut-out, every character's record
// updated and written back at once, the final board with the result, and a
// fresh click to leave.
#include <cstring>

#include "match/match.h"
#include "roster/roster.h"
#include "screen/board.h"
#include "screen/kit.h"
#include "sound/sound.h"

namespace {

// Records are 16-bit: they stop at the top instead of wrapping negative (a
// negative career score would drop a character out of the hall of fame).
void addsat(int16_t& field, int d) {
    const int r = field + d;
    field = static_cast<int16_t>(r > 32767 ? 32767 : (r < -32768 ? -32768 : r));
}

}  // namespace

int postgame(int mult) {
    int curscore = -1, winner = -1;
    for (int i = 0; i < 4; i++) {
        if (score[i] == curscore) winner = -1;
        if (score[i] > curscore) {
            curscore = score[i];
            winner = i;
            playertype[i][12] = 3;
        }
    }

    int shutout = 0;
    for (int i = 0; i < 4; i++) {
        int16_t* rec = playertype[i];
        if (score[i] == curscore && winner == -1) {
            addsat(rec[3], 1);
            rec[12] = 1;
            rec[14] = 0;
        }
        if (score[i] == curscore && winner != -1) {
            addsat(rec[1], 1);
            bool alone = true;
            for (int k = 0; k < 4; k++)
                if (k != i && playertype[k][0] != -1 && score[k] != 0) alone = false;
            if (alone) {
                addsat(rec[16], 1);
                score[i] = static_cast<int16_t>(score[i] + 100);
                shutout = 1;
            }
        }
        if (score[i] < curscore) {
            winstat[i] = -1;
            addsat(rec[2], 1);
            rec[12] = 0;
            if (score[i] == 0) addsat(rec[17], 1);
        }
        if (rec[0] == 0) {
            addsat(rec[15], score[i] * mult);
            saveplayer(i, rec[13]);
        } else if (rec[0] == 1) {
            addsat(rec[15], score[i] * mult);
            saveyplayer(i, rec[13]);
        }
    }

    for (int i = 0; i < 4; i++) {
        const int m = score[i] * mult;
        score[i] = static_cast<int16_t>(m > 32767 ? 32767 : (m < -32768 ? -32768 : m));
    }

    // The final board shows the match scores and the faces of the outcome.
    redrawboard();
    fg_copypage(2, 1);
    fg_setcolor(15);
    fg_justify(0, -1);
    int ret;
    if (winner != -1) {
        fg_move(159, 104);
        fg_printc(playername[winner], static_cast<int>(strnlen(playername[winner], sizeof playername[winner])));
        fg_move(159, 113);
        const int idx = playertype[winner][13];
        if (playertype[winner][0] == 0 && idx >= 0 && idx < numenem) playsound(idx + 21);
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
    fg_justify(-1, -1);
    fg_copypage(1, 0);

    // A button still held from the last move must be let go first; then any
    // button leaves.
    int x, y, c;
    fg_mousepos(&x, &y, &c);
    int stat = 1;
    while (c == 0 || stat == 1) {
        if (c == 0) stat = 0;
        fg_mousepos(&x, &y, &c);
    }

    fg_setpage(2);
    return ret;
}
