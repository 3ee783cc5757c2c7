// The graphics kit over plain memory: three 320 x 200 pages of palette
// indices and a 6-bit palette. The host sees page 0 when a page is copied
// onto it, and the palette when it changes.
//
// Every operation takes any int without writing outside the pages: what
// falls off the screen is dropped. Page 0 is never drawn on; it changes only
// by fg_copypage, so the player never sees a half-drawn picture.
//
// A frame of an animation differs from the one before in a sprite's rows
// and columns only, so the kit keeps, for every two pages, where they may
// differ, and a copy moves that area alone; the host is told which area of
// page 0 changed since it was last given the page.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "host/host.h"
#include "screen/kit.h"

namespace kit {

alignas(64) uint8_t pages[3][page_size];  // each row on whole cache lines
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

}  // namespace kit

namespace {

using host::PageArea;
using host::PageRows;

// Where two pages may differ, for each of the six pairs of pages 0, 1, 2
// and 3, page 0 as the kit last presented it (what a host that keeps its own
// copy holds).
//
// What is drawn on a page joins every pair with that page; copying a page
// moves only the area of its pair, and then the destination stands to every
// other page as the source does. Outside a pair's area both pages are the
// same: every write into the pages is marked here, by touched() when made
// from outside the kit. An area is a set of rows and one range of columns:
// the frames of an animation differ in a sprite's rows and columns.
constexpr int shown = 3;
PageArea pairs[6];
// The area of pages a and b (a != b), either way round.
PageArea& differ(int a, int b) {
    static constexpr int8_t index[4][4] = {{-1, 0, 1, 2}, {0, -1, 3, 4}, {1, 3, -1, 5}, {2, 4, 5, -1}};
    return pairs[index[a][b]];
}
// What was drawn on each page and has not joined the pairs yet: a drawing
// marks only this, and it joins the page's pairs at the next copy.
PageArea drawn[3];
uint64_t presents = 0;  // the serial of the last present

#ifndef NDEBUG
// Page 0 as last presented, kept by the areas presented, to check that the
// area told to the host holds all that changed.
uint8_t shown_page[kit::page_size];
#endif

PageArea wholepage() {
    PageArea r;
    r.rows.bits[0] = r.rows.bits[1] = r.rows.bits[2] = ~0ULL;
    r.rows.bits[3] = (1ULL << (kit::height - 192)) - 1;
    r.left = 0;
    r.right = kit::width - 1;
    return r;
}

// below[y]: rows 0..y-1.
struct Below {
    PageRows rows[kit::height + 1];
    Below() {
        for (int y = 1; y <= kit::height; ++y) {
            rows[y] = rows[y - 1];
            rows[y].bits[(y - 1) / 64] |= 1ULL << ((y - 1) % 64);
        }
    }
};
const Below below;

void join(PageArea& into, const PageArea& r) {
    for (int k = 0; k < 4; ++k) into.rows.bits[k] |= r.rows.bits[k];
    into.left = std::min(into.left, r.left);
    into.right = std::max(into.right, r.right);
}

// Page p may now differ from every other page in area r.
void add(int p, const PageArea& r) {
    for (int q = 0; q < 4; ++q) {
        if (q == p) continue;
        join(differ(p, q), r);
    }
}

// The rectangle of columns left..right, rows top..bottom of page p (clipped
// to the page) is being drawn on.
void mark(int p, int64_t left, int64_t right, int64_t top, int64_t bottom) {
    left = std::max<int64_t>(left, 0);
    right = std::min<int64_t>(right, kit::width - 1);
    top = std::max<int64_t>(top, 0);
    bottom = std::min<int64_t>(bottom, kit::height - 1);
    if (left > right || top > bottom) return;
    PageArea& d = drawn[p];
    const PageRows &to = below.rows[bottom + 1], &from = below.rows[top];
    for (int k = 0; k < 4; ++k) d.rows.bits[k] |= to.bits[k] & ~from.bits[k];
    d.left = std::min(d.left, static_cast<int>(left));
    d.right = std::max(d.right, static_cast<int>(right));
}

// What was drawn since into the pairs, before they are used.
void settle() {
    for (int p = 0; p < 3; ++p) {
        if (drawn[p].left > drawn[p].right) continue;  // nothing drawn
        add(p, drawn[p]);
        drawn[p] = PageArea{};
    }
}

// Nothing is known to be equal any more.
void markall() {
    for (int p = 0; p < 4; ++p) add(p, wholepage());
}

// Page d holds what page s holds now.
void becomes(int d, int s) {
    for (int q = 0; q < 4; ++q)
        if (q != d && q != s) differ(d, q) = differ(s, q);
    differ(d, s) = PageArea{};
}

// Page 0 to the host, with the area that changed since the last present.
void present() {
    host::PageChange change;
    change.area = differ(0, shown);
    change.serial = ++presents;
#ifndef NDEBUG
    change.area.copy(shown_page, kit::pages[0]);
    // A direct write into page 0 (or the page copied onto it) that touched()
    // was not told of.
    assert(std::memcmp(shown_page, kit::pages[0], kit::page_size) == 0);
#endif
    becomes(shown, 0);
    host::current().present_changed(kit::pages[0], kit::palette, change);
}

// The palette starts as the VGA's own, so a picture made before the mode is
// set (the data generator) sees the same colours as the game; and nothing is
// known of the pages yet.
struct Load {
    Load() {
        std::memcpy(kit::palette, kit::vga_default_palette, sizeof kit::palette);
        markall();
    }
} load;

}  // namespace

