// SPDX-License-Identifier: MIT
// The tournament on the headless host, in process: seats, the title
// question, the bracket, whole tournaments of computer characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/random.h"
#include "host/host.h"
#include "match/state.h"
#include "roster/files.h"
#include "screen/board.h"
#include "screen/kit.h"
#include "sound/sound.h"
#include "support/records.h"
#include "support/test_support.h"
#include "tournament/autohost.h"
#include "tournament/tournament.h"

using testsupport::AutoHost;
using testsupport::get16;
using testsupport::Poll;
using testsupport::put16;
using testsupport::read_file;
using testsupport::write_file;

namespace {

// Offsets inside a record.
constexpr size_t e_wins = records::enemyfield(pt::wins), e_losses = records::enemyfield(pt::losses),
                 e_ties = records::enemyfield(pt::ties), e_career = records::enemyfield(pt::careerscore),
                 e_champion = records::enemyfield(pt::champion), e_taken = records::enemyfield(pt::titlestaken),
                 e_defended = records::enemyfield(pt::titlesdefended);
constexpr size_t p_champion = records::playerfield(pt::champion), p_active = records::playerfield(pt::active);

size_t erec(int k) { return records::enemyat(k); }
size_t prec(int k) { return records::playerat(k); }

struct Human {
    const char* name;
    int16_t champion;
    // The tests write 0 for a player who may be seated and -2 for a retired one.
    int16_t active;
};

// Builds the human roster from nothing. The offset of the record after the last one is the file
// size, so the buffer holds exactly the given humans, with their count in the first two bytes. The
// zero fill ends the names, since strlen leaves out the terminator, and it also clears the fields
// not set here.
void writeplayers(const std::vector<Human>& humans) {
    std::vector<uint8_t> b(records::playerat(static_cast<int>(humans.size())), 0);
    put16(b, 0, static_cast<int16_t>(humans.size()));
    for (size_t k = 0; k < humans.size(); k++) {
        std::memcpy(&b[prec(static_cast<int>(k))], humans[k].name, std::strlen(humans[k].name));
        put16(b, prec(static_cast<int>(k)) + p_champion, humans[k].champion);
        put16(b, prec(static_cast<int>(k)) + p_active, humans[k].active);
    }
    write_file(playerroster, b);
}

// Changes one field on disk by reading and rewriting the whole roster. A buffer from an earlier
// read_file does not see the change, so tests take their "before" copy after the last call. Record
// k has to exist, or put16 throws.
void setenemy(int k, size_t field, int16_t v) {
    auto b = read_file(enemyroster);
    put16(b, erec(k) + field, v);
    write_file(enemyroster, b);
}

// The board holds pieces: a match is running or showing its result.
bool inmatch() {
    for (auto& col : board)
        for (int16_t c : col)
            if (c >= 0) return true;
    return false;
}

// Runs each test in its own copy of the data files with a fresh host and fixed random seeds. A
// test scripts the mouse through h.input and the keyboard through h.key or h.keys, calls
// setuptplayers, printtourn, prefightshow or tournament directly, and then checks the seat table,
// the pixels of page 2 or the roster files.
class Tournament : public ::testing::Test {
protected:
    // Declared before the host, so the directory change is in place when the host is built and
    // lasts until the host is gone.
    testsupport::PlayDir dir;
    AutoHost h{7};

    void SetUp() override {
        host::install(&h);
        kit::reset();
        srand15(7);
        initmusound();
        setfaces(enemyroster, faceoffset);  // as the start-up hands them down
        fg_setmode(20);
        fg_setpage(2);
        fg_erase();
        cleararrays();
        fg_justify(0, -1);
        fg_setcolor(31);
    }
    void TearDown() override {
        // Sound is shut down while the host is still installed. The host pointer is cleared
        // afterwards because h is a member and dies with the fixture.
        deinitmusound();
        host::install(nullptr);
    }

