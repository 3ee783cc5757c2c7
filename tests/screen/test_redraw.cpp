// SPDX-License-Identifier: MIT
// The board page redrawn only where it changed is the page the whole
// drawing gives, with the kit left the same way; the faces and capture
// frames read through the file cache follow their files, and a capture
// frame is recoloured by the rule however often it was made before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "common/filecache.h"
#include "match/state.h"
#include "roster/files.h"
#include "screen/board.h"
#include "screen/kit.h"
#include "screen_host.h"
#include "support/records.h"
#include "support/test_support.h"

using screentest::Changed;
using screentest::KitState;
using screentest::page;
using testsupport::PlayDir;
using testsupport::write_file;

namespace {

// The enemy roster with 18 characters whose faces have a pattern of their
// own (with transparent pixels) per character and face.
void write_roster(int salt) {
    std::vector<uint8_t> bytes(2 + size_t(18) * records::enemysize, 0);
    testsupport::put16(bytes, 0, 18);
    for (int r = 0; r < 18; ++r)
        for (int f = 0; f < 5; ++f)
            for (int i = 0; i < 2500; ++i)
                bytes[size_t(records::faceat(r, f)) + i] =
                    static_cast<uint8_t>(i % 7 == 0 ? 0 : 1 + (5 * r + f + salt + i / 50) % 200);
    write_file(enemyroster, bytes);
}

struct Kit {
    int cx, cy, color, xj, yj;
    std::vector<uint8_t> face;
    static Kit now() {
        return {kit::cursor_x, kit::cursor_y, kit::color, kit::xjust, kit::yjust, {face50, face50 + 2500}};
    }
    void restore() const {
        kit::cursor_x = cx, kit::cursor_y = cy, kit::color = color, kit::xjust = xj, kit::yjust = yj;
        std::memcpy(face50, face.data(), 2500);
    }
    bool operator==(const Kit& o) const {
        return cx == o.cx && cy == o.cy && color == o.color && xj == o.xj && yj == o.yj && face == o.face;
    }
};

// redrawboard on page 2 against the whole drawing on page 1, from the same
// kit state.
void expect_same_as_whole_drawing(const char* step) {
    const Kit before = Kit::now();
    redrawboard();
    const Kit after = Kit::now();
    EXPECT_EQ(kit::active_page, 1) << step;
    before.restore();
    fg_setpage(1);
    updatebackground();
    updatepieces();
    ASSERT_EQ(page(2), page(1)) << step;
    EXPECT_TRUE(after == Kit::now()) << step;
}

// Sprites with transparent pixels, so the page's colour shows through.
void sprites_with_holes() {
    for (int i = 0; i < 7; ++i)
        for (int p = 0; p < 400; ++p) pic20[i][p] = static_cast<uint8_t>(p % (3 + i) == 0 ? 0 : 100 + i * 3 + p % 3);
}

}  // namespace

TEST(Redraw, OnlyWhatChangedGivesTheWholePicture) {
    PlayDir dir(false);
    filecache::forget();
    write_roster(0);
    KitState k;
    sprites_with_holes();
    std::mt19937 rng(14);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int size : {9, 18}) {
        SCOPED_TRACE(size);
        boardsize = static_cast<int16_t>(size);
        centx = centy = 4;
        for (int x = 0; x < 18; ++x)
            for (int y = 0; y < 18; ++y) board[x][y] = static_cast<int16_t>(pick(6) - 2);
        for (int s = 0; s < 4; ++s) {
            playertype[s][pt::type] = static_cast<int16_t>(pick(3) - 1);
            playertype[s][pt::rosterindex] = static_cast<int16_t>(pick(18));
            playertype[s][pt::mood] = 2;
            playertype[s][pt::moodchange] = 0;
            score[s] = static_cast<int16_t>(pick(50));
            winstat[s] = 0;
        }
        expect_same_as_whole_drawing("first");
        for (int step = 0; step < 300; ++step) {
            switch (pick(10)) {
                case 0:
                case 1:
                case 2: {  // a move: a few cells change
                    for (int n = pick(9); n >= 0; --n) board[pick(18)][pick(18)] = static_cast<int16_t>(pick(6) - 2);
                    break;
                }
                case 3:  // a scroll of the large board
                    if (size == 18) {
                        centx = static_cast<int16_t>(std::clamp(centx + pick(3) - 1, 4, 13));
                        centy = static_cast<int16_t>(std::clamp(centy + pick(3) - 1, 4, 13));
                    }
                    break;
                case 4: score[pick(4)] = static_cast<int16_t>(pick(400) - 5); break;
                case 5: {  // a mood, a momentary change, a lost slot
                    const int s = pick(4);
                    playertype[s][pt::mood] = static_cast<int16_t>(pick(4));
                    playertype[s][pt::moodchange] = static_cast<int16_t>(pick(5) - 2);
                    winstat[s] = static_cast<int16_t>(pick(3) - 1);
                    break;
                }
                case 6: playertype[pick(4)][pt::type] = static_cast<int16_t>(pick(3) - 1); break;
                case 7:  // something else drew on page 2
                    fg_setpage(2);
                    fg_setcolor(pick(256));
                    fg_rect(pick(320), 319, pick(200), 199);
                    break;
                case 8:  // the whole page replaced, as a screen's background does
                    fg_copypage(1, 2);
                    break;
                default: break;  // nothing changed
            }
            expect_same_as_whole_drawing("step");
        }
    }
}

TEST(Redraw, ChangedSpritesAreDrawnAnew) {
    PlayDir dir(false);
    write_roster(0);
    KitState k;
    for (int i = 0; i < 7; ++i) std::memset(pic20[i], 100 + i, 400);
    boardsize = 9;
    centx = centy = 4;
    for (auto& col : board)
        for (auto& c : col) c = 1;
    for (int s = 0; s < 4; ++s) playertype[s][pt::type] = -1;
    redrawboard();
    std::memset(pic20[3], 42, 400);
    expect_same_as_whole_drawing("new piece image");
}

