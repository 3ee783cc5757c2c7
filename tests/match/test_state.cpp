// SPDX-License-Identifier: MIT
// The board layouts, the reset of the match data, and the board a new match
// starts with, including which random draws it consumes.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "common/random.h"
#include "match/fixture.h"
#include "match/state.h"

namespace {

// A layout is 81 cells in one row-by-row array, cell (x, y) at x + 9 * y, holding -1 for open or
// -2 for blocked. Its corners must stay open because starting pieces land there: on the small
// board in the corners, on the large one also in the four centre cells, which are the inner
// corners of the quadrants.
TEST(Layouts, BlockedCellsAndCorners) {
    const int blocked[6] = {12, 8, 13, 16, 17, 17};
    for (int l = 0; l < 6; l++) {
        int n = 0;
        for (int i = 0; i < 81; i++) {
            ASSERT_TRUE(boardtemplate[l][i] == -1 || boardtemplate[l][i] == -2);
            n += boardtemplate[l][i] == -2;
        }
        EXPECT_EQ(n, blocked[l]) << "layout " << l;
        for (int c : {0, 8, 72, 80}) EXPECT_EQ(boardtemplate[l][c], -1) << "layout " << l << " corner " << c;
    }
}

TEST(Layouts, OnlyLayoutFiveIsAsymmetricAndIsStoredAsDrawn) {
    for (int l = 0; l < 6; l++) {
        // The flag falls as soon as either the left-right or the top-bottom mirror differs, so a
        // layout read mirrored could go unnoticed in all but layout 5.
        bool symmetric = true;
        for (int x = 0; x < 9; x++)
            for (int y = 0; y < 9; y++)
                symmetric = symmetric && boardtemplate[l][x + 9 * y] == boardtemplate[l][(8 - x) + 9 * y] &&
                            boardtemplate[l][x + 9 * y] == boardtemplate[l][x + 9 * (8 - y)];
        EXPECT_EQ(symmetric, l != 5) << "layout " << l;
    }
    // Row 0 of layout 5 has its only block at x = 5; row 8 too; row 6 holds "..#.###..".
    for (int x = 0; x < 9; x++) {
        EXPECT_EQ(boardtemplate[5][x], x == 5 ? -2 : -1) << x;
        EXPECT_EQ(boardtemplate[5][x + 72], x == 5 ? -2 : -1) << x;
        EXPECT_EQ(boardtemplate[5][x + 54], (x == 2 || (x >= 4 && x <= 6)) ? -2 : -1) << x;
    }
}

// The values set beforehand differ from what the reset leaves, so a field it skipped can be told
// from one it wrote.
TEST(ClearArrays, ResetsEverythingButNamesAndRememberedViews) {
    std::snprintf(playername[2], 20, "Keeper");
    ocentx[1] = 7;
    ocenty[3] = 11;
    boardsize = 18;
    numplay = 4;
    centx = centy = 13;
    cleararrays();
    EXPECT_STREQ(playername[2], "Keeper");
    EXPECT_EQ(ocentx[1], 7);
    EXPECT_EQ(ocenty[3], 11);
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(piececolor[k], -1);
        EXPECT_EQ(score[k], -1);
        EXPECT_EQ(winstat[k], -1);
        EXPECT_EQ(piecechange[k][0], -1);
        EXPECT_EQ(piecechange[k][1], -1);
        for (int f = 0; f < 26; f++) EXPECT_EQ(playertype[k][f], -1) << k << "," << f;
    }
    // The whole 18 by 18 array is checked, although the board size falls back to 9.
    for (int x = 0; x < 18; x++)
        for (int y = 0; y < 18; y++) ASSERT_EQ(board[x][y], -1);
    EXPECT_EQ(boardsize, 9);
    EXPECT_EQ(numplay, 2);
    EXPECT_EQ(centx, 4);
    EXPECT_EQ(centy, 4);
}

// ---------------------------------------------------------------------------
// setupboard: replays the draws it is specified to make and checks the board
// against them, and that nothing more was drawn.

struct SetupCase {
    // Either 9 or 18; the slots below are listed in ascending order, which the two-player checks
    // rely on when they take the first as the lower.
    int size;
    std::vector<int> slots;
};

