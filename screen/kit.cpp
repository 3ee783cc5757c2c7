// SPDX-License-Identifier: MIT
// The graphics kit over plain memory: three 320 x 200 pages of palette
// indices and a 6-bit palette. The host sees page 0 when a whole page is
// copied onto it, and the palette when it changes.
//
// Every operation takes any int without writing outside the pages: what
// falls off the screen is dropped. Page 0 is never drawn on; it changes only
// by fg_copypage, so the player never sees a half-drawn picture.
#include <algorithm>
#include <cstring>

#include "host/host.h"
#include "screen/kit.h"

namespace kit {

uint8_t pages[3][page_size];
uint8_t palette[768];

int active_page = 0;
int visible_page = 0;
int color = 0;
int cursor_x = 0, cursor_y = 0;
int xjust = -1, yjust = -1;
int mouse_minx = 0, mouse_maxx = width - 1, mouse_miny = 0, mouse_maxy = height - 1;
int fontsize = 8;
int numlock = 0;
bool graphics_mode = false;
uint64_t page_writes[3] = {};

namespace {

// The palette starts as the VGA's own, so a picture made before the mode is
// set (the data generator) sees the same colours as the game.
struct LoadPalette {
    LoadPalette() { std::memcpy(palette, vga_default_palette, sizeof palette); }
} load_palette;
}  // namespace

void reset() {
    std::memset(pages, 0, sizeof pages);
    for (auto& n : page_writes) ++n;
    std::memcpy(palette, vga_default_palette, sizeof palette);
    active_page = 0;
    visible_page = 0;
    color = 0;
    cursor_x = cursor_y = 0;
    xjust = yjust = -1;
    mouse_minx = 0;
    mouse_maxx = width - 1;
    mouse_miny = 0;
    mouse_maxy = height - 1;
    fontsize = 8;
    numlock = 0;
    graphics_mode = false;
}

}  // namespace kit

namespace {

using i64 = int64_t;

// The page drawing goes to, or null while page 0 is active: drawing there
// would show a half-made picture.
uint8_t* target() {
    if (kit::active_page < 1 || kit::active_page > 2) return nullptr;
    ++kit::page_writes[kit::active_page];
    return kit::pages[kit::active_page];
}

uint8_t ink() { return static_cast<uint8_t>(kit::color); }

bool on_screen(i64 x, i64 y) { return x >= 0 && x < kit::width && y >= 0 && y < kit::height; }

void plot(uint8_t* page, i64 x, i64 y, uint8_t v) {
    if (on_screen(x, y)) page[y * kit::width + x] = v;
}

int clamp_int(i64 v) { return static_cast<int>(std::clamp<i64>(v, INT32_MIN, INT32_MAX)); }

// The filled rectangle, clipped; nothing when min > max.
void fill(uint8_t* page, i64 minx, i64 maxx, i64 miny, i64 maxy, uint8_t v) {
    minx = std::max<i64>(minx, 0);
    miny = std::max<i64>(miny, 0);
    maxx = std::min<i64>(maxx, kit::width - 1);
    maxy = std::min<i64>(maxy, kit::height - 1);
    if (minx > maxx || miny > maxy) return;
    for (i64 y = miny; y <= maxy; ++y) std::memset(page + y * kit::width + minx, v, size_t(maxx - minx + 1));
}

// Image pixel (col, row from the bottom) lands on (x0 + col, y0 - row), or on
// (x0 + w - 1 - col, ...) mirrored. Only the part on screen is visited.
void blit(const uint8_t* image, int w, int h, bool mirror) {
    uint8_t* page = target();
    if (!page || !image || w <= 0 || h <= 0) return;
    const i64 x0 = kit::cursor_x, y0 = kit::cursor_y;
    // Screen rows y0 - (h - 1) .. y0, columns x0 .. x0 + w - 1, clipped.
    const i64 top = std::max<i64>(y0 - (h - 1), 0), bottom = std::min<i64>(y0, kit::height - 1);
    const i64 left = std::max<i64>(x0, 0), right = std::min<i64>(x0 + w - 1, kit::width - 1);
    if (left > right) return;
    const i64 n = right - left + 1;
    for (i64 y = top; y <= bottom; ++y) {
        const uint8_t* row = image + (y0 - y) * w;
        uint8_t* out = page + y * kit::width + left;
        if (!mirror) {
            const uint8_t* in = row + (left - x0);
            for (i64 i = 0; i < n; ++i) out[i] = in[i] ? in[i] : out[i];
        } else {
            const uint8_t* in = row + (w - 1) - (left - x0);
            for (i64 i = 0; i < n; ++i) out[i] = in[-i] ? in[-i] : out[i];
        }
    }
}

void text(const char* s, int n) {
    if (!s || n <= 0) return;
    // The count the caller gives, but never past the string's end.
    int count = 0;
    while (count < n && s[count] != '\0') ++count;
    const i64 textw = 8 * i64(count);
    i64 left = kit::cursor_x;
    if (kit::xjust == 0)
        left -= (textw - 1) / 2;
    else if (kit::xjust == 1)
        left -= textw - 1;
    i64 top = i64(kit::cursor_y) - 7;
    if (kit::yjust == 0)
        top = i64(kit::cursor_y) - 3;
    else if (kit::yjust == 1)
        top = kit::cursor_y;
    if (uint8_t* page = target()) {
        const uint8_t v = ink();
        for (int i = 0; i < count; ++i) {
            const i64 gx = left + 8 * i64(i);
            if (gx + 7 < 0 || gx >= kit::width) continue;
            const uint8_t* glyph = kit::font8x8[static_cast<unsigned char>(s[i])];
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                    if (glyph[r] & (0x80 >> c)) plot(page, gx + c, top + r, v);
        }
    }
    kit::cursor_x = clamp_int(i64(kit::cursor_x) + textw);
}

}  // namespace

