// SPDX-License-Identifier: MIT
// The graphics kit: placement, transparency and clipping of images and text,
// lines and rectangles, page copies, the palette and the pointer.
#include <gtest/gtest.h>

#include <climits>
#include <numeric>
#include <string>

#include "screen/board.h"
#include "screen/kit.h"
#include "screen_host.h"

using screentest::changed;
using screentest::KitState;
using screentest::page;

namespace {

// Fill pages 0 and 2 with a pattern; drawing goes to page 1 (blank).
void guard_pages() {
    // The pattern runs from 7 to 19. The image value 200 and the ink 3 used by the clipping test
    // lie outside that range, so a stray write of either changes whichever guard byte it hits.
    for (int p : {0, 2})
        for (int i = 0; i < kit::page_size; ++i) kit::pages[p][i] = static_cast<uint8_t>(7 + i % 13);
    // Callers rely on page 1 being active afterwards; they draw without choosing a page again.
    fg_setpage(1);
}
// Must use the same formula as guard_pages(). A failed ASSERT leaves this helper but not the
// calling test, so the call belongs at the end of the test.
void expect_guards_intact() {
    for (int p : {0, 2})
        for (int i = 0; i < kit::page_size; ++i)
            ASSERT_EQ(kit::pages[p][i], static_cast<uint8_t>(7 + i % 13)) << "page " << p << " byte " << i;
}

// Widening w first makes the product a size_t rather than an int.
std::vector<uint8_t> solid(int w, int h, uint8_t v) { return std::vector<uint8_t>(size_t(w) * h, v); }

}  // namespace

// KitState has already run the start-up when the body begins, so the counters on the host show
// exactly what its constructor caused: one switch to graphics mode.
TEST(GraphicsKit, StartUpLeavesPageZeroShownPageTwoActiveAndBlankPages) {
    KitState k;
    EXPECT_EQ(k.host.graphics_modes, 1);
    EXPECT_EQ(kit::visible_page, 0);
    EXPECT_EQ(kit::active_page, 2);
    EXPECT_TRUE(kit::graphics_mode);
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < kit::page_size; ++i) ASSERT_EQ(kit::pages[p][i], 0);
    fg_setmode(3);
    EXPECT_EQ(k.host.text_modes, 1);
    EXPECT_FALSE(kit::graphics_mode);
}

// Setting the mode also makes page 0 active again, and drawing there has no effect. Code that sets
// the mode has to choose a drawing page afterwards, as KitState does.
TEST(GraphicsKit, SetModeClearsPagesAndRestoresTheDefaultPalette) {
    KitState k;
    kit::pages[2][123] = 9;
    // Entry 5 is changed first; without that the comparison below would pass even if the mode
    // switch left the palette alone.
    fg_setrgb(5, 1, 2, 3);
    fg_setmode(20);
    EXPECT_EQ(kit::pages[2][123], 0);
    EXPECT_EQ(kit::active_page, 0);
    EXPECT_EQ(0, std::memcmp(kit::palette, kit::vga_default_palette, 768));
}

TEST(GraphicsKit, DefaultPaletteHasTheVgaEntries) {
    struct Entry {
        int index, r, g, b;
    };
    // clang-format off
    const Entry entries[] = {
        {0, 0, 0, 0},       {1, 0, 0, 42},     {4, 42, 0, 0},     {6, 42, 21, 0},   {8, 21, 21, 21},
        {10, 21, 63, 21},   {11, 21, 63, 63},  {14, 63, 63, 21},  {15, 63, 63, 63}, {16, 0, 0, 0},
        {19, 11, 11, 11},   {22, 20, 20, 20},  {26, 36, 36, 36},  {31, 63, 63, 63}, {32, 0, 0, 63},
        {40, 63, 0, 0},     {44, 63, 63, 0},   {56, 31, 31, 63},  {80, 45, 45, 63}, {103, 45, 49, 63},
        {104, 0, 0, 28},    {112, 28, 0, 0},   {176, 0, 0, 16},   {219, 8, 16, 14}, {247, 11, 12, 16},
        {248, 0, 0, 0},     {255, 0, 0, 0},
    };
    // clang-format on
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.index);
        // An entry takes three bytes, red, green and blue, from 3 * index on. Index 19 is at bytes
        // 57 to 59, and components run from 0 to 63.
        EXPECT_EQ(kit::vga_default_palette[3 * e.index], e.r);
        EXPECT_EQ(kit::vga_default_palette[3 * e.index + 1], e.g);
        EXPECT_EQ(kit::vga_default_palette[3 * e.index + 2], e.b);
    }
}