// Empties all four slots first, so that none stays in play from an earlier seed or test, and keeps
// numplay equal to the slots in use.
void useslots(const std::vector<int>& slots) {
    for (int k = 0; k < 4; k++) fixture::emptyslot(k);
    for (int k : slots) fixture::computerslot(k);
    numplay = static_cast<int16_t>(slots.size());
}

class SetupBoard : public ::testing::TestWithParam<SetupCase> {};

// Each seed is used twice: first to work out the expected layouts and corners by hand, then to let
// setupboard make the same draws.
TEST_P(SetupBoard, TerrainPiecesViewsAndDraws) {
    const SetupCase& c = GetParam();
    const int s = c.size;
    for (uint32_t seed = 1; seed <= 40; seed++) {
        useslots(c.slots);
        boardsize = static_cast<int16_t>(s);
        // 99 is neither terrain nor a slot number, so a write beside a small board would show.
        for (int x = 0; x < 18; x++)
            for (int y = 0; y < 18; y++) board[x][y] = 99;  // outside the board nothing is written

        // The expected draws, in order.
        srand15(seed);
        int layouts[4];
        const int quadrants = s == 9 ? 1 : 4;
        for (int q = 0; q < quadrants; q++) layouts[q] = random(6);
        std::vector<std::pair<int, int>> corners(4, {-1, -1});
        int diagonal = -1;
        // Two players cost a single draw, which picks the diagonal; otherwise each slot in turn
        // draws its own corner.
        if (c.slots.size() == 2) {
            diagonal = random(2);
        } else {
            std::set<std::pair<int, int>> taken;
            for (int k : c.slots) {
                std::pair<int, int> at;
                // Column before row, and both again while the corner is taken, so the number of
                // draws depends on the seed. At most three corners are taken here, so a free one
                // remains.
                do {
                    at.first = random(2) * (s - 1);
                    at.second = random(2) * (s - 1);
                } while (taken.count(at));
                taken.insert(at);
                corners[k] = at;
            }
        }
        // The value that follows the expected draws; setupboard has to leave the generator at this
        // same point.
        const int nextdraw = rand15();

        srand15(seed);
        setupboard();
        EXPECT_EQ(rand15(), nextdraw) << "seed " << seed << ": setupboard drew a different number of times";

        for (int x = 0; x < 18; x++)
            for (int y = 0; y < 18; y++)
                if (x >= s || y >= s) {
                    ASSERT_EQ(board[x][y], 99) << x << "," << y;
                }

        std::vector<std::pair<int, int>> pieces[4];
        for (int x = 0; x < s; x++)
            for (int y = 0; y < s; y++) {
                const int v = board[x][y];
                if (v >= 0) {
                    pieces[v].push_back({x, y});
                    continue;
                }
                // Quadrants run left to right, then down. Cell (14, 9) is in quadrant 1 + 2 * 1 =
                // 3, at index 5 + 9 * 0 = 5 of its layout.
                const int q = (x / 9) + 2 * (y / 9);
                ASSERT_EQ(v, boardtemplate[layouts[q]][x % 9 + 9 * (y % 9)])
                    << "seed " << seed << " cell " << x << "," << y;
            }

        for (int k = 0; k < 4; k++) EXPECT_EQ(score[k], static_cast<int>(pieces[k].size())) << "slot " << k;

        const int m = s - 1;
        if (c.slots.size() == 2) {
            const int lo = c.slots[0], hi = c.slots[1];
            // a owns the diagonal through (0, 0), b the other. With slots 1 and 3, a draw of 0
            // makes a slot 3 and b slot 1.
            const int a = diagonal != 0 ? lo : hi;
            const int b = diagonal != 0 ? hi : lo;
            std::set<std::pair<int, int>> ea{{0, 0}, {m, m}}, eb{{m, 0}, {0, m}};
            // The centre pieces ignore the draw: the lower slot gets (8, 8) and (9, 9), the higher
            // one (9, 8) and (8, 9), whichever outer corners they hold.
            if (s == 18) {
                (a == lo ? ea : eb).insert({8, 8});
                (a == lo ? ea : eb).insert({9, 9});
                (a == lo ? eb : ea).insert({9, 8});
                (a == lo ? eb : ea).insert({8, 9});
            }
            EXPECT_EQ((std::set<std::pair<int, int>>(pieces[a].begin(), pieces[a].end())), ea) << "seed " << seed;
            EXPECT_EQ((std::set<std::pair<int, int>>(pieces[b].begin(), pieces[b].end())), eb) << "seed " << seed;
            if (s == 9) {
                EXPECT_EQ((std::pair<int, int>(ocentx[a], ocenty[a])), std::make_pair(0, 0));
                EXPECT_EQ((std::pair<int, int>(ocentx[b], ocenty[b])), std::make_pair(0, m));
            } else {
                EXPECT_EQ((std::pair<int, int>(ocentx[lo], ocenty[lo])), std::make_pair(8, 8));
                EXPECT_EQ((std::pair<int, int>(ocentx[hi], ocenty[hi])), std::make_pair(9, 8));
            }
        } else {
            for (int k : c.slots) {
                // Stops here on an empty list, since the next line reads its first element.
                ASSERT_EQ(pieces[k].size(), 1u) << "slot " << k;
                EXPECT_EQ(pieces[k][0], corners[k]) << "slot " << k;
                EXPECT_EQ((std::pair<int, int>(ocentx[k], ocenty[k])), corners[k]);
            }
        }
        EXPECT_EQ(centx, s == 9 ? 4 : 8);
        EXPECT_EQ(centy, s == 9 ? 4 : 8);
    }
}

