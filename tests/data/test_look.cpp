// SPDX-License-Identifier: MIT
// The sprites as the player sees them: through the 4:3 window, where every
// pixel is 1.2 times as tall as wide, and in the colours each character's
// pieces are shaded in on the board.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "host/viewport.h"
#include "screen/kit.h"
#include "support/records.h"
#include "support/test_support.h"

namespace {

std::vector<uint8_t> data(const std::string& name) {
    return testsupport::read_file(testsupport::data_dir() + "/" + name);
}

// The opaque pixels' bounding box of a w x h image at `off`.
struct Box {
    int w = 0, h = 0;
};
Box box(const std::vector<uint8_t>& img, size_t off, int w, int h) {
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (img.at(off + size_t(y) * w + x)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    return x1 < 0 ? Box{} : Box{x1 - x0 + 1, y1 - y0 + 1};
}

// Height over width of a box as the window shows it, at the scale of a
// 960 x 720 window (3 x 3.6 window pixels a picture pixel).
double on_screen(const Box& b) {
    const host::ViewRect v = host::viewport_rect(960, 720);
    return (b.h * double(v.h) / 200) / (b.w * double(v.w) / 320);
}

}  // namespace

TEST(Look, PiecesAreRoundInTheWindow) {
    std::vector<uint8_t> s = data("dovka.pic");
    ASSERT_EQ(s.size(), 4000u);
    for (int k = 0; k < 4; ++k) {
        Box b = box(s, size_t(400 * (k + 2)), 20, 20);
        EXPECT_LE(std::fabs(on_screen(b) - 1.0), 0.05 + 1e-9) << "slot " << k << ": " << b.w << " x " << b.h;
        EXPECT_GE(b.w, 15) << "slot " << k;
        EXPECT_LE(b.w, 17) << "slot " << k;
    }
    const Box piece = box(s, 800, 20, 20);
    // The capture's coin, turned edge-on, loses a row at top and bottom at most.
    for (int f = 0; f < 3; ++f) {
        const Box c = box(s, size_t(2800 + 400 * f), 20, 20);
        EXPECT_LE(c.h, piece.h) << "capture frame " << f;
        EXPECT_GE(c.h, piece.h - 2) << "capture frame " << f;
    }
    // The copy's last frame: two whole pieces, each as the piece is.
    std::vector<uint8_t> c = data("dovka2.pic");
    ASSERT_EQ(c.size(), 76800u);
    for (int t = 0; t < 3; ++t) {
        const size_t last = size_t(1600 * (16 * t + 3));
        // The source piece: in the lower left (vertical, diagonal) or lower
        // right (horizontal) cell of the stored 40 x 40 frame, bottom row first.
        std::vector<uint8_t> cellimg(400);
        const int cx = t == 2 ? 20 : 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) cellimg[size_t(y) * 20 + x] = c[last + size_t(y) * 40 + cx + x];
        Box b = box(cellimg, 0, 20, 20);
        EXPECT_EQ(b.w, piece.w) << "copy kind " << t;
        EXPECT_EQ(b.h, piece.h) << "copy kind " << t;
    }
}