TEST(GraphicsKit, SetRgbReachesTheHostOnlyInGraphicsMode) {
    KitState k;
    fg_setrgb(229, 10, 20, 30);
    // The count is 1 and not more because the start-up's own palette set-up does not go through
    // palette_changed.
    EXPECT_EQ(k.host.palette_changes, 1);
    EXPECT_EQ(k.host.shown_palette[3 * 229 + 2], 30);
    // Out-of-range components are held to 0..63; bad indices change nothing.
    fg_setrgb(230, 99, -5, 63);
    EXPECT_EQ(kit::palette[3 * 230], 63);
    EXPECT_EQ(kit::palette[3 * 230 + 1], 0);
    const std::vector<uint8_t> before(kit::palette, kit::palette + 768);
    // 256 and -1 are the nearest indices outside the table. Entry 256 would begin at byte 768,
    // just past the end of the palette.
    fg_setrgb(256, 1, 1, 1);
    fg_setrgb(-1, 1, 1, 1);
    EXPECT_EQ(0, std::memcmp(before.data(), kit::palette, 768));
    fg_setmode(3);
    // The count is taken after the switch to text mode, so only the fg_setrgb call that follows
    // can change it.
    const int n = k.host.palette_changes;
    fg_setrgb(229, 1, 1, 1);
    EXPECT_EQ(k.host.palette_changes, n);
}

// This is the way a screen is put together: a background kept on page 2, copied to page 1, drawn
// over there, then copied to page 0. Page 2 must come out unchanged so that the next picture can
// start from it.
TEST(GraphicsKit, CopyToPageZeroPresentsAndLeavesTheSourceAlone) {
    KitState k;
    fg_setpage(2);
    fg_setcolor(44);
    // The arguments are min x, max x, min y, max y, with both ends included, not two corner
    // points.
    fg_rect(10, 20, 10, 20);
    const auto bg = page(2);
    fg_copypage(2, 1);
    // A copy between hidden pages must not reach the host; the copy to page 0 below is what
    // presents.
    EXPECT_EQ(k.host.presents, 0);
    fg_setpage(1);
    fg_setcolor(9);
    fg_rect(0, 319, 100, 100);
    fg_copypage(1, 0);
    EXPECT_EQ(k.host.presents, 1);
    EXPECT_EQ(page(2), bg);
    EXPECT_EQ(page(0), page(1));
    EXPECT_EQ(k.host.shown, page(1));
    EXPECT_EQ(kit::pixel(0, 15, 15), 44);
    EXPECT_EQ(kit::pixel(0, 3, 100), 9);
}

// Page 0 changes through fg_copypage instead. With page 0 active, the drawing calls must be
// dropped without an error and without presenting anything.
TEST(GraphicsKit, NothingIsEverDrawnOnPageZero) {
    KitState k;
    fg_setpage(0);
    fg_setcolor(5);
    fg_erase();
    fg_rect(0, 319, 0, 199);
    fg_box(0, 10, 0, 10);
    fg_move(0, 0);
    fg_draw(100, 100);
    fg_move(50, 50);
    fg_printc("ABC", 3);
    const auto img = solid(20, 20, 3);
    fg_clpimage(img.data(), 20, 20);
    fg_flpimage(img.data(), 20, 20);
    for (int i = 0; i < kit::page_size; ++i) ASSERT_EQ(kit::pages[0][i], 0);
    EXPECT_EQ(k.host.presents, 0);
}