    // Seats as the setup leaves them: eight computer characters.
    void computerseats(const int16_t seeds[8], const int16_t index[8]) {
        for (int i = 0; i < 8; i++) {
            // The seed is the seat's position in the bracket, which is separate from the seat
            // number i. The index is the character's record in the enemy roster.
            tournplayer[i][tp::seed] = seeds[i];
            tournplayer[i][tp::reached] = 1;
            tournplayer[i][tp::seattype] = 0;
            tournplayer[i][tp::seatindex] = index[i];
            tournplayer[i][tp::alive] = 1;
        }
    }
};

const int16_t perm[8] = {5, 2, 7, 0, 3, 6, 1, 4};  // seed of seat i
const int16_t chars[8] = {0, 1, 2, 3, 4, 5, 6, 7};

// Reverses perm: seed 0 gives seat 3, because perm[3] is 0. The answer holds only for seats filled
// with perm, and a seed outside 0 to 7 gives -1.
int seatofseed(int s) {
    for (int i = 0; i < 8; i++)
        if (perm[i] == s) return i;
    return -1;
}

// ---------------------------------------------------------------------------

TEST_F(Tournament, FindtplayerPairsBracketPositionsNotSeats) {
    // Seats and seeds are out of step in perm, so a lookup that went by seat number would pick the
    // wrong players.
    computerseats(perm, chars);
    struct Case {
        int round, fight, number, seed;  // seed -1: no seat fits
    };
    // Round 1 with everyone at 1.
    const Case r1[] = {{1, 1, 0, 0}, {1, 1, 1, 1}, {1, 2, 0, 2}, {1, 2, 1, 3},  {1, 3, 0, 4},
                       {1, 3, 1, 5}, {1, 4, 0, 6}, {1, 4, 1, 7}, {1, 5, 0, -1}, {2, 1, 0, -1}};
    // In round 1, fight f pairs seeds 2f-2 and 2f-1, so fight 3 is seeds 4 and 5. The rows with -1
    // ask for a fifth fight, and for round 2 before a seat has reached it.
    for (const Case& c : r1)
        EXPECT_EQ(findtplayer(c.fight, c.round, c.number), c.seed < 0 ? -1 : seatofseed(c.seed))
            << "round " << c.round << " fight " << c.fight << " side " << c.number;

    // The winners from positions 1, 2, 4 and 7 reach round 2; 2 and 4 the final.
    for (int s : {1, 2, 4, 7}) tournplayer[seatofseed(s)][tp::reached] = 2;
    // Round 2 draws each fight from four seeds: fight 1 takes side 0 from seeds 0 and 1 and side 1
    // from 2 and 3. There is no third fight. The last row shows that a loser still standing at
    // round 1 can be found there.
    const Case r2[] = {{2, 1, 0, 1}, {2, 1, 1, 2}, {2, 2, 0, 4}, {2, 2, 1, 7}, {2, 3, 0, -1}, {1, 1, 0, 0}};
    for (const Case& c : r2)
        EXPECT_EQ(findtplayer(c.fight, c.round, c.number), c.seed < 0 ? -1 : seatofseed(c.seed))
            << "round " << c.round << " fight " << c.fight << " side " << c.number;
    for (int s : {2, 4}) tournplayer[seatofseed(s)][tp::reached] = 3;
    EXPECT_EQ(findtplayer(1, 3, 0), seatofseed(2));
    EXPECT_EQ(findtplayer(1, 3, 1), seatofseed(4));
    EXPECT_EQ(findtplayer(1, 2, 0), seatofseed(1));
    // Seed 2 has moved on to round 3, so its place in round 2 is empty. The lookup wants a seat
    // standing at exactly the round asked for, not one that has passed it.
    EXPECT_EQ(findtplayer(1, 2, 1), -1);
}

TEST_F(Tournament, FightsRunInBracketOrderToTheChallenge) {
    computerseats(perm, chars);
    curround = 1;
    curfight = 1;
    // Each row is the round and fight expected after a win, so the first row follows fight 1 of
    // round 1. Rounds 1 to 3 have four, two and one fights, and the challenge is then numbered
    // round 4, fight 2.
    const int16_t expect[7][2] = {{1, 2}, {1, 3}, {1, 4}, {2, 1}, {2, 2}, {3, 1}, {4, 2}};
    for (const auto& e : expect) {
        // Side 1 always wins here.
        int first = findtplayer(curfight, curround, 0);
        // Both sides are looked up before advancefight, which moves curround and curfight on to
        // the next pairing.
        int second = findtplayer(curfight, curround, 1);
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
        advancefight(second, first);
        EXPECT_EQ(curround, e[0]);
        EXPECT_EQ(curfight, e[1]);
    }
    // Side 1 won every fight: position 7 is the challenger.
    int challengers = 0;
    // Seeds 1, 3, 5 and 7 win round 1, 3 and 7 win round 2, and 7 wins round 3. That leaves seed 7
    // as the one seat at stage 4 and the one still alive.
    for (int i = 0; i < 8; i++) {
        if (tournplayer[i][tp::reached] == 4) {
            challengers++;
            EXPECT_EQ(tournplayer[i][tp::seed], 7);
        }
        EXPECT_EQ(tournplayer[i][tp::alive], tournplayer[i][tp::seed] == 7 ? 1 : 0);
    }
    EXPECT_EQ(challengers, 1);
}

// ---------------------------------------------------------------------------
// The seat screen.

TEST_F(Tournament, EightComputerSeatsNeverSeatTheComputerHolder) {
    setenemy(9, e_champion, 1);
    h.input = [](int) { return Poll{160, 100, 2}; };  // the right click starts at once
    // A single draw could miss character 9 by luck, so the rule is tried over 25 seeds.
    for (uint32_t seed = 1; seed <= 25; seed++) {
        srand15(seed);
        ASSERT_EQ(setuptplayers(), 1);
        std::set<int> seen, seeds;
        for (auto& seat : tournplayer) {
            EXPECT_EQ(seat[tp::seattype], 0);
            EXPECT_NE(seat[tp::seatindex], 9) << "the title holder took a seat";
            EXPECT_GE(seat[tp::seatindex], 0);
            EXPECT_LT(seat[tp::seatindex], 18);
            EXPECT_EQ(seat[tp::reached], 1);
            EXPECT_EQ(seat[tp::alive], 1);
            seen.insert(seat[tp::seatindex]);
            seeds.insert(seat[tp::seed]);
        }
        // Eight different characters must sit down, and their seeds must be 0 to 7 with none
        // repeated, or findtplayer would have a gap in the bracket.
        EXPECT_EQ(seen.size(), 8u);
        EXPECT_EQ(seeds, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    }
    // Checks the mouse range the seat screen leaves behind. The left limit matters to the tests
    // below, which take 69 with pieces on the board for a match in play and 0 for its result
    // screen.
    EXPECT_EQ(kit::mouse_minx, 69);
    EXPECT_EQ(kit::mouse_maxy, 189);
}

TEST_F(Tournament, BracketPositionsDoNotFollowTheSeats) {
    // Over several draws seat 0 meets more than one other seat first.
    h.input = [](int) { return Poll{160, 100, 2}; };
    std::set<int> opponents;
    for (uint32_t seed = 1; seed <= 12; seed++) {
        srand15(seed);
        ASSERT_EQ(setuptplayers(), 1);
        int pos = tournplayer[0][tp::seed];
        // The first-round opponent differs in the lowest bit of the seed: 4 meets 5, and 5 meets
        // 4. If pairings followed the seats, the set would hold a single opponent however many
        // seeds were tried.
        for (int i = 1; i < 8; i++)
            if (tournplayer[i][tp::seed] == (pos ^ 1)) opponents.insert(i);
    }
    EXPECT_GT(opponents.size(), 2u);
}

TEST_F(Tournament, EscapeOnTheSeatScreenAbandons) {
    h.input = [](int) { return Poll{160, 100, 0}; };
    int checks = 0;
    // Escape comes at the fifth look for a key, so the screen has to stay open through four looks
    // without one.
    h.key = [&]() { return ++checks == 5 ? 27 : -1; };
    EXPECT_EQ(setuptplayers(), 0);
}

TEST_F(Tournament, TooFewEnemyRecordsForTheComputerSeatsKeepTheScreenOpen) {
    // A roster of 5 characters cannot fill eight computer seats: the right
    // click does nothing, and Escape still leaves.
    auto b = read_file(enemyroster);
    // The count and the file length are cut together: erec(5) is where the sixth record would
    // begin, so records 0 to 4 remain.
    put16(b, 0, 5);
    b.resize(erec(5));
    write_file(enemyroster, b);
    h.input = [](int) { return Poll{160, 100, 2}; };
    int checks = 0;
    h.key = [&]() { return ++checks == 40 ? 27 : -1; };
    EXPECT_EQ(setuptplayers(), 0);
    // A result of 0 alone could also mean that the screen gave up at once. Forty key checks show
    // that it stayed open under the held right button until Escape came.
    EXPECT_GE(checks, 40);
}

// The seat screen with a human holder (record 0), one eligible character
// (record 1) and a retired one (record 2); the test seats a character in
// seat 0 through the chooser's first row and starts.
struct SeatRun {
    int result;
    int16_t seat0type, seat0index;
};

// Plays the title question and then the seat screen. The answer is queued in h.keys, so the first
// getch takes it, while the clicks are chosen by the host's poll number. It therefore needs a host
// that has not been polled yet, or the first two clicks would be skipped.
SeatRun seatwithquestion(AutoHost& h, int answer) {
    writeplayers({{"Holder", 1, 0}, {"Alice", 0, 0}, {"Retired Rita", 0, -2}});
    h.keys = {answer};
    // Human button of seat 0, then the chooser's first row, then start.
    h.input = [](int n) {
        if (n == 0) return Poll{50, 30, 1};
        if (n == 1) return Poll{160, 15, 1};
        return Poll{160, 15, 2};
    };
    SeatRun r{};
    r.result = setuptplayers();
    r.seat0type = tournplayer[0][tp::seattype];
    r.seat0index = tournplayer[0][tp::seatindex];
    return r;
}

TEST_F(Tournament, HumanHolderDefendsAndIsNotOfferedASeat) {
    // Enter (13) keeps the title and defends it, so the holder is left out of the chooser and
    // Alice, record 1, moves up to its first row.
    SeatRun r = seatwithquestion(h, 13);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.seat0type, 1);
    EXPECT_EQ(r.seat0index, 1) << "the first row offered must be Alice, not the holder";
    EXPECT_EQ(get16(read_file(playerroster), prec(0) + p_champion), 1);
    for (int i = 1; i < 8; i++) EXPECT_EQ(tournplayer[i][tp::seattype], 0);
}

TEST_F(Tournament, HumanHolderForfeitsAtOnceAndMaySit) {
    // Space (32) gives the title up. The holder then counts as an ordinary player, so the same
    // click on the first row now seats record 0.
    SeatRun r = seatwithquestion(h, 32);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.seat0type, 1);
    EXPECT_EQ(r.seat0index, 0) << "after the forfeit the former holder is offered first";
    // The flag is already cleared in the file when setuptplayers returns, before a fight has been
    // played.
    EXPECT_EQ(get16(read_file(playerroster), prec(0) + p_champion), 0);
}

