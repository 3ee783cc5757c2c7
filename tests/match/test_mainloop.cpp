// SPDX-License-Identifier: MIT
// Whole matches on the headless host, in process: the start click, human
// drags that copy and jump, Escape, scrolling the large board, and computer
// matches whose records on disk follow the result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "common/random.h"
#include "host/colour.h"
#include "host/headless.h"
#include "match/fixture.h"
#include "match/match.h"
#include "match/session.h"
#include "screen/board.h"
#include "screen/kit.h"

#include <zlib.h>

namespace {

using testsupport::get16;
using testsupport::read_file;

std::string cellpoint(int x, int y) {
    return std::to_string(69 + 20 * x + 10) + " " + std::to_string(10 + 20 * y + 10);
}

class Match : public session::MatchTest {
protected:
    std::unique_ptr<host::HeadlessHost> h;

    void SetUp() override {
        session::MatchTest::SetUp();
        std::vector<uint8_t> y(2 + 46 * 2, 0);
        testsupport::put16(y, 0, 2);
        std::snprintf(reinterpret_cast<char*>(&y[2]), 20, "Alice");
        std::snprintf(reinterpret_cast<char*>(&y[48]), 20, "Bob");
        testsupport::write_file(playerroster, y);
        for (int k = 0; k < 4; k++) fixture::emptyslot(k);
    }
    void human(int k, int index, int colour) {
        fixture::computerslot(k, {}, index);
        for (int f = 1; f < 26; f++) playertype[k][f] = 0;
        playertype[k][pt::type] = 1;
        playertype[k][pt::rosterindex] = static_cast<int16_t>(index);
        std::snprintf(playername[k], 20, "%s", index == 0 ? "Alice" : "Bob");
        piececolor[k] = static_cast<int16_t>(colour);
    }
    int play(const std::string& script, uint32_t seed, bool confined = true) {
        h = std::make_unique<host::HeadlessHost>(script, seed);
        host::install(h.get());
        if (confined) {
            fg_mouselim(69, 247, 10, 189);
            h->set_mouse_limits(69, 247, 10, 189);
        }
        srand15(seed);
        return mainloop(1);
    }
    // The board setupboard will build for this seed.
    static void preview(uint32_t seed) {
        srand15(seed);
        setupboard();
    }
    // The start screen of the slots as they are, shot by the headless host
    // before its start button is clicked and the match left with Escape.
    std::vector<uint8_t> startscreen();
};

TEST_F(Match, HumanCopiesThenJumpsThenLeavesWithNothingRecorded) {
    human(0, 0, 1);
    fixture::computerslot(1, {}, 3);
    numplay = 2;
    boardsize = 9;
    const uint32_t seed = 11;
    preview(seed);
    // The human's piece on the top row, a free neighbour and a free cell two away.
    const int px = board[0][0] == 0 ? 0 : 8, py = 0;
    const int dir = px == 0 ? 1 : -1;
    int cx = -1, cy = -1, jx = -1, jy = -1;
    const std::pair<int, int> copies[] = {{1, 0}, {0, 1}, {1, 1}};
    const std::pair<int, int> jumps[] = {{2, 0}, {0, 2}, {2, 2}, {2, 1}, {1, 2}};
    for (auto [dx, dy] : copies)
        if (cx < 0 && board[px + dir * dx][py + dy] == -1) cx = px + dir * dx, cy = py + dy;
    for (auto [dx, dy] : jumps)
        if (jx < 0 && board[px + dir * dx][py + dy] == -1) jx = px + dir * dx, jy = py + dy;
    ASSERT_GE(cx, 0);
    ASSERT_GE(jx, 0);

    const auto enemybefore = read_file(enemyroster), playerbefore = read_file(playerroster);
    const std::string script = "click 159 186\nsync\ndrag " + cellpoint(px, py) + " " + cellpoint(cx, cy) +
                               "\nsync\ndrag " + cellpoint(px, py) + " " + cellpoint(jx, jy) + "\nsync\nkey esc\n";
    EXPECT_EQ(play(script, seed), 2);
    EXPECT_EQ(board[cx][cy], 0) << "copied to " << cx << "," << cy;
    EXPECT_EQ(board[jx][jy], 0) << "jumped to " << jx << "," << jy;
    EXPECT_EQ(board[px][py], -1) << "the jump left its source";
    EXPECT_EQ(score[0], fixture::countcells(0));
    EXPECT_GE(fixture::countcells(1), 3) << "the computer moved in between";
    EXPECT_EQ(read_file(enemyroster), enemybefore);
    EXPECT_EQ(read_file(playerroster), playerbefore);
    EXPECT_EQ(kit::mouse_minx, 0);
    EXPECT_EQ(kit::mouse_maxx, 319);
    EXPECT_EQ(kit::mouse_miny, 0);
    EXPECT_EQ(kit::mouse_maxy, 199);
}

// What a touch host is told a finger most likely means: the human's pieces
// in view while it waits for a press, the free cells its held piece may go
// to while the button is down, nothing once the turn is over.
class TargetHost : public host::HeadlessHost {
public:
    using HeadlessHost::HeadlessHost;
    std::vector<std::set<std::pair<int, int>>> told;
    void touch_targets(const int16_t* xy, int n, int half) override {
        std::set<std::pair<int, int>> points;
        for (int i = 0; i < n; i++) points.insert({xy[2 * i], xy[2 * i + 1]});
        if (n) {
            EXPECT_EQ(half, 10);
        }
        if (told.empty() || told.back() != points) told.push_back(points);
    }
};

TEST_F(Match, AFingerIsToldTheOwnPiecesThenWhereTheHeldOneMayGo) {
    human(0, 0, 1);
    fixture::computerslot(1, {}, 3);
    numplay = 2;
    boardsize = 9;
    const uint32_t seed = 11;
    preview(seed);
    std::set<std::pair<int, int>> own, moves;
    const int px = board[0][0] == 0 ? 0 : 8, py = 0;
    for (int x = 0; x < 9; x++)
        for (int y = 0; y < 9; y++) {
            const std::pair<int, int> centre{79 + 20 * x, 20 + 20 * y};
            if (board[x][y] == 0) own.insert(centre);
            if (board[x][y] == -1 && std::abs(x - px) <= 2 && std::abs(y - py) <= 2) moves.insert(centre);
        }
    ASSERT_FALSE(own.empty());
    ASSERT_FALSE(moves.empty());
    auto* t =
        new TargetHost("click 159 186\nsync\nmove " + cellpoint(px, py) + "\npress left\nwait 3\nkey esc\n", seed);
    h.reset(t);
    host::install(h.get());
    srand15(seed);
    EXPECT_EQ(mainloop(1), 2);
    ASSERT_GE(t->told.size(), 3u);
    EXPECT_EQ(t->told[t->told.size() - 3], own);
    EXPECT_EQ(t->told[t->told.size() - 2], moves);
    EXPECT_TRUE(t->told.back().empty());
}

TEST_F(Match, ReleasesThatAreNoMoveChangeNothing) {
    human(0, 0, 2);
    fixture::computerslot(1, {}, 3);
    numplay = 2;
    boardsize = 9;
    const uint32_t seed = 11;
    preview(seed);
    const int px = board[0][0] == 0 ? 0 : 8;
    const int far = px == 0 ? 3 : 5;  // three columns away
    const auto before = fixture::boardrows();
    // Pressed and let go on the same cell; let go three cells away; a press
    // on an empty cell; all while the pointer is confined to the board.
    const std::string script = "click 159 186\nsync\nclick " + cellpoint(px, 0) + "\ndrag " + cellpoint(px, 0) + " " +
                               cellpoint(far, 0) + "\ndrag " + cellpoint(4, 4) + " " + cellpoint(4, 3) + "\nkey esc\n";
    EXPECT_EQ(play(script, seed), 2);
    EXPECT_EQ(fixture::boardrows(), before);
}

TEST_F(Match, APressBesideTheBoardSelectsNothing) {
    human(0, 0, 2);
    fixture::computerslot(1, {}, 3);
    numplay = 2;
    boardsize = 9;
    const uint32_t seed = 11;
    preview(seed);
    const int px = board[0][0] == 0 ? 0 : 8;
    const auto before = fixture::boardrows();
    // With the pointer free, a press left or right of the board (where the
    // cell formula would still give column 0 or 8) and a release on a free
    // neighbour make no move.
    const int side = px == 0 ? 55 : 262;
    const std::string script = "click 159 186\nsync\ndrag " + std::to_string(side) + " 20 " +
                               cellpoint(px == 0 ? 1 : 7, 1) + "\ndrag " + cellpoint(px, 0) + " " +
                               std::to_string(side) + " 45\nkey esc\n";
    EXPECT_EQ(play(script, seed, false), 2);
    EXPECT_EQ(fixture::boardrows(), before);
}

// A cell at once, then one every eight frames (8.75 cells a second at 70
// frames a second, on the runner's clock): a short touch moves the view one
// cell, not across the board, and a longer push steers it cell by cell.
TEST_F(Match, PushingAgainstTheEdgeScrollsTheLargeBoardAtASteerablePace) {
    const struct {
        int frames;  // held on the right edge
        int centx;   // the view's centre afterwards (it starts on 8)
    } cases[] = {{1, 9}, {4, 9}, {12, 10}, {20, 11}, {28, 12}, {70, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        human(0, 0, 0);
        fixture::computerslot(1, {}, 3);
        numplay = 2;
        boardsize = 18;
        // The lower slot starts with its view on (8, 8).
        EXPECT_EQ(play("click 159 186\nsync\nmove 247 100\nwait " + std::to_string(c.frames) +
                           "\nmove 150 100\nwait 20\nkey esc\n",
                       5),
                  2);
        EXPECT_EQ(centx, c.centx);
        EXPECT_EQ(centy, 8);
    }
    boardsize = 18;
    EXPECT_EQ(play("click 159 186\nsync\nmove 247 189\nwait 70\nkey esc\n", 5), 2);
    EXPECT_EQ(centx, 13);
    EXPECT_EQ(centy, 13);
}

// The start screen as shot by the headless host: rows of RGB triples.
std::vector<uint8_t> readshot(const std::string& path) {
    const auto png = read_file(path);
    // Signature, IHDR (25 bytes), then the one IDAT chunk the host writes.
    if (png.size() < 41) return {};
    const uint32_t len = (uint32_t(png[33]) << 24) | (uint32_t(png[34]) << 16) | (uint32_t(png[35]) << 8) | png[36];
    std::vector<uint8_t> raw(200 * (1 + 960));
    uLongf rawlen = raw.size();
    if (uncompress(raw.data(), &rawlen, &png[41], len) != Z_OK || rawlen != raw.size()) return {};
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 200; y++) rgb.insert(rgb.end(), &raw[y * 961 + 1], &raw[y * 961 + 961]);
    return rgb;
}

// (The pointer waits in a corner of the board, away from the lines.)
std::vector<uint8_t> Match::startscreen() {
    h = std::make_unique<host::HeadlessHost>("move 240 20\nwait 3\nshot start\nclick 159 186\nsync\nkey esc\n", 4);
    h->set_shots_dir(dir->path());
    host::install(h.get());
    fg_mouselim(69, 247, 10, 189);
    EXPECT_EQ(mainloop(1), 2);
    return readshot(dir->file("start.png"));
}

// How wide the pixels of palette entry `index` spread over rows top..bottom.
int spread(const std::vector<uint8_t>& rgb, int index, int top, int bottom, int left = 0, int right = 319) {
    auto c = [&](int i) { return host::expand6(kit::palette[3 * index + i]); };
    int lo = 320, hi = -1;
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++) {
            const uint8_t* p = &rgb[3 * (320 * y + x)];
            if (p[0] == c(0) && p[1] == c(1) && p[2] == c(2)) lo = x < lo ? x : lo, hi = x > hi ? x : hi;
        }
    return hi < lo ? 0 : hi - lo + 1;
}

