// SPDX-License-Identifier: MIT
// The move rules on small drawn boards: what copy and jump moves and their
// captures do, neighbour counts, moods, who moves next, the closing fill and
// the end of a match.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match/fixture.h"
#include "match/rules.h"
#include "match/session.h"

namespace {

using Rows = std::vector<std::string>;

class Rules : public session::MatchTest {
protected:
    void SetUp() override {
        session::MatchTest::SetUp();
        for (int k = 0; k < 4; k++) fixture::computerslot(k);
        numplay = 4;
    }
};

struct MoveCase {
    const char* what;
    Rows before;
    int sx, sy, tx, ty, player;
    Rows after;
    int captured;  // piecechange[player][0] afterwards
    int lost[4];   // piecechange[k][1] afterwards
};

// clang-format off
const MoveCase movecases[] = {
    {"a copy to an empty corner of the view raises the count by one",
     {".........", ".........", ".........", "...0.....", ".........", ".........", ".........", ".........", "........."},
     3, 3, 4, 4, 0,
     {".........", ".........", ".........", "...0.....", "....0....", ".........", ".........", ".........", "........."},
     0, {0, 0, 0, 0}},
    {"a jump leaves its source empty and keeps the count",
     {".........", ".........", ".........", "...0.....", ".........", ".........", ".........", ".........", "........."},
     3, 3, 5, 4, 0,
     {".........", ".........", ".........", ".........", ".....0...", ".........", ".........", ".........", "........."},
     0, {0, 0, 0, 0}},
    {"a jump over a blocked cell leaves it blocked",
     {".........", ".........", ".........", "...0#....", ".........", ".........", ".........", ".........", "1........"},
     3, 3, 5, 3, 0,
     {".........", ".........", ".........", "....#0...", ".........", ".........", ".........", ".........", "1........"},
     0, {0, 0, 0, 0}},
    {"a copy next to two opponents takes the pieces of both",
     {".........", ".........", ".........", "...011...", ".....2...", "...3.....", ".........", ".........", "........."},
     3, 3, 4, 4, 0,
     {".........", ".........", ".........", "...000...", "....00...", "...0.....", ".........", ".........", "........."},
     4, {0, 2, 1, 1}},
    {"the mover's own pieces, blocked and far cells are left alone",
     {".........", ".........", ".........", "..#00....", "...#.....", "......1..", ".........", ".........", "........."},
     4, 3, 4, 4, 0,
     {".........", ".........", ".........", "..#00....", "...#0....", "......1..", ".........", ".........", "........."},
     0, {0, 0, 0, 0}},
    {"a jump takes every opponent around its target, also the one jumped over",
     {".........", ".........", ".........", "...2.....", "...1.....", "..1.1....", "...3.....", ".........", "........."},
     3, 3, 3, 5, 2,
     {".........", ".........", ".........", ".........", "...2.....", "..222....", "...2.....", ".........", "........."},
     4, {0, 3, 0, 1}},
    {"a copy into a corner looks at three neighbours only",
     {".1.......", "01.......", "1........", ".........", ".........", ".........", ".........", ".........", "........1"},
     0, 1, 0, 0, 0,
     {"00.......", "00.......", "1........", ".........", ".........", ".........", ".........", ".........", "........1"},
     2, {0, 2, 0, 0}},
};
// clang-format on

class Moves : public Rules, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Moves, BoardScoresAndTallies) {
    const MoveCase& c = GetParam();
    fixture::setboard(c.before);
    const int sdx = c.tx - c.sx, sdy = c.ty - c.sy;
    const bool jump = sdx == 2 || sdx == -2 || sdy == 2 || sdy == -2;
    if (jump)
        jumpsq(c.sx, c.sy, c.tx, c.ty, c.player);
    else
        copysq(c.sx, c.sy, c.tx, c.ty, c.player);
    EXPECT_EQ(fixture::boardrows(), c.after) << c.what;
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(score[k], fixture::countcells(k)) << c.what << ": score of slot " << k;
        EXPECT_EQ(piecechange[k][1], c.lost[k]) << c.what << ": lost by slot " << k;
        EXPECT_EQ(playertype[k][pt::moodchange], 0) << c.what;
    }
    EXPECT_EQ(piecechange[c.player][0], c.captured) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, Moves, ::testing::ValuesIn(movecases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(Rules, CountAround) {
    fixture::setboard({"01.......", "23.......", ".........", ".........", "....1....", "...1.1...", "....2....",
                       ".........", "........3"});
    struct {
        int x, y, p, expected;
    } cases[] = {
        {0, 0, 0, 3},                              // a corner has three neighbours: all opponents of slot 0
        {0, 0, 4, 0},                              // the cell itself is never counted
        {0, 0, 5, 1},                              // player 5 counts slot 1's pieces
        {1, 1, 6, 1}, {4, 5, 1, 1},                // only the piece of slot 2 is an opponent of slot 1
        {4, 5, 5, 3}, {4, 5, 2, 3}, {8, 8, 3, 0},  // the far corner, off-board neighbours ignored
        {8, 8, 7, 0}, {7, 7, 7, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(countaround(c.x, c.y, c.p), c.expected) << c.x << "," << c.y << " p " << c.p;
}

TEST_F(Rules, MoodFollowsTheCaptureTallies) {
    struct {
        int captured, lost, mood;
    } cases[] = {{6, 0, 3}, {5, 0, 2}, {0, 6, 0}, {0, 5, 1}, {0, 0, 2}, {3, 4, 1}, {11, 6, 2}, {12, 6, 3}};
    fixture::setboard({"0.......1", ".........", ".........", ".........", ".........", ".........", ".........",
                       ".........", "2.......3"});
    for (const auto& c : cases) {
        piecechange[1][0] = static_cast<int16_t>(c.captured);
        piecechange[1][1] = static_cast<int16_t>(c.lost);
        playertype[1][pt::mood] = 9;
        checkmove(0);
        EXPECT_EQ(playertype[1][pt::mood], c.mood) << c.captured << "/" << c.lost;
    }
}

TEST_F(Rules, OnlyMoverLeftGetsEveryEmptyCell) {
    // Slot 1 is walled in by slot 0 and cannot move, but still has a piece.
    fixture::emptyslot(2);
    fixture::emptyslot(3);
    numplay = 2;
    fixture::setboard({"100......", "000......", "000......", ".........", ".........", "....#....", ".........",
                       ".........", "........."});
    EXPECT_EQ(checkmove(1), 0);
    EXPECT_EQ(fixture::countcells(-1), 0);
    EXPECT_EQ(score[0], 79);
    EXPECT_EQ(score[1], 1);
    EXPECT_EQ(board[4][5], -2);
    EXPECT_EQ(wincheck(), 1);
}

TEST_F(Rules, AStuckPlayerIsSkippedWhileTwoOthersCanMove) {
    fixture::emptyslot(3);
    numplay = 3;
    // Slot 1 sits in the top-left corner, walled in by slot 0.
    fixture::setboard({"100......", "000......", "000......", ".........", ".........", ".........", ".........",
                       ".........", "........2"});
    EXPECT_EQ(checkmove(0), 2);
    EXPECT_EQ(checkmove(2), 0);
    EXPECT_EQ(fixture::countcells(-1), 81 - 10);  // no fill while two can move
}

TEST_F(Rules, NextPlayerSkipsSlotsNotInUse) {
    fixture::emptyslot(1);
    fixture::emptyslot(3);
    numplay = 2;
    fixture::setboard({"0........", ".........", ".........", ".........", ".........", ".........", ".........",
                       ".........", "........2"});
    EXPECT_EQ(checkmove(0), 2);
    EXPECT_EQ(checkmove(2), 0);
    EXPECT_EQ(checkmove(1), 2);
}

TEST_F(Rules, FullBoardKeepsTheTurn) {
    Rows rows(9, "010101010");
    fixture::setboard(rows);
    EXPECT_EQ(checkmove(1), 1);
    EXPECT_EQ(fixture::boardrows(), rows);
    EXPECT_EQ(wincheck(), 1);
}

TEST_F(Rules, ACaptureThatLeavesOneColourEndsTheMatchAtOnce) {
    fixture::emptyslot(2);
    fixture::emptyslot(3);
    numplay = 2;
    fixture::setboard({".........", ".........", ".........", "...11....", "...0.....", ".........", ".........",
                       ".........", "........."});
    copysq(3, 4, 4, 4, 0);
    EXPECT_EQ(score[1], 0);
    EXPECT_EQ(score[0], 4);
    EXPECT_EQ(wincheck(), 1);
    checkmove(0);
    EXPECT_EQ(fixture::countcells(-1), 77) << "nobody else has pieces: no fill";
}

TEST_F(Rules, WinCheck) {
    struct {
        const char* what;
        Rows rows;
        int expected;
    } cases[] = {
        {"room left and two colours",
         {"0.......1", "#########", "#########", "#########", "#########", "#########", "#########", "#########",
          "#########"},
         0},
        {"room left and one colour",
         {"0.......0", "#########", "#########", "#########", "#########", "#########", "#########", "#########",
          "#########"},
         1},
        {"no room left",
         {"001100110", "#########", "#########", "#########", "#########", "#########", "#########", "#########",
          "#########"},
         1},
    };
    for (const auto& c : cases) {
        fixture::setboard(c.rows);
        board[12][12] = -1;  // cells beside a small board are not part of it
        EXPECT_EQ(wincheck(), c.expected) << c.what;
    }
}

// The faces shown while a capture is drawn carry its momentary mood change:
// the mover (mood 0) brightens, the victim (mood 3) darkens, by one step for
// 3..6 captures and two for 7 or more. Each face of the fixture roster is
// filled with its own colour, so the panel on the board page tells which one
// was drawn.
TEST_F(Rules, CaptureMoodChangeShowsOnTheFacesAndEnds) {
    struct {
        int captures, moverface, victimface;
    } cases[] = {{2, 3, 1}, {3, 2, 0}, {6, 2, 0}, {7, 0, 2}};
    for (const auto& c : cases) {
        fixture::emptyslot(2);
        fixture::emptyslot(3);
        fixture::computerslot(0, {}, 0);
        fixture::computerslot(1, {}, 1);
        Rows rows(9, ".........");
        rows[8] = "1........";  // the victim keeps a piece, so it has a face of its mood
        rows[4][4] = '0';
        const int ring[8][2] = {{3, 3}, {4, 3}, {5, 3}, {3, 4}, {5, 4}, {3, 5}, {4, 5}, {5, 5}};
        for (int i = 0; i < c.captures; i++) rows[ring[i][1]][ring[i][0]] = '1';
        fixture::setboard(rows);  // the mover's piece has just arrived on (4,4)
        playertype[0][pt::mood] = 0;
        playertype[1][pt::mood] = 3;
        flip(4, 4, 0);
        EXPECT_EQ(kit::pixel(2, 25, 55), session::facecolour(0, c.moverface)) << c.captures << " captures";
        EXPECT_EQ(kit::pixel(2, 268 + 25, 55), session::facecolour(1, c.victimface)) << c.captures << " captures";
        for (int k = 0; k < 4; k++) EXPECT_EQ(playertype[k][pt::moodchange], 0);
        EXPECT_EQ(piecechange[0][0], c.captures);
    }
}

}  // namespace

namespace {

// The engine trusts its callers (the human turn checks the drop, the
// computer picks from the board) and says so with asserts at its entry;
// they are compiled in where NDEBUG is not set, as in the sanitizer build.
#ifndef NDEBUG
TEST(RulesEntry, MovesOutsideTheBoardOrForNoSlotStopTheProgram) {
    const struct {
        const char* what;
        void (*call)();
    } cases[] = {
        {"copy from off the board", [] { copysq(-1, 0, 0, 0, 0); }},
        {"copy onto a cell past the board", [] { copysq(8, 8, 9, 8, 0); }},
        {"jump for slot 4", [] { jumpsq(0, 0, 2, 2, 4); }},
        {"capture around a cell past the board", [] { flip(0, 9, 1); }},
        {"next player after slot -1", [] { checkmove(-1); }},
        {"a board of 19",
         [] {
             boardsize = 19;
             wincheck();
         }},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& c : cases) {
        boardsize = 9;
        EXPECT_DEATH(c.call(), "Assertion") << c.what;
    }
    boardsize = 9;
}
#endif

}  // namespace
