// SPDX-License-Identifier: MIT
// The board screen: cell positions, the score panels and faces, the slot
// colour ramps, and the loaders of pictures, faces and capture frames.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "common/random.h"
#include "match/state.h"
#include "roster/files.h"
#include "screen/board.h"
#include "screen/kit.h"
#include "screen_host.h"
#include "support/records.h"
#include "support/test_support.h"

using screentest::changed;
using screentest::KitState;
using screentest::page;
using testsupport::PlayDir;
using testsupport::write_file;

namespace {

// A board screen with known sprites: every image is one solid value, with
// its lower-left pixel marked so a cell's anchor can be found.
struct BoardScreen : KitState {
    BoardScreen() {
        for (int i = 0; i < 7; ++i) {
            std::memset(pic20[i], 100 + i, 400);
            pic20[i][0] = static_cast<uint8_t>(150 + i);
        }
        for (auto& cell : board)
            for (auto& c : cell) c = -1;
        boardsize = 9;
        centx = centy = 4;
        for (int k = 0; k < 4; ++k) {
            playertype[k][pt::type] = -1;
            score[k] = 0;
            winstat[k] = 0;
            piececolor[k] = -1;
        }
    }
};

// The enemy roster with `count` characters whose face f of character r is
// filled with 1 + 5r + f.
void write_roster(int count) {
    std::vector<uint8_t> bytes(2 + size_t(count) * records::enemysize, 0);
    testsupport::put16(bytes, 0, static_cast<int16_t>(count));
    for (int r = 0; r < count; ++r)
        for (int f = 0; f < 5; ++f) std::memset(bytes.data() + records::faceat(r, f), 1 + 5 * r + f, 2500);
    write_file(enemyroster, bytes);
}

}  // namespace

TEST(Board, CellPositionsOnBothBoardSizes) {
    struct Case {
        int size, cx, cy, x, y, sx, sy;
    };
    // clang-format off
    const Case cases[] = {
        {9, 4, 4, 0, 0, 69, 29},      {9, 4, 4, 8, 8, 229, 189},   {9, 4, 4, 4, 0, 149, 29},
        {18, 13, 13, 17, 17, 229, 189}, {18, 13, 13, 9, 9, 69, 29}, {18, 4, 13, 0, 9, 69, 29},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell (" << c.x << "," << c.y << ") of " << c.size);
        BoardScreen s;
        boardsize = static_cast<int16_t>(c.size);
        centx = static_cast<int16_t>(c.cx);
        centy = static_cast<int16_t>(c.cy);
        board[c.x][c.y] = 1;
        updatebackground();
        EXPECT_EQ(kit::pixel(2, c.sx, c.sy), 151);  // open cell's anchor
        updatepieces();
        EXPECT_EQ(kit::pixel(2, c.sx, c.sy), 153);  // slot 1's piece, image 3
        EXPECT_EQ(kit::pixel(2, c.sx + 19, c.sy - 19), 103);
    }
}

TEST(Board, BackgroundFillsWithColour219AndShowsBlockedCells) {
    BoardScreen s;
    board[2][3] = -2;
    updatebackground();
    EXPECT_EQ(kit::pixel(2, 0, 0), 219);
    EXPECT_EQ(kit::pixel(2, 319, 199), 219);
    EXPECT_EQ(kit::pixel(2, 68, 100), 219);
    EXPECT_EQ(kit::pixel(2, 249, 100), 219);
    EXPECT_EQ(kit::pixel(2, 69 + 40, 29 + 60), 156);  // image 6
    EXPECT_EQ(kit::pixel(2, 69 + 60, 29 + 60), 151);
    // Only cells of the view are drawn.
    const auto c = changed(2, std::vector<uint8_t>(kit::page_size, 219));
    EXPECT_EQ(c.minx, 69);
    EXPECT_EQ(c.maxx, 248);
    EXPECT_EQ(c.miny, 10);
    EXPECT_EQ(c.maxy, 189);
}

