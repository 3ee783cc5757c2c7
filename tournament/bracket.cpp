// SPDX-License-Identifier: MIT
// The tournament bracket: the fights, the challenge of the title holder and
// the settling of the title.
#include <cstdint>
#include <cstring>
#include <string>

#include "common/saturate.h"
#include "host/dos.h"
#include "match/match.h"
#include "match/seats.h"
#include "match/state.h"
#include "roster/files.h"
#include "roster/roster.h"
#include "screen/board.h"
#include "screen/kit.h"
#include "sound/sound.h"
#include "tournament/local.h"
#include "tournament/tournament.h"

int16_t curround = 1;
int16_t curfight = 1;

void rosterchamp(int16_t& kind, int16_t& index) {
    index = -1;
    kind = playerkind::unused;
    int enemies = rosterrecords(true, numenem);
    for (int i = 0; i < enemies; i++) {
        loadplayer(0, i);
        if (playertype[0][pt::champion] == 1) {
            index = static_cast<int16_t>(i);
            kind = playerkind::computer;
            return;
        }
    }
    int humans = rosterrecords(false, 100);
    for (int i = 0; i < humans; i++) {
        loadyplayer(0, i);
        if (playertype[0][pt::champion] == 1) {
            index = static_cast<int16_t>(i);
            kind = playerkind::human;
            return;
        }
    }
}