TEST(GraphicsKit, ImagesAreStoredBottomRowFirstAndPlacedByTheirLowerLeftPixel) {
    KitState k;
    fg_setpage(1);
    // 3 x 2 image: bottom row 1 2 3, top row 4 5 6.
    const uint8_t img[6] = {1, 2, 3, 4, 5, 6};
    // Byte r * w + c goes to (x + c, y - r). The value 6 is byte 5, so row 1 and column 2, and
    // lands on (12, 49).
    fg_move(10, 50);
    fg_clpimage(img, 3, 2);
    EXPECT_EQ(kit::pixel(1, 10, 50), 1);
    EXPECT_EQ(kit::pixel(1, 12, 50), 3);
    EXPECT_EQ(kit::pixel(1, 10, 49), 4);
    EXPECT_EQ(kit::pixel(1, 12, 49), 6);
    // Mirrored: the rightmost column lands at the cursor's x.
    fg_move(20, 50);
    // Mirroring sends column c to x + w - 1 - c, so the value 3 in column 2 lands on x = 20. The
    // rows still run upwards from the cursor.
    fg_flpimage(img, 3, 2);
    EXPECT_EQ(kit::pixel(1, 20, 50), 3);
    EXPECT_EQ(kit::pixel(1, 22, 50), 1);
    EXPECT_EQ(kit::pixel(1, 20, 49), 6);
    EXPECT_EQ(kit::pixel(1, 22, 49), 4);
}

TEST(GraphicsKit, ZeroPixelsAreTransparent) {
    KitState k;
    fg_setpage(1);
    fg_setcolor(77);
    fg_rect(0, 319, 0, 199);
    std::vector<uint8_t> img(400, 0);
    img[0] = 9;    // bottom-left
    img[399] = 8;  // top-right
    for (bool mirror : {false, true}) {
        // Both passes draw at the same place without clearing in between. The mirrored image must
        // leave the two pixels of the plain one, which gives the count of 4 below.
        fg_move(100, 100);
        (mirror ? fg_flpimage : fg_clpimage)(img.data(), 20, 20);
    }
    const auto c = changed(1, std::vector<uint8_t>(kit::page_size, 77));
    EXPECT_EQ(c.count, 4);
    EXPECT_EQ(kit::pixel(1, 100, 100), 9);
    // Byte 399 is row 19, column 19, so it lands on (100 + 19, 100 - 19). Mirrored, it lands on
    // (100, 81).
    EXPECT_EQ(kit::pixel(1, 119, 81), 8);
    EXPECT_EQ(kit::pixel(1, 119, 100), 9);
    EXPECT_EQ(kit::pixel(1, 100, 81), 8);
}

// The 20 x 20 image covers x from a - 10 to a + 9 and y from b - 9 to b + 10 before clipping. At
// (-9, 5) that is x -19 to 0 and y -4 to 15, so one column of 16 pixels remains.
TEST(GraphicsKit, PointerIsClippedAtTheScreenEdge) {
    KitState k;
    fg_setpage(1);
    // No byte may be zero here, since a transparent pixel would shrink the box or the count. Image
    // 0 is shared state, so the test fills it itself.
    std::fill(&pic20[0][0], &pic20[0][0] + 400, uint8_t(15));
    struct Case {
        int a, b, minx, maxx, miny, maxy;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, 0, 9, 0, 10},
        {100, 100, 90, 109, 91, 110},
        {319, 199, 309, 319, 190, 199},
        {-9, 5, 0, 0, 0, 15},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "printmouse(" << c.a << ", " << c.b << ")");
        fg_erase();
        printmouse(c.a, c.b);
        const auto ch = changed(1, std::vector<uint8_t>(kit::page_size, 0));
        EXPECT_EQ(ch.minx, c.minx);
        EXPECT_EQ(ch.maxx, c.maxx);
        EXPECT_EQ(ch.miny, c.miny);
        EXPECT_EQ(ch.maxy, c.maxy);
        // The count equals the area of the box, which shows that the visible part has no holes.
        EXPECT_EQ(ch.count, (c.maxx - c.minx + 1) * (c.maxy - c.miny + 1));
    }
    // The point (a, b) is image column 10, row 10 from the bottom.
    std::fill(&pic20[0][0], &pic20[0][0] + 400, uint8_t(0));
    // Byte 210 is row 10, column 10, the single pixel set, so its place on the page gives the
    // anchor directly.
    pic20[0][10 * 20 + 10] = 33;
    fg_erase();
    printmouse(100, 100);
    EXPECT_EQ(kit::pixel(1, 100, 100), 33);
    EXPECT_EQ(changed(1, std::vector<uint8_t>(kit::page_size, 0)).count, 1);
}