TEST_F(Tournament, ForfeitStandsWhenTheTournamentIsAbandoned) {
    // The holder is record 1 here, so the title question has to find the flag and cannot rely on
    // the first record.
    writeplayers({{"Alice", 0, 0}, {"Holder", 1, 0}});
    h.keys = {32, 27};  // forfeit, then Esc on the seat screen
    h.input = [](int) { return Poll{160, 100, 0}; };
    EXPECT_EQ(setuptplayers(), 0);
    EXPECT_EQ(get16(read_file(playerroster), prec(1) + p_champion), 0);
}

TEST_F(Tournament, EscapeAtTheTitleQuestionAbandonsAndKeepsTheTitle) {
    writeplayers({{"Holder", 1, 0}});
    auto before = read_file(playerroster);
    h.keys = {'x', 27};  // another key is ignored
    h.input = [](int) { return Poll{160, 100, 2}; };
    EXPECT_EQ(setuptplayers(), 0);
    // Comparing whole files catches a change anywhere in the roster, not just a cleared title
    // flag.
    EXPECT_EQ(read_file(playerroster), before);
    EXPECT_EQ(kit::xjust, 0) << "the question leaves centred text behind";
}

TEST_F(Tournament, ChooserOffersEachHumanOnceAndNeverTheRetired) {
    writeplayers({{"Retired Rita", 0, -2}, {"Alice", 0, 0}, {"Bob", 0, 0}});
    // Seat 2 takes row 0 (Alice); seat 4 then gets row 0 = Bob; seat 6's
    // chooser has only an empty row 1 to click, so it stays open until Esc.
    int n = 0;
    h.input = [&](int) {
        // Polls 0 and 1 choose seat 2 and row 0, polls 3 and 4 choose seat 4 and row 0, and polls
        // 2 and 5 lift the button in between. Poll 6 opens the chooser of seat 6, and from poll 7
        // on the click stays on row 1.
        const Poll seq[] = {{50, 60, 1},  {160, 15, 1},  {160, 100, 0}, {50, 95, 1},
                            {160, 15, 1}, {160, 100, 0}, {50, 125, 1},  {160, 24, 1}};
        Poll p = n < 8 ? seq[n] : Poll{160, 24, 1};
        n++;
        return p;
    };
    int checks = 0;
    h.key = [&]() {
        ++checks;
        // The two windows tell the two Escapes apart. No key comes while n is 16 to 19, so the key
        // that closes the chooser does not run on into the seat screen.
        if (n >= 14 && n < 16) return 27;  // leaves seat 6's chooser
        if (n >= 20) return 27;            // leaves the seat screen
        return -1;
    };
    EXPECT_EQ(setuptplayers(), 0);
    EXPECT_EQ(tournplayer[2][tp::seattype], 1);
    // Both clicks hit row 0, yet the seat stores a record number and not a row. Rita's record 0 is
    // skipped, so Alice gives 1, and with Alice seated the same row gives Bob, record 2.
    EXPECT_EQ(tournplayer[2][tp::seatindex], 1);
    EXPECT_EQ(tournplayer[4][tp::seattype], 1);
    EXPECT_EQ(tournplayer[4][tp::seatindex], 2);
    EXPECT_EQ(tournplayer[6][tp::seattype], -1) << "Esc in the chooser leaves the seat to the computer";
}

