// SPDX-License-Identifier: MIT
// Small helpers for the match and computer-player tests: boards drawn as
// text, computer slots with given weights, and a whole computer match played
// by the rules alone.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "match/rules.h"

namespace fixture {

// Rows of text, one row y per string, x from the left: '.' empty, '#'
// blocked, '0'..'3' a piece of that slot. Sets boardsize from the row count
// and the scores from the pieces.
inline void setboard(const std::vector<std::string>& rows) {
    for (int x = 0; x < 18; x++)
        for (int y = 0; y < 18; y++) board[x][y] = -1;
    boardsize = static_cast<int16_t>(rows.size());
    for (int k = 0; k < 4; k++) score[k] = 0;
    for (int y = 0; y < boardsize; y++)
        for (int x = 0; x < boardsize; x++) {
            const char c = rows[y][x];
            board[x][y] = c == '#' ? -2 : (c >= '0' && c <= '3' ? c - '0' : -1);
            if (board[x][y] >= 0) score[board[x][y]]++;
        }
    centx = centy = static_cast<int16_t>(boardsize == 18 ? 8 : 4);
}

// An empty board of size n with pieces at the given cells.
inline void emptyboard(int n) { setboard(std::vector<std::string>(n, std::string(n, '.'))); }

inline std::vector<std::string> boardrows() {
    std::vector<std::string> rows;
    for (int y = 0; y < boardsize; y++) {
        std::string r;
        for (int x = 0; x < boardsize; x++) {
            const int v = board[x][y];
            r += v == -2 ? '#' : (v == -1 ? '.' : static_cast<char>('0' + v));
        }
        rows.push_back(r);
    }
    return rows;
}

inline int countcells(int code) {
    int n = 0;
    for (int x = 0; x < boardsize; x++)
        for (int y = 0; y < boardsize; y++) n += board[x][y] == code;
    return n;
}

struct Style {
    int attack = 10, defend = 2, jumpw = -1, jumpbonus = 0, skill = 10, defendmin = 0, threatw = 1, threatmin = 2;
};

// A computer character in slot k with the given play style, fresh for a match.
inline void computerslot(int k, const Style& s = Style{}, int rosterindex = -1) {
    for (int f = 0; f < 26; f++) playertype[k][f] = 0;
    playertype[k][pt::type] = 0;
    playertype[k][pt::attackweight] = static_cast<int16_t>(s.attack);
    playertype[k][pt::defendweight] = static_cast<int16_t>(s.defend);
    playertype[k][pt::jumpweight] = static_cast<int16_t>(s.jumpw);
    playertype[k][pt::jumpbonus] = static_cast<int16_t>(s.jumpbonus);
    playertype[k][pt::skill] = static_cast<int16_t>(s.skill);
    playertype[k][pt::defendmin] = static_cast<int16_t>(s.defendmin);
    playertype[k][pt::threatweight] = static_cast<int16_t>(s.threatw);
    playertype[k][pt::threatmin] = static_cast<int16_t>(s.threatmin);
    playertype[k][pt::mood] = 2;
    playertype[k][pt::rosterindex] = static_cast<int16_t>(rosterindex);
    winstat[k] = 0;
    piecechange[k][0] = piecechange[k][1] = 0;
    std::snprintf(playername[k], sizeof playername[k], "Comp%d", k);
}

inline void emptyslot(int k) {
    for (int f = 0; f < 26; f++) playertype[k][f] = -1;
}

// Plays computer turns by the rules until the match is over; `after` is
// called after every move and after every checkmove. Returns the turns played
// (or -1 when the match did not end within `limit` turns).
inline int playcomputers(const std::function<void()>& after = {}, int limit = 5000) {
    int turn = 0, turns = 0;
    do {
        if (playertype[turn][pt::type] == 0) {
            compturn(turn);
            turns++;
        }
        if (after) after();
        turn = checkmove(turn);
        if (after) after();
        if (turns > limit) return -1;
    } while (wincheck() == 0);
    return turns;
}

// How well text reads on a screen (rows of 8-bit RGB triples, 320 x 200):
// the lowest WCAG contrast between a pixel of text (`text` (x, y) says which)
// in rows top..bottom, columns left..right, and any pixel not of the text
// that touches it, sides or corners; 21 when nothing touches.
inline double textcontrast(const std::vector<uint8_t>& rgb, const std::function<bool(int, int)>& text, int top,
                           int bottom, int left, int right) {
    auto lum = [](const uint8_t* p) {
        double y = 0;
        const double w[3] = {0.2126, 0.7152, 0.0722};
        for (int c = 0; c < 3; c++) {
            const double v = p[c] / 255.0;
            y += w[c] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
        return y;
    };
    double worst = 21;
    for (int y = std::max(top, 0); y <= std::min(bottom, 199); y++)
        for (int x = std::max(left, 0); x <= std::min(right, 319); x++) {
            if (!text(x, y)) continue;
            const double li = lum(&rgb[3 * (320 * y + x)]);
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= 320 || ny >= 200 || text(nx, ny)) continue;
                    const double lp = lum(&rgb[3 * (320 * ny + nx)]);
                    worst = std::min(worst, (std::max(li, lp) + 0.05) / (std::min(li, lp) + 0.05));
                }
        }
    return worst;
}

}  // namespace fixture
