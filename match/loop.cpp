// SPDX-License-Identifier: MIT
// One whole match: the start screen, the turn loop, and the human turn with
// its drag-and-drop moves and the scrolling of the large board.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/ai.h"
#include "host/dos.h"
#include "match/match.h"
#include "match/rules.h"
#include "match/seats.h"
#include "roster/roster.h"
#include "screen/board.h"
#include "screen/kit.h"
#include "sound/sound.h"

namespace {

bool inboardarea(int a, int b) { return a >= 69 && a <= 248 && b >= 10 && b <= 189; }

// At 70 frames a second, eight frames a cell scroll 8.75 cells a second.
constexpr int scrollpasses = 8;

// Relative luminance of a palette entry as an sRGB screen shows it.
double luminance(int index) {
    double y = 0;
    const double weight[3] = {0.2126, 0.7152, 0.0722};
    for (int c = 0; c < 3; c++) {
        const double v = kit::palette[3 * index + c] / 63.0;
        y += weight[c] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return y;
}

// The turn of a human who plays on another machine: its move, when it comes,
// is shown as a computer's move is, the view on its target. 1 after the move,
// 0 when Escape was pressed here, -1 when the match ended elsewhere.
int remoteturn(int player) {
    int sx = 0, sy = 0, tx = 0, ty = 0;
    const int got = seathooks->awaitmove(player, sx, sy, tx, ty);
    if (got != 1) return got;
    centx = clampview(tx);
    centy = clampview(ty);
    redrawboard();
    if (movekind(sx, sy, tx, ty, player) == 1)
        copysq(sx, sy, tx, ty, player);
    else
        jumpsq(sx, sy, tx, ty, player);
    fg_setpage(2);
    return 1;
}

}  // namespace

// The start button of the match's title screen and the pre-fight screen,
// drawn with the centred justification in force.
void drawstartbutton() {
    fg_setcolor(0);
    fg_rect(80, 240, 181, 191);
    fg_setcolor(15);
    fg_box(80, 240, 181, 191);
    fg_move(159, 190);
    fg_printc("Click here to start", 19);
}

void textband(int first, int last, int chars, int ink) {
    const double y = luminance(ink);
    // Contrast against black is (y + 0.05) / 0.05, against white 1.05 / (y + 0.05).
    fg_setcolor((y + 0.05) * (y + 0.05) >= 0.0525 ? 0 : 15);
    const int left = 159 - (8 * chars - 1) / 2;
    fg_rect(left - 3, left + 8 * chars + 2, first - 9, last + 2);
    fg_setcolor(ink);
}

int mainloop(int mult) {
    int turn = 0;
    if (seathooks) seathooks->matchbegins();
    setupboard();

    fg_setpage(2);
    fg_erase();
    redrawboard();

    // The start screen: every human player's name and colour over the board.
    fg_setpage(1);
    fg_copypage(2, 1);
    fg_justify(0, -1);
    static const char* const colourname[4] = {"is Blue", "is Red", "is Green", "is Yellow"};
    for (int i = 0; i < 4; i++) {
        if (playertype[i][pt::type] != playerkind::human) continue;
        const int c = piececolor[i];
        const int chars = namelength(playername[i]);
        const bool named = c >= 0 && c <= 3;
        textband(50 + 20 * i, named ? 60 + 20 * i : 50 + 20 * i,
                 named ? std::max(chars, static_cast<int>(strlen(colourname[c]))) : chars, 220 + 9 * i);
        fg_move(159, 50 + 20 * i);
        fg_printc(playername[i], chars);
        if (named) {
            fg_move(159, 60 + 20 * i);
            fg_printc(colourname[c], static_cast<int>(strlen(colourname[c])));
        }
    }
    drawstartbutton();
    fg_copypage(1, 2);
    fg_justify(-1, -1);
    fg_setpage(1);

    playsong(4);
    int a = 0, b = 0, c = 0;
    do {
        pointerframe(a, b, c);
    } while (!(c != 0 && a >= 80 && a <= 240 && b >= 182 && b <= 190));

    redrawboard();
    fg_setpage(2);
    int goback = 1;
    playsong(1);

    do {
        if (seathooks) seathooks->turnbegins(turn);
        if (playertype[turn][pt::type] == playerkind::computer)
            compturn(turn);
        else if (playertype[turn][pt::type] == playerkind::human)
            goback = playedelsewhere(turn) ? remoteturn(turn) : taketurn(turn);
        // Escape is also seen between turns, e.g. pressed during a computer turn.
        if (dos::kbhit() && dos::getch() == 27) goback = 0;
        if (goback <= 0) {
            touchtargets(nullptr, 0, 0);
            // Left here (0), or ended on another machine (-1).
            if (goback == 0 && seathooks) seathooks->left();
            fg_mouselim(0, 319, 0, 199);
            return 2;
        }
        fg_copypage(2, 0);
        const int moved = turn;
        turn = checkmove(turn);
        if (seathooks && !seathooks->turnended(moved, turn)) {
            fg_mouselim(0, 319, 0, 199);
            return 2;
        }
    } while (wincheck() == 0);

    fg_mouselim(0, 319, 0, 199);
    return postgame(mult);
}

namespace {

// For a finger, which is coarser than a pointer: the cells of the view it
// most likely means, the player's pieces before a drag starts, the cells the
// held piece may go to during one (sx = -1: none held). Only a touch host
// uses them; the mouse picks exactly the cell it is on.
void fingertargets(int player, int sx, int sy) {
    int16_t xy[2 * 81];
    int n = 0;
    const bool holding = sx != -1 && board[sx][sy] == player;
    for (int v = 0; v < 9; v++) {
        for (int w = 0; w < 9; w++) {
            const int x = v + centx - 4, y = w + centy - 4;
            const int dx = x > sx ? x - sx : sx - x, dy = y > sy ? y - sy : sy - y;
            if (holding ? board[x][y] == -1 && dx <= 2 && dy <= 2 : board[x][y] == player) {
                xy[2 * n] = static_cast<int16_t>(79 + 20 * v);
                xy[2 * n + 1] = static_cast<int16_t>(20 + 20 * w);
                n++;
            }
        }
    }
    touchtargets(xy, n, 10);
}

}  // namespace

int taketurn(int player) {
    // Each human comes back to the view it left.
    centx = clampview(ocentx[player]);
    centy = clampview(ocenty[player]);
    redrawboard();

    int sx = -1, sy = -1;
    int pressed = 0;     // 0 idle, 1 seen down, -1 source taken, -2 seen up
    int edgepasses = 0;  // passes the pointer has rested on an edge
    for (;;) {
        if (dos::kbhit() && dos::getch() == 27) return 0;

        int a, b, c;
        fg_copypage(2, 1);
        fingertargets(player, pressed == -1 ? sx : -1, sy);
        fg_mousepos(&a, &b, &c);
        printmouse(a, b);

        if ((c & 1) && pressed == 0) pressed = 1;
        if (!(c & 1) && pressed == -1) pressed = -2;

        if (sx != -1) {
            // A selection that scrolled out of the view is pulled to its edge.
            if (sx < centx - 4) sx = centx - 4;
            if (sx > centx + 4) sx = centx + 4;
            if (sy < centy - 4) sy = centy - 4;
            if (sy > centy + 4) sy = centy + 4;
            const int v = sx - centx + 4, w = sy - centy + 4;
            fg_setcolor(15);
            fg_box(69 + 20 * v, 89 + 20 * v, 10 + 20 * w, 29 + 20 * w);
        }
        fg_copypage(1, 0);

        // Pushing the pointer against an edge of the board scrolls a cell at
        // once and then one every scrollpasses passes (a pass is a frame),
        // a pace the player can steer, as on the machines the game was made
        // for; a cell per frame would cross the whole board in a touch.
        const int oldx = centx, oldy = centy;
        int nx = centx, ny = centy;
        const bool onedge = a == 69 || a == 247 || b == 10 || b == 189;
        if (onedge && edgepasses++ % scrollpasses == 0) {
            if (a == 69) nx--;
            if (a == 247) nx++;
            if (b == 10) ny--;
            if (b == 189) ny++;
        }
        if (!onedge) edgepasses = 0;
        centx = clampview(nx);
        centy = clampview(ny);
        if (centx != oldx || centy != oldy) redrawboard();

        // A press or release beside the board (possible only when the
        // pointer is not confined to it) selects nothing and moves nothing.
        if (pressed == 1) {
            pressed = -1;
            if (inboardarea(a, b)) {
                sx = (a - 69) / 20 + centx - 4;
                sy = (b - 10) / 20 + centy - 4;
            }
        }
        if (pressed == -2) {
            pressed = 0;
            if (sx != -1 && inboardarea(a, b) && board[sx][sy] == player) {
                const int tx = (a - 69) / 20 + centx - 4;
                const int ty = (b - 10) / 20 + centy - 4;
                const int ddx = sx > tx ? sx - tx : tx - sx;
                const int ddy = sy > ty ? sy - ty : ty - sy;
                if (board[tx][ty] == -1 && ddx <= 1 && ddy <= 1) {
                    if (seathooks) seathooks->moved(player, sx, sy, tx, ty);
                    copysq(sx, sy, tx, ty, player);
                    break;
                }
                if (board[tx][ty] == -1 && ddx <= 2 && ddy <= 2 && (ddx == 2 || ddy == 2)) {
                    if (seathooks) seathooks->moved(player, sx, sy, tx, ty);
                    jumpsq(sx, sy, tx, ty, player);
                    break;
                }
            }
        }
    }

    touchtargets(nullptr, 0, 0);
    ocentx[player] = centx;
    ocenty[player] = centy;
    fg_setpage(2);
    return 1;
}