TEST_F(Match, TheStartScreenNamesEveryHumanWithItsColour) {
    human(0, 0, -1);
    fixture::computerslot(1, {}, 3);
    human(2, 1, -1);
    numplay = 3;
    boardsize = 9;
    srand15(4);
    colorpiece(0, -1, -1, -1);
    colorpiece(1, 40, 10, 63);
    colorpiece(2, -1, -1, -1);
    const auto shot = startscreen();
    ASSERT_EQ(shot.size(), 320u * 200 * 3);
    static const int colourletters[4] = {7, 6, 8, 9};  // "is Blue", "is Red", "is Green", "is Yellow"
    struct {
        int slot, letters;
    } lines[] = {{0, 5}, {2, 3}};  // "Alice", "Bob"
    for (const auto& l : lines) {
        const int ink = 220 + 9 * l.slot, y = 50 + 20 * l.slot;
        const int name = spread(shot, ink, y - 7, y), colour = spread(shot, ink, y + 3, y + 10);
        EXPECT_TRUE(name > 8 * (l.letters - 1) && name <= 8 * l.letters) << "slot " << l.slot << ": " << name;
        const int n = colourletters[piececolor[l.slot]];
        EXPECT_TRUE(colour > 8 * (n - 1) && colour <= 8 * n) << "slot " << l.slot << ": " << colour;
    }
    EXPECT_EQ(spread(shot, 229, 63, 80, 60, 259), 0) << "a computer slot gets no line";
    // The start button's text in white on black, inside its white outline.
    const int button = spread(shot, 15, 182, 190, 81, 239);
    EXPECT_TRUE(button > 8 * 18 && button <= 8 * 19) << button;
}