namespace {

int16_t curchamp = -1;
int16_t curchamptype = playerkind::unused;
uint8_t face20[400];
// Why the title could not be saved, for the decided bracket; empty when it was.
std::string titlefailure;

void findchamp() {
    curchamp = -1;
    curchamptype = playerkind::unused;
    // A game across machines plays the challenge of the holder it was set up
    // with, whatever this machine's own rosters say.
    if (seathooks && seathooks->titleholder) {
        int16_t kind = playerkind::unused, index = -1;
        if (seathooks->titleholder(kind, index)) {
            if (index >= 0) {
                curchamp = index;
                curchamptype = kind;
            }
            return;
        }
    }
    rosterchamp(curchamptype, curchamp);
}

void loadchamp(int slot) {
    if (curchamptype == playerkind::computer)
        loadplayer(slot, curchamp);
    else
        loadyplayer(slot, curchamp);
}

// Slot `slot` takes the character of seat `seat` for a fight.
void fillslot(int slot, int seat) {
    if (tournplayer[seat][tp::seattype] == seatkind::computer) {
        playertype[slot][pt::type] = playerkind::computer;
        loadplayer(slot, tournplayer[seat][tp::seatindex]);
        colorpiece(slot, playertype[slot][pt::red], playertype[slot][pt::green], playertype[slot][pt::blue]);
    } else {
        playertype[slot][pt::type] = playerkind::human;
        loadyplayer(slot, tournplayer[seat][tp::seatindex]);
        colorpiece(slot, -1, -1, -1);
    }
    playertype[slot][pt::rosterindex] = tournplayer[seat][tp::seatindex];
}

// The per-match fields of both sides, on the small board.
void readyfight() {
    numplay = 2;
    for (int s = 0; s < 2; s++) {
        playertype[s][pt::mood] = 2;
        playertype[s][pt::moodchange] = 0;
        piecechange[s][0] = 0;
        piecechange[s][1] = 0;
        winstat[s] = 0;
        score[s] = 1;
    }
    boardsize = 9;
}

// The match, replayed at once after a tie; 1 decided, 2 left with Escape.
int playfight(int mult) {
    prefightshow();
    fg_setpage(1);
    fg_erase();
    fg_setpage(2);
    fg_erase();
    int result;
    do {
        fg_mouselim(69, 247, 10, 189);
        result = mainloop(mult);
    } while (result == 0);
    return result;
}

// Slot 0 holds the side that won when it is not out and kept pieces.
bool slot0won() { return !(winstat[0] == -1 || score[0] == 0); }

void nextfight() {
    int first = findtplayer(curfight, curround, 0);
    int second = findtplayer(curfight, curround, 1);
    if (first < 0 || second < 0) return;
    fillslot(0, first);
    fillslot(1, second);
    readyfight();
    if (playfight(curround) == 1) {
        if (slot0won())
            advancefight(first, second);
        else
            advancefight(second, first);
    }
}

// The title's saves, added to the change in hand so that they land whole
// or not at all, and a run killed at any moment leaves the old holder or the
// new one, never none and never two: every seat's champion flag (1 for seat
// `taker`, which took the title, 0 for every other seat whatever the
// outcome, so that no second holder an older build may have left keeps it),
// the taker's titles taken and the beaten holder's flag cleared; or, with no
// taker, the holder's titles defended. Slot 0 is used to read the records.
void addtitle(int taker) {
    for (int i = 0; i < 8; i++) {
        const int index = tournplayer[i][tp::seatindex];
        if (index < 0) continue;
        loadseat(0, i);
        const int16_t flag = static_cast<int16_t>(i == taker ? 1 : 0);
        if (playertype[0][pt::champion] == flag && i != taker) continue;
        playertype[0][pt::champion] = flag;
        if (i == taker) playertype[0][pt::titlestaken] = add16(playertype[0][pt::titlestaken], 1);
        addsave(0, tournplayer[i][tp::seattype] != seatkind::human, index);
    }
    if (curchamp == -1) return;
    loadchamp(0);
    if (taker < 0)
        playertype[0][pt::titlesdefended] = add16(playertype[0][pt::titlesdefended], 1);
    else
        playertype[0][pt::champion] = 0;  // the beaten holder loses the title with the same writes
    addsave(0, curchamptype == playerkind::computer, curchamp);
}

// The challenger of the title fight in progress.
int challenger = -1;

// The title fight's outcome, decided in the match's result: the title goes
// into the same change as the records of the fight, written before the
// result is shown, so that closing the game on that screen loses nothing.
void titlefightresult(int decided) {
    if (decided && challenger >= 0) addtitle(slot0won() ? -1 : challenger);
}

void challenge() {
    findchamp();
    int chal = -1;
    for (int i = 0; i < 8 && chal == -1; i++)
        if (tournplayer[i][tp::reached] == 4) chal = i;
    if (chal == -1) return;
    if (curchamp == -1) {
        tournplayer[chal][tp::reached] = 5;
        curround = 5;
        clearwritefailure();
        beginsaves();
        addtitle(chal);
        endsaves();
        titlefailure = writefailure();
        return;
    }
    if (curchamptype == playerkind::computer) {
        playertype[0][pt::type] = playerkind::computer;
        loadplayer(0, curchamp);
        colorpiece(0, playertype[0][pt::red], playertype[0][pt::green], playertype[0][pt::blue]);
    } else {
        playertype[0][pt::type] = playerkind::human;
        loadyplayer(0, curchamp);
        colorpiece(0, -1, -1, -1);
    }
    playertype[0][pt::rosterindex] = curchamp;
    fillslot(1, chal);
    readyfight();
    int result;
    {
        // However the fight ends (a closed window ends the program from
        // inside it), no later match settles a title.
        struct Fight {
            explicit Fight(int chal) {
                challenger = chal;
                resultchange = titlefightresult;
            }
            ~Fight() {
                resultchange = nullptr;
                challenger = -1;
            }
        } fight(chal);
        result = playfight(4);
    }
    if (result != 1) return;
    if (slot0won())
        tournplayer[chal][tp::alive] = 0;
    else
        tournplayer[chal][tp::reached] = 5;
    curround = 5;
    titlefailure = writefailure();
}

void redrawbracket() {
    fg_setpage(2);
    fg_erase();
    printtourn(curfight, curround);
    fg_setpage(1);
}

// One element of the frame: colour 4 on the path of the next fight.
void framecolor(bool next) { fg_setcolor(next ? 4 : 10); }

void line(int x1, int y1, int x2, int y2) {
    fg_move(x1, y1);
    fg_draw(x2, y2);
}

void drawframe(int f, int r) {
    for (int p = 0; p < 8; p++) {
        framecolor(r == 1 && f == p / 2 + 1);
        fg_box(27 + 34 * p, 48 + 34 * p, 159, 180);
        line(38 + 34 * p, 159, 38 + 34 * p, 149);
    }
    for (int q = 0; q < 4; q++) {
        framecolor(r == 1 && f == q + 1);
        line(38 + 68 * q, 149, 72 + 68 * q, 149);
        line(55 + 68 * q, 149, 55 + 68 * q, 140);
        framecolor((r == 2 && f == q / 2 + 1) || (r == 1 && f == q + 1));
        fg_box(44 + 68 * q, 65 + 68 * q, 119, 140);
        framecolor(r == 2 && f == q / 2 + 1);
        line(55 + 68 * q, 119, 55 + 68 * q, 109);
    }
    for (int h = 0; h < 2; h++) {
        framecolor(r == 2 && f == h + 1);
        line(55 + 136 * h, 109, 123 + 136 * h, 109);
        line(89 + 136 * h, 109, 89 + 136 * h, 100);
        framecolor(r == 3 || (r == 2 && f == h + 1));
        fg_box(78 + 136 * h, 99 + 136 * h, 79, 100);
        framecolor(r == 3);
        line(89 + 136 * h, 79, 89 + 136 * h, 69);
    }
    framecolor(r == 3);
    line(89, 69, 225, 69);
    line(157, 69, 157, 60);
    framecolor(r == 3 || r == 4);
    fg_box(146, 167, 39, 60);
    framecolor(r == 4);
    fg_box(176, 197, 39, 60);
}

// The face of the character in slot 0 shrunk to 20 x 20, lower-left at (x, y).
void smallface(int x, int y) {
    loadface(0);
    fg_scale(face50, face20, 50, 50, 20, 20);
    fg_move(x, y);
    fg_clpimage(face20, 20, 20);
}

// The large face of a computer champion (face already in face50).
void largeface() {
    fg_setcolor(10);
    fg_box(131, 182, 69, 119);
    fg_move(132, 118);
    fg_clpimage(face50, 50, 50);
}

// A computer character's face in slot 0 for the bracket.
void setfacefields(int rosterindex, int mood, bool beaten) {
    playertype[0][pt::rosterindex] = static_cast<int16_t>(rosterindex);
    playertype[0][pt::mood] = static_cast<int16_t>(mood);
    playertype[0][pt::moodchange] = 0;
    score[0] = 1;
    winstat[0] = static_cast<int16_t>(beaten ? -1 : 0);
}

// A human seat: its square in `colour` with a plain figure on it (a head
// and shoulders), so it reads as a person and not as an empty place. (x, y)
// is the square's lower-left pixel.
void humanseat(int x, int y, int colour) {
    fg_setcolor(colour);
    fg_rect(x, x + 19, y - 19, y);
    fg_setcolor(0);
    fg_rect(x + 8, x + 11, y - 17, y - 10);  // head
    fg_rect(x + 7, x + 12, y - 16, y - 11);
    fg_rect(x + 6, x + 13, y - 8, y - 8);  // shoulders
    fg_rect(x + 4, x + 15, y - 7, y - 1);
}

void drawseat(int i) {
    int reached = tournplayer[i][tp::reached];
    int p = tournplayer[i][tp::seed];
    if (reached < 1 || reached > 5 || p < 0 || p > 7) return;
    // Lower-left pixel of the 20 x 20 place inside the seat's box.
    int x, y;
    switch (reached) {
        case 1:
            x = 28 + 34 * p;
            y = 179;
            break;
        case 2:
            x = 45 + 68 * (p / 2);
            y = 139;
            break;
        case 3:
            x = 79 + 136 * (p / 4);
            y = 99;
            break;
        case 4:
            x = 147;
            y = 59;
            break;
        default:
            x = 177;
            y = 59;
            break;
    }
    if (tournplayer[i][tp::seattype] == seatkind::computer) {
        int index = tournplayer[i][tp::seatindex];
        if (index < 0 || index >= numenem) return;
        setfacefields(index, reached - 1, tournplayer[i][tp::alive] == 0);
        smallface(x, y);
        if (reached == 5) largeface();
    } else {
        humanseat(x, y, p + 1);
    }
}

void drawchamp() {
    if (curchamp == -1) return;
    if (curchamptype == playerkind::computer) {
        setfacefields(curchamp, 3, false);
        smallface(177, 59);
    } else {
        humanseat(177, 59, 14);
    }
}

void headline(const char* text, int n, int y) {
    fg_move(159, y);
    fg_printc(text, n);
}

// Appends the name in slot 0 to `text`.
void appendname(char* text, int& n) {
    int len = namelength(playername[0]);
    std::memcpy(text + n, playername[0], static_cast<size_t>(len));
    n += len;
}

void appendtext(char* text, int& n, const char* s) {
    int len = static_cast<int>(std::strlen(s));
    std::memcpy(text + n, s, static_cast<size_t>(len));
    n += len;
}

}  // namespace

