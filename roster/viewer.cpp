// SPDX-License-Identifier: MIT
// The enemy roster viewer: one computer character at a time with its face,
// record, shut-outs, score and titles; left steps back, right steps on,
// Escape leaves. It only reads the roster.
#include "host/dos.h"
#include "match/state.h"
#include "roster/files.h"
#include "roster/roster.h"
#include "screen/board.h"
#include "screen/kit.h"
#include "sound/sound.h"

namespace {

void printnumber(int v, int k, int x, int y) {
    char buf[8];
    const int n = digitstring(v, k, buf);
    fg_move(x, y);
    fg_printc(buf, n);
}

// "Has taken the title" and friends: the lines appear only for a count above
// zero; the suffix follows 6 pixels per digit, overlapping the number a little.
void printtitles(int p) {
    if (playertype[p][pt::champion] == 1) {
        fg_move(70, 105);
        fg_printc("Tournament Champion", 19);
    }
    const struct {
        int field;
        const char* text;
        int len;
        int y;
    } lines[2] = {{pt::titlestaken, "Has taken the title", 19, 115},
                  {pt::titlesdefended, "Has defended the title", 22, 135}};
    for (const auto& l : lines) {
        const int v = playertype[p][l.field];
        if (v <= 0) continue;
        fg_move(70, l.y);
        fg_printc(l.text, l.len);
        char buf[8];
        const int d = digitstring(v, 3, buf);
        fg_move(70, l.y + 10);
        fg_printc(buf, d);
        fg_move(70 + 6 * d, l.y + 10);
        if (v == 1)
            fg_printc(" time.", 6);
        else
            fg_printc(" times.", 7);
    }
}

// A held button steps once, then again after a short pause at a pace a
// person can follow: at 70 frames a second a step on every frame would jump
// several characters per click. `held` counts the frames it has been down.
bool stepnow(int& held, bool down) {
    held = down ? held + 1 : 0;
    constexpr int pause = 28, every = 9;  // 0.4 s, then about eight a second
    return held == 1 || (held > pause && (held - pause) % every == 0);
}

}  // namespace

// The record part shared by both viewers; x0 is where the labels start
// (120 here, 70 in the player viewer), numbers sit at fixed offsets from it.
void printrecord(int p, int x0) {
    fg_move(x0, 33);
    fg_printc("Name:", 5);
    fg_move(x0, 42);
    fg_printc(playername[p], namelength(playername[p]));
    fg_move(x0, 51);
    fg_printc("Record:", 7);
    char rec[16];
    const int n = recordstring(playertype[p][pt::wins], playertype[p][pt::losses], playertype[p][pt::ties], rec);
    fg_move(x0, 60);
    fg_printc(rec, n);
    fg_move(x0, 69);
    fg_printc("Shut-Outs", 9);
    fg_move(x0, 78);
    fg_printc("  Wins:", 7);
    printnumber(playertype[p][pt::shutoutwins], 3, x0 + 58, 78);
    fg_move(x0, 87);
    fg_printc("  Losses:", 9);
    printnumber(playertype[p][pt::shutoutlosses], 3, x0 + 74, 87);
    fg_move(x0, 96);
    fg_printc("Score:", 6);
    printnumber(playertype[p][pt::careerscore], 5, x0 + 50, 96);
    printtitles(p);
}

// How to step and how to leave, under the box of either viewer.
void printviewhint() {
    static const char hint[] = "Left: back    Right: next    Esc: leave";
    const int n = static_cast<int>(sizeof hint - 1);
    fg_setcolor(31);
    fg_move(160 - 4 * n, 193);
    fg_printc(hint, n);
}

void rosterview() {
    int16_t rostnum = 0;
    // A missing or empty roster has nobody to show.
    const int recnum = enemyrecords();
    if (recnum < 1) return;
    fg_justify(-1, -1);
    playsound(snd::firstvoice + rostnum);
    int leftheld = 0, rightheld = 0;
    for (;;) {
        fg_erase();
        fg_setcolor(26);
        fg_rect(60, 260, 20, 180);
        fg_setcolor(16);
        fg_rect(60, 109, 21, 70);
        if (dos::kbhit() && dos::getch() == 27) {
            fg_justify(0, -1);
            return;
        }
        int x, y, buttons;
        fg_mousepos(&x, &y, &buttons);
        loadplayer(0, rostnum);
        playertype[0][pt::mood] = 2;
        playertype[0][pt::rosterindex] = rostnum;
        playertype[0][pt::moodchange] = 0;
        score[0] = 1;
        winstat[0] = 0;
        loadface(0);
        score[0] = 0;
        fg_move(60, 70);
        fg_clpimage(face50, 50, 50);
        fg_setcolor(16);
        printrecord(0, 120);
        fg_setcolor(11);
        fg_move(70, 19);
        fg_draw(60, 45);
        fg_draw(60, 47);
        fg_draw(62, 50);
        fg_draw(64, 50);
        fg_draw(80, 19);
        printviewhint();
        fg_copypage(1, 0);
        if (stepnow(leftheld, buttons & 1)) {
            rostnum = static_cast<int16_t>(rostnum - 1);
            if (rostnum == -1) rostnum = static_cast<int16_t>(recnum - 1);
            playsound(snd::firstvoice + rostnum);
        }
        if (stepnow(rightheld, buttons & 2)) {
            rostnum = static_cast<int16_t>(rostnum + 1);
            if (rostnum == recnum) rostnum = 0;
            playsound(snd::firstvoice + rostnum);
        }
    }
}
