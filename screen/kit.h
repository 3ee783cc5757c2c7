// SPDX-License-Identifier: MIT
// The graphics kit: three 320 x 200 pages of palette indices, a 256-entry
// palette of 6-bit components, the 8 x 8 code page 437 font, images, and the
// mouse. Pure memory; the host sees page 0 only when a whole page is copied
// onto it (and the palette when it changes).
//
// Images are one palette index per byte, stored bottom row first, placed by
// their lower-left pixel; value 0 is transparent.
#pragma once

#include <cstdint>

// ---- the kit's operations ---------------------------------------------------
void fg_setmode(int mode);
void fg_setvpage(int page);
void fg_setpage(int page);
void fg_erase();
void fg_copypage(int source, int dest);
void fg_setcolor(int color);
void fg_setrgb(int index, int red, int green, int blue);
void fg_move(int x, int y);
void fg_draw(int x, int y);
void fg_rect(int minx, int maxx, int miny, int maxy);
void fg_box(int minx, int maxx, int miny, int maxy);
void fg_fontsize(int size);
void fg_justify(int xjust, int yjust);
void fg_printc(const char* text, int n);
void fg_print(const char* text, int n);
void fg_clpimage(const uint8_t* image, int width, int height);
void fg_flpimage(const uint8_t* image, int width, int height);
void fg_invert(uint8_t* image, int width, int height);
void fg_scale(const uint8_t* source, uint8_t* dest, int sw, int sh, int dw, int dh);
int fg_mouseini();
void fg_mouselim(int minx, int maxx, int miny, int maxy);
void fg_mousepos(int* x, int* y, int* buttons);
void fg_mousefin();
// Not the kit's own: hands the host the points a finger most likely means
// (see host::Host::touch_targets); n x, y pairs, each the centre of a cell of
// `half` pixels around it. n = 0 clears them.
void touchtargets(const int16_t* xy, int n, int half);
void fg_setnum(int state);

// ---- the kit's state, open for tests, the generator and the hosts -----------
namespace kit {

constexpr int width = 320;
constexpr int height = 200;
constexpr int page_size = width * height;

// pages[p][y * 320 + x], y = 0 the top row.
extern uint8_t pages[3][page_size];
// palette[3 * i + c], 6-bit components.
extern uint8_t palette[768];

extern int active_page;   // target of drawing
extern int visible_page;  // always 0
extern int color;         // current colour
extern int cursor_x, cursor_y;
extern int xjust, yjust;
extern int mouse_minx, mouse_maxx, mouse_miny, mouse_maxy;
extern int fontsize;
extern int numlock;
extern bool graphics_mode;  // between fg_setmode and the return to text mode
// How often each page has been drawn on or copied onto: what was drawn on a
// page is still there while its count stays the same (the board screen
// redraws only what changed on that ground). Code that writes `pages`
// directly must count it too.
extern uint64_t page_writes[3];

// The standard VGA default palette (mode 13h), 6-bit components.
extern const uint8_t vga_default_palette[768];
// The 8 x 8 glyphs of code page 437: font8x8[c][row], row 0 the top, bit 7
// the leftmost pixel.
extern const uint8_t font8x8[256][8];

// Reset the kit to its state at program load (for tests and the generator).
void reset();
// Pixel of a page, for tests: (x, y) with y = 0 the top row.
inline uint8_t pixel(int page, int x, int y) { return pages[page][y * width + x]; }

}  // namespace kit