int findtplayer(int curfight, int curround, int number) {
    if (curround < 1 || curround > 15) return -1;
    for (int i = 0; i < 8; i++) {
        if (tournplayer[i][tp::reached] != curround) continue;
        if (tournplayer[i][tp::seed] / (1 << (curround - 1)) == 2 * (curfight - 1) + number) return i;
    }
    return -1;
}

void advancefight(int winner, int loser) {
    tournplayer[winner][tp::reached]++;
    tournplayer[loser][tp::alive] = 0;
    curfight++;
    if (curround == 3) curround = 4;
    if (curround == 2 && curfight == 3) {
        curround = 3;
        curfight = 1;
    }
    if (curround == 1 && curfight == 5) {
        curround = 2;
        curfight = 1;
    }
}

void printtourn(int curfight, int curround) {
    cleararrays();
    findchamp();
    // A seat that took the title is drawn in the champion box as that seat
    // (its face, or its square in its own colour), not as the holder it now
    // is in the roster.
    for (int i = 0; i < 8; i++)
        if (curround == 5 && tournplayer[i][tp::reached] == 5) curchamp = curchamptype = playerkind::unused;
    drawframe(curfight, curround);
    for (int i = 0; i < 8; i++) drawseat(i);
    drawchamp();

    fg_setcolor(15);
    fg_justify(0, -1);
    char versus[48];
    int n = 0;
    if (curround < 4) {
        int first = findtplayer(curfight, curround, 0);
        int second = findtplayer(curfight, curround, 1);
        if (first >= 0) {
            loadseat(0, first);
            appendname(versus, n);
        }
        appendtext(versus, n, " VS. ");
        if (second >= 0) {
            loadseat(0, second);
            appendname(versus, n);
        }
        headline(versus, n, 8);
    } else if (curround == 4) {
        int chal = -1;
        for (int i = 0; i < 8 && chal == -1; i++)
            if (tournplayer[i][tp::reached] == 4) chal = i;
        if (curchamp != -1) {
            if (chal >= 0) {
                loadseat(0, chal);
                appendname(versus, n);
            }
            appendtext(versus, n, " VS. ");
            loadchamp(0);
            appendname(versus, n);
        } else {
            appendtext(versus, n, "No Champion to Challenge ");
            if (chal >= 0) {
                loadseat(0, chal);
                appendname(versus, n);
            }
        }
        headline(versus, n, 8);
    } else {
        // The title was settled when the challenge ended: the name of the
        // one who took or kept it goes into slot 0 for the headline.
        bool taken = false;
        for (int i = 0; i < 8; i++)
            if (tournplayer[i][tp::reached] == 5 && !taken) {
                taken = true;
                loadseat(0, i);
            }
        if (!taken && curchamp != -1) loadchamp(0);
        if (!taken && curchamp != -1) {
            // The holder kept the title: shown large (computer) or its square
            // again (human). Its name stays in slot 0 for the headline.
            if (curchamptype == playerkind::computer) {
                setfacefields(curchamp, 3, false);
                loadface(0);
                largeface();
            } else {
                humanseat(177, 59, 14);
            }
        }
        fg_setcolor(15);
        appendname(versus, n);
        headline(versus, n, 8);
        if (taken)
            headline("Wins The Tournament!", 20, 17);
        else if (curchamp != -1)
            headline("Retains The Title!", 18, 17);
        // A title that did not reach the rosters is told under the headline,
        // above the bracket.
        if (!titlefailure.empty()) {
            headline("The title could not be saved:", 29, 28);
            headline(titlefailure.c_str(), static_cast<int>(titlefailure.size() > 39 ? 39 : titlefailure.size()), 37);
        }
        // Nothing is left to click here: say how to leave.
        headline("Press Escape to Leave", 21, 195);
    }
    fg_justify(-1, -1);
}

