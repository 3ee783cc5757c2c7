// SPDX-License-Identifier: MIT
// The move rules: copy and jump moves with their animations, the capture of
// the pieces around a target, neighbour counts, the moods, who moves next
// (with passing and the closing fill) and the end of a match.
#include <cassert>

#include "common/filecache.h"
#include "common/saturate.h"
#include "match/rules.h"
#include "screen/board.h"
#include "screen/kit.h"
#include "sound/sound.h"

namespace {

// Screen position of a cell of the view: its left edge and its bottom row.
int cellleft(int x) { return 69 + 20 * (x - centx + 4); }
int cellbottom(int y) { return 29 + 20 * (y - centy + 4); }

// A frame of a move's animation stays up for three presents of the 70 Hz
// beat (43 ms), as long as drawing and copying a page took on the machines
// the game was made for: a flash of one present is over before the eye has
// seen the bulge or the pinch.
void showframe() {
    for (int i = 0; i < 3; i++) fg_copypage(1, 0);
}

}  // namespace

void copysq(int sx, int sy, int tx, int ty, int player) {
    // The callers pass legal moves only: a human's checked drop, the
    // computer's chosen target.
    assert(boardsizeok() && onboard(sx, sy) && onboard(tx, ty) && player >= 0 && player <= 3);
    playsound(snd::copy);
    score[player] = add16(score[player], 1);
    // The source is drawn empty while the piece grows out of it.
    board[sx][sy] = -1;
    redrawboard();

    // The stored frames show a diagonal move to the upper right, a vertical
    // move upwards and a horizontal move to the left; the other directions
    // are mirrored and turned upside down.
    const int t = sx == tx ? 1 : (sy == ty ? 2 : 0);
    const bool mirrored = (t == 0 && tx < sx) || (t == 2 && tx > sx);
    const bool upsidedown = (t == 0 || t == 1) && ty > sy;
    const int ax = ((t == 0 || t == 2) && tx < sx) ? cellleft(sx) - 20 : cellleft(sx);
    const int ay = ((t == 0 || t == 1) && ty > sy) ? cellbottom(sy) + 20 : cellbottom(sy);
    for (int f = 0; f < 4; f++) {
        uint8_t* img = pic40[16 * t + 4 * player + f];
        fg_copypage(2, 1);
        if (upsidedown) fg_invert(img, 40, 40);
        fg_move(ax, ay);
        if (mirrored)
            fg_flpimage(img, 40, 40);
        else
            fg_clpimage(img, 40, 40);
        if (upsidedown) fg_invert(img, 40, 40);
        showframe();
    }

    board[sx][sy] = static_cast<int16_t>(player);
    board[tx][ty] = static_cast<int16_t>(player);
    flip(tx, ty, player);
    fg_setpage(2);
}

void jumpsq(int sx, int sy, int tx, int ty, int player) {
    assert(boardsizeok() && onboard(sx, sy) && onboard(tx, ty) && player >= 0 && player <= 3);
    playsound(snd::jump);
    board[sx][sy] = -1;
    redrawboard();

    // The piece hops in three frames, a quarter, half and three quarters of
    // the way, swelling to 40 x 40 in the middle; it grows up and to the
    // right from its lower-left corner.
    const int x1 = cellleft(sx), y1 = cellbottom(sy);
    const int x2 = cellleft(tx), y2 = cellbottom(ty);
    for (int i = 0; i < 3; i++) {
        const int size = i == 1 ? 40 : 30;
        fg_copypage(2, 1);
        fg_move(x1 + (x2 - x1) * (i + 1) / 4, y1 + (y2 - y1) * (i + 1) / 4);
        fg_scale(pic20[player + 2], scale40, 20, 20, size, size);
        fg_clpimage(scale40, size, size);
        showframe();
    }

    board[tx][ty] = static_cast<int16_t>(player);
    flip(tx, ty, player);
    fg_setpage(2);
}