// Where the text drawn on page p differs from the font's glyphs: every pixel
// of each 8 x 8 cell must be `ink` where the glyph has a bit and `paper`
// where it has none (so a blank must really be blank). The text is centred
// on x with its bottom row at y, as fg_justify(0, -1) places it. The first
// difference, or "" when there is none.
static std::string glyphdiff(int p, int x, int y, const std::string& text, int ink, int paper) {
    const int n = static_cast<int>(text.size());
    const int left = x - (8 * n - 1) / 2;
    for (int j = 0; j < n; j++) {
        const uint8_t* g = kit::font8x8[static_cast<uint8_t>(text[j])];
        for (int r = 0; r < 8; r++)
            for (int b = 0; b < 8; b++) {
                const int px = left + 8 * j + b, py = y - 7 + r;
                const int want = (g[r] & (0x80 >> b)) ? ink : paper;
                if (kit::pixel(p, px, py) != want)
                    return "character " + std::to_string(j) + " ('" + text[j] + "') pixel (" + std::to_string(px) +
                           "," + std::to_string(py) + ") is " + std::to_string(kit::pixel(p, px, py)) + ", not " +
                           std::to_string(want);
            }
    }
    return "";
}

TEST(Board, ScoreTextHasThreeCharactersWithLeadingBlanks) {
    struct Case {
        int score;
        const char* text;
    };
    const Case cases[] = {{0, "  0"}, {7, "  7"}, {42, " 42"}, {100, "100"}, {105, "105"}, {324, "324"}, {-3, "  0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        BoardScreen s;
        playertype[3][pt::type] = 1;
        score[3] = static_cast<int16_t>(c.score);
        updatepieces();
        // Slot 3's panel, bottom right: its ink 249 on the panel's 60.
        EXPECT_EQ(glyphdiff(2, 295, 180, "Score", 249, 60), "");
        EXPECT_EQ(glyphdiff(2, 295, 192, c.text, 249, 60), "");
    }
}

TEST(Board, PanelsTakeTheSlotColoursAndGreyForALostSlot) {
    BoardScreen s;
    for (int k = 0; k < 4; ++k) {
        playertype[k][pt::type] = 1;
        score[k] = 88;
    }
    winstat[2] = -1;
    updatepieces();
    // Panel frames and fills.
    EXPECT_EQ(kit::pixel(2, 0, 80), 220);
    EXPECT_EQ(kit::pixel(2, 268, 80), 229);
    EXPECT_EQ(kit::pixel(2, 51, 193), 238);
    EXPECT_EQ(kit::pixel(2, 319, 193), 247);
    EXPECT_EQ(kit::pixel(2, 1, 81), 60);
    // Text colours: the 70 % shade, 19 for the slot that lost.
    auto colours_in = [](int x0, int x1, int y0, int y1) {
        std::set<int> seen;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) seen.insert(kit::pixel(2, x, y));
        return seen;
    };
    EXPECT_EQ(colours_in(1, 50, 81, 102), (std::set<int>{60, 222}));
    EXPECT_EQ(colours_in(269, 318, 81, 102), (std::set<int>{60, 231}));
    EXPECT_EQ(colours_in(1, 50, 171, 192), (std::set<int>{60, 19}));
    EXPECT_EQ(colours_in(269, 318, 171, 192), (std::set<int>{60, 249}));
    // Human slots have no face panel; the state is left for the caller.
    EXPECT_EQ(kit::pixel(2, 0, 29), 0);
    EXPECT_EQ(kit::color, 15);
    EXPECT_EQ(kit::xjust, -1);
    EXPECT_EQ(kit::yjust, -1);
}

TEST(Board, UnusedSlotsHaveNoPanel) {
    BoardScreen s;
    playertype[0][pt::type] = 1;
    playertype[1][pt::type] = 0;
    updatepieces();
    const auto c = changed(2, std::vector<uint8_t>(kit::page_size, 0));
    EXPECT_EQ(c.maxy, 103);  // nothing in the bottom half
}

TEST(Board, ComputerFaceFollowsMoodAndResult) {
    PlayDir dir(false);
    write_roster(3);
    struct Case {
        int mood, moodchange, winstat, score, face;
    };
    // clang-format off
    const Case cases[] = {
        {2, 0, 0, 5, 0},  {3, 0, 0, 5, 1},  {1, 0, 0, 5, 2},  {0, 0, 0, 5, 3},  {3, 2, 0, 5, 1},
        {0, -2, 0, 5, 3}, {1, 1, 0, 5, 0},  {2, -1, 0, 5, 2}, {2, 0, -1, 5, 4}, {3, 0, 0, 0, 4},
        {2, 0, 0, -1, 4},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mood " << c.mood << "+" << c.moodchange << " winstat " << c.winstat
                                        << " score " << c.score);
        BoardScreen s;
        playertype[3][pt::type] = 0;
        playertype[3][pt::rosterindex] = 2;
        playertype[3][pt::mood] = static_cast<int16_t>(c.mood);
        playertype[3][pt::moodchange] = static_cast<int16_t>(c.moodchange);
        winstat[3] = static_cast<int16_t>(c.winstat);
        score[3] = static_cast<int16_t>(c.score);
        updatepieces();
        const int v = 1 + 5 * 2 + c.face;
        // The face fills x a+1 .. a+50, y b+30 .. b+79 inside its frame.
        EXPECT_EQ(kit::pixel(2, 269, 120), v);
        EXPECT_EQ(kit::pixel(2, 318, 169), v);
        EXPECT_EQ(kit::pixel(2, 268, 119), 247);
        EXPECT_EQ(kit::pixel(2, 319, 170), 247);
    }
}