// ---------------------------------------------------------------------------
// The bracket screen's frame.

struct Element {
    std::string name;
    int x, y;  // a pixel only this element covers
};

// Lists probe pixels for the whole bracket frame. The eight boxes of round 1 stand 34 pixels
// apart, the four of round 2 stand 68 apart and the two of round 3 stand 136 apart, so box1.3 is
// probed at x = 27 + 34 * 3 = 129. The y values fall from 170 to 50 as the rounds climb the
// screen.
std::vector<Element> elements() {
    std::vector<Element> e;
    for (int p = 0; p < 8; p++) {
        e.push_back({"box1." + std::to_string(p), 27 + 34 * p, 170});
        e.push_back({"stem1." + std::to_string(p), 38 + 34 * p, 154});
    }
    for (int q = 0; q < 4; q++) {
        // A join appears twice under one name, with a pixel on each of two parts, so both parts
        // must have the right colour.
        e.push_back({"join1." + std::to_string(q), 45 + 68 * q, 149});
        e.push_back({"join1." + std::to_string(q), 55 + 68 * q, 144});
        e.push_back({"box2." + std::to_string(q), 44 + 68 * q, 130});
        e.push_back({"stem2." + std::to_string(q), 55 + 68 * q, 114});
    }
    for (int h = 0; h < 2; h++) {
        e.push_back({"join2." + std::to_string(h), 70 + 136 * h, 109});
        e.push_back({"join2." + std::to_string(h), 89 + 136 * h, 104});
        e.push_back({"box3." + std::to_string(h), 78 + 136 * h, 90});
        e.push_back({"stem3." + std::to_string(h), 89 + 136 * h, 74});
    }
    e.push_back({"join3", 100, 69});
    e.push_back({"join3", 157, 64});
    e.push_back({"winner", 146, 50});
    e.push_back({"champion", 197, 50});
    return e;
}

TEST_F(Tournament, BracketShowsTheNextPairingInRed) {
    // Names the elements that must be red for a pairing. In rounds 1 and 2, fight f lights boxes
    // 2f-2 and 2f-1 with their stems, the join above them and box f-1 of the next round: round 1,
    // fight 3 lights box1.4, box1.5 and box2.2.
    struct Stage {
        int round, fight;
        std::set<std::string> red;
    };
    // clang-format off
    const Stage stages[] = {
        {1, 1, {"box1.0", "stem1.0", "box1.1", "stem1.1", "join1.0", "box2.0"}},
        {1, 3, {"box1.4", "stem1.4", "box1.5", "stem1.5", "join1.2", "box2.2"}},
        {1, 4, {"box1.6", "stem1.6", "box1.7", "stem1.7", "join1.3", "box2.3"}},
        {2, 1, {"box2.0", "stem2.0", "box2.1", "stem2.1", "join2.0", "box3.0"}},
        {2, 2, {"box2.2", "stem2.2", "box2.3", "stem2.3", "join2.1", "box3.1"}},
        {3, 1, {"box3.0", "stem3.0", "box3.1", "stem3.1", "join3", "winner"}},
        {4, 2, {"winner", "champion"}},
    };
    // clang-format on
    computerseats(perm, chars);
    for (const Stage& s : stages) {
        // Seats at the stage: everyone still at round 1 is enough for the
        // frame; the headline needs the pairing to exist only for its names.
        fg_setpage(2);
        fg_erase();
        printtourn(s.fight, s.round);
        for (const Element& e : elements()) {
            // Red is colour 4. Everything outside the set must be colour 10, so a stage also fails
            // when an element of another pairing turns red.
            int expect = s.red.count(e.name) ? 4 : 10;
            EXPECT_EQ(kit::pixel(2, e.x, e.y), expect)
                << e.name << " at (" << e.x << "," << e.y << ") in round " << s.round << " fight " << s.fight;
        }
    }
    // SetUp starts with centred text (0), so the -1 was set by printtourn.
    EXPECT_EQ(kit::xjust, -1);
}

