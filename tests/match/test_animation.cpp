// The move and capture animations frame by frame, on a host that keeps every
// page presented: how many frames each move shows, that every frame changes
// only the cells the move involves, and that the piece grows and hops
// towards its target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/host.h"
#include "match/fixture.h"
#include "match/match.h"
#include "match/session.h"
#include "screen/board.h"
#include "screen/kit.h"

namespace {

class KeepingHost : public host::NullHost {
public:
    std::vector<std::vector<uint8_t>> frames;
    void present(const uint8_t* page0, const uint8_t*) override { frames.emplace_back(page0, page0 + kit::page_size); }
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
    int outside = 0;      // pixels changed outside the allowed area
    double cx = 0, cy = 0;  // centre of the changed pixels
};

Change change(const std::vector<uint8_t>& before, const std::vector<uint8_t>& frame, const std::vector<Rect>& allowed) {
    Change c;
    for (int y = 0; y < kit::height; y++)
        for (int x = 0; x < kit::width; x++) {
            if (before[y * kit::width + x] == frame[y * kit::width + x]) continue;
            c.count++;
            c.cx += x;
            c.cy += y;
            if (std::none_of(allowed.begin(), allowed.end(), [&](const Rect& r) { return r.holds(x, y); })) c.outside++;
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
        h.frames.clear();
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
            h.frames.clear();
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

}  // namespace