void flip(int x, int y, int player) {
    assert(boardsizeok() && onboard(x, y) && player >= 0 && player <= 3);
    int scorechange[4] = {0, 0, 0, 0};
    // victim[dx + 1][dy + 1]: the slot a neighbour was taken from, -1 if none.
    int victim[3][3];

    for (int dx = -1; dx <= 1; dx++) {
        for (int dy = -1; dy <= 1; dy++) {
            victim[dx + 1][dy + 1] = -1;
            const int cx = x + dx, cy = y + dy;
            if (!onboard(cx, cy)) continue;
            const int v = board[cx][cy];
            if (v < 0 || v > 3 || v == player) continue;
            score[player] = add16(score[player], 1);
            score[v] = add16(score[v], -1);
            piecechange[player][0] = add16(piecechange[player][0], 1);
            piecechange[v][1] = add16(piecechange[v][1], 1);
            scorechange[player] += 1;
            scorechange[v] -= 1;
            victim[dx + 1][dy + 1] = v;
            board[cx][cy] = -1;  // drawn empty while it changes colour
        }
    }

    if (scorechange[player] > 0) playsound(snd::flip);

    // Three or more captures brighten the mover's face by a step (seven or
    // more by two); losing as many darkens the victim's.
    for (int k = 0; k < 4; k++) {
        int16_t& mc = playertype[k][pt::moodchange];
        if (scorechange[k] > 2) mc = 1;
        if (scorechange[k] > 6) mc = 2;
        if (scorechange[k] < -2) mc = -1;
        if (scorechange[k] < -6) mc = -2;
    }

    redrawboard();
    for (int a = 0; a < 3; a++) {
        fg_copypage(2, 1);
        const filecache::Together frames;  // the sprite file looked at once a frame
        for (int dx = -1; dx <= 1; dx++) {
            for (int dy = -1; dy <= 1; dy++) {
                const int v = victim[dx + 1][dy + 1];
                if (v < 0) continue;
                loadflippic(a, player, v);
                fg_move(cellleft(x + dx), cellbottom(y + dy));
                fg_clpimage(flip20, 20, 20);
            }
        }
        showframe();
    }

    for (int dx = -1; dx <= 1; dx++)
        for (int dy = -1; dy <= 1; dy++)
            if (victim[dx + 1][dy + 1] >= 0) board[x + dx][y + dy] = static_cast<int16_t>(player);

    // The faces still show the momentary change on this redraw; page 2 stays
    // the drawing page.
    redrawboard();
    fg_setpage(2);
    for (int k = 0; k < 4; k++) playertype[k][pt::moodchange] = 0;
    fg_copypage(2, 0);
}

int countaround(int x, int y, int player) {
    int n = 0;
    for (int dx = -1; dx <= 1; dx++) {
        for (int dy = -1; dy <= 1; dy++) {
            if (dx == 0 && dy == 0) continue;
            const int cx = x + dx, cy = y + dy;
            if (!onboard(cx, cy)) continue;
            const int v = board[cx][cy];
            if (player < 4) {
                if (v >= 0 && v != player) n++;
            } else if (v == player - 4) {
                n++;
            }
        }
    }
    return n;
}

namespace {

// True when the piece at (x, y) has an empty cell within its reach.
bool canmove(int x, int y) {
    for (int i = -2; i <= 2; i++)
        for (int j = -2; j <= 2; j++)
            if (onboard(x + i, y + j) && board[x + i][y + j] == -1) return true;
    return false;
}

}  // namespace

int movekind(int sx, int sy, int tx, int ty, int player) {
    if (!boardsizeok() || !onboard(sx, sy) || !onboard(tx, ty)) return 0;
    if (player < 0 || player > 3 || board[sx][sy] != player || board[tx][ty] != -1) return 0;
    const int ddx = sx > tx ? sx - tx : tx - sx;
    const int ddy = sy > ty ? sy - ty : ty - sy;
    const int d = ddx > ddy ? ddx : ddy;
    return d == 1 || d == 2 ? d : 0;
}

int checkmove(int turn) {
    assert(boardsizeok() && turn >= 0 && turn <= 3);
    for (int k = 0; k < 4; k++) {
        const int c = piecechange[k][0], l = piecechange[k][1];
        int16_t& mood = playertype[k][pt::mood];
        if (c >= l) mood = 2;
        if (c > l + 5) mood = 3;
        if (c < l) mood = 1;
        if (c + 5 < l) mood = 0;
    }

    int team[4] = {0, 0, 0, 0};
    for (int x = 0; x < boardsize; x++) {
        for (int y = 0; y < boardsize; y++) {
            const int v = board[x][y];
            if (v >= 0 && v <= 3 && !team[v] && canmove(x, y)) team[v] = 1;
        }
    }

    // The closing fill: a slot gets the rest of the board when nobody else
    // can move and somebody else still has pieces.
    int p = -1;
    for (int q = 3; q >= 0; q--) {
        bool othersstuck = true, otherpieces = false;
        for (int k = 0; k < 4; k++) {
            if (k == q) continue;
            if (team[k]) othersstuck = false;
            if (score[k] > 0) otherpieces = true;
        }
        if (othersstuck && otherpieces) p = q;
    }

    if (team[0] || team[1] || team[2] || team[3]) {
        do {
            turn = (turn + 1) % 4;
        } while (!team[turn]);
    }

    if (p != -1) {
        for (int x = 0; x < boardsize; x++) {
            for (int y = 0; y < boardsize; y++) {
                if (board[x][y] == -1) {
                    board[x][y] = static_cast<int16_t>(p);
                    score[p] = add16(score[p], 1);
                }
            }
        }
    }
    return turn;
}

int wincheck() {
    assert(boardsizeok());
    bool empty = false;
    bool present[4] = {false, false, false, false};
    for (int x = 0; x < boardsize; x++) {
        for (int y = 0; y < boardsize; y++) {
            const int v = board[x][y];
            if (v == -1) empty = true;
            if (v >= 0 && v <= 3) present[v] = true;
        }
    }
    if (!empty) return 1;
    if (present[0] + present[1] + present[2] + present[3] >= 2) return 0;
    for (int k = 0; k < 4; k++)
        if (score[k] > 0) return 1;
    return 0;
}