TEST_F(Tournament, HumanSquaresKeepTheirSeedColourAndFacesClimb) {
    writeplayers({{"Alice", 0, 0}});
    computerseats(perm, chars);
    // Seat 1 (position 2) is Alice.
    tournplayer[1][tp::seattype] = 1;
    tournplayer[1][tp::seatindex] = 0;
    struct Place {
        int reached, x, y;  // a pixel inside the 20 x 20 place of position 2
    };
    // The slot number halves with each round. Position 2 is slot 2 in round 1, at x = 28 + 68 + 5
    // = 101, slot 1 in round 2, at x = 118, and slot 0 in round 3, at x = 84. Stage 4 is the
    // winner's place in the middle.
    const Place places[] = {{1, 28 + 34 * 2 + 5, 170}, {2, 45 + 68 * 1 + 5, 130}, {3, 79 + 5, 90}, {4, 150, 50}};
    for (const Place& p : places) {
        // Just the stage changes between the drawings. The pairing passed to printtourn stays at
        // round 1, fight 1, so the square has to follow the seat's own progress.
        tournplayer[1][tp::reached] = static_cast<int16_t>(p.reached);
        fg_setpage(2);
        fg_erase();
        printtourn(1, 1);
        EXPECT_EQ(kit::pixel(2, p.x, p.y), 3) << "stage " << p.reached;
    }
}

TEST_F(Tournament, BeatenComputerSeatShowsItsBeatenFace) {
    computerseats(perm, chars);
    // Seat 3 (position 0, character 3): face 0 of a 20x20 reduction vs face 4.
    auto faces = read_file(enemyroster);
    // Builds the expected picture from the roster itself: the 50 x 50 face, 2500 bytes, reduced to
    // 20 x 20 with fg_scale.
    auto smallof = [&](int face) {
        std::vector<uint8_t> src(faces.begin() + records::faceat(3, face),
                                 faces.begin() + records::faceat(3, face) + 2500);
        std::vector<uint8_t> dst(400);
        fg_scale(src.data(), dst.data(), 50, 50, 20, 20);
        return dst;
    };
    // Reads the square of position 0 from page 2, bottom row first: row 0 is y = 179 and row 19 is
    // y = 160. The order has to match the reduced face, or equal pictures would compare as
    // different.
    auto shown = [&]() {
        std::vector<uint8_t> v;
        for (int row = 0; row < 20; row++)
            for (int x = 0; x < 20; x++) v.push_back(kit::pixel(2, 28 + x, 179 - row));
        return v;
    };
    fg_setpage(2);
    fg_erase();
    printtourn(1, 1);
    auto s1 = shown();
    EXPECT_EQ(smallof(3), s1) << "round 1 shows the lowest mood (face 3)";
    // The alive flag is the one thing that changes before the second drawing, so the new face can
    // come from nothing else.
    tournplayer[3][tp::alive] = 0;
    fg_setpage(2);
    fg_erase();
    printtourn(1, 1);
    auto s2 = shown();
    EXPECT_EQ(smallof(4), s2) << "a beaten seat shows face 4";
}

TEST_F(Tournament, PreFightShowsFacesByPairingAndGreetsOnlyAHuman) {
    writeplayers({{"Alice", 0, 0}, {"Bob", 0, 0}});
    struct Pairing {
        int type0, type1;
        std::vector<int> outlines;  // left edges of the face frames
        // True for a computer character in slot 0 facing a human in slot 1. The reverse pairing
        // shows the same single face but starts no sample.
        bool greeting;
    };
    // clang-format off
    const Pairing pairings[] = {
        {0, 0, {9, 259}, false}, {0, 1, {134}, true}, {1, 0, {134}, false}, {1, 1, {}, false}};
    for (const Pairing& p : pairings) {
        cleararrays();
        // Slot s gets character 4 + s or human record s, so two players of the same type are still
        // different records.
        for (int s = 0; s < 2; s++) {
            int type = s == 0 ? p.type0 : p.type1;
            playertype[s][pt::type] = static_cast<int16_t>(type);
            if (type == 0)
                loadplayer(s, 4 + s);
            else
                loadyplayer(s, s);
            playertype[s][pt::rosterindex] = static_cast<int16_t>(type == 0 ? 4 + s : s);
            playertype[s][pt::mood] = 2;
            playertype[s][pt::moodchange] = 0;
            score[s] = 1;
            winstat[s] = 0;
        }
        // The host's counters run on through all four pairings, so the test measures each one from
        // where the counter stood before it.
        int samples = h.samples_started();
        int start = h.polls;
        // Held on the start button for five polls, then released.
        h.input = [start](int n) { return Poll{160, 186, n - start < 5 ? 1 : 0}; };
        prefightshow();
        // Five polls see the button down and a sixth sees it released.
        EXPECT_GE(h.polls - start, 6) << "returns once the button is up again";
        EXPECT_EQ(h.samples_started() - samples, p.greeting ? 1 : 0) << p.type0 << " vs " << p.type1;
        // Probes one pixel on the left edge of each possible frame. Colour 15 means that the frame
        // was drawn, so a missing face and an extra one both fail.
        std::set<int> frames;
        for (int x : {9, 134, 259})
            if (kit::pixel(2, x, 100) == 15) frames.insert(x);
        EXPECT_EQ(frames, std::set<int>(p.outlines.begin(), p.outlines.end())) << p.type0 << " vs " << p.type1;
        EXPECT_EQ(kit::active_page, 2);
        EXPECT_EQ(kit::xjust, -1);
    }
}

// ---------------------------------------------------------------------------
// Whole tournaments of computer characters, clicks only.

struct Result {
    // The round the match was played in, which also multiplies its score.
    int mult;
    int16_t index[2];
    int16_t score[2];
    int16_t pieces[2];
};

using WholeTournament = Tournament;