void fg_setmode(int mode) {
    if (mode == 20) {
        host::current().set_graphics_mode();
        std::memcpy(kit::palette, kit::vga_default_palette, sizeof kit::palette);
        std::memset(kit::pages, 0, sizeof kit::pages);
        for (auto& n : kit::page_writes) ++n;
        kit::active_page = 0;
        kit::visible_page = 0;
        kit::graphics_mode = true;
    } else if (mode == 3) {
        host::current().set_text_mode();
        kit::graphics_mode = false;
    }
}

// Only page 0 is ever shown.
void fg_setvpage(int page) {
    if (page == 0) kit::visible_page = 0;
}

void fg_setpage(int page) {
    if (page >= 0 && page <= 2) kit::active_page = page;
}

void fg_erase() {
    if (uint8_t* page = target()) std::memset(page, 0, kit::page_size);
}

void fg_copypage(int source, int dest) {
    if (source < 0 || source > 2 || dest < 0 || dest > 2) return;
    if (source != dest) {
        std::memcpy(kit::pages[dest], kit::pages[source], kit::page_size);
        ++kit::page_writes[dest];
    }
    if (dest == 0) host::current().present(kit::pages[0], kit::palette);
}

void fg_setcolor(int color) { kit::color = color; }

void fg_setrgb(int index, int red, int green, int blue) {
    if (index < 0 || index > 255) return;
    kit::palette[3 * index] = static_cast<uint8_t>(std::clamp(red, 0, 63));
    kit::palette[3 * index + 1] = static_cast<uint8_t>(std::clamp(green, 0, 63));
    kit::palette[3 * index + 2] = static_cast<uint8_t>(std::clamp(blue, 0, 63));
    if (kit::graphics_mode) host::current().palette_changed(kit::palette);
}

void fg_move(int x, int y) {
    kit::cursor_x = x;
    kit::cursor_y = y;
}

// The pixel for step i along the major axis is the line's point rounded to
// the nearest row (or column), which is what Bresenham's stepping gives;
// working it out per step lets the loop visit only the steps on screen.
void fg_draw(int x, int y) {
    const i64 x0 = kit::cursor_x, y0 = kit::cursor_y, x1 = x, y1 = y;
    kit::cursor_x = x;
    kit::cursor_y = y;
    uint8_t* page = target();
    if (!page) return;
    const uint8_t v = ink();
    const i64 dx = x1 - x0, dy = y1 - y0;
    const i64 adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool xmajor = adx >= ady;
    const i64 m0 = xmajor ? x0 : y0, n0 = xmajor ? y0 : x0;
    const i64 amajor = xmajor ? adx : ady, aminor = xmajor ? ady : adx;
    const int smajor = (xmajor ? dx : dy) < 0 ? -1 : 1;
    const int sminor = (xmajor ? dy : dx) < 0 ? -1 : 1;
    const i64 limit = (xmajor ? kit::width : kit::height) - 1;
    // Steps i in 0..amajor whose major coordinate m0 + smajor * i is in 0..limit.
    i64 first, last;
    if (smajor > 0) {
        first = std::max<i64>(0, -m0);
        last = std::min<i64>(amajor, limit - m0);
    } else {
        first = std::max<i64>(0, m0 - limit);
        last = std::min<i64>(amajor, m0);
    }
    for (i64 i = first; i <= last; ++i) {
        // The minor step i * aminor / amajor rounded half up, exactly: both
        // factors are below 2^32 (differences of two ints), so their product
        // fits 64 bits unsigned, and the rounding looks at the remainder.
        uint64_t off = 0;
        if (amajor > 0) {
            const uint64_t p = static_cast<uint64_t>(i) * static_cast<uint64_t>(aminor);
            const uint64_t q = p / static_cast<uint64_t>(amajor), r = p % static_cast<uint64_t>(amajor);
            off = q + (2 * r >= static_cast<uint64_t>(amajor) ? 1 : 0);
        }
        const i64 m = m0 + smajor * i;
        const i64 n = n0 + sminor * static_cast<i64>(off);
        if (xmajor)
            plot(page, m, n, v);
        else
            plot(page, n, m, v);
    }
}

