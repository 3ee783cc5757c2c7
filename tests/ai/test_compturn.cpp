// SPDX-License-Identifier: MIT
// The computer player's ratings and choices on small drawn positions, and the
// exact order of its random draws.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ai/ai.h"
#include "common/random.h"
#include "match/fixture.h"
#include "match/session.h"

namespace {

using fixture::Style;

// Fixture for the computer player on boards small enough to rate by hand. A test lays out a board,
// seeds the generator with srand15, then either calls killfind, which leaves one piece's chosen
// target code and value in killarray, or compturn, which plays a whole turn on the board. Slots 0
// and 1 start as computer characters with no weights, so a test sets only the terms it studies.
class Computer : public session::MatchTest {
protected:
    void SetUp() override {
        session::MatchTest::SetUp();
        for (int k = 0; k < 4; k++) fixture::emptyslot(k);
        fixture::computerslot(0, zero());
        fixture::computerslot(1, zero());
        numplay = 2;
    }
    // In order: attackweight, defendweight, jumpweight, jumpbonus, skill, defendmin, threatweight,
    // threatmin. Skill 10 matters: a target's terms are dropped when random(10) >= skill, which
    // can't happen at 10, so values don't depend on the seed.
    static Style zero() { return Style{0, 0, 0, 0, 10, 0, 0, 0}; }
    // The target (x, y) + offset of killarray code.
    static std::pair<int, int> target(int x, int y) {
        // The code is (dx + 2) + 5 * (dy + 2), with dx and dy from -2 to 2. Code 8 gives 8 % 5 - 2
        // = 1 and 8 / 5 - 2 = -1, one cell right and one up; code 12 is the piece's own cell.
        const int code = killarray[x][y][0];
        return {x + code % 5 - 2, y + code / 5 - 2};
    }
};

// Skill 0: every legal target is worth 0 and the choice is uniform; the draws
// are one random(10) per legal target (in the scan order), then pairs of
// random(5) for the target, then pairs of random(boardsize) for the piece.
TEST_F(Computer, SkillZeroDrawsInTheStatedOrder) {
    // The weights are large on purpose: if a single term escaped the skill draw, the value would
    // not be 0 and the choice would no longer be uniform.
    fixture::computerslot(0, Style{50, 50, 50, 50, 0, 0, 50, 0});
    const std::vector<std::string> rows = {"#.#.#####", "..0.#####", "1#.######", "#########", "#########",
                                           "#########", "#########", "#########", "#########"};
    // Legal targets of (2,1), in the scan order (x offset outer, y inner).
    std::set<int> legal;
    for (int i = -2; i <= 2; i++)
        for (int j = -2; j <= 2; j++) {
            // Rows are indexed [y][x] but the board [x][y]. The piece stands at (2,1), so j = -2
            // gives y = -1 and the bounds test must come before the lookup.
            const int x = 2 + i, y = 1 + j;
            if (x >= 0 && y >= 0 && x < 9 && y < 9 && rows[y][x] == '.') legal.insert((i + 2) + 5 * (j + 2));
        }
    ASSERT_EQ(legal.size(), 6u);

    std::map<int, int> chosen;
    for (uint32_t seed = 1; seed <= 150; seed++) {
        fixture::setboard(rows);
        srand15(seed);
        // Replays the draws compturn should make from the same seed. The results don't matter,
        // since at skill 0 each one drops the terms, but the generator has to advance once per
        // legal target.
        for (size_t i = 0; i < legal.size(); i++) random(10);
        int a, b;
        // Pairs that hit an illegal cell are thrown away and drawn again, so the number of draws
        // varies with the seed. The x offset is drawn before the y offset; swapping them would
        // predict another target.
        do {
            a = random(5);
            b = random(5);
        } while (!legal.count(a + 5 * b));
        int x, y;
        // The mover owns just the piece at (2,1), so no other pair of coordinates can end the
        // piece draw.
        do {
            x = random(9);
            y = random(9);
        } while (!(x == 2 && y == 1));
        // The draw after the turn serves as a fingerprint: a draw too many or too few inside
        // compturn shows up as a different number here.
        const int next = rand15();

        fixture::setboard(rows);
        srand15(seed);
        compturn(0);
        const int tx = 2 + a - 2, ty = 1 + b - 2;
        ASSERT_EQ(board[tx][ty], 0) << "seed " << seed;
        ASSERT_EQ(killarray[2][1][0], a + 5 * b);
        ASSERT_EQ(killarray[2][1][1], 0);
        ASSERT_EQ(rand15(), next) << "seed " << seed << ": a different number of draws";
        chosen[a + 5 * b]++;
    }
    // Every legal target comes up, none is favoured grossly.
    ASSERT_EQ(chosen.size(), legal.size());
    // An even spread is 150 / 6 = 25 per target, so the bound of 10 leaves wide room for chance.
    for (auto [code, n] : chosen) EXPECT_GT(n, 10) << "code " << code;
}

// From (3,3) the cells (4,4), (5,4) and (4,5) all touch the enemy at (5,5) and tie at 10, so the
// test checks the captured cell and not the target.
TEST_F(Computer, SkillTenAlwaysTakesTheCapture) {
    fixture::computerslot(0, Style{10, 0, 0, 0, 10, 0, 0, 0});
    for (uint32_t seed = 1; seed <= 50; seed++) {
        fixture::setboard({".........", ".........", ".........", "...0.....", ".........", ".....1...", ".........",
                           ".........", "........1"});
        srand15(seed);
        compturn(0);
        ASSERT_EQ(board[5][5], 0) << "seed " << seed;
    }
}

TEST_F(Computer, TermValues) {
    struct {
        const char* what;
        Style style;
        std::vector<std::string> rows;
        int x, y;   // the piece
        int value;  // the value of its best target
    } cases[] = {
        {"copies worth 0 beat jumps that capture nothing",
         zero(),
         {"0..######", "...######", "..#######", "#########", "#########", "#########", "#########", "#########",
          "#######.1"},
         0,
         0,
         0},
        {"only jumps: worth -1",
         zero(),
         {"0#.######", "##.######", "...######", "#########", "#########", "#########", "#########", "#########",
          "#######.1"},
         0,
         0,
         -1},
        {"with attackweight 0 even a capturing jump takes the -1",
         Style{0, 0, 0, 5, 10, 0, 0, 0},
         {"0#.1#####", "##.######", "...######", "#########", "#########", "#########", "#########", "#########",
          "########1"},
         0,
         0,
         -1},
        {"a capturing jump gets its bonus",
         Style{1, 0, 0, 5, 10, 0, 0, 0},
         {"0#.1#####", "##.######", "...######", "#########", "#########", "#########", "#########", "#########",
          "########1"},
         0,
         0,
         6},
        {"defend counts own pieces above defendmin, the mover included",
         Style{0, 10, 0, 0, 10, 1, 0, 0},
         {"00.######", "0..######", "...######", "#########", "#########", "#########", "#########", "#########",
          "########1"},
         0,
         0,
         30},  // (1,1) has three own neighbours
        {"defendmin 8 turns the defend term off",
         Style{0, 10, 0, 0, 10, 8, 0, 0},
         {"00.######", "0..######", "...######", "#########", "#########", "#########", "#########", "#########",
          "########1"},
         0,
         0,
         0},
    };
    for (const auto& c : cases) {
        fixture::computerslot(0, c.style);
        fixture::setboard(c.rows);
        srand15(5);
        // killfind only rates and leaves the piece where it is, so the chosen target must still
        // read as empty below.
        killfind(c.x, c.y, 0);
        EXPECT_EQ(killarray[c.x][c.y][1], c.value) << c.what;
        const auto [tx, ty] = target(c.x, c.y);
        EXPECT_EQ(board[tx][ty], -1) << c.what << ": the target is a legal one";
    }
}

// In the first case the source has three own neighbours and the jump converts the enemy at (3,1)
// beside it, giving 3 + 1 = 4. That counts because the enemy at (0,4) survives within two cells of
// the vacated source; in the second case the only enemy is at (8,8), and the result is 0.
TEST_F(Computer, JumpExposure) {
    // Source (2,2), target (4,2), mover slot 0.
    struct {
        const char* what;
        std::vector<std::string> rows;
        int sx, sy, tx, ty, expected;
    } cases[] = {
        {"own neighbours of the source plus converted enemies, with a survivor",
         {".........", ".001.....", ".00......", ".........", "1........", ".........", ".........", ".........",
          "........."},
         2,
         2,
         4,
         2,
         4},
        {"no enemy survives the jump near the hole: no exposure",
         {".........", ".001.....", ".00......", ".........", ".........", ".........", ".........", ".........",
          "........1"},
         2,
         2,
         4,
         2,
         0},
        {"at the corner off-board cells count for nothing",
         {"0........", "01.1.....", "..1......", ".........", ".........", ".........", ".........", ".........",
          "........."},
         0,
         0,
         2,
         0,
         2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> rows = c.rows;
        for (auto& r : rows) r.resize(9, '.');
        fixture::setboard(rows);
        EXPECT_EQ(jumpexp(c.sx, c.sy, c.tx, c.ty, 0), c.expected) << c.what;
    }
}

// The comparison is strict, so 3 pieces against a threatmin of 3 give 0. Above the limit the full
// count comes back, not the excess: 3 for a threatmin of 2 and of 0 alike. The slot's threatweight
// is 0 here, so threatval returns the count unweighted.
TEST_F(Computer, ThreatCountsOnlyAboveThreatmin) {
    // The enemy piece at (5,4) next to the target (4,4) could take three of
    // the mover's pieces by moving to (7,6).
    const std::vector<std::string> rows = {".........", ".........", ".........", ".........", ".....1...",
                                           "........0", "........0", "........0", "........."};
    struct {
        int threatmin, expected;
    } cases[] = {{3, 0}, {2, 3}, {0, 3}, {8, 0}};
    for (const auto& c : cases) {
        fixture::setboard(rows);
        playertype[0][pt::threatmin] = static_cast<int16_t>(c.threatmin);
        EXPECT_EQ(threatval(4, 4, 0), c.expected) << "threatmin " << c.threatmin;
    }
}

// Each board leaves one legal target, so the code is the same for every seed: offset (-2,-2) gives
// 0 and (2,2) gives 4 + 5 * 4 = 24.
TEST_F(Computer, TargetCodesAtTheCornersOfTheReach) {
    struct {
        std::vector<std::string> rows;
        int code;
    } cases[] = {
        {{".########", "#########", "##0######", "#########", "########1", "#########", "#########", "#########",
          "#########"},
         0},
        {{"#########", "#########", "##0######", "#########", "####.####", "#########", "#########", "#########",
          "########1"},
         24},
    };
    for (const auto& c : cases) {
        for (uint32_t seed = 1; seed <= 10; seed++) {
            fixture::setboard(c.rows);
            srand15(seed);
            killfind(2, 2, 0);
            EXPECT_EQ(killarray[2][2][0], c.code);
        }
    }
    // On an open board the own cell (code 12) is never the choice.
    for (uint32_t seed = 1; seed <= 200; seed++) {
        fixture::emptyboard(9);
        board[4][4] = 0;
        board[8][8] = 1;
        srand15(seed);
        killfind(4, 4, 0);
        ASSERT_NE(killarray[4][4][0], 12);
    }
}

// Skill 0 also drops the -1 of a jump without capture, so all eight free cells around the corner
// tie at 0 and the far ones get drawn too.
TEST_F(Computer, EdgePiecesChooseOnlyCellsOnTheBoard) {
    fixture::computerslot(0, Style{0, 0, 0, 0, 0, 0, 0, 0});
    for (uint32_t seed = 1; seed <= 200; seed++) {
        fixture::emptyboard(9);
        board[0][0] = 0;
        board[8][4] = 1;
        srand15(seed);
        killfind(0, 0, 0);
        const auto [tx, ty] = target(0, 0);
        ASSERT_TRUE(tx >= 0 && ty >= 0 && tx <= 2 && ty <= 2) << tx << "," << ty;
        ASSERT_EQ(killarray[0][0][1], 0);
    }
}

// The only move goes from (0,17) to (1,16). Both centre coordinates are held within 4..13, four
// cells from either edge of the 18-cell board, so 1 becomes 4 and 16 becomes 13.
TEST_F(Computer, TheViewFollowsTheMoveClamped) {
    std::vector<std::string> rows(18, std::string(18, '#'));
    rows[16][1] = '.';
    rows[17][0] = '0';
    rows[0][17] = '1';
    fixture::setboard(rows);
    srand15(3);
    compturn(0);
    EXPECT_EQ(board[1][16], 0);
    EXPECT_EQ(centx, 4);
    EXPECT_EQ(centy, 13);
}

TEST_F(Computer, HopelessWeightsStillMoveToTheBestOfTheBad) {
    // Every target of the only piece lies next to enemy pieces and every
    // weight is strongly negative: nothing is worth more than -100, and the
    // character still takes its least bad move, (1,0) or (0,1) at -1000
    // rather than (1,1) at -2200.
    fixture::computerslot(0, Style{-200, -200, -200, -200, 10, 0, -200, 0});
    // The checks go through compturn because the rating's search for a best value starts at -100:
    // when no target exceeds that, killfind's own draw is not limited to the best cells.
    std::set<std::pair<int, int>> seen;
    for (uint32_t seed = 1; seed <= 40; seed++) {
        fixture::setboard({"0.1######", "..1######", "111######", "#########", "#########", "#########", "#########",
                           "#########", "#########"});
        srand15(seed);
        compturn(0);
        // The old piece, its copy and the captures at two cells make 4; a copy to (1,1) would take
        // five and make 7.
        ASSERT_EQ(fixture::countcells(0), 4) << "seed " << seed << ": a copy that takes two";
        ASSERT_EQ(board[1][1], -1) << "seed " << seed;
        seen.insert(board[1][0] == 0 ? std::make_pair(1, 0) : std::make_pair(0, 1));
    }
    EXPECT_EQ(seen.size(), 2u) << "ties are drawn at random";
}

}  // namespace
