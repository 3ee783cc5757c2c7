// SPDX-License-Identifier: MIT
// The move and capture animations frame by frame, on a host that keeps every
// page presented: how many frames each move shows, that every frame changes
// only the cells the move involves, that the piece grows and hops towards
// its target, and that each frame holds the very pixels of the sprite turned
// and mirrored as the direction asks. Below them, the kit's drawings of a
// sprite turned, mirrored or scaled against the pixel-by-pixel rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/host.h"
#include "match/fixture.h"
#include "match/rules.h"
#include "match/session.h"
#include "screen/board.h"
#include "screen/kit.h"
#include "screen/screen_host.h"

namespace {

// Every frame of an animation is held for three presents of the 70 Hz beat;
// `frames` keeps each held frame once and `presents` how often it was shown.
class KeepingHost : public host::NullHost {
public:
    std::vector<std::vector<uint8_t>> frames;
    std::vector<int> presents;
    void present(const uint8_t* page0, const uint8_t*) override {
        if (!frames.empty() && presents.back() < 3 && std::memcmp(frames.back().data(), page0, kit::page_size) == 0) {
            presents.back()++;
            return;
        }
        frames.emplace_back(page0, page0 + kit::page_size);
        presents.push_back(1);
    }
    void clear() {
        frames.clear();
        presents.clear();
    }
};

// A rectangle of screen pixels, inclusive.
struct Rect {
    int minx, maxx, miny, maxy;
    bool holds(int x, int y) const { return x >= minx && x <= maxx && y >= miny && y <= maxy; }
};

// Board cell (x, y) of the 9 x 9 board on screen.
Rect cell(int x, int y) { return {69 + 20 * x, 88 + 20 * x, 10 + 20 * y, 29 + 20 * y}; }
Rect around(const Rect& a, const Rect& b) {
    return {std::min(a.minx, b.minx), std::max(a.maxx, b.maxx), std::min(a.miny, b.miny), std::max(a.maxy, b.maxy)};
}

// What a frame changed against the board before the move.
struct Change {
    int count = 0;
    int outside = 0;        // pixels changed outside the allowed area
    double cx = 0, cy = 0;  // centre of the changed pixels
};

Change change(const std::vector<uint8_t>& before, const std::vector<uint8_t>& frame,
              const std::vector<Rect>& allowed) {
    Change c;
    for (int y = 0; y < kit::height; y++)
        for (int x = 0; x < kit::width; x++) {
            if (before[y * kit::width + x] == frame[y * kit::width + x]) continue;
            c.count++;
            c.cx += x;
            c.cy += y;
            if (std::none_of(allowed.begin(), allowed.end(), [&](const Rect& r) { return r.holds(x, y); }))
                c.outside++;
        }
    if (c.count) c.cx /= c.count, c.cy /= c.count;
    return c;
}

class Animation : public session::MatchTest {
protected:
    std::vector<uint8_t> before;
    KeepingHost h;