void fg_rect(int minx, int maxx, int miny, int maxy) {
    if (uint8_t* page = target()) fill(page, minx, maxx, miny, maxy, ink());
}

void fg_box(int minx, int maxx, int miny, int maxy) {
    uint8_t* page = target();
    if (!page || minx > maxx || miny > maxy) return;
    const uint8_t v = ink();
    fill(page, minx, maxx, miny, miny, v);
    fill(page, minx, maxx, maxy, maxy, v);
    fill(page, minx, minx, miny, maxy, v);
    fill(page, maxx, maxx, miny, maxy, v);
}

void fg_fontsize(int size) { kit::fontsize = size; }

void fg_justify(int xjust, int yjust) {
    kit::xjust = xjust;
    kit::yjust = yjust;
}

void fg_printc(const char* s, int n) { text(s, n); }

// The unclipped print of the kit; here it clips as well, so a stray string
// can never write outside the page.
void fg_print(const char* s, int n) { text(s, n); }

void fg_clpimage(const uint8_t* image, int width, int height) { blit(image, width, height, false); }

void fg_flpimage(const uint8_t* image, int width, int height) { blit(image, width, height, true); }

void fg_invert(uint8_t* image, int width, int height) {
    if (!image || width <= 0 || height <= 0) return;
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(image + size_t(top) * width, image + size_t(top + 1) * width, image + size_t(bottom) * width);
}

namespace {

// Nearest pixel: destination index j takes source index
// round(j * (s - 1) / (d - 1)), so the corners map onto the corners.
i64 nearest(i64 j, i64 s, i64 d) { return d == 1 ? 0 : (2 * j * (s - 1) + (d - 1)) / (2 * (d - 1)); }

}  // namespace

void fg_scale(const uint8_t* source, uint8_t* dest, int sw, int sh, int dw, int dh) {
    if (!source || !dest || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    for (i64 r = 0; r < dh; ++r) {
        const uint8_t* in = source + nearest(r, sh, dh) * sw;
        uint8_t* out = dest + r * dw;
        for (i64 c = 0; c < dw; ++c) out[c] = in[nearest(c, sw, dw)];
    }
}

// Two buttons, always there: the host has a pointer of some kind.
int fg_mouseini() {
    fg_mouselim(0, kit::width - 1, 0, kit::height - 1);
    return 2;
}

void fg_mouselim(int minx, int maxx, int miny, int maxy) {
    kit::mouse_minx = std::clamp(minx, 0, kit::width - 1);
    kit::mouse_maxx = std::clamp(maxx, kit::mouse_minx, kit::width - 1);
    kit::mouse_miny = std::clamp(miny, 0, kit::height - 1);
    kit::mouse_maxy = std::clamp(maxy, kit::mouse_miny, kit::height - 1);
    // The host keeps its own pointer inside the limits, as a real mouse
    // stays, so moving back from an edge moves the game's pointer at once.
    host::current().set_mouse_limits(kit::mouse_minx, kit::mouse_maxx, kit::mouse_miny, kit::mouse_maxy);
}

void touchtargets(const int16_t* xy, int n, int half) { host::current().touch_targets(xy, n, half); }

void fg_mousepos(int* x, int* y, int* buttons) {
    int mx = 0, my = 0, mb = 0;
    host::current().mouse(mx, my, mb);
    mx = std::clamp(mx, kit::mouse_minx, kit::mouse_maxx);
    my = std::clamp(my, kit::mouse_miny, kit::mouse_maxy);
    if (x) *x = mx;
    if (y) *y = my;
    if (buttons) *buttons = mb & 3;
}

void fg_mousefin() {}

void fg_setnum(int state) { kit::numlock = state ? 1 : 0; }