// Images anywhere, even wildly off screen, touch only the visible part of the
// active page.
TEST(GraphicsKit, ImagesAndTextNeverWriteOutsideThePage) {
    KitState k;
    guard_pages();
    const auto img = solid(50, 50, 200);
    struct Case {
        // At (-25, 24) the image spans x -25 to 24 and y -25 to 24, so 25 x 25 pixels show. At
        // (-49, 199) one column remains, 50 rows high.
        int x, y, visible;  // visible pixel count of a 50 x 50 image
    };
    // clang-format off
    const Case cases[] = {
        {-25, 24, 25 * 25},  {295, 224, 25 * 25}, {-49, 199, 50},     {319, 0, 1},
        {-50, 100, 0},       {320, 100, 0},       {100, -1, 0},       {100, 249, 0},
        {INT_MIN, INT_MIN, 0}, {INT_MAX, INT_MAX, 0}, {INT_MIN, 100, 0}, {100, INT_MAX, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at (" << c.x << ", " << c.y << ")");
        for (bool mirror : {false, true}) {
            fg_erase();
            fg_move(c.x, c.y);
            (mirror ? fg_flpimage : fg_clpimage)(img.data(), 50, 50);
            EXPECT_EQ(changed(1, std::vector<uint8_t>(kit::page_size, 0)).count, c.visible);
        }
        fg_erase();
        fg_setcolor(3);
        fg_move(c.x, c.y);
        // Text, rectangles and lines are not counted here; for them the test asks that the calls
        // return and leave the guard pages intact.
        fg_printc("\xdb\xdb\xdb\xdb\xdb\xdb\xdb", 7);
        fg_print("\xdb\xdb\xdb", 3);
        // Near INT_MAX the far edge is held at INT_MAX, because c.x + 5 would overflow a signed
        // int, which is undefined.
        const int x5 = c.x > INT_MAX - 5 ? INT_MAX : c.x + 5, y5 = c.y > INT_MAX - 5 ? INT_MAX : c.y + 5;
        fg_rect(c.x, x5, c.y, y5);
        fg_box(c.x, x5, c.y, y5);
        // Dividing by -3 turns the sign without overflow. Negating INT_MIN would not fit in an
        // int, while INT_MIN / -3 does.
        fg_draw(c.x / 2, c.y / -3);
    }
    expect_guards_intact();
}

TEST(GraphicsKit, JustifiedTextPlacement) {
    KitState k;
    fg_setpage(1);
    fg_setcolor(14);
    struct Case {
        int xjust, n, x, left, right;
    };
    // clang-format off
    const Case cases[] = {
        {0, 5, 25, 6, 45},  // centred: left column x - (8n - 1) div 2
        {0, 3, 25, 14, 37},
        {0, 1, 159, 156, 163},
        {-1, 5, 25, 25, 64},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " characters, xjust " << c.xjust);
        fg_erase();
        fg_justify(c.xjust, -1);
        fg_move(c.x, 50);
        // The string holds five blocks and the count picks how many are drawn. For n = 3 and x =
        // 25 the left column is 25 - 23 / 2 = 14 and the right one 14 + 23 = 37.
        fg_printc("\xdb\xdb\xdb\xdb\xdb", c.n);  // full blocks show the cells
        const auto ch = changed(1, std::vector<uint8_t>(kit::page_size, 0));
        EXPECT_EQ(ch.minx, c.left);
        EXPECT_EQ(ch.maxx, c.right);
        EXPECT_EQ(ch.miny, 43);  // yjust -1: the bottom row is the cursor's y
        EXPECT_EQ(ch.maxy, 50);
        EXPECT_EQ(kit::pixel(1, c.left, 50), 14);
        // The cursor moves on by the width of the text from where it was set, not from the left
        // column, even when the text is centred.
        EXPECT_EQ(kit::cursor_x, c.x + 8 * c.n);
    }
}

