// SPDX-License-Identifier: MIT
// The end of a match: who wins, ties and shut-outs, the records written to
// both roster files, the match scores, the result text and the fresh click.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "host/colour.h"
#include "host/headless.h"
#include "match/fixture.h"
#include "match/match.h"
#include "match/session.h"
#include "sound/sound.h"
#include "support/records.h"

namespace {

using testsupport::read_file;

// The horizontal extent of what the result screen printed over the board in
// rows top..bottom: the white text is all that differs between pages 0 and 2
// there but for the band behind it.
int printedwidth(int top, int bottom) {
    int lo = 320, hi = -1;
    for (int y = top; y <= bottom; y++)
        for (int x = 0; x < 320; x++)
            if (kit::pixel(0, x, y) != kit::pixel(2, x, y) && kit::pixel(0, x, y) == 15) {
                lo = x < lo ? x : lo;
                hi = x > hi ? x : hi;
            }
    return hi < lo ? 0 : hi - lo + 1;
}

// A string of n characters spans at most 8n pixels, and more than 8(n - 1)
// (the glyphs' side bearings take less than a character).
bool printedchars(int width, int n) { return width <= 8 * n && width > 8 * (n - 1); }

class Result : public session::MatchTest {
protected:
    // A click on the result screen that comes after the buttons were seen up.
    const char* script = "sync\nwait 2\nclick 150 150\n";
    std::unique_ptr<host::HeadlessHost> h;