// Every human's lines read on the pale cells in each of the four colours
// (four humans hold all four): 4.5:1 at least against whatever touches a
// letter.
TEST_F(Match, TheStartScreenLinesReadInEveryColour) {
    for (int k = 0; k < 4; k++) human(k, k % 2, -1);
    numplay = 4;
    boardsize = 9;
    srand15(4);
    for (int k = 0; k < 4; k++) colorpiece(k, -1, -1, -1);
    const auto shot = startscreen();
    ASSERT_EQ(shot.size(), 320u * 200 * 3);
    for (int k = 0; k < 4; k++) {
        const uint8_t* p = &kit::palette[3 * (220 + 9 * k)];
        const uint8_t ink[3] = {host::expand6(p[0]), host::expand6(p[1]), host::expand6(p[2])};
        auto text = [&](int x, int y) { return std::memcmp(&shot[size_t(3 * (320 * y + x))], ink, 3) == 0; };
        EXPECT_GE(fixture::textcontrast(shot, text, 43 + 20 * k, 60 + 20 * k, 69, 248), 4.5)
            << "slot " << k << " colour " << piececolor[k];
    }
}

TEST_F(Match, TheStartScreenShowsAtMost19CharactersOfAName) {
    human(0, 0, -1);
    std::memset(playername[0], 'W', 20);  // twenty characters, no NUL
    fixture::computerslot(1, {}, 3);
    numplay = 2;
    boardsize = 9;
    colorpiece(0, -1, -1, -1);
    colorpiece(1, 40, 10, 63);
    const auto shot = startscreen();
    ASSERT_EQ(shot.size(), 320u * 200 * 3);
    const int name = spread(shot, 220, 43, 50);
    EXPECT_TRUE(name > 8 * 18 && name <= 8 * 19) << name;
}