TEST(GraphicsKit, TextDrawsOnlyTheGlyphsSetPixelsAndClips) {
    KitState k;
    fg_setpage(1);
    fg_setcolor(50);
    fg_rect(0, 319, 0, 199);
    fg_setcolor(4);
    fg_justify(-1, -1);
    fg_move(-3, 7);  // half off the left and top edges
    fg_printc("A", 1);
    int set = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const int x = -3 + c, y = r;
            // Bit 7 is the leftmost pixel of a glyph row. The first three columns fall at x -3 to
            // -1 and are skipped below.
            const bool on = kit::font8x8[0x41][r] & (0x80 >> c);
            if (x < 0) continue;
            // Where the glyph has no bit, the 50 underneath must still show; text does not fill
            // its background.
            EXPECT_EQ(kit::pixel(1, x, y), on ? 4 : 50) << x << "," << y;
            set += on;
        }
    // Guards against a blank glyph, with which the loop above would pass without any ink having
    // been checked.
    EXPECT_GT(set, 0);
    // The count never runs past the end of the string.
    fg_setcolor(50);
    fg_rect(0, 319, 0, 199);
    fg_setcolor(4);
    fg_justify(0, -1);
    fg_move(100, 20);
    // Two characters are there although 200 are asked for. The width is 16, so the text runs from
    // 100 - 7 = 93 to 108.
    fg_printc("\xdb\xdb", 200);
    const auto ch = changed(1, std::vector<uint8_t>(kit::page_size, 50));
    EXPECT_EQ(ch.minx, 100 - 15 / 2);
    EXPECT_EQ(ch.maxx, 100 - 15 / 2 + 15);
}

TEST(GraphicsKit, BoxDrawsOnlyTheBorder) {
    KitState k;
    fg_setpage(1);
    fg_setcolor(8);
    fg_rect(0, 319, 0, 199);
    fg_setcolor(220);
    fg_box(0, 51, 80, 103);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool inside = x >= 0 && x <= 51 && y >= 80 && y <= 103;
            const bool border = inside && (x == 0 || x == 51 || y == 80 || y == 103);
            // Looks at the whole page, so a filled inside and a stray pixel outside the box both
            // fail.
            ASSERT_EQ(kit::pixel(1, x, y), border ? 220 : 8) << x << "," << y;
        }
    // An empty rectangle (min above max) draws nothing.
    const auto before = page(1);
    // The colour is still 220, which the page has only on the border of the first box, so a pixel
    // drawn elsewhere by either call would show as a difference.
    fg_box(10, 5, 10, 20);
    fg_rect(10, 20, 30, 29);
    EXPECT_EQ(page(1), before);
}

TEST(GraphicsKit, DrawIncludesBothEndsAndLeavesTheCursorAtTheEnd) {
    KitState k;
    fg_setpage(1);
    fg_setcolor(1);
    struct Line {
        int x0, y0, x1, y1;
    };
    // clang-format off
    const Line lines[] = {
        {10, 10, 10, 10}, {10, 10, 30, 10}, {30, 40, 10, 40}, {5, 5, 5, 60},  {5, 60, 5, 5},
        {0, 0, 319, 199}, {319, 0, 0, 199}, {20, 20, 27, 90}, {90, 20, 13, 27}, {100, 100, 137, 88},
    };
    // clang-format on
    for (const Line& l : lines) {
        SCOPED_TRACE(testing::Message() << "(" << l.x0 << "," << l.y0 << ")-(" << l.x1 << "," << l.y1 << ")");
        fg_erase();
        fg_move(l.x0, l.y0);
        fg_draw(l.x1, l.y1);
        EXPECT_EQ(kit::cursor_x, l.x1);
        EXPECT_EQ(kit::cursor_y, l.y1);
        EXPECT_EQ(kit::pixel(1, l.x0, l.y0), 1);
        EXPECT_EQ(kit::pixel(1, l.x1, l.y1), 1);
        // One pixel per step along the longer axis, each column (or row) once.
        const int dx = std::abs(l.x1 - l.x0), dy = std::abs(l.y1 - l.y0);
        // A line has one pixel more than it has steps: (100,100)-(137,88) has dx 37 and dy 12, so
        // 38 pixels. A line from a point to itself has 0 steps and 1 pixel.
        const int steps = std::max(dx, dy);
        EXPECT_EQ(changed(1, std::vector<uint8_t>(kit::page_size, 0)).count, steps + 1);
        for (int i = 0; i <= steps; ++i) {
            int hits = 0;
            // For a flat line the step fixes the column and all 200 rows are searched; for a steep
            // one it fixes the row and all 320 columns are. One hit per step rules out both gaps
            // and doubled pixels.
            for (int j = 0; j < (dx >= dy ? 200 : 320); ++j) {
                const int x = dx >= dy ? l.x0 + (l.x1 > l.x0 ? i : -i) : j;
                const int y = dx >= dy ? j : l.y0 + (l.y1 > l.y0 ? i : -i);
                hits += kit::pixel(1, x, y) == 1;
            }
            EXPECT_EQ(hits, 1) << "step " << i;
        }
    }
    // A line from far off screen draws its visible part and returns at once.
    fg_erase();
    // The distance between these ends does not fit in an int, and walking it pixel by pixel would
    // take about four thousand million steps. What must remain is row 50 across the 320 columns.
    fg_move(INT_MIN, 50);
    fg_draw(INT_MAX, 50);
    const auto ch = changed(1, std::vector<uint8_t>(kit::page_size, 0));
    EXPECT_EQ(ch.count, 320);
    EXPECT_EQ(ch.miny, 50);
    EXPECT_EQ(ch.maxy, 50);
}