    void SetUp() override {
        session::MatchTest::SetUp();
        // No slot in use: no score panels or faces change beside the board.
        for (int k = 0; k < 4; k++) fixture::emptyslot(k);
        fixture::emptyboard(9);
    }
    // The board as shown before the move, then the move on the keeping host.
    void play(int sx, int sy, int tx, int ty) {
        fg_setpage(2);
        updatebackground();
        updatepieces();
        before.assign(kit::pages[2], kit::pages[2] + kit::page_size);
        host::install(&h);
        const int d = std::max(std::abs(tx - sx), std::abs(ty - sy));
        if (d == 2)
            jumpsq(sx, sy, tx, ty, 0);
        else
            copysq(sx, sy, tx, ty, 0);
        host::install(nullptr);
    }
};

struct Direction {
    int dx, dy;
};
const Direction copies[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// The piece's progress towards the target: its centre along the move.
double along(const Change& c, int dx, int dy) { return c.cx * dx + c.cy * dy; }

TEST_F(Animation, EachCopyGrowsInsideItsTwoCellsTowardsTheTarget) {
    for (const Direction& m : copies) {
        SCOPED_TRACE(testing::Message() << "copy by " << m.dx << "," << m.dy);
        fixture::emptyboard(9);
        board[4][4] = 0;
        h.clear();
        play(4, 4, 4 + m.dx, 4 + m.dy);
        // Four frames of growth, three of the (empty) capture, the board.
        ASSERT_EQ(h.frames.size(), 8u);
        const std::vector<Rect> area = {around(cell(4, 4), cell(4 + m.dx, 4 + m.dy))};
        double last = -1e9;
        for (size_t f = 0; f < h.frames.size(); f++) {
            const Change c = change(before, h.frames[f], area);
            EXPECT_GT(c.count, 0) << "frame " << f;
            EXPECT_EQ(c.outside, 0) << "frame " << f;
            if (f < 4) {
                EXPECT_GT(along(c, m.dx, m.dy), last) << "frame " << f << " grows towards the target";
                last = along(c, m.dx, m.dy);
            }
        }
        // The last growth frame leans into the target cell, and the move
        // ends with both pieces standing and nothing else changed.
        const Change grown = change(before, h.frames[3], area);
        const Rect t = cell(4 + m.dx, 4 + m.dy), s = cell(4, 4);
        const double tcx = (t.minx + t.maxx) / 2.0, tcy = (t.miny + t.maxy) / 2.0;
        const double scx = (s.minx + s.maxx) / 2.0, scy = (s.miny + s.maxy) / 2.0;
        EXPECT_LT(std::hypot(grown.cx - tcx, grown.cy - tcy), std::hypot(grown.cx - scx, grown.cy - scy));
        EXPECT_EQ(change(before, h.frames.back(), {t}).outside, 0);
        EXPECT_EQ(board[4][4], 0);
        EXPECT_EQ(board[4 + m.dx][4 + m.dy], 0);
    }
}

TEST_F(Animation, EachJumpHopsFromTheSourceToTheTarget) {
    for (int dx = -2; dx <= 2; dx++)
        for (int dy = -2; dy <= 2; dy++) {
            if (std::max(std::abs(dx), std::abs(dy)) != 2) continue;
            SCOPED_TRACE(testing::Message() << "jump by " << dx << "," << dy);
            fixture::emptyboard(9);
            board[4][4] = 0;
            h.clear();
            play(4, 4, 4 + dx, 4 + dy);
            // Three frames of the hop, three of the (empty) capture, the board.
            ASSERT_EQ(h.frames.size(), 7u);
            // The hop stays between the two cells, but for the swelling: the
            // piece grows up and to the right from its lower-left corner, to
            // 40 x 40 half way, so 20 pixels past them on those sides.
            Rect span = around(cell(4, 4), cell(4 + dx, 4 + dy));
            span.maxx += 20;
            span.miny -= 20;
            const Rect source = cell(4, 4), target = cell(4 + dx, 4 + dy);
            // The hopping piece alone: the hop frames against the board with
            // the source already empty.
            board[4][4] = -1;
            board[4 + dx][4 + dy] = -1;
            fg_setpage(2);
            updatebackground();
            updatepieces();
            const std::vector<uint8_t> emptied(kit::pages[2], kit::pages[2] + kit::page_size);
            board[4 + dx][4 + dy] = 0;
            double last = -1e9;
            for (size_t f = 0; f < h.frames.size(); f++) {
                EXPECT_EQ(change(before, h.frames[f], {f < 3 ? span : around(source, target)}).outside, 0)
                    << "frame " << f;
                if (f < 3) {
                    const Change piece = change(emptied, h.frames[f], {});
                    EXPECT_GT(along(piece, dx, dy), last) << "frame " << f << " moves on towards the target";
                    last = along(piece, dx, dy);
                }
            }
            // Afterwards the source is empty and only the two cells changed.
            EXPECT_EQ(change(before, h.frames.back(), {source, target}).outside, 0);
            EXPECT_EQ(board[4][4], -1);
            EXPECT_EQ(board[4 + dx][4 + dy], 0);
        }
}

// Each frame of a move stays up for three presents at 70 Hz (43 ms): a copy
// shows its growth for 171 ms, a jump its hop for 129 ms, a capture its turn
// for 129 ms, and the settled board once.
TEST_F(Animation, EveryFrameIsHeldForThreePresents) {
    board[4][4] = 0;
    board[6][3] = board[6][4] = 1;
    play(4, 4, 5, 4);
    EXPECT_EQ(h.presents, (std::vector<int>{3, 3, 3, 3, 3, 3, 3, 1})) << "copy and capture";
    h.clear();
    fixture::emptyboard(9);
    board[4][4] = 0;
    play(4, 4, 6, 5);
    EXPECT_EQ(h.presents, (std::vector<int>{3, 3, 3, 3, 3, 3, 1})) << "jump";
}

TEST_F(Animation, CapturesChangeOnlyTheCapturedCells) {
    // A copy to (5, 4) next to three pieces of slot 1, and one of slot 2 out
    // of reach.
    board[4][4] = 0;
    board[6][3] = board[6][4] = board[5][5] = 1;
    board[8][8] = 2;
    play(4, 4, 5, 4);
    ASSERT_EQ(h.frames.size(), 8u);
    const Rect moved = around(cell(4, 4), cell(5, 4));
    const std::vector<Rect> captured = {cell(6, 3), cell(6, 4), cell(5, 5)};
    std::vector<Rect> allowed = captured;
    allowed.push_back(moved);
    for (size_t f = 4; f < h.frames.size(); f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        EXPECT_EQ(change(before, h.frames[f], allowed).outside, 0);
        // Every captured cell changes in every capture frame and at the end.
        for (const Rect& r : captured) {
            std::vector<uint8_t> only(before);
            for (int y = r.miny; y <= r.maxy; y++)
                for (int x = r.minx; x <= r.maxx; x++) only[y * kit::width + x] = h.frames[f][y * kit::width + x];
            EXPECT_GT(change(before, only, {}).count, 0) << "cell at x " << r.minx;
        }
    }
    // At the end the captured cells show the mover's piece, as its own cells do.
    const auto& last = h.frames.back();
    auto cellpixels = [&](const Rect& r) {
        std::vector<uint8_t> px;
        for (int y = r.miny; y <= r.maxy; y++)
            for (int x = r.minx; x <= r.maxx; x++) px.push_back(last[y * kit::width + x]);
        return px;
    };
    for (const Rect& r : captured) EXPECT_EQ(cellpixels(r), cellpixels(cell(5, 4)));
    EXPECT_EQ(score[0], 4) << "the copy and three captures";
    EXPECT_EQ(board[8][8], 2);
}

TEST_F(Animation, EachCopyFrameIsTheSpriteTurnedInPlaceAndBack) {
    // The frames as drawing the stored sprite gives after turning it upside
    // down in memory (and turning it back after), for every direction and
    // every slot's sprites; the sprites themselves stay as loaded.
    const std::vector<uint8_t> sprites(&pic40[0][0], &pic40[0][0] + sizeof pic40);
    for (int player = 0; player < 4; player++)
        for (const Direction& m : copies) {
            SCOPED_TRACE(testing::Message() << "slot " << player << ", copy by " << m.dx << "," << m.dy);
            const int sx = 4, sy = 4, tx = 4 + m.dx, ty = 4 + m.dy;
            fixture::emptyboard(9);
            board[sx][sy] = static_cast<int16_t>(player);
            // Page 2 as the copy draws it, the source empty and the count
            // one higher, then each frame the old way.
            board[sx][sy] = -1;
            score[player]++;
            redrawboard();
            board[sx][sy] = static_cast<int16_t>(player);
            score[player]--;
            const int t = sx == tx ? 1 : (sy == ty ? 2 : 0);
            const bool mirrored = (t == 0 && tx < sx) || (t == 2 && tx > sx);
            const bool upsidedown = (t == 0 || t == 1) && ty > sy;
            const int ax = 69 + 20 * sx - ((t == 0 || t == 2) && tx < sx ? 20 : 0);
            const int ay = 29 + 20 * sy + (upsidedown ? 20 : 0);
            std::vector<std::vector<uint8_t>> expected;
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
                expected.emplace_back(kit::pages[1], kit::pages[1] + kit::page_size);
            }
            ASSERT_TRUE(std::equal(sprites.begin(), sprites.end(), &pic40[0][0]));

            h.clear();
            host::install(&h);
            copysq(sx, sy, tx, ty, player);
            host::install(nullptr);
            ASSERT_EQ(h.frames.size(), 8u);
            for (int f = 0; f < 4; f++) EXPECT_TRUE(h.frames[f] == expected[f]) << "frame " << f;
            EXPECT_TRUE(std::equal(sprites.begin(), sprites.end(), &pic40[0][0])) << "pic40 as loaded";
        }
}

// ---- the kit's turned, mirrored and scaled sprites ------------------------

namespace {

enum class Draw { clip, mirror, upsidedown, mirrorupsidedown };

// The page after drawing `image` (w x h) with its lower-left corner at
// (x0, y0) the slow way: pixel by pixel, column col and row row from the
// bottom going to (x0 + col, y0 - row), mirrored or upside down as asked,
// 0 transparent, off-page pixels dropped.
std::vector<uint8_t> drawnbyhand(std::vector<uint8_t> page, const std::vector<uint8_t>& image, int w, int h, int x0,
                                 int y0, Draw how) {
    const bool mirror = how == Draw::mirror || how == Draw::mirrorupsidedown;
    const bool turned = how == Draw::upsidedown || how == Draw::mirrorupsidedown;
    for (int row = 0; row < h; row++)
        for (int col = 0; col < w; col++) {
            const uint8_t v = image[size_t(row) * w + col];
            if (v == 0) continue;
            const int x = x0 + (mirror ? w - 1 - col : col), y = y0 - (turned ? h - 1 - row : row);
            if (x >= 0 && x < kit::width && y >= 0 && y < kit::height) page[size_t(y) * kit::width + x] = v;
        }
    return page;
}

}  // namespace

TEST(SpriteDrawing, TurnedAndMirroredImagesLandPixelByPixel) {
    screentest::KitState k;
    std::mt19937 rng(40);
    // Narrow and wide images, places that clip every edge of the page.
    const int widths[] = {1, 5, 8, 12, 16, 20, 23, 40, 100};
    const int places[][2] = {{69, 189}, {0, 39}, {-7, 50}, {-33, 199}, {300, 120}, {315, 5}, {150, 230}, {20, -3}};
    for (int w : widths)
        for (const auto& at : places)
            for (Draw how : {Draw::clip, Draw::mirror, Draw::upsidedown, Draw::mirrorupsidedown}) {
                SCOPED_TRACE(testing::Message()
                             << "width " << w << " at " << at[0] << "," << at[1] << ", way " << static_cast<int>(how));
                const int h = 1 + w % 7 + w / 3;
                std::vector<uint8_t> image(size_t(w) * h);
                for (auto& v : image) v = rng() % 3 == 0 ? 0 : static_cast<uint8_t>(1 + rng() % 255);
                for (int i = 0; i < kit::page_size; i++) kit::pages[1][i] = static_cast<uint8_t>(rng());
                const std::vector<uint8_t> page(kit::pages[1], kit::pages[1] + kit::page_size);
                const std::vector<uint8_t> before(image);
                fg_setpage(1);
                fg_move(at[0], at[1]);
                switch (how) {
                    case Draw::clip: fg_clpimage(image.data(), w, h); break;
                    case Draw::mirror: fg_flpimage(image.data(), w, h); break;
                    case Draw::upsidedown:
                        fg_invert(image.data(), w, h);
                        fg_clpimage(image.data(), w, h);
                        fg_invert(image.data(), w, h);
                        break;
                    case Draw::mirrorupsidedown:
                        fg_invert(image.data(), w, h);
                        fg_flpimage(image.data(), w, h);
                        fg_invert(image.data(), w, h);
                        break;
                }
                ASSERT_TRUE(std::vector<uint8_t>(kit::pages[1], kit::pages[1] + kit::page_size) ==
                            drawnbyhand(page, image, w, h, at[0], at[1], how));
                EXPECT_EQ(image, before);
                EXPECT_EQ(kit::cursor_x, at[0]);
                EXPECT_EQ(kit::cursor_y, at[1]);
            }
}

TEST(SpriteDrawing, InvertTurnsTheRowsOver) {
    std::mt19937 rng(41);
    for (int w : {1, 40, 300})
        for (int h : {1, 2, 39, 40}) {
            std::vector<uint8_t> image(size_t(w) * h);
            for (auto& v : image) v = static_cast<uint8_t>(rng());
            std::vector<uint8_t> turned(image);
            fg_invert(turned.data(), w, h);
            for (int r = 0; r < h; r++)
                ASSERT_TRUE(
                    std::equal(turned.begin() + r * w, turned.begin() + (r + 1) * w, image.begin() + (h - 1 - r) * w))
                    << w << " x " << h << ", row " << r;
        }
}

TEST(SpriteDrawing, ScaledImagesTakeTheNearestPixel) {
    // The sizes the game scales with (the jump's piece to 30 and 40, the
    // bracket's faces to 20) and a few others; destination pixel (c, r)
    // takes source pixel (round(c (sw - 1) / (dw - 1)), round(r (sh - 1) /
    // (dh - 1))), halves rounded up.
    const int sizes[][4] = {{20, 20, 30, 30}, {20, 20, 40, 40}, {50, 50, 20, 20}, {20, 10, 30, 45},
                            {3, 7, 64, 65},   {100, 2, 1, 9},   {1, 1, 5, 5}};
    std::mt19937 rng(42);
    auto nearest = [](int j, int s, int d) { return d == 1 ? 0 : (2 * j * (s - 1) + (d - 1)) / (2 * (d - 1)); };
    for (const auto& z : sizes) {
        const int sw = z[0], sh = z[1], dw = z[2], dh = z[3];
        SCOPED_TRACE(testing::Message() << sw << "x" << sh << " to " << dw << "x" << dh);
        std::vector<uint8_t> source(size_t(sw) * sh), dest(size_t(dw) * dh + 1, 77);
        for (auto& v : source) v = static_cast<uint8_t>(rng());
        for (int pass = 0; pass < 2; pass++) {  // the second with the tables kept
            fg_scale(source.data(), dest.data(), sw, sh, dw, dh);
            for (int r = 0; r < dh; r++)
                for (int c = 0; c < dw; c++)
                    ASSERT_EQ(dest[size_t(r) * dw + c], source[size_t(nearest(r, sh, dh)) * sw + nearest(c, sw, dw)])
                        << "pixel " << c << "," << r;
            EXPECT_EQ(dest.back(), 77) << "nothing past the image";
        }
    }
    // Scaled onto itself, the rows are taken in order from what the buffer
    // holds by then.
    std::vector<uint8_t> buffer(40 * 40), expected;
    for (auto& v : buffer) v = static_cast<uint8_t>(rng());
    expected = buffer;
    for (int r = 0; r < 40; r++)
        for (int c = 0; c < 40; c++)
            expected[size_t(r) * 40 + c] = expected[size_t(nearest(r, 20, 40)) * 20 + nearest(c, 20, 40)];
    fg_scale(buffer.data(), buffer.data(), 20, 20, 40, 40);
    EXPECT_EQ(buffer, expected);
}

}  // namespace
