// The end of a match: who wins, ties and shut-outs, the records written to
// both roster files, the match scores, the result text and the fresh click.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "host/headless.h"
#include "match/fixture.h"
#include "match/session.h"
#include "sound/sound.h"

namespace {

using testsupport::get16;
using testsupport::read_file;

// The horizontal extent of what the result screen printed over the board in
// rows top..bottom: the text is all that differs between pages 0 and 2 there.
int printedwidth(int top, int bottom) {
    int lo = 320, hi = -1;
    for (int y = top; y <= bottom; y++)
        for (int x = 0; x < 320; x++)
            if (kit::pixel(0, x, y) != kit::pixel(2, x, y)) {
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
    static int enemyfield(int r, int offset) { return get16(read_file(enemyroster), 2 + 12564 * r + offset); }
    static int playerfield(int r, int offset) { return get16(read_file(playerroster), 2 + 46 * r + offset); }
};

TEST_F(Result, NarrowWinOnAFullSmallBoard) {
    fixture::computerslot(0, {}, 4);
    human(1, 2);
    numplay = 2;
    score[0] = 36;
    score[1] = 37;
    EXPECT_EQ(run(1), 1);
    EXPECT_EQ(score[1], 37);
    EXPECT_EQ(score[0], 36);
    EXPECT_EQ(winstat[0], -1);
    EXPECT_EQ(winstat[1], 0);
    EXPECT_EQ(playertype[1][pt::mood], 3);
    EXPECT_EQ(playertype[0][pt::mood], 0);
    // On disk: the human's wins and score, the computer's loss and score.
    EXPECT_EQ(playerfield(2, 20), 1);
    EXPECT_EQ(playerfield(2, 26), 37);
    EXPECT_EQ(playerfield(2, 28), 0);
    EXPECT_EQ(enemyfield(4, 22), 1);
    EXPECT_EQ(enemyfield(4, 42), 36);
    EXPECT_EQ(enemyfield(4, 46), 0);
    EXPECT_TRUE(printedchars(printedwidth(106, 113), 5)) << printedwidth(106, 113);  // "Wins!"
    EXPECT_TRUE(printedchars(printedwidth(97, 104), 6)) << printedwidth(97, 104);   // "Human2"
}

TEST_F(Result, ShutOutInATwoPlayerGame) {
    fixture::computerslot(0, {}, 1);
    fixture::computerslot(2, {}, 3);
    numplay = 2;
    score[0] = 30;
    score[2] = 0;
    EXPECT_EQ(run(1), 1);
    EXPECT_EQ(score[0], 130);
    EXPECT_EQ(enemyfield(1, 20), 1);    // wins
    EXPECT_EQ(enemyfield(1, 42), 130);  // careerscore
    EXPECT_EQ(enemyfield(1, 44), 1);    // shutoutwins
    EXPECT_EQ(enemyfield(3, 22), 1);    // losses
    EXPECT_EQ(enemyfield(3, 46), 1);    // shutoutlosses
    EXPECT_EQ(enemyfield(3, 42), 0);
    EXPECT_TRUE(printedchars(printedwidth(106, 113), 18)) << printedwidth(106, 113);  // "Wins By Shut-Out!!"
    // The computer winner speaks its second clip, number rosterindex + 21.
    const auto clip = read_file(soundfile(22));
    ASSERT_FALSE(clip.empty());
    EXPECT_EQ(std::memcmp(dwdsound, clip.data(), clip.size() < 65535 ? clip.size() : 65535), 0);
}

struct FourCase {
    const char* what;
    int scores[4];
    int winner;
    bool shutout;
    int shutoutlosses[4];
};

class FourPlayers : public Result, public ::testing::WithParamInterface<FourCase> {};

TEST_P(FourPlayers, ShutOutOnlyWhenNobodyElseHasPieces) {
    const FourCase& c = GetParam();
    for (int k = 0; k < 4; k++) {
        fixture::computerslot(k, {}, k);
        score[k] = static_cast<int16_t>(c.scores[k]);
    }
    numplay = 4;
    EXPECT_EQ(run(1), 1);
    for (int k = 0; k < 4; k++) EXPECT_EQ(enemyfield(k, 46), c.shutoutlosses[k]) << "slot " << k;
    EXPECT_EQ(enemyfield(c.winner, 44), c.shutout ? 1 : 0);
    EXPECT_EQ(score[c.winner], c.scores[c.winner] + (c.shutout ? 100 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FourPlayers,
    ::testing::Values(FourCase{"only the winner has pieces left", {0, 0, 0, 40}, 3, true, {1, 1, 1, 0}},
                      FourCase{"another kept pieces: no shut-out win, shut-out losses all the same",
                               {0, 20, 0, 5}, 1, false, {1, 0, 1, 0}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(Result, ThreeWayEndWithTwoLeadersIsATie) {
    fixture::computerslot(0, {}, 0);
    human(1, 0);
    fixture::computerslot(3, {}, 7);
    numplay = 3;
    score[0] = 30;
    score[1] = 30;
    score[3] = 9;
    EXPECT_EQ(run(2), 0);
    EXPECT_EQ(playertype[0][pt::mood], 1);
    EXPECT_EQ(playertype[1][pt::mood], 1);
    EXPECT_EQ(playertype[3][pt::mood], 0);
    EXPECT_EQ(enemyfield(0, 24), 1);   // ties
    EXPECT_EQ(playerfield(0, 24), 1);
    EXPECT_EQ(enemyfield(7, 22), 1);   // losses
    EXPECT_EQ(enemyfield(0, 42), 60);  // every careerscore grows by pieces x mult
    EXPECT_EQ(playerfield(0, 26), 60);
    EXPECT_EQ(enemyfield(7, 42), 18);
    EXPECT_EQ(score[3], 18);
    EXPECT_EQ(winstat[0], 0);
    EXPECT_EQ(winstat[3], -1);
    EXPECT_TRUE(printedchars(printedwidth(106, 113), 12)) << printedwidth(106, 113);  // "It is a tie!"
    EXPECT_EQ(printedwidth(97, 104), 0) << "no winner's name";
}

TEST_F(Result, TournamentMultiplier) {
    human(0, 1);
    fixture::computerslot(1, {}, 6);
    numplay = 2;
    score[0] = 35;
    score[1] = 34;
    EXPECT_EQ(run(3), 1);
    EXPECT_EQ(score[0], 105);
    EXPECT_EQ(score[1], 102);
    EXPECT_EQ(playerfield(1, 26), 105);
    EXPECT_EQ(enemyfield(6, 42), 102);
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
    EXPECT_EQ(playerfield(0, 26), 32767);
    EXPECT_EQ(playerfield(1, 26), 32767);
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
    EXPECT_EQ(enemyfield(6, 22), 1) << "the other record is still written";
    EXPECT_EQ(enemyfield(6, 42), 10);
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