TEST(GraphicsKit, InvertTurnsAnImageUpsideDownInPlace) {
    std::vector<uint8_t> img(40 * 40);
    // Rows repeat only 32 rows apart, as 32 * 40 is a multiple of 256. Rows r and 39 - r are an
    // odd distance apart, so the two rows of a swapped pair differ.
    for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<uint8_t>(i);  // wraps at 256 on purpose
    const auto orig = img;
    fg_invert(img.data(), 40, 40);
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 40; ++c) ASSERT_EQ(img[r * 40 + c], orig[(39 - r) * 40 + c]);
    // Inverting twice must give the image back, so no byte may be lost in the swap.
    fg_invert(img.data(), 40, 40);
    EXPECT_EQ(img, orig);
    // An odd height keeps its middle row.
    std::vector<uint8_t> odd = {1, 1, 2, 2, 3, 3};
    fg_invert(odd.data(), 2, 3);
    EXPECT_EQ(odd, (std::vector<uint8_t>{3, 3, 2, 2, 1, 1}));
    // Rows shorter and longer than the pieces it swaps at a time, and wider
    // than the page.
    for (int w : {1, 15, 16, 17, 33, 700})
        for (int h : {3, 4}) {
            SCOPED_TRACE(testing::Message() << w << " x " << h);
            std::vector<uint8_t> im(size_t(w) * h);
            // The pattern repeats after 251 bytes, a prime. No width here times a row distance of
            // 1 to 3 is a multiple of it, so the rows of an image differ from one another.
            for (size_t i = 0; i < im.size(); ++i) im[i] = static_cast<uint8_t>(i * 13 % 251);
            const auto flat = im;
            fg_invert(im.data(), w, h);
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c) ASSERT_EQ(im[r * w + c], flat[(h - 1 - r) * w + c]) << r << "," << c;
        }
}

// Each destination pixel takes the nearest source pixel, rows as columns:
// index j of d takes round(j * (s - 1) / (d - 1)) of s, halves rounded up.
TEST(GraphicsKit, ScaleTakesTheNearestSourcePixel) {
    struct Size {
        int sw, sh, dw, dh;
    };
    // Covers growing, shrinking, uneven sides and a target of one pixel.
    const Size sizes[] = {{20, 20, 30, 30}, {20, 20, 40, 40}, {50, 50, 20, 20}, {3, 2, 7, 5}, {4, 9, 1, 1}};
    // Adding d - 1 before dividing by 2 * (d - 1) rounds halves up in whole numbers. For s = 2, d
    // = 5, j = 2 the exact place is 0.5 and (4 + 4) / 8 gives 1. A target of length 1 would divide
    // by zero, so it takes index 0.
    auto nearest = [](int j, int s, int d) { return d == 1 ? 0 : (2 * j * (s - 1) + (d - 1)) / (2 * (d - 1)); };
    for (const Size& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh);
        std::vector<uint8_t> src(size_t(s.sw) * s.sh);
        for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 37 % 256);
        std::vector<uint8_t> dst(size_t(s.dw) * s.dh);
        fg_scale(src.data(), dst.data(), s.sw, s.sh, s.dw, s.dh);
        for (int r = 0; r < s.dh; ++r)
            for (int c = 0; c < s.dw; ++c)
                ASSERT_EQ(dst[size_t(r) * s.dw + c],
                          src[size_t(nearest(r, s.sh, s.dh)) * s.sw + nearest(c, s.sw, s.dw)])
                    << r << "," << c;
    }
}