TEST_F(WholeTournament, EightComputersPlayToTheSettledTitle) {
    // Character 17 holds the title before the seats are drawn, so it stays out of the bracket and
    // waits for the challenge.
    setenemy(17, e_champion, 1);
    const auto before = read_file(enemyroster);
    h.input = [](int) { return Poll{160, 100, 2}; };
    srand15(3);
    ASSERT_EQ(setuptplayers(), 1);
    std::set<int> seated;
    for (auto& seat : tournplayer) seated.insert(seat[tp::seatindex]);
    ASSERT_EQ(seated.size(), 8u);
    ASSERT_EQ(seated.count(17), 0u);

    // One result per match, taken at the first poll of its result screen.
    std::vector<Result> seen;
    bool taking = false;
    h.input = [&](int n) {
        // A result screen lasts for several polls. Comparing with the state at the previous poll
        // records it once, at the moment it appears, while the board and scores are still there to
        // be read.
        bool result = inmatch() && kit::mouse_minx == 0;
        if (result && !taking) {
            Result r{curround == 4 ? 4 : curround, {playertype[0][pt::rosterindex], playertype[1][pt::rosterindex]},
                     {score[0], score[1]}, {0, 0}};
            for (auto& col : board)
                for (int16_t c : col)
                    if (c == 0 || c == 1) r.pieces[c]++;
            seen.push_back(r);
        }
        taking = result;
        // Odd polls press the button and even polls release it. A button that stays down would not
        // get past the bracket screen.
        return Poll{160, 186, n % 2 ? 1 : 0};
    };
    // clang-format on
    h.key = []() { return curround == 5 && !inmatch() ? 27 : -1; };
    // Runs until the key hook sends Escape, which it does once curround is 5 and the board is
    // empty, so a match in play is not cut short.
    tournament();
    const auto after = read_file(enemyroster);

    EXPECT_EQ(curround, 5);
    int challengers = 0, champions = 0, takers = 0;
    for (auto& seat : tournplayer) {
        // Stage 4 means the bracket was won and stage 5 that the title was taken as well. One seat
        // must get that far, and takers is 1 or 0 depending on how the challenge ended.
        challengers += seat[tp::reached] >= 4;
        takers += seat[tp::reached] == 5;
    }
    EXPECT_EQ(challengers, 1);
    for (int k = 0; k < 18; k++) champions += get16(after, erec(k) + e_champion);
    EXPECT_EQ(champions, 1) << "exactly one title holder afterwards";
    EXPECT_FALSE(testsupport::file_exists(playerroster));

    // Seven fights and the challenge, ties replayed: at least eight matches,
    // every one with its round as the multiplier.
    ASSERT_GE(seen.size(), 8u);
    std::map<int, int> career;
    int decided = 0;
    for (const Result& r : seen) {
        for (int s = 0; s < 2; s++) {
            // A shut-out adds 100 before the multiplier. Winning 40 to 0 in round 2 scores (40 +
            // 100) * 2 = 280, and the loser scores 0.
            int shutout = (r.pieces[1 - s] == 0 && r.pieces[s] > 0) ? 100 : 0;
            EXPECT_EQ(r.score[s], (r.pieces[s] + shutout) * r.mult) << "multiplier of round " << r.mult;
            career[r.index[s]] += r.score[s];
        }
        // Ties add nothing here, so the total is 4 + 2 + 1 bracket fights and the challenge: 8.
        decided += r.pieces[0] != r.pieces[1];
    }
    EXPECT_EQ(decided, 8);
    int wins = 0, losses = 0;
    // Reading career[k] for a character that did not play creates a 0, so that record's career
    // score must be unchanged.
    for (int k = 0; k < 18; k++) {
        EXPECT_EQ(get16(after, erec(k) + e_career) - get16(before, erec(k) + e_career), career[k])
            << "character " << k;
        wins += get16(after, erec(k) + e_wins) - get16(before, erec(k) + e_wins);
        losses += get16(after, erec(k) + e_losses) - get16(before, erec(k) + e_losses);
    }
    EXPECT_EQ(wins, 8);
    EXPECT_EQ(losses, 8);

    // The title: taken by the challenger, or defended by character 17.
    if (takers == 1) {
        int k = -1;
        for (auto& seat : tournplayer)
            if (seat[tp::reached] == 5) k = seat[tp::seatindex];
        EXPECT_EQ(get16(after, erec(k) + e_champion), 1);
        // The taker's count goes up by one, while the old holder loses the flag and gains no
        // defence.
        EXPECT_EQ(get16(after, erec(k) + e_taken), get16(before, erec(k) + e_taken) + 1);
        EXPECT_EQ(get16(after, erec(17) + e_champion), 0);
        EXPECT_EQ(get16(after, erec(17) + e_defended), get16(before, erec(17) + e_defended));
    } else {
        // No seat reached stage 5, so character 17 won the challenge: it keeps the flag, gains one
        // defence, and nobody's count of titles taken moves.
        EXPECT_EQ(get16(after, erec(17) + e_champion), 1);
        EXPECT_EQ(get16(after, erec(17) + e_defended), get16(before, erec(17) + e_defended) + 1);
        for (int k = 0; k < 18; k++) EXPECT_EQ(get16(after, erec(k) + e_taken), get16(before, erec(k) + e_taken));
    }
}

// The headline on page 2 matches the text drawn alone (rows y - 7 .. y).
bool headlinesays(const char* text, int y) {
    std::vector<uint8_t> shown;
    // Keeps just whether a pixel has colour 15, so the background does not matter. The full width
    // of eight rows is compared, so extra or shifted text in that colour fails too.
    for (int yy = y - 7; yy <= y; yy++)
        for (int x = 0; x < 320; x++) shown.push_back(kit::pixel(2, x, yy) == 15);
    int page = kit::active_page;
    // Page 1 is scratch space and loses what it held. The active page is put back afterwards, but
    // the colour and the text alignment stay as set here.
    fg_setpage(1);
    fg_erase();
    fg_setcolor(15);
    fg_justify(0, -1);
    fg_move(159, y);
    fg_printc(text, static_cast<int>(std::strlen(text)));
    fg_setpage(page);
    std::vector<uint8_t> alone;
    for (int yy = y - 7; yy <= y; yy++)
        for (int x = 0; x < 320; x++) alone.push_back(kit::pixel(1, x, yy) == 15);
    return shown == alone;
}

