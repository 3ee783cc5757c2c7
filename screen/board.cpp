// SPDX-License-Identifier: MIT
// The board screen, the sprite sheets, the pictures and the faces.
//
// Every file is opened, positioned, read and closed in one go; the faces and
// capture frames, read on every redraw during play, come through the file
// cache (common/filecache.h), which reads them again whenever their file
// changed. A missing or short file leaves the buffer as it was (or partly
// filled): the screen then shows an old or black picture, never garbage
// from outside a buffer.
#include "screen/board.h"

#include <cstdio>
#include <cstring>

#include "common/filecache.h"
#include "common/random.h"
#include "match/state.h"
#include "screen/kit.h"

uint8_t pic20[7][400];
uint8_t pic40[48][1600];
uint8_t scale40[1600];
uint8_t flip20[400];
uint8_t face50[2500];
uint8_t background[64000];

namespace {

int clamp_int(long long v) {
    if (v < INT32_MIN) return INT32_MIN;
    if (v > INT32_MAX) return INT32_MAX;
    return static_cast<int>(v);
}

// The lower-left pixel of board cell (x, y) in the current view.
void movetocell(int x, int y) { fg_move(69 + 20 * (x - centx + 4), 29 + 20 * (y - centy + 4)); }

bool onboardarray(int x, int y) { return x >= 0 && x < 18 && y >= 0 && y < 18; }

// The cell image of a board cell (open or blocked) and its piece image (0
// for none).
int cellimage(int code) { return code != -2 ? 1 : 6; }
int pieceimage(int code) { return code >= 0 && code <= 3 ? code + 2 : 0; }

// Corner of slot i's panels: slot 0 top left, 1 top right, 2 bottom left,
// 3 bottom right.
int panelx(int i) { return (i % 2) * 268; }
int panely(int i) { return (i / 2) * 90; }

// The score panel's three characters, leading zeros blank: "  0", "  7",
// " 42", "105".
void scoredigits(int i, char digits[3]) {
    const int v = score[i] < 0 ? 0 : score[i];
    digits[0] = char('0' + v / 100 % 10);
    digits[1] = char('0' + v / 10 % 10);
    digits[2] = char('0' + v % 10);
    if (digits[0] == '0') {
        digits[0] = ' ';
        if (digits[1] == '0') digits[1] = ' ';
    }
}

int scorecolor(int i) { return winstat[i] == -1 ? 19 : 222 + 9 * i; }

// The score panel of slot i, with the centred justification in force.
void drawscorepanel(int i) {
    const int a = panelx(i), b = panely(i);
    fg_setcolor(60);
    fg_rect(a, a + 51, b + 80, b + 103);
    fg_setcolor(220 + 9 * i);
    fg_box(a, a + 51, b + 80, b + 103);
    char digits[3];
    scoredigits(i, digits);
    fg_setcolor(scorecolor(i));
    const int e = (i % 2) * 270 + 25;
    fg_move(e, b + 90);
    fg_printc("Score", 5);
    fg_move(e, b + 102);
    fg_printc(digits, 3);
}

// The face panel of computer slot i around `face`.
void drawfacepanel(int i, const uint8_t* face) {
    const int a = panelx(i), b = panely(i);
    fg_setcolor(0);
    fg_rect(a, a + 51, b + 29, b + 80);
    fg_setcolor(220 + 9 * i);
    fg_box(a, a + 51, b + 29, b + 80);
    fg_move(a + 1, b + 79);
    fg_clpimage(face, 50, 50);
}

// The board screen as redrawboard last left it on page 2, so the next
// redraw can draw only what differs. Cells are kept by their place in the
// view, not on the board: after a scroll, a place showing the same kind of
// cell as before is left alone.
struct Shown {
    bool valid = false;
    uint64_t page2 = 0;       // kit::page_writes[2] right after that redraw
    uint8_t sprites[7][400];  // pic20 as it was drawn with
    int16_t cell[9][9];       // per view place: cell image * 8 + piece image, -1 off the array
    struct Panel {
        int16_t type = playerkind::unused;
        char digits[3] = {};
        int color = 0;
        uint8_t face[2500];
    } panel[4];
};
Shown shown;

int16_t cellcode(int x, int y) {
    if (!onboardarray(x, y)) return -1;
    const int c = board[x][y];
    return static_cast<int16_t>(cellimage(c) * 8 + pieceimage(c));
}

bool samepanel(const Shown::Panel& p, const Shown::Panel& q) {
    if (p.type != q.type) return false;
    if (p.type == playerkind::unused) return true;
    if (std::memcmp(p.digits, q.digits, 3) != 0 || p.color != q.color) return false;
    return p.type != playerkind::computer || std::memcmp(p.face, q.face, sizeof p.face) == 0;
}

}  // namespace