TEST(GraphicsKit, ScaleMapsCornersToCornersAndCopiesValues) {
    struct Size {
        int sw, sh, dw, dh;
    };
    const Size sizes[] = {{20, 20, 30, 30}, {20, 20, 40, 40}, {50, 50, 20, 20}, {20, 20, 20, 20}, {3, 2, 7, 5}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh);
        std::vector<uint8_t> src(size_t(s.sw) * s.sh);
        // The values run from 1 to 251, which leaves 0 free to mark the transparent corner set
        // below.
        for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i % 251 + 1);
        src[0] = 0;  // a transparent corner stays transparent
        // One byte more than the target needs, holding 0xEE, so a write just past the end is
        // noticed.
        std::vector<uint8_t> dst(size_t(s.dw) * s.dh + 1, 0xEE);
        fg_scale(src.data(), dst.data(), s.sw, s.sh, s.dw, s.dh);
        EXPECT_EQ(dst[0], 0);
        EXPECT_EQ(dst[s.dw - 1], src[s.sw - 1]);
        EXPECT_EQ(dst[size_t(s.dh - 1) * s.dw], src[size_t(s.sh - 1) * s.sw]);
        EXPECT_EQ(dst[size_t(s.dw) * s.dh - 1], src.back());
        EXPECT_EQ(dst.back(), 0xEE);  // nothing past the destination
        // Every destination pixel is some source pixel, taken in order: along
        // a row the source column never goes back.
        for (int r = 0; r < s.dh; ++r) {
            int last = -1;
            for (int c = 0; c < s.dw; ++c) {
                const uint8_t v = dst[size_t(r) * s.dw + c];
                int col = -1;
                // Searching starts at the column found last, since a 400-byte source repeats its
                // values after 251 bytes and an earlier column could match by chance. If nothing
                // from there on matches, col stays -1 and the check fails once last is 0 or more.
                for (int sc = std::max(last, 0); sc < s.sw && col < 0; ++sc)
                    for (int sr = 0; sr < s.sh; ++sr)
                        if (src[size_t(sr) * s.sw + sc] == v) col = sc;
                ASSERT_GE(col, last) << "row " << r << " col " << c;
                last = col;
            }
        }
        // Growing drops nothing: every source pixel shows up.
        if (s.dw >= s.sw && s.dh >= s.sh) {
            // The search stops before the guard byte. 0xEE is also a value of the larger sources,
            // and finding it in the guard would hide a dropped pixel.
            for (uint8_t v : src) EXPECT_NE(std::find(dst.begin(), dst.end() - 1, v), dst.end() - 1);
        }
    }
}

TEST(GraphicsKit, MouseIsClampedToItsLimits) {
    KitState k;
    fg_mouseini();
    struct Case {
        int hx, hy, minx, maxx, miny, maxy, x, y;
    };
    // clang-format off
    const Case cases[] = {
        {-5, 250, 0, 319, 0, 199, 0, 199},
        {160, 100, 0, 319, 0, 199, 160, 100},
        {10, 5, 69, 247, 10, 189, 69, 10},
        {300, 195, 69, 247, 10, 189, 247, 189},
        {100, 100, 69, 247, 10, 189, 100, 100},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "host (" << c.hx << "," << c.hy << ")");
        // The limits include both ends and apply when the position is read: with x limited to
        // 69..247 and y to 10..189, a host pointer at (10, 5) is reported as (69, 10).
        fg_mouselim(c.minx, c.maxx, c.miny, c.maxy);
        k.host.mx = c.hx;
        k.host.my = c.hy;
        k.host.mb = 2;
        // Starting from -1 shows an output that fg_mousepos failed to set, as no case expects that
        // value.
        int x = -1, y = -1, b = -1;
        fg_mousepos(&x, &y, &b);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(b, 2);
    }
    // The last case left the narrow limits in force, so the check of the right edge below really
    // tests that they are reset.
    EXPECT_NE(fg_mouseini(), 0);
    EXPECT_EQ(kit::mouse_maxx, 319);  // mouse start-up restores the full screen
}