TEST(Board, FaceFromAMissingOrShortRosterLeavesTheBufferAlone) {
    PlayDir dir(false);
    BoardScreen s;
    playertype[0][pt::type] = 0;
    score[0] = 3;
    playertype[0][pt::mood] = 2;
    std::memset(face50, 42, sizeof face50);
    playertype[0][pt::rosterindex] = 0;
    loadface(0);  // no roster file at all
    EXPECT_EQ(face50[0], 42);
    write_roster(1);
    for (int r : {1, 500, -1, -32768}) {
        playertype[0][pt::rosterindex] = static_cast<int16_t>(r);
        loadface(0);
        EXPECT_EQ(face50[0], 42) << r;
        EXPECT_EQ(face50[2499], 42) << r;
    }
    // A roster cut inside a face fills what is there.
    auto bytes = testsupport::read_file(enemyroster);
    bytes.resize(66 + 1000);
    write_file(enemyroster, bytes);
    playertype[0][pt::rosterindex] = 0;
    loadface(0);
    EXPECT_EQ(face50[999], 1);
    EXPECT_EQ(face50[1000], 42);
}

TEST(Board, ColorpieceRampInSinglePrecision) {
    KitState k;
    struct Case {
        int base;
        int ramp[9];
    };
    // clang-format off
    const Case cases[] = {
        {63, {56, 50, 44, 37, 31, 25, 18, 12, 6}},
        {32, {28, 25, 22, 19, 15, 12, 9, 6, 3}},
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        colorpiece(1, c.base, 63, 0);
        EXPECT_EQ(piececolor[1], -1);
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(kit::palette[3 * (229 + i)], c.ramp[i]) << "shade " << i;
            EXPECT_EQ(kit::palette[3 * (229 + i) + 1], (std::vector<int>{56, 50, 44, 37, 31, 25, 18, 12, 6})[i]);
            EXPECT_EQ(kit::palette[3 * (229 + i) + 2], 0);
        }
    }
    // The 50 % shade comes out one lower than base * 5 / 10 for exactly these bases.
    const std::set<int> lower = {2, 4, 8, 16, 22, 26, 32, 42, 44, 52, 54, 62};
    for (int base = 0; base < 64; ++base) {
        colorpiece(2, 0, 0, base);
        EXPECT_EQ(kit::palette[3 * (238 + 4) + 2], base * 5 / 10 - (lower.count(base) ? 1 : 0)) << base;
    }
    // The host hears of every register set.
    const int before = k.host.palette_changes;
    colorpiece(0, 10, 10, 10);
    EXPECT_EQ(k.host.palette_changes, before + 9);
}