TEST_F(WholeTournament, WithoutAHolderTheBracketWinnerTakesTheTitleWithoutAFight) {
    // Clears the flag in all 18 records, so the bracket winner has nobody to challenge.
    for (int k = 0; k < 18; k++) setenemy(k, e_champion, 0);
    const auto before = read_file(enemyroster);
    h.input = [](int) { return Poll{160, 100, 2}; };
    srand15(11);
    ASSERT_EQ(setuptplayers(), 1);
    int matches = 0;
    bool taking = false;
    h.input = [&](int n) {
        bool result = inmatch() && kit::mouse_minx == 0;
        if (result && !taking && curround == 4) ADD_FAILURE() << "a match was played in round 4";
        if (result && !taking) matches++;
        taking = result;
        return Poll{160, 186, n % 2 ? 1 : 0};
    };
    h.key = []() { return curround == 5 && !inmatch() ? 27 : -1; };
    tournament();
    const auto after = read_file(enemyroster);
    int winner = -1;
    for (int i = 0; i < 8; i++)
        if (tournplayer[i][tp::reached] == 5) winner = i;
    ASSERT_GE(winner, 0);
    int k = tournplayer[winner][tp::seatindex];
    EXPECT_EQ(get16(after, erec(k) + e_champion), 1);
    EXPECT_EQ(get16(after, erec(k) + e_taken), get16(before, erec(k) + e_taken) + 1);
    int champions = 0;
    for (int j = 0; j < 18; j++) champions += get16(after, erec(j) + e_champion);
    EXPECT_EQ(champions, 1);
    // The bracket alone takes seven matches. Replayed ties can add more, so this is a lower bound.
    EXPECT_GE(matches, 7);
    EXPECT_TRUE(headlinesays("Wins The Tournament!", 17));
    char name[20] = {};
    // Copies 19 bytes into a zeroed buffer of 20, so the name is terminated even when it fills all
    // 19.
    std::memcpy(name, &after[erec(k)], 19);
    EXPECT_TRUE(headlinesays(name, 8)) << name;
}

// Fills the board of a running match so that slot 0 wins it by shut-out.
void forceslot0win() {
    int n = 0;
    for (int x = 0; x < 9; x++)
        for (int y = 0; y < 9; y++)
            if (board[x][y] != -2) {
                // Cells marked -2 are left alone. Each other cell, empty or taken, goes to slot 0,
                // so no free cell remains and slot 1 has no pieces.
                board[x][y] = 0;
                n++;
            }
    score[0] = static_cast<int16_t>(n);
    score[1] = 0;
}

// A roster with two holders, as older builds could leave one: the holder
// (character 0, never seated) keeps the title, and the seated character
// that also had the flag loses it, as every seat's flag is set.
TEST_F(WholeTournament, TheHolderKeepsTheTitleAndASeatedSecondHolderLosesIt) {
    // Character 0 is the one holder while the seats are drawn, which keeps it out of them.
    for (int k = 0; k < 18; k++) setenemy(k, e_champion, k == 0 ? 1 : 0);
    h.input = [](int) { return Poll{160, 100, 2}; };
    srand15(3);
    ASSERT_EQ(setuptplayers(), 1);
    const int second = tournplayer[0][tp::seatindex];
    ASSERT_NE(second, 0);
    // The second flag is written after the draw. Set earlier, it would have made this character a
    // holder in the eyes of setuptplayers, which might then not have seated it.
    setenemy(second, e_champion, 1);
    const auto before = read_file(enemyroster);
    bool forced = false;
    h.input = [](int n) { return Poll{160, 186, n % 2 ? 1 : 0}; };
    h.key = [&]() {
        // Waits for the challenge to be in play, then forces it once. The holder plays in slot 0
        // there, so a win for slot 0 is a successful defence.
        if (curround == 4 && inmatch() && kit::mouse_minx == 69 && !forced) {
            forced = true;
            forceslot0win();
        }
        return curround == 5 && !inmatch() ? 27 : -1;
    };
    tournament();
    ASSERT_TRUE(forced);
    const auto after = read_file(enemyroster);
    EXPECT_EQ(get16(after, erec(0) + e_champion), 1);
    EXPECT_EQ(get16(after, erec(0) + e_defended), get16(before, erec(0) + e_defended) + 1);
    int champions = 0;
    for (int k = 0; k < 18; k++) champions += get16(after, erec(k) + e_champion);
    EXPECT_EQ(champions, 1) << "character " << second << " keeps a title it never won";
    EXPECT_EQ(get16(after, erec(second) + e_champion), 0);
}

// Title counts at the top of their 16 bits stay there, as every record
// counter does: taken with no holder, taken from holder 17 or defended by it.
TEST_F(WholeTournament, TitleCountsAtTheirTopStayThere) {
    // -1 matches no record, so the first pass runs without a holder and the second with character
    // 17.
    for (int holder : {-1, 17}) {
        SCOPED_TRACE(holder);
        for (int k = 0; k < 18; k++) {
            setenemy(k, e_champion, k == holder ? 1 : 0);
            // 32767 is the largest signed 16-bit value. One more would wrap to -32768, so the
            // counter has to stop.
            setenemy(k, e_taken, 32767);
            setenemy(k, e_defended, 32767);
        }
        // The second pass starts with curround at 5 and with the key hook of the first pass still
        // set. Together they would send Escape to the seat screen, so both are reset before
        // setuptplayers.
        curround = 1;
        h.key = []() { return -1; };
        h.input = [](int) { return Poll{160, 100, 2}; };
        srand15(3);
        ASSERT_EQ(setuptplayers(), 1);
        h.input = [](int n) { return Poll{160, 186, n % 2 ? 1 : 0}; };
        h.key = []() { return curround == 5 && !inmatch() ? 27 : -1; };
        tournament();
        const auto after = read_file(enemyroster);
        int champions = 0;
        for (int k = 0; k < 18; k++) {
            // All 18 records are checked, because the test does not need to know who took or
            // defended the title.
            EXPECT_EQ(get16(after, erec(k) + e_taken), 32767) << k;
            EXPECT_EQ(get16(after, erec(k) + e_defended), 32767) << k;
            champions += get16(after, erec(k) + e_champion);
        }
        EXPECT_EQ(champions, 1);
    }
}