void printmouse(int a, int b) {
    fg_move(clamp_int(static_cast<long long>(a) - 10), clamp_int(static_cast<long long>(b) + 10));
    fg_clpimage(pic20[0], 20, 20);
}

void pointerframe(int& x, int& y, int& buttons) {
    fg_copypage(2, 1);
    fg_mousepos(&x, &y, &buttons);
    printmouse(x, y);
    fg_copypage(1, 0);
}

void waitfreshclick() {
    int x, y, buttons;
    do fg_mousepos(&x, &y, &buttons);
    while (buttons != 0);
    do fg_mousepos(&x, &y, &buttons);
    while (buttons == 0);
}

void updatebackground() {
    fg_setcolor(219);
    fg_rect(0, 319, 0, 199);
    for (int x = centx - 4; x <= centx + 4; ++x)
        for (int y = centy - 4; y <= centy + 4; ++y) {
            if (!onboardarray(x, y)) continue;
            movetocell(x, y);
            fg_clpimage(pic20[cellimage(board[x][y])], 20, 20);
        }
}

void updatepieces() {
    for (int x = centx - 4; x <= centx + 4; ++x)
        for (int y = centy - 4; y <= centy + 4; ++y) {
            if (!onboardarray(x, y)) continue;
            const int piece = pieceimage(board[x][y]);
            if (piece == 0) continue;
            movetocell(x, y);
            fg_clpimage(pic20[piece], 20, 20);
        }

    fg_justify(0, -1);
    for (int i = 0; i < 4; ++i)
        if (playertype[i][pt::type] != playerkind::unused) drawscorepanel(i);

    // Faces of the computer characters, above their score panels.
    fg_justify(-1, -1);
    const filecache::Together faces;  // the enemy roster looked at once
    for (int i = 0; i < 4; ++i) {
        if (playertype[i][pt::type] != playerkind::computer) continue;
        loadface(i);
        drawfacepanel(i, face50);
    }
    fg_setcolor(15);
}

// The same picture as updatebackground and updatepieces give, drawn only
// where it differs from what this function last left on page 2. The
// regions it draws (the 81 cells, the four slots' panels) do not overlap,
// so drawing one alone gives the pixels the whole drawing gives there;
// anything else that drew on page 2 since makes it draw everything. The
// faces are still chosen and loaded anew for every redraw.
void redrawboard() {
    fg_setpage(2);
    Shown::Panel now[4];
    int lastface = -1, lastscore = -1;
    const filecache::Together faces;  // the enemy roster looked at once
    for (int i = 0; i < 4; ++i) {
        Shown::Panel& p = now[i];
        p.type = playertype[i][pt::type];
        if (p.type == playerkind::unused) continue;
        lastscore = i;
        scoredigits(i, p.digits);
        p.color = scorecolor(i);
        if (p.type != playerkind::computer) continue;
        loadface(i);
        std::memcpy(p.face, face50, sizeof p.face);
        lastface = i;
    }

    const bool all = !shown.valid || shown.page2 != kit::page_writes[2] ||
                     std::memcmp(shown.sprites, pic20, sizeof shown.sprites) != 0;
    if (all) {
        fg_setcolor(219);
        fg_rect(0, 319, 0, 199);
    }
    int lastcell = -1, lastpiece = -1;  // view places, in drawing order
    for (int v = 0; v < 9; ++v)
        for (int w = 0; w < 9; ++w) {
            const int x = centx - 4 + v, y = centy - 4 + w;
            const int16_t code = cellcode(x, y);
            if (code >= 0) {
                lastcell = v * 9 + w;
                if (code % 8) lastpiece = v * 9 + w;
            }
            if (!all && code == shown.cell[v][w]) continue;
            shown.cell[v][w] = code;
            const int left = 69 + 20 * v, bottom = 29 + 20 * w;
            // The page's colour shows only through a cell image's
            // transparent pixels (the open cell is usually opaque).
            if (!all && (code < 0 || std::memchr(pic20[code / 8], 0, 400))) {
                fg_setcolor(219);
                fg_rect(left, left + 19, bottom - 19, bottom);
            }
            if (code < 0) continue;
            fg_move(left, bottom);
            fg_clpimage(pic20[code / 8], 20, 20);
            if (code % 8) fg_clpimage(pic20[code % 8], 20, 20);
        }

    for (int i = 0; i < 4; ++i) {
        Shown::Panel& was = shown.panel[i];
        if (!all && samepanel(now[i], was)) continue;
        const int a = panelx(i), b = panely(i);
        if (!all && now[i].type == was.type) {
            // The same kind of slot: the score panel and the face panel each
            // cover their whole rectangle, and the row they share is the
            // slot's frame colour in both, so either can be drawn alone.
            if (std::memcmp(now[i].digits, was.digits, 3) != 0 || now[i].color != was.color) {
                fg_justify(0, -1);
                drawscorepanel(i);
            }
            if (now[i].type == playerkind::computer && std::memcmp(now[i].face, was.face, sizeof was.face) != 0)
                drawfacepanel(i, now[i].face);
            was = now[i];
            continue;
        }
        was = now[i];
        if (!all) {
            fg_setcolor(219);
            fg_rect(a, a + 51, b + 29, b + 103);
        }
        if (now[i].type == playerkind::unused) continue;
        fg_justify(0, -1);
        drawscorepanel(i);
        if (now[i].type == playerkind::computer) drawfacepanel(i, now[i].face);
    }

    // The kit as the whole drawing leaves it: white, justified from the
    // lower left, at the last place it moved to.
    fg_setcolor(15);
    fg_justify(-1, -1);
    if (lastface >= 0) {
        fg_move(panelx(lastface) + 1, panely(lastface) + 79);
    } else if (lastscore >= 0) {
        fg_move((lastscore % 2) * 270 + 25 + 24, panely(lastscore) + 102);
    } else if (lastpiece >= 0 || lastcell >= 0) {
        const int place = lastpiece >= 0 ? lastpiece : lastcell;
        fg_move(69 + 20 * (place / 9), 29 + 20 * (place % 9));
    }

    shown.valid = true;
    shown.page2 = kit::page_writes[2];
    std::memcpy(shown.sprites, pic20, sizeof shown.sprites);
    fg_setpage(1);
}