TEST_F(Match, AHumanComesBackToTheViewItLeft) {
    human(0, 0, 3);
    fixture::computerslot(1, {}, 3);
    numplay = 2;
    boardsize = 18;
    const uint32_t seed = 21;
    preview(seed);
    // The lower slot holds (9, 9); after scrolling right the view is centred
    // on (13, 8) and (9, 9) shows in view column 0, row 5.
    int tx = -1;
    for (int x : {10, 8})
        if (tx < 0 && board[x][10] == -1) tx = x;
    ASSERT_GE(tx, 0);
    auto at = [](int x, int y) { return std::to_string(79 + 20 * (x - 9)) + " " + std::to_string(20 + 20 * (y - 4)); };
    const std::string script =
        "click 159 186\nsync\nmove 247 100\nwait 40\ndrag " + at(9, 9) + " " + at(tx, 10) + "\nsync\nkey esc\n";
    EXPECT_EQ(play(script, seed), 2);
    EXPECT_GE(board[tx][10], 0) << "the copy was made in the scrolled view (the computer may have taken it since)";
    EXPECT_EQ(centx, 13);
    EXPECT_EQ(centy, 8);
}

// Two computer characters play a whole match; the result and the two
// records on disk follow the final board.
TEST_F(Match, ComputerMatchWritesExactlyTheResult) {
    for (uint32_t seed : {3u, 8u}) {
        for (int k = 0; k < 4; k++) fixture::emptyslot(k);
        fixture::computerslot(0, {10, 2, -1, 0, 10, 0, 1, 2}, 2);
        fixture::computerslot(2, {4, 4, -2, 2, 8, 1, 2, 1}, 5);
        numplay = 2;
        boardsize = 9;
        testsupport::write_file(enemyroster, session::enemyroster18());  // records as fresh as the slots
        const auto before = read_file(enemyroster);
        const int ret = play("click 159 186\nsync\nwait 2\nclick 150 150\n", seed);
        const auto after = read_file(enemyroster);

        const int n0 = fixture::countcells(0), n2 = fixture::countcells(2);
        EXPECT_TRUE(fixture::countcells(-1) == 0 || n0 == 0 || n2 == 0) << "seed " << seed;
        EXPECT_EQ(ret, n0 != n2 ? 1 : 0) << "seed " << seed;
        struct {
            int record, mine, theirs;
        } sides[2] = {{2, n0, n2}, {5, n2, n0}};
        for (const auto& s : sides) {
            const bool won = s.mine > s.theirs, shutout = won && s.theirs == 0;
            auto gained = [&](int f) {
                return records::enemy(after, s.record, f) - records::enemy(before, s.record, f);
            };
            EXPECT_EQ(gained(pt::wins), won ? 1 : 0);
            EXPECT_EQ(gained(pt::losses), s.mine < s.theirs ? 1 : 0);
            EXPECT_EQ(gained(pt::ties), s.mine == s.theirs ? 1 : 0);
            EXPECT_EQ(gained(pt::careerscore), s.mine + (shutout ? 100 : 0));
            EXPECT_EQ(gained(pt::shutoutwins), shutout ? 1 : 0);
            EXPECT_EQ(gained(pt::shutoutlosses), s.mine == 0 ? 1 : 0);
        }
        // Nothing else in the file changed.
        for (size_t i = 0; i < after.size(); i++) {
            const size_t rec = (i - 2) / 12564, off = (i - 2) % 12564;
            if (i >= 2 && (rec == 2 || rec == 5) && off >= 20 && off < 64) continue;
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
}

}  // namespace