void prefightshow() {
    fg_setpage(1);
    fg_erase();
    fg_setcolor(15);
    fg_justify(0, -1);
    char versus[48];
    int n = 0;
    {
        int len0 = namelength(playername[0]);
        int len1 = namelength(playername[1]);
        std::memcpy(versus, playername[0], static_cast<size_t>(len0));
        n = len0;
        appendtext(versus, n, " VS. ");
        std::memcpy(versus + n, playername[1], static_cast<size_t>(len1));
        n += len1;
    }
    headline(versus, n, 8);
    bool comp0 = playertype[0][pt::type] == playerkind::computer;
    bool comp1 = playertype[1][pt::type] == playerkind::computer;
    if (comp0) {
        int x = comp1 ? 10 : 135;
        fg_setcolor(15);
        fg_box(x - 1, x + 50, 80, 131);
        loadface(0);
        fg_move(x, 130);
        fg_clpimage(face50, 50, 50);
    }
    if (comp1) {
        int x = comp0 ? 260 : 135;
        fg_setcolor(15);
        fg_box(x - 1, x + 50, 80, 131);
        loadface(1);
        fg_move(x, 130);
        fg_clpimage(face50, 50, 50);
    }
    // A computer character in slot 0 greets the human it is about to play.
    int index0 = playertype[0][pt::rosterindex];
    if (comp0 && playertype[1][pt::type] == playerkind::human && index0 >= 0 && index0 < numenem)
        playsound(snd::firstvoice + index0);

    drawstartbutton();
    fg_copypage(1, 2);
    int x, y, buttons;
    do {
        pointerframe(x, y, buttons);
    } while (!(buttons != 0 && x >= 80 && x <= 240 && y >= 182 && y <= 190));
    // The match's own start button sits in the same place: the click that
    // ends this screen must not press it too.
    while (buttons != 0) {
        pointerframe(x, y, buttons);
    }
    fg_setpage(2);
    fg_justify(-1, -1);
}

void tournament() {
    if (seathooks && seathooks->tournamentbegins) seathooks->tournamentbegins();
    struct Ends {
        ~Ends() {
            if (seathooks && seathooks->tournamentends) seathooks->tournamentends();
        }
    } ends;
    fg_justify(-1, -1);
    curfight = 1;
    curround = 1;
    titlefailure.clear();
    fg_setpage(2);
    fg_erase();
    printtourn(1, 1);
    fg_setpage(1);
    playsong(3);
    // The button that ended the result screen is usually still down when
    // the bracket comes back; it must not start the next fight before the
    // bracket has been seen, so a click counts once the button was up.
    bool held = true;
    for (;;) {
        if (dos::kbhit() && dos::getch() == 27) return;
        int x, y, buttons;
        pointerframe(x, y, buttons);
        if (!(buttons & 1)) held = false;
        if ((buttons & 1) && !held && curround == 4) {
            challenge();
            redrawbracket();
            held = true;
        } else if ((buttons & 1) && !held && curround < 4) {
            nextfight();
            redrawbracket();
            held = true;
        }
        // The match plays its own music.
        if (cursong != 3) playsong(3);
    }
}
