// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/viewport.h"

using host::viewport_rect;
using host::ViewRect;
using host::window_to_screen;

TEST(Viewport, IntegerScaleOf4By3LetterboxedAndCentred) {
    struct Case {
        int w, h;
        ViewRect r;
    } cases[] = {
        {960, 720, {0, 0, 960, 720}},        // exactly 3x
        {320, 240, {0, 0, 320, 240}},        // 1x: 200 rows shown as 240
        {1920, 1080, {320, 60, 1280, 960}},  // 4x, bars on all sides
        {1000, 2000, {20, 640, 960, 720}},   // tall window: width decides
        {959, 720, {159, 120, 640, 480}},    // one pixel short of 3x
        {640, 200, {187, 0, 266, 200}},      // below 1x: largest 4:3 fit
        {100, 300, {0, 112, 100, 75}},      {1, 1, {0, 0, 1, 1}}, {0, 500, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ViewRect r = viewport_rect(c.w, c.h);
        EXPECT_EQ(r.x, c.r.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.r.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.w, c.r.w) << c.w << "x" << c.h;
        EXPECT_EQ(r.h, c.r.h) << c.w << "x" << c.h;
    }
}

// The fit scaling fills the window, with whole window rows per picture row
// where that costs at most an eighth of the height.
TEST(Viewport, FitFillsTheWindowWithEvenRowsWherePossible) {
    struct Case {
        int w, h;
        ViewRect r;
    } cases[] = {
        {1920, 1080, {293, 40, 1333, 1000}},  // 5 rows each: 1000 of 1080
        {2560, 1440, {346, 20, 1867, 1400}},  // 7 rows each
        {800, 600, {0, 0, 800, 600}},         // 3 rows each, exactly
        {1024, 768, {0, 0, 1024, 768}},       // 3 would give up 168 rows: the whole height
        {960, 720, {0, 0, 960, 720}},        {1000, 2000, {0, 625, 1000, 750}},  // tall window: width decides
        {320, 200, {26, 0, 267, 200}},       {100, 300, {0, 112, 100, 75}},     {0, 500, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ViewRect r = viewport_rect(c.w, c.h, host::Scaling::fit);
        EXPECT_EQ(r.x, c.r.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.r.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.w, c.r.w) << c.w << "x" << c.h;
        EXPECT_EQ(r.h, c.r.h) << c.w << "x" << c.h;
        if (r.h % 200 == 0) continue;
        // Otherwise no row is more than a pixel taller than another.
        int lo = 1 << 30, hi = 0;
        for (int y = 0; y < 200; y++) {
            const int rows = (y + 1) * r.h / 200 - y * r.h / 200;
            lo = std::min(lo, rows);
            hi = std::max(hi, rows);
        }
        EXPECT_LE(hi - lo, 1) << c.w << "x" << c.h;
    }
}

TEST(Viewport, WindowPositionsMapToScreenPixelsAndClamp) {
    ViewRect r = viewport_rect(1920, 1080);  // 1280 x 960 at (320, 60): 4 x 4.8 per pixel
    struct Case {
        int wx, wy, x, y;
    } cases[] = {
        {320, 60, 0, 0},        {323, 64, 0, 0},        {324, 65, 1, 1},
        {1599, 1019, 319, 199}, {960, 540, 160, 100},  // the centre
        {0, 0, 0, 0},           {319, 59, 0, 0},       // on the bars: clamped
        {1919, 1079, 319, 199}, {1600, 1020, 319, 199}, {-50, 500, 0, 91},
        {5000, -7, 319, 0},  // outside the window (dragged out)
    };
    for (const Case& c : cases) {
        int x, y;
        window_to_screen(r, c.wx, c.wy, x, y);
        EXPECT_EQ(x, c.x) << c.wx << "," << c.wy;
        EXPECT_EQ(y, c.y) << c.wx << "," << c.wy;
    }
    int x = 5, y = 5;
    window_to_screen(viewport_rect(0, 0), 10, 10, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(Viewport, PageColoursSpreadFromSixBits) {
    std::vector<uint8_t> page(320 * 200, 0), pal(768, 0);
    pal[3 * 9 + 0] = 63;
    pal[3 * 9 + 1] = 32;
    pal[3 * 9 + 2] = 1;
    page[199 * 320 + 319] = 9;
    std::vector<uint32_t> out(400 * 200, 0x12345678u);
    host::page_to_argb(page.data(), pal.data(), out.data(), 400);
    EXPECT_EQ(out[0], 0xFF000000u);
    EXPECT_EQ(out[199 * 400 + 319], 0xFFFF8204u);
    EXPECT_EQ(out[199 * 400 + 320], 0x12345678u);  // beyond the row: untouched
}