namespace kit {

void touched(int page) {
    if (page < 0 || page > 2) return;
    ++page_writes[page];
    add(page, wholepage());
}

void reset() {
    std::memset(pages, 0, sizeof pages);
    for (auto& n : page_writes) ++n;
    markall();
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
// Sixteen pixels as one value (the compiler's vector extension: SIMD where
// the target has it, plain words elsewhere).
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint16_t Words8 __attribute__((vector_size(16)));
typedef uint32_t Words4 __attribute__((vector_size(16)));

// The sixteen bytes in reverse order: the four 32-bit words reversed, then
// the halves of each word and the bytes of each half swapped (shifts and a
// word shuffle the plainest vector units have, where a byte shuffle is not).
Bytes16 reversed(Bytes16 a) {
    Words4 d = reinterpret_cast<Words4>(a);
    d = __builtin_shufflevector(d, d, 3, 2, 1, 0);
    d = (d >> 16) | (d << 16);
    Words8 h = reinterpret_cast<Words8>(d);
    h = static_cast<Words8>((h >> 8) | (h << 8));
    return reinterpret_cast<Bytes16>(h);
}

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

int clamp_int(i64 v) {
    return static_cast<int>(std::clamp<i64>(v, INT32_MIN, INT32_MAX));
}

// The filled rectangle, clipped; nothing when min > max.
void fill(uint8_t* page, i64 minx, i64 maxx, i64 miny, i64 maxy, uint8_t v) {
    minx = std::max<i64>(minx, 0);
    miny = std::max<i64>(miny, 0);
    maxx = std::min<i64>(maxx, kit::width - 1);
    maxy = std::min<i64>(maxy, kit::height - 1);
    if (minx > maxx || miny > maxy) return;
    for (i64 y = miny; y <= maxy; ++y) std::memset(page + y * kit::width + minx, v, size_t(maxx - minx + 1));
}

// The rows of a clipped image, n pixels each, from the top screen row down:
// screen row `top` + r takes image row first + r * dir (dir -1 as stored,
// +1 upside down), from column `from` on (read backwards from there when
// mirrored). Each way of drawing has a loop of its own.
template <bool Mirror, bool Opaque>
void drawrows(uint8_t* out, const uint8_t* image, i64 w, i64 first, i64 dir, i64 from, i64 rows, i64 n) {
    for (i64 r = 0; r < rows; ++r, out += kit::width) {
        const uint8_t* in = image + (first + r * dir) * w + from;
        if (Opaque) {
            if (n >= 16) {
                // Sixteen at a time, the last piece overlapping the one before.
                for (i64 i = 0; i + 16 <= n; i += 16) std::memcpy(out + i, in + i, 16);
                std::memcpy(out + n - 16, in + n - 16, 16);
            } else {
                std::memcpy(out, in, size_t(n));
            }
        } else {
            // Sixteen pixels at a time (eight in a row shorter than that): a
            // mask of the non-zero bytes picks the image's pixels over the
            // page's. No branch: the rows of a sprite are only 20 pixels long,
            // so a test per row or per word for a transparent pixel costs more
            // than the picking. The last piece of a row overlaps the one
            // before it; it is picked from the page as it was, before the
            // rest is written (so the processor need not wait for that write),
            // and it holds the same pixels where the two overlap. Mirrored,
            // out[i] takes in[-i], so a piece of the page at i takes the
            // image's bytes at in - i - 15 .. in - i, reversed.
            if (n >= 16) {
                auto pick = [&](i64 i) {
                    Bytes16 a, b;
                    if constexpr (Mirror) {
                        std::memcpy(&a, in - i - 15, 16);
                        a = reversed(a);
                    } else {
                        std::memcpy(&a, in + i, 16);
                    }
                    std::memcpy(&b, out + i, 16);
                    const Bytes16 m = reinterpret_cast<Bytes16>(a != 0);
                    return (a & m) | (b & ~m);
                };
                const Bytes16 last = pick(n - 16);
                for (i64 i = 0; i + 16 <= n; i += 16) {
                    const Bytes16 v = pick(i);
                    std::memcpy(out + i, &v, 16);
                }
                std::memcpy(out + n - 16, &last, 16);
            } else if (n >= 8) {
                const uint64_t low7 = 0x7f7f7f7f7f7f7f7fULL;
                auto pick = [&](i64 i) {
                    uint64_t a, b;
                    if constexpr (Mirror) {
                        std::memcpy(&a, in - i - 7, 8);
                        a = __builtin_bswap64(a);  // the eight bytes in reverse order
                    } else {
                        std::memcpy(&a, in + i, 8);
                    }
                    std::memcpy(&b, out + i, 8);
                    const uint64_t set = (((a & low7) + low7) | a) & ~low7;  // high bit of non-zero bytes
                    const uint64_t mask = (set >> 7) * 0xff;
                    return (a & mask) | (b & ~mask);
                };
                const uint64_t head = pick(0), last = pick(n - 8);
                std::memcpy(out, &head, 8);
                std::memcpy(out + n - 8, &last, 8);
            } else {
                for (i64 i = 0; i < n; ++i) {
                    const uint8_t v = Mirror ? in[-i] : in[i];
                    out[i] = v ? v : out[i];
                }
            }
        }
    }
}

// Image pixel (col, row from the bottom) lands on (x0 + col, y0 - row), or on
// (x0 + w - 1 - col, ...) mirrored, and on (..., y0 - (h - 1 - row)) upside
// down. Only the part on screen is visited. Opaque, every pixel is drawn,
// 0 included: for an image without a transparent pixel the same pixels, by
// plain copies.
void blit(const uint8_t* image, int w, int h, bool mirror, bool upsidedown = false, bool opaque = false) {
    uint8_t* page = target();
    if (!page || !image || w <= 0 || h <= 0) return;
    const i64 x0 = kit::cursor_x, y0 = kit::cursor_y;
    // Screen rows y0 - (h - 1) .. y0, columns x0 .. x0 + w - 1, clipped.
    const i64 top = std::max<i64>(y0 - (h - 1), 0), bottom = std::min<i64>(y0, kit::height - 1);
    const i64 left = std::max<i64>(x0, 0), right = std::min<i64>(x0 + w - 1, kit::width - 1);
    if (left > right || top > bottom) return;
    mark(kit::active_page, left, right, top, bottom);
    const i64 n = right - left + 1, rows = bottom - top + 1;
    // The image row on screen row `top`, and the column the first visible
    // pixel comes from.
    const i64 first = upsidedown ? (h - 1) - (y0 - top) : y0 - top, dir = upsidedown ? 1 : -1;
    const i64 from = mirror ? (w - 1) - (left - x0) : left - x0;
    uint8_t* out = page + top * kit::width + left;
    if (mirror) drawrows<true, false>(out, image, w, first, dir, from, rows, n);
    else if (opaque) drawrows<false, true>(out, image, w, first, dir, from, rows, n);
    else drawrows<false, false>(out, image, w, first, dir, from, rows, n);
}

void text(const char* s, int n) {
    if (!s || n <= 0) return;
    // The count the caller gives, but never past the string's end.
    int count = 0;
    while (count < n && s[count] != '\0') ++count;
    const i64 textw = 8 * i64(count);
    i64 left = kit::cursor_x;
    if (kit::xjust == 0) left -= (textw - 1) / 2;
    else if (kit::xjust == 1) left -= textw - 1;
    i64 top = i64(kit::cursor_y) - 7;
    if (kit::yjust == 0) top = i64(kit::cursor_y) - 3;
    else if (kit::yjust == 1) top = kit::cursor_y;
    if (uint8_t* page = target()) {
        if (count > 0) mark(kit::active_page, left, left + textw - 1, top, top + 7);
        const uint8_t v = ink();
        for (int i = 0; i < count; ++i) {
            const i64 gx = left + 8 * i64(i);
            if (gx + 7 < 0 || gx >= kit::width) continue;
            const uint8_t* glyph = kit::font8x8[static_cast<unsigned char>(s[i])];
            if (gx >= 0 && gx + 7 < kit::width && top >= 0 && top + 7 < kit::height) {
                // Wholly on the page (a menu redraws its lines every frame).
                uint8_t* out = page + top * kit::width + gx;
                for (int r = 0; r < 8; ++r, out += kit::width)
                    for (int bits = glyph[r], c = 0; bits; bits = (bits << 1) & 0xff, ++c)
                        if (bits & 0x80) out[c] = v;
                continue;
            }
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
        markall();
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
    if (uint8_t* page = target()) {
        join(drawn[kit::active_page], wholepage());
        std::memset(page, 0, kit::page_size);
    }
}

void fg_copypage(int source, int dest) {
    if (source < 0 || source > 2 || dest < 0 || dest > 2) return;
    settle();
    if (source != dest) {
        differ(source, dest).copy(kit::pages[dest], kit::pages[source]);
        // Else a direct write into one of the two pages was not told to
        // kit::touched().
        assert(std::memcmp(kit::pages[dest], kit::pages[source], kit::page_size) == 0);
        becomes(dest, source);
        ++kit::page_writes[dest];
    }
    if (dest == 0) present();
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
    mark(kit::active_page, std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1));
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
        if (xmajor) plot(page, m, n, v);
        else plot(page, n, m, v);
    }
}

void fg_rect(int minx, int maxx, int miny, int maxy) {
    uint8_t* page = target();
    if (!page) return;
    mark(kit::active_page, minx, maxx, miny, maxy);
    fill(page, minx, maxx, miny, maxy, ink());
}

void fg_box(int minx, int maxx, int miny, int maxy) {
    uint8_t* page = target();
    if (!page || minx > maxx || miny > maxy) return;
    mark(kit::active_page, minx, maxx, miny, maxy);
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

void fg_putimage(const uint8_t* image, int width, int height) { blit(image, width, height, false, false, true); }

// What fg_invert before fg_clpimage (or fg_flpimage) and fg_invert after it
// give, without turning the image itself.
void fg_clpimage_upsidedown(const uint8_t* image, int width, int height) { blit(image, width, height, false, true); }

void fg_flpimage_upsidedown(const uint8_t* image, int width, int height) { blit(image, width, height, true, true); }

void fg_invert(uint8_t* image, int width, int height) {
    if (!image || width <= 0 || height <= 0) return;
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(image + size_t(top) * width, image + size_t(top + 1) * width,
                         image + size_t(bottom) * width);
}

// Nearest pixel: destination column j takes source column
// round(j * (sw - 1) / (dw - 1)), so the corners map onto the corners.
namespace {

// Source index of each destination index when s pixels are scaled to d. The
// game scales with a few sizes only (the jump's 20 to 30 and 20 to 40, the
// bracket's faces 50 to 20), so each table is worked out once and kept,
// those of small sizes where they are found without a search.
const std::vector<int32_t>& scaletable(int s, int d) {
    constexpr int small = 64;
    static std::vector<int32_t> near[small + 1][small + 1];
    static std::map<std::pair<int, int>, std::vector<int32_t>> tables;
    std::vector<int32_t>& t = s <= small && d <= small ? near[s][d] : tables[{s, d}];
    if (t.empty()) {
        t.resize(size_t(d));
        for (i64 j = 0; j < d; ++j)
            t[size_t(j)] = d == 1 ? 0 : static_cast<int32_t>((2 * j * (i64(s) - 1) + (d - 1)) / (2 * (i64(d) - 1)));
    }
    return t;
}

}  // namespace

void fg_scale(const uint8_t* source, uint8_t* dest, int sw, int sh, int dw, int dh) {
    if (!source || !dest || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    const std::vector<int32_t>& rows = scaletable(sh, dh);
    const std::vector<int32_t>& cols = scaletable(sw, dw);
    const int32_t* col = cols.data();
    // An enlarged image repeats source rows: the row just made is copied
    // again, unless source and destination overlap (the source row may have
    // changed since).
    const uintptr_t s0 = reinterpret_cast<uintptr_t>(source), d0 = reinterpret_cast<uintptr_t>(dest);
    const bool apart = d0 >= s0 + uintptr_t(sw) * uintptr_t(sh) || d0 + uintptr_t(dw) * uintptr_t(dh) <= s0;
    for (i64 r = 0; r < dh; ++r) {
        uint8_t* out = dest + r * dw;
        if (apart && r > 0 && rows[size_t(r)] == rows[size_t(r - 1)]) {
            std::memcpy(out, out - dw, size_t(dw));
            continue;
        }
        const uint8_t* in = source + i64(rows[size_t(r)]) * sw;
        for (i64 c = 0; c < dw; ++c) out[c] = in[col[c]];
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
