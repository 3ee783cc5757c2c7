// SPDX-License-Identifier: MIT
#include "host/viewport.h"

#include <algorithm>
#include <cstddef>

#include "host/colour.h"

namespace host {

// Turns a window size into the picture's rectangle, which window_to_screen takes to map a pointer
// position back to a page pixel. An empty window yields a zero rectangle, answered there with 0,
// 0. Separately, page_to_argb converts colours at 320 x 200, unscaled.
ViewRect viewport_rect(int window_w, int window_h, Scaling scaling) {
    if (window_w <= 0 || window_h <= 0) return {0, 0, 0, 0};
    int w, h;
    int scale = std::min(window_w / 320, window_h / 240);
    if (scaling == Scaling::fit) {
        h = static_cast<int>(std::min<long long>(window_h, static_cast<long long>(window_w) * 3 / 4));
        const int rows = h / 200;
        // At 1920 x 1080, five rows each give 1000, above seven eighths of 1080, so h becomes
        // 1000; at 1280 x 720, 600 falls short and h stays 720.
        if (rows >= 1 && 200LL * rows * 8 >= 7LL * h) h = 200 * rows;
        w = static_cast<int>(std::min<long long>(window_w, (static_cast<long long>(h) * 4 + 1) / 3));
    } else if (scale >= 1) {
        w = 320 * scale;
        h = 240 * scale;
    } else if (window_w * 3 <= window_h * 4) {
        w = window_w;
        h = window_w * 3 / 4;
    } else {
        h = window_h;
        w = window_h * 4 / 3;
    }
    // A window one pixel wide gives h = 0 above; window_to_screen divides by both sides.
    w = std::max(w, 1);
    h = std::max(h, 1);
    return {(window_w - w) / 2, (window_h - h) / 2, w, h};
}

void window_to_screen(const ViewRect& view, int wx, int wy, int& x, int& y) {
    if (view.w <= 0 || view.h <= 0) {
        x = y = 0;
        return;
    }
    // Floor division, so a position just left of or above the picture maps
    // outside it and is clamped, not rounded onto column or row 0.
    auto floordiv = [](long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    long long px = floordiv(static_cast<long long>(wx - view.x) * 320, view.w);
    // The 4:3 stretch is undone here: in a view 480 high, offset 479 gives row 199.
    long long py = floordiv(static_cast<long long>(wy - view.y) * 200, view.h);
    x = static_cast<int>(std::clamp(px, 0LL, 319LL));
    y = static_cast<int>(std::clamp(py, 0LL, 199LL));
}

void page_to_argb(const uint8_t* page, const uint8_t* palette6, uint32_t* dest, int pitch) {
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i) {
        auto c = [&](int k) { return uint32_t{expand6(palette6[3 * i + k])}; };
        lut[i] = 0xFF000000u | (c(0) << 16) | (c(1) << 8) | c(2);
    }
    for (int y = 0; y < 200; ++y) {
        // The pitch counts pixels, not bytes, and below 320 rows would overlap.
        uint32_t* d = dest + static_cast<ptrdiff_t>(y) * pitch;
        const uint8_t* s = page + y * 320;
        for (int x = 0; x < 320; ++x) d[x] = lut[s[x]];
    }
}

}  // namespace host