TEST(Board, ColorpieceStandardColours) {
    KitState k;
    // With the other slots holding 0, 1 and 2 only yellow is left.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        srand15(seed);
        piececolor[0] = 0, piececolor[1] = 1, piececolor[2] = 2, piececolor[3] = -1;
        colorpiece(3, -1, -1, -1);
        ASSERT_EQ(piececolor[3], 3) << "seed " << seed;
    }
    EXPECT_EQ(kit::palette[3 * 247], 56);  // 90 % of yellow (63, 63, 0)
    EXPECT_EQ(kit::palette[3 * 247 + 1], 56);
    EXPECT_EQ(kit::palette[3 * 247 + 2], 0);
    // Free choice: the colour after the random start, one step always taken;
    // a slot's own old colour does not block it.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        srand15(seed);
        const int start = random(4);
        srand15(seed);
        piececolor[0] = piececolor[1] = piececolor[3] = -1;
        piececolor[2] = static_cast<int16_t>((start + 1) % 4);
        colorpiece(2, -1, -1, -1);
        ASSERT_EQ(piececolor[2], (start + 1) % 4) << "seed " << seed;
    }
    // Each standard colour, left as the only free one, with its ramp.
    struct Standard {
        int colour, r, g, b;
    };
    const Standard standard[] = {{0, 0, 0, 56}, {1, 56, 0, 0}, {2, 0, 56, 0}, {3, 56, 56, 0}};
    for (const Standard& st : standard) {
        SCOPED_TRACE(st.colour);
        const int others[3] = {(st.colour + 1) % 4, (st.colour + 2) % 4, (st.colour + 3) % 4};
        piececolor[0] = static_cast<int16_t>(others[0]);
        piececolor[1] = 2;  // the slot's own old colour never blocks
        piececolor[2] = static_cast<int16_t>(others[1]);
        piececolor[3] = static_cast<int16_t>(others[2]);
        colorpiece(1, -1, -1, -1);
        ASSERT_EQ(piececolor[1], st.colour);
        EXPECT_EQ(kit::palette[3 * 229], st.r);
        EXPECT_EQ(kit::palette[3 * 229 + 1], st.g);
        EXPECT_EQ(kit::palette[3 * 229 + 2], st.b);
    }
}

TEST(Board, LoadflippicRecoloursForCapturerAndVictim) {
    PlayDir dir(false);
    std::vector<uint8_t> file(4000, 0);
    const uint8_t values[] = {0, 219, 220, 221, 228, 229, 230, 237, 238, 255};
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 400; ++i) file[2800 + 400 * f + i] = values[(i + f) % 10];
    write_file("dovka.pic", file);
    struct Case {
        int player, victim;
        uint8_t from, to;
    };
    // clang-format off
    const Case cases[] = {
        {2, 0, 230, 221}, {2, 0, 221, 239}, {2, 0, 229, 220}, {2, 0, 237, 228}, {2, 0, 228, 246},
        {1, 3, 229, 247}, {1, 3, 220, 229}, {0, 1, 230, 230}, {0, 1, 221, 221}, {3, 2, 219, 219},
        {3, 2, 238, 238}, {3, 2, 0, 0},     {3, 2, 255, 255},
    };
    // clang-format on
    for (const Case& c : cases)
        for (int frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << " player " << c.player << " victim " << c.victim
                                            << " pixel " << int(c.from));
            loadflippic(frame, c.player, c.victim);
            int seen = 0;
            for (int i = 0; i < 400; ++i)
                if (file[2800 + 400 * frame + i] == c.from) {
                    ASSERT_EQ(flip20[i], c.to);
                    ++seen;
                }
            EXPECT_EQ(seen, 40);
        }
}

TEST(Board, LoadflippicFromAMissingFileKeepsTheLastFrame) {
    PlayDir dir(false);
    std::memset(flip20, 230, sizeof flip20);
    loadflippic(1, 2, 0);
    EXPECT_EQ(flip20[0], 230);
    write_file("dovka.pic", std::vector<uint8_t>(3000, 221));  // frame 0 half there
    loadflippic(0, 2, 0);
    EXPECT_EQ(flip20[199], 239);
    EXPECT_EQ(flip20[200], 230);
    loadflippic(2, 2, 0);
    EXPECT_EQ(flip20[0], 239);
}

TEST(Board, LoadbackReadsBothHalvesAndOnlyNumbersOneToSix) {
    PlayDir dir(false);
    std::vector<uint8_t> pic(64000, 5);
    std::fill(pic.begin() + 32000, pic.end(), 6);
    write_file("qzback3.pic", pic);
    for (const char* stray : {"qzback0.pic", "qzback7.pic", "qzback-1.pic"})
        write_file(stray, std::vector<uint8_t>(64000, 9));
    std::memset(background, 1, sizeof background);
    for (int num : {0, 7, -1, 2})  // 2: no such file here
        loadback(num);
    EXPECT_EQ(background[0], 1);
    EXPECT_EQ(background[63999], 1);
    loadback(3);
    EXPECT_EQ(background[0], 5);
    EXPECT_EQ(background[31999], 5);
    EXPECT_EQ(background[32000], 6);
    EXPECT_EQ(background[63999], 6);
    // A short picture fills what it has.
    std::memset(background, 1, sizeof background);
    write_file("qzback4.pic", std::vector<uint8_t>(40000, 8));
    loadback(4);
    EXPECT_EQ(background[39999], 8);
    EXPECT_EQ(background[40000], 1);
}