// A few glyphs whose shape is fixed by code page 437 itself: a wrong table
// (another code page, shifted codes) fails here.
TEST(GraphicsKit, FontIsCodePage437) {
    struct Glyph {
        int code;
        // Rows from top to bottom, with bit 7 at the left: 0xF0 in each row is the left half
        // block, and the underscore has ink in the last row alone.
        uint8_t rows[8];
    };
    // clang-format off
    const Glyph glyphs[] = {
        {0x00, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0x20, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0xFF, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0xDC, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0xDD, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},
        {0xB3, {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18}},
        {0xC4, {0, 0, 0, 0, 0xFF, 0, 0, 0}},
        {0xC5, {0x18, 0x18, 0x18, 0x18, 0xFF, 0x18, 0x18, 0x18}},
        {0x5F, {0, 0, 0, 0, 0, 0, 0, 0xFF}},  // '_'
    };
    // clang-format on
    for (const Glyph& g : glyphs)
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(kit::font8x8[g.code][r], g.rows[r]) << std::hex << g.code << " row " << r;
    // Every printable character and every graphic of the control range has ink.
    for (int c = 1; c < 256; ++c) {
        // Space and 0xFF are blank by the table above, as is code 0, which the loop leaves out by
        // starting at 1.
        if (c == 0x20 || c == 0xFF) continue;
        int ink = 0;
        for (int r = 0; r < 8; ++r) ink |= kit::font8x8[c][r];
        EXPECT_NE(ink, 0) << std::hex << c;
    }
}

// Every pixel of a mixed image (zeros among all byte values, odd width) over
// a patterned page, whole and clipped, plain and mirrored.
TEST(GraphicsKit, MixedImagesKeepWhatLiesUnderTheirZeros) {
    KitState k;
    // Widths below, at and past the sizes the blit takes at a time (8, 16),
    // whole and clipped at either edge.
    const int widths[] = {1, 5, 8, 12, 16, 20, 37};
    // These give a whole image, cuts at the left and right edges and, at -20 with widths up to 20,
    // one wholly off the page. At 313 a width of 37 leaves 7 columns visible.
    const int xs[] = {40, -3, 290, 313, -20};
    const int h = 5;
    for (int w : widths) {
        std::vector<uint8_t> img(w * h);
        // Every third byte is zero, and the | 1 keeps the others from becoming zero by accident,
        // so the holes are exactly where i is a multiple of 3.
        for (int i = 0; i < w * h; ++i) img[i] = (i * 7) % 3 == 0 ? 0 : static_cast<uint8_t>((i * 53) % 256 | 1);
        if (w > 2) {
            // Bytes with the top bit set are negative when read as signed. They sit beside the
            // zero at index 0, so a blit that tests for "greater than zero" would lose them.
            img[1] = 0x80;
            img[2] = 0xFF;
        }
        for (int x0 : xs)
            for (bool mirror : {false, true}) {
                SCOPED_TRACE(testing::Message() << "width " << w << ", x " << x0 << (mirror ? " mirrored" : ""));
                fg_setpage(1);
                // The page holds 1 to 7 and no zero, so a transparent pixel written as 0 cannot
                // pass for the background.
                for (int i = 0; i < kit::page_size; ++i) kit::pages[1][i] = static_cast<uint8_t>(i % 7 + 1);
                const int y0 = 60;
                fg_move(x0, y0);
                (mirror ? fg_flpimage : fg_clpimage)(img.data(), w, h);
                // The image fills y 56 to 60; the rows checked go past it on both sides to catch a
                // blit that writes a row too many.
                for (int y = y0 - 10; y <= y0 + 5; ++y)
                    for (int x = 0; x < kit::width; ++x) {
                        // Works back from the screen to the image. With width 5 at x0 = -3, screen
                        // column 0 is image column 3 when plain and 4 - 3 = 1 when mirrored, so
                        // clipping must skip columns at the correct end.
                        const int col = mirror ? w - 1 - (x - x0) : x - x0, row = y0 - y;
                        const bool inside = x - x0 >= 0 && x - x0 < w && row >= 0 && row < h;
                        const uint8_t under = static_cast<uint8_t>((y * kit::width + x) % 7 + 1);
                        const uint8_t v = inside ? img[row * w + col] : 0;
                        // A zero in the image and a place outside it are treated alike: both must
                        // still show the page's own pattern.
                        ASSERT_EQ(kit::pixel(1, x, y), v ? v : under) << x << "," << y;
                    }
            }
    }
}