TEST(Redraw, ACachedFaceOrFrameIsRereadAfterItsFileChanged) {
    PlayDir dir(false);
    filecache::forget();
    KitState k;
    write_roster(0);
    playertype[0][pt::rosterindex] = 3;
    playertype[0][pt::mood] = 2;
    playertype[0][pt::moodchange] = 0;
    winstat[0] = 0;
    score[0] = 5;
    loadface(0);
    const std::vector<uint8_t> first(face50, face50 + 2500);
    loadface(0);
    EXPECT_EQ(std::vector<uint8_t>(face50, face50 + 2500), first);
    write_roster(1);  // same size, other faces, at once
    loadface(0);
    EXPECT_NE(std::vector<uint8_t>(face50, face50 + 2500), first);
    EXPECT_EQ(face50[1], static_cast<uint8_t>(1 + (5 * 3 + 0 + 1) % 200));

    std::vector<uint8_t> sprites(4000, 0);
    std::memset(sprites.data() + 2800, 221, 1200);
    write_file("dovka.pic", sprites);
    loadflippic(1, 2, 0);
    EXPECT_EQ(flip20[0], 221 + 18);
    std::memset(sprites.data() + 2800, 5, 1200);
    write_file("dovka.pic", sprites);
    loadflippic(1, 2, 0);
    EXPECT_EQ(flip20[0], 5);
}

TEST(Redraw, AFaceRewrittenDuringTheMatchIsShownAtTheNextRedraw) {
    PlayDir dir(false);
    filecache::forget();
    write_roster(0);
    KitState k;
    sprites_with_holes();
    boardsize = 9;
    centx = centy = 4;
    for (auto& col : board)
        for (auto& c : col) c = -1;
    // Two computer slots showing faces of the same character, one human.
    for (int s = 0; s < 4; ++s) {
        playertype[s][pt::type] = static_cast<int16_t>(s < 2 ? 0 : (s == 2 ? 1 : -1));
        playertype[s][pt::rosterindex] = 6;
        playertype[s][pt::mood] = static_cast<int16_t>(2 + s % 2);
        playertype[s][pt::moodchange] = 0;
        score[s] = 10;
        winstat[s] = 0;
    }
    expect_same_as_whole_drawing("first");
    const std::vector<uint8_t> first = page(2);
    expect_same_as_whole_drawing("unchanged");
    write_roster(1);  // the same size, other faces, at once
    expect_same_as_whole_drawing("rewritten");
    // Both face panels changed, nothing else.
    const Changed c = screentest::changed(2, first);
    EXPECT_GT(c.count, 0);
    EXPECT_EQ(c.miny, 30);
    EXPECT_EQ(c.maxy, 79);
    write_roster(0);  // back to the faces drawn first
    expect_same_as_whole_drawing("back");
    EXPECT_EQ(page(2), first);
}

TEST(Redraw, CaptureFramesAreRecolouredByTheRuleEveryTime) {
    PlayDir dir(false);
    filecache::forget();
    KitState k;
    // Every palette index in each frame, in another order per frame and per
    // version of the file.
    auto sprites = [](int version) {
        std::vector<uint8_t> bytes(4000, 0);
        for (int f = 0; f < 3; ++f)
            for (int i = 0; i < 400; ++i)
                bytes[size_t(2800 + 400 * f + i)] = static_cast<uint8_t>((i * (2 * f + 1) + 37 * version) % 256);
        return bytes;
    };
    auto expected = [](const std::vector<uint8_t>& file, int frame, int player, int victim) {
        std::vector<uint8_t> px(file.begin() + 2800 + 400 * frame, file.begin() + 3200 + 400 * frame);
        for (auto& v : px) {
            if (v >= 229 && v <= 237)
                v = static_cast<uint8_t>(v + 9 * (victim - 1));
            else if (v >= 220 && v <= 228)
                v = static_cast<uint8_t>(v + 9 * player);
        }
        return px;
    };
    std::mt19937 rng(15);
    for (int version = 0; version < 2; ++version) {
        SCOPED_TRACE(version);
        const std::vector<uint8_t> file = sprites(version);
        write_file("dovka.pic", file);
        // Every (frame, player, victim) three times over, in a shuffled order.
        std::vector<int> calls;
        for (int n = 0; n < 3 * 48; ++n) calls.push_back(n % 48);
        std::shuffle(calls.begin(), calls.end(), rng);
        for (int c : calls) {
            const int frame = c / 16, player = c / 4 % 4, victim = c % 4;
            loadflippic(frame, player, victim);
            ASSERT_EQ(std::vector<uint8_t>(flip20, flip20 + 400), expected(file, frame, player, victim))
                << "frame " << frame << ", player " << player << ", victim " << victim;
        }
    }
    // A file that ends inside frame 1: the bytes there are recoloured, the
    // rest of the buffer keeps the frame loaded before.
    std::vector<uint8_t> file = sprites(0);
    write_file("dovka.pic", file);
    loadflippic(1, 3, 2);
    const std::vector<uint8_t> whole = expected(file, 1, 3, 2);
    file.resize(2800 + 400 + 150);
    write_file("dovka.pic", file);
    loadflippic(1, 1, 0);
    std::vector<uint8_t> mixed = expected(sprites(0), 1, 1, 0);
    std::copy(whole.begin() + 150, whole.end(), mixed.begin() + 150);
    EXPECT_EQ(std::vector<uint8_t>(flip20, flip20 + 400), mixed);
}