    void SetUp() override {
        session::MatchTest::SetUp();
        // A player roster with three humans, all records zero.
        std::vector<uint8_t> y(2 + 46 * 3, 0);
        testsupport::put16(y, 0, 3);
        for (int k = 0; k < 3; k++) std::snprintf(reinterpret_cast<char*>(&y[2 + 46 * k]), 20, "Human%d", k);
        testsupport::write_file(playerroster, y);
        for (int k = 0; k < 4; k++) fixture::emptyslot(k);
        fixture::setboard(std::vector<std::string>(9, "........."));
    }
    void human(int k, int index) {
        fixture::computerslot(k, {}, index);
        for (int f = 1; f < 26; f++) playertype[k][f] = 0;
        playertype[k][pt::type] = 1;
        playertype[k][pt::rosterindex] = static_cast<int16_t>(index);
        std::snprintf(playername[k], 20, "Human%d", index);
    }
    int run(int mult, const char* s = nullptr) {
        h = std::make_unique<host::HeadlessHost>(s ? s : script, 1);
        host::install(h.get());
        return postgame(mult);
    }
    static int enemyfield(int r, int f) { return records::enemy(read_file(enemyroster), r, f); }
    static int playerfield(int r, int f) { return records::player(read_file(playerroster), r, f); }
};

// One match's end as a table: who sat where with how many pieces, and what
// the result screen, the slots and both roster files show afterwards.
struct Seat {
    char kind;  // 'c' a computer character, 'h' a human one, 0 an empty slot
    int index;  // its record in its roster file
    int score;
};
struct OnDisk {
    char file;  // 'e' the enemy roster, 'y' the player roster
    int index, field, value;
};
constexpr int any = -99;  // not checked
struct Ending {
    const char* what;
    Seat seats[4];
    int mult;
    int result;     // postgame's: 1 a winner, 0 a tie
    int scores[4];  // the match scores afterwards
    int moods[4], winstat[4];
    std::vector<OnDisk> disk;
    int linechars;  // the result line, "Wins!" and the like
    int namechars;  // the winner's name above it, 0 for none
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.what; }

// clang-format off
const Ending endings[] = {
    {"a narrow win on a full small board",
     {{'c', 4, 36}, {'h', 2, 37}, {}, {}}, 1, 1, {36, 37, any, any}, {0, 3, any, any}, {-1, 0, any, any},
     {{'y', 2, pt::wins, 1}, {'y', 2, pt::careerscore, 37}, {'y', 2, pt::shutoutwins, 0},
      {'e', 4, pt::losses, 1}, {'e', 4, pt::careerscore, 36}, {'e', 4, pt::shutoutlosses, 0}},
     5, 6},
    {"a shut-out in a two-player game",
     {{'c', 1, 30}, {}, {'c', 3, 0}, {}}, 1, 1, {130, any, 0, any}, {3, any, 0, any}, {0, any, -1, any},
     {{'e', 1, pt::wins, 1}, {'e', 1, pt::careerscore, 130}, {'e', 1, pt::shutoutwins, 1},
      {'e', 3, pt::losses, 1}, {'e', 3, pt::shutoutlosses, 1}, {'e', 3, pt::careerscore, 0}},
     18, 5},
    {"four players, only the winner has pieces left: a shut-out",
     {{'c', 0, 0}, {'c', 1, 0}, {'c', 2, 0}, {'c', 3, 40}}, 1, 1, {0, 0, 0, 140}, {0, 0, 0, 3}, {-1, -1, -1, 0},
     {{'e', 3, pt::shutoutwins, 1}, {'e', 0, pt::shutoutlosses, 1}, {'e', 1, pt::shutoutlosses, 1},
      {'e', 2, pt::shutoutlosses, 1}, {'e', 3, pt::shutoutlosses, 0}},
     18, 5},
    {"four players, another kept pieces: no shut-out win, the shut-out losses all the same",
     {{'c', 0, 0}, {'c', 1, 20}, {'c', 2, 0}, {'c', 3, 5}}, 1, 1, {0, 20, 0, 5}, {0, 3, 0, 0}, {-1, 0, -1, -1},
     {{'e', 1, pt::shutoutwins, 0}, {'e', 0, pt::shutoutlosses, 1}, {'e', 1, pt::shutoutlosses, 0},
      {'e', 2, pt::shutoutlosses, 1}, {'e', 3, pt::shutoutlosses, 0}},
     5, 5},
    {"a three-way end with two leaders is a tie, every career score grows by pieces x mult",
     {{'c', 0, 30}, {'h', 0, 30}, {}, {'c', 7, 9}}, 2, 0, {60, 60, any, 18}, {1, 1, any, 0}, {0, 0, any, -1},
     {{'e', 0, pt::ties, 1}, {'y', 0, pt::ties, 1}, {'e', 7, pt::losses, 1}, {'e', 0, pt::careerscore, 60},
      {'y', 0, pt::careerscore, 60}, {'e', 7, pt::careerscore, 18}},
     12, 0},
    {"the tournament's multiplier",
     {{'h', 1, 35}, {'c', 6, 34}, {}, {}}, 3, 1, {105, 102, any, any}, {3, 0, any, any}, {0, -1, any, any},
     {{'y', 1, pt::careerscore, 105}, {'e', 6, pt::careerscore, 102}, {'y', 1, pt::wins, 1}, {'e', 6, pt::losses, 1}},
     5, 6},
};
// clang-format on

class Endings : public Result, public ::testing::WithParamInterface<Ending> {};

TEST_P(Endings, RecordsScoresAndTheResultLine) {
    const Ending& c = GetParam();
    int players = 0;
    for (int k = 0; k < 4; k++) {
        const Seat& s = c.seats[k];
        if (s.kind == 'c') fixture::computerslot(k, {}, s.index);
        if (s.kind == 'h') human(k, s.index);
        players += s.kind != 0;
        score[k] = static_cast<int16_t>(s.score);
    }
    numplay = static_cast<int16_t>(players);
    EXPECT_EQ(run(c.mult), c.result);
    for (int k = 0; k < 4; k++) {
        if (c.scores[k] != any) {
            EXPECT_EQ(score[k], c.scores[k]) << "score of slot " << k;
        }
        if (c.moods[k] != any) {
            EXPECT_EQ(playertype[k][pt::mood], c.moods[k]) << "mood of slot " << k;
        }
        if (c.winstat[k] != any) {
            EXPECT_EQ(winstat[k], c.winstat[k]) << "winstat of slot " << k;
        }
    }
    const auto enemyfile = read_file(enemyroster), playerfile = read_file(playerroster);
    for (const OnDisk& d : c.disk) {
        const int got = d.file == 'e' ? records::enemy(enemyfile, d.index, d.field)
                                      : records::player(playerfile, d.index, d.field);
        EXPECT_EQ(got, d.value) << (d.file == 'e' ? "enemy" : "player") << " record " << d.index << " field "
                                << d.field;
    }
    EXPECT_TRUE(printedchars(printedwidth(106, 113), c.linechars)) << printedwidth(106, 113);
    // The white lines read on the pale cells: 4.5:1 against all they touch.
    std::vector<uint8_t> rgb(320 * 200 * 3);
    for (int i = 0; i < 320 * 200; i++)
        for (int ch = 0; ch < 3; ch++)
            rgb[size_t(3 * i + ch)] = host::expand6(kit::palette[3 * kit::pixel(0, i % 320, i / 320) + ch]);
    auto text = [](int x, int y) { return kit::pixel(0, x, y) == 15 && kit::pixel(2, x, y) != 15; };
    EXPECT_GE(fixture::textcontrast(rgb, text, 90, 140, 69, 248), 4.5);
    if (c.namechars == 0) {
        EXPECT_EQ(printedwidth(97, 104), 0) << "no winner's name";
    } else {
        EXPECT_TRUE(printedchars(printedwidth(97, 104), c.namechars)) << printedwidth(97, 104);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Endings, ::testing::ValuesIn(endings),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(Result, AComputerWinnerSpeaksItsSecondClip) {
    fixture::computerslot(0, {}, 1);
    fixture::computerslot(2, {}, 3);
    numplay = 2;
    score[0] = 30;
    score[2] = 0;
    EXPECT_EQ(run(1), 1);
    // The clip number rosterindex + 21.
    const auto clip = read_file(soundfile(22));
    ASSERT_FALSE(clip.empty());
    EXPECT_EQ(std::memcmp(dwdsound, clip.data(), clip.size() < 65535 ? clip.size() : 65535), 0);
}

TEST_F(Result, AWinnersNameShowsAtMost19Characters) {
    fixture::computerslot(0, {}, 1);
    fixture::computerslot(1, {}, 2);
    numplay = 2;
    std::memset(playername[0], 'W', 20);  // twenty characters, no NUL
    score[0] = 30;
    score[1] = 3;
    EXPECT_EQ(run(1), 1);
    EXPECT_TRUE(printedchars(printedwidth(97, 104), 19)) << printedwidth(97, 104);
}

TEST_F(Result, CareerScoreStopsAtTheTop) {
    human(0, 0);
    human(1, 1);
    numplay = 2;
    playertype[0][pt::careerscore] = 32700;
    playertype[1][pt::careerscore] = 32767;
    score[0] = 50;
    score[1] = 31;
    EXPECT_EQ(run(4), 1);
    EXPECT_EQ(playertype[0][pt::careerscore], 32767);
    EXPECT_EQ(playertype[1][pt::careerscore], 32767);
    EXPECT_EQ(playerfield(0, pt::careerscore), 32767);
    EXPECT_EQ(playerfield(1, pt::careerscore), 32767);
}

// Every counter a match adds to, at its top already: a shut-out win and
// loss, and a tie, leave each at 32767 in the slot and in both files.
TEST_F(Result, EveryRecordCounterStopsAtTheTop) {
    const struct {
        const char* what;
        int score0, score1;
        std::vector<int> fields0, fields1;
    } cases[] = {
        {"a shut-out", 40, 0, {pt::wins, pt::shutoutwins, pt::careerscore}, {pt::losses, pt::shutoutlosses}},
        {"a tie", 20, 20, {pt::ties, pt::careerscore}, {pt::ties, pt::careerscore}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        human(0, 0);
        fixture::computerslot(1, {}, 6);
        numplay = 2;
        for (int f : {pt::wins, pt::losses, pt::ties, pt::careerscore, pt::shutoutwins, pt::shutoutlosses})
            playertype[0][f] = playertype[1][f] = 32767;
        score[0] = static_cast<int16_t>(c.score0);
        score[1] = static_cast<int16_t>(c.score1);
        run(4);
        for (int f : c.fields0) {
            EXPECT_EQ(playertype[0][f], 32767) << f;
            EXPECT_EQ(playerfield(0, f), 32767) << f;
        }
        for (int f : c.fields1) {
            EXPECT_EQ(playertype[1][f], 32767) << f;
            EXPECT_EQ(enemyfield(6, f), 32767) << f;
        }
    }
}

TEST_F(Result, ARosterThatCannotBeWrittenIsReportedAndTheMatchStillEnds) {
    human(0, 1);
    fixture::computerslot(1, {}, 6);
    numplay = 2;
    score[0] = 20;
    score[1] = 10;
    std::filesystem::remove(playerroster);
    std::filesystem::create_directory(playerroster);  // cannot be opened for writing, also as root
    ::testing::internal::CaptureStderr();
    const int ret = run(1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ret, 1);
    EXPECT_NE(err.find("turncoat: could not write vembyros.dat"), std::string::npos) << err;
    EXPECT_EQ(enemyfield(6, pt::losses), 1) << "the other record is still written";
    EXPECT_EQ(enemyfield(6, pt::careerscore), 10);
}

TEST_F(Result, AHeldButtonMustBeLetGoFirst) {
    fixture::computerslot(0, {}, 0);
    fixture::computerslot(1, {}, 1);
    numplay = 2;
    score[0] = 3;
    score[1] = 2;
    // The button is down when the screen comes up and stays down for 30
    // frames: the screen waits for its release and a new press.
    EXPECT_EQ(run(1, "press left\nsync\nwait 30\nrelease left\nwait 5\nclick 150 150\n"), 1);
    EXPECT_GE(h->frames(), 36u);
}

}  // namespace