void colorpiece(int num, int r, int g, int b) {
    if (num < 0 || num > 3) return;
    if (r != -1) {
        piececolor[num] = -1;
    } else {
        static const int standard[4][3] = {{0, 0, 63}, {63, 0, 0}, {0, 63, 0}, {63, 63, 0}};
        // The first colour after a random start, in cyclic order, that no
        // other slot holds. Three other slots leave at least one of four.
        int c = random(4);
        for (int tries = 0; tries < 4; ++tries) {
            c = (c + 1) % 4;
            bool taken = false;
            for (int j = 0; j < 4; ++j)
                if (j != num && piececolor[j] == c) taken = true;
            if (!taken) break;
        }
        piececolor[num] = static_cast<int16_t>(c);
        r = standard[c][0];
        g = standard[c][1];
        b = standard[c][2];
    }

    // 90 % down to 10 % in single precision, step by step: the rounding of
    // each float subtraction decides some of the shades.
    float vr = static_cast<float>(r), vg = static_cast<float>(g), vb = static_cast<float>(b);
    const float sr = vr / 10.0f, sg = vg / 10.0f, sb = vb / 10.0f;
    for (int i = 0; i < 9; ++i) {
        vr = vr - sr;
        vg = vg - sg;
        vb = vb - sb;
        fg_setrgb(220 + 9 * num + i, static_cast<int>(vr), static_cast<int>(vg), static_cast<int>(vb));
    }
}

void loadback(int num) {
    if (num < 1 || num > 6) return;
    char name[16];
    std::snprintf(name, sizeof name, "qzback%d.pic", num);
    FILE* f = std::fopen(name, "rb");
    if (!f) return;
    // A short file leaves the rest of the background as it was.
    size_t got = std::fread(background, 1, 32000, f);
    if (got == 32000) got += std::fread(background + 32000, 1, 32000, f);
    std::fclose(f);
}

void showback(int num) {
    loadback(num);
    fg_move(0, 199);
    fg_clpimage(background, 320, 200);
}

namespace {
const char* facefile = nullptr;
long (*faceat)(int k, int n) = nullptr;
}  // namespace

void setfaces(const char* file, long (*offset)(int k, int n)) {
    facefile = file;
    faceat = offset;
}

void loadface(int p) {
    if (p < 0 || p > 3 || facefile == nullptr || faceat == nullptr) return;
    int m = playertype[p][pt::mood] + playertype[p][pt::moodchange];
    if (m < 0) m = 0;
    if (m > 3) m = 3;
    if (winstat[p] == -1 || score[p] <= 0) m = -1;
    static const int faceof[5] = {4, 3, 2, 0, 1};  // by m + 1
    const int face = faceof[m + 1];
    filecache::read(facefile, faceat(playertype[p][pt::rosterindex], face), face50, sizeof face50);
}

void loadflippic(int frame, int player, int victim) {
    if (frame < 0 || frame > 2) return;
    const size_t got = filecache::read("dovka.pic", 2800 + 400L * frame, flip20, sizeof flip20);
    // Only the bytes just read: an old frame is already recoloured.
    for (size_t i = 0; i < got; ++i) {
        const int v = flip20[i];
        if (v >= 229 && v <= 237)
            flip20[i] = static_cast<uint8_t>(v + 9 * (victim - 1));
        else if (v >= 220 && v <= 228)
            flip20[i] = static_cast<uint8_t>(v + 9 * player);
    }
}