// Slot sets with gaps, such as 1 and 3, show that pieces follow the slot number and not the
// position in the list.
INSTANTIATE_TEST_SUITE_P(Cases, SetupBoard,
                         ::testing::Values(SetupCase{9, {0, 1}}, SetupCase{18, {0, 1}}, SetupCase{9, {1, 3}},
                                           SetupCase{18, {1, 3}}, SetupCase{9, {0, 2, 3}}, SetupCase{18, {0, 1, 2}},
                                           SetupCase{9, {0, 1, 2, 3}}, SetupCase{18, {0, 1, 2, 3}}),
                         [](const auto& info) {
                             std::string n = "size" + std::to_string(info.param.size) + "_slots";
                             for (int k : info.param.slots) n += std::to_string(k);
                             return n;
                         });

TEST(SetupBoardLarge, LayoutFiveInTheLastQuadrantIsNotMirrored) {
    // Find a seed whose fourth layout draw is layout 5.
    uint32_t seed = 1;
    // The first three draws belong to the other quadrants and are thrown away; only the fourth
    // decides.
    for (;; seed++) {
        srand15(seed);
        random(6);
        random(6);
        random(6);
        if (random(6) == 5) break;
    }
    useslots({0, 1});
    boardsize = 18;
    // The search has used up draws, so the sequence is started again.
    srand15(seed);
    setupboard();
    for (int x = 0; x < 9; x++)
        for (int y = 0; y < 9; y++)
            if (!(x == 8 && y == 8) && !(x == 0 && y == 0)) {  // the far corner and the centre hold pieces
                EXPECT_EQ(board[9 + x][9 + y], boardtemplate[5][x + 9 * y]) << x << "," << y;
            }
    EXPECT_EQ(board[14][9], -2);  // its row 0 has the block at column 5 of the quadrant
    // Column 3 is where the block at column 5 would land if the row were mirrored, 8 - 5 = 3.
    EXPECT_EQ(board[12][9], -1);
    EXPECT_EQ(board[17][17], board[0][0]);  // the far corner is part of the same diagonal
}

// Centre pieces belong to two-player games only; with three, each slot has just its one corner
// piece.
TEST(SetupBoardLarge, ThreePlayersGetNoCentrePieces) {
    useslots({0, 1, 2});
    boardsize = 18;
    srand15(77);
    setupboard();
    for (int x = 8; x <= 9; x++)
        for (int y = 8; y <= 9; y++) EXPECT_LT(board[x][y], 0);
    EXPECT_EQ(fixture::countcells(0) + fixture::countcells(1) + fixture::countcells(2), 3);
    EXPECT_EQ(fixture::countcells(3), 0);
    EXPECT_EQ(score[3], 0);
}

}  // namespace