TEST_F(WholeTournament, ButtonHeldOverFromTheScreenBeforeStartsNoFight) {
    h.input = [](int) { return Poll{160, 100, 2}; };
    ASSERT_EQ(setuptplayers(), 1);
    bool played = false;
    h.input = [&](int) {
        // Remembers whether a piece was on the board at any poll, since the board may be empty
        // again by the time tournament returns.
        played |= inmatch();
        return Poll{160, 186, 1};  // never released
    };
    int checks = 0;
    // Thirty key checks give the held button plenty of chances to start a fight before Escape ends
    // the screen.
    h.key = [&]() { return ++checks == 30 ? 27 : -1; };
    tournament();
    EXPECT_FALSE(played);
    EXPECT_EQ(curround, 1);
    EXPECT_EQ(curfight, 1);
}

// Fills the board of a running match so that it ends at once in a tie.
void forcetie() {
    int n = 0;
    int16_t* last = nullptr;
    for (int x = 0; x < 9; x++)
        for (int y = 0; y < 9; y++) {
            if (board[x][y] == -2) continue;
            board[x][y] = static_cast<int16_t>(n++ % 2);
            last = &board[x][y];
        }
    if (n % 2 && last) {
        *last = -2;
        n--;
    }
    score[0] = score[1] = static_cast<int16_t>(n / 2);
}

TEST_F(WholeTournament, TieIsReplayedAtOnce) {
    const auto before = read_file(enemyroster);
    h.input = [](int) { return Poll{160, 100, 2}; };
    // The counts at the end need the replay to be decided. Another seed could bring a second tie
    // and change them.
    srand15(21);
    ASSERT_EQ(setuptplayers(), 1);
    // What each poll saw: B bracket or pre-fight, S a match's start
    // screen, R a result screen.
    std::string screens;
    bool tied = false;
    h.input = [&](int n) {
        char c = !inmatch() ? 'B' : kit::mouse_minx == 0 ? 'R' : 'S';
        // Adds a letter just when the screen changes, so the string gives the order of screens and
        // not the number of polls.
        if (screens.empty() || screens.back() != c) screens += c;
        return Poll{160, 186, n % 2 ? 1 : 0};
    };
    h.key = [&]() {
        // The tied flag forces the first match alone; the replay is then left to play itself out.
        if (inmatch() && !tied && kit::mouse_minx == 69) {
            tied = true;
            forcetie();
        }
        // curfight becomes 2 once the first pairing is settled, so Escape ends the run before the
        // second fight.
        return curfight == 2 && !inmatch() ? 27 : -1;
    };
    tournament();
    ASSERT_TRUE(tied);
    EXPECT_EQ(screens.substr(0, 5), "BSRSR") << "no bracket or pre-fight screen before the replay: " << screens;
    EXPECT_EQ(curround, 1);
    EXPECT_EQ(curfight, 2) << "the pairing counts once";
    auto after = read_file(enemyroster);
    int ties = 0, wins = 0, losses = 0;
    for (int k = 0; k < 18; k++) {
        ties += get16(after, erec(k) + e_ties) - get16(before, erec(k) + e_ties);
        wins += get16(after, erec(k) + e_wins) - get16(before, erec(k) + e_wins);
        losses += get16(after, erec(k) + e_losses) - get16(before, erec(k) + e_losses);
    }
    // One tied match counts for both of its players, which makes 2. The replay then adds one win
    // and one loss.
    EXPECT_EQ(ties, 2);
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(losses, 1);
}

TEST_F(WholeTournament, EscapeInsideAFightLeavesThePairingPending) {
    const auto before = read_file(enemyroster);
    h.input = [](int) { return Poll{160, 100, 2}; };
    srand15(5);
    ASSERT_EQ(setuptplayers(), 1);
    int16_t seats[8][5];
    // Copied after the draw, so a later difference can come from nothing but the tournament run.
    std::memcpy(seats, tournplayer, sizeof seats);
    int escapes = 0;
    int brackets_after = 0;
    h.input = [&](int n) {
        // Counts polls outside a match after the first Escape, which shows that the program went
        // back to the bracket.
        if (escapes == 1 && !inmatch()) brackets_after++;
        // The button stays up once the fight has been left, so the bracket cannot start the same
        // fight again.
        return Poll{160, 186, escapes == 0 && n % 2 ? 1 : 0};
    };
    h.key = [&]() {
        if (inmatch() && escapes == 0) {
            escapes = 1;
            return 27;  // leaves the first fight
        }
        // The second Escape waits until the bracket has been polled. If the first one had ended
        // the whole tournament, escapes would stay at 1 and the check below would fail.
        if (escapes == 1 && brackets_after > 0) {
            escapes = 2;
            return 27;  // and then the bracket
        }
        return -1;
    };
    tournament();
    EXPECT_EQ(escapes, 2);
    EXPECT_EQ(curround, 1);
    EXPECT_EQ(curfight, 1);
    // Stage, alive flag, seed, type and index of all eight seats must be as drawn, so the same
    // pairing can be fought again.
    EXPECT_EQ(std::memcmp(seats, tournplayer, sizeof seats), 0);
    EXPECT_EQ(read_file(enemyroster), before) << "a match left with Escape records nothing";
}

}  // namespace
