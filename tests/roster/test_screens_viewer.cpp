// SPDX-License-Identifier: MIT
// The enemy roster viewer and the digit-string rule of the roster screens.
#include "match/state.h"
#include "roster/roster.h"
#include "roster/test_screens.h"

using namespace screens;
using testsupport::get16;
using testsupport::PlayDir;
using testsupport::put16;

namespace {

// The length comes from digitstring's result, so the text needs no closing zero byte. The longest
// string in these tests, "-32768", takes 6 of the 8 bytes.
std::string digits(int v, int k) {
    char buf[8];
    return std::string(buf, digitstring(v, k, buf));
}

// Built like digits(), from the buffer and recordstring's result. The longest record checked here,
// "100-7-10", takes 8 of the 16 bytes.
std::string record(int w, int l, int t) {
    char buf[16];
    return std::string(buf, recordstring(w, l, t, buf));
}

// Enemy record fields by their offset inside the record.
void setenemy(std::vector<uint8_t>& f, int k, int field, int16_t v) {
    // Changes the copy in memory alone; the caller has to write the bytes back to the roster file
    // before the viewer can see them.
    put16(f, records::enemyat(k) + records::enemyfield(field), v);
}

// Reads the roster file afresh on each call, so the expected name follows whatever the file holds
// at that moment. The name ends at its first zero byte or after 19 characters, whichever comes
// first.
std::string enemyname(int k) {
    const auto f = testsupport::read_file(enemyroster);
    const char* p = reinterpret_cast<const char*>(&f[records::enemyat(k)]);
    return std::string(p, strnlen(p, 19));
}

}  // namespace

// k is the number of low digits kept, and zeros left at the front are then dropped: 1034 with k =
// 3 keeps 034 and shows "34", 1005 shows "5". The sign is not counted in k, so -32768 with k = 5
// keeps its five digits and -1034 with k = 3 gives "-34".
TEST(DigitString, Rule) {
    const struct {
        int v, k;
        const char* shown;
    } cases[] = {
        {0, 3, "0"},     {45, 3, "45"},         {100, 3, "100"},   {1034, 3, "34"}, {12345, 3, "345"},
        {1005, 3, "5"},  {31000, 5, "31000"},   {905, 5, "905"},   {7, 5, "7"},     {32767, 5, "32767"},
        {-45, 5, "-45"}, {-32768, 5, "-32768"}, {-1034, 3, "-34"},
    };
    for (const auto& c : cases) EXPECT_EQ(digits(c.v, c.k), c.shown) << c.v << " k=" << c.k;
}

TEST(DigitString, RecordString) {
    EXPECT_EQ(record(0, 0, 0), "0-0-0");
    EXPECT_EQ(record(100, 7, 10), "100-7-10");
    EXPECT_EQ(record(12, 5, 0), "12-5-0");
    // The three-digit rule applies to each part by itself: 1999 keeps 999, and 1000 keeps 000,
    // which shrinks to a single "0".
    EXPECT_EQ(record(1999, 0, 1000), "999-0-0");
}

// With 18 characters, a step left from 0 lands on 17. The long hold makes four steps, the first
// and three repeats, so right ends on 4 and left on 18 - 4 = 14, with 1 + 4 = 5 clips.
TEST(RosterView, OpensOnTheFirstCharacterAndWrapsBothWays) {
    const char* left = "press left\nwait 1\nrelease left\nwait 1\n";
    const char* right = "press right\nwait 1\nrelease right\nwait 1\n";
    const struct {
        std::string script;
        int shown;
        int clips;  // voice clips started: one on entry, one per step
    } cases[] = {
        {"", 0, 1},
        {left, 17, 2},
        {std::string(left) + left, 16, 3},
        {right, 1, 2},
        {std::string(left) + right, 0, 3},
        {"press left\npress right\nwait 1\nrelease left\nrelease right\n", 0, 3},  // both: stays, clip twice
        // Held: one step, then after 0.4 s about eight a second.
        {"press right\nwait 18\nrelease right\n", 1, 2},
        {"press right\nwait 60\nrelease right\n", 4, 5},
        {"press left\nwait 60\nrelease left\n", 14, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        PlayDir dir;
        // The added wait and esc end the script, so the empty one also has the viewer up for one
        // wait before it closes.
        ScreenRun r = runscreen(c.script + "wait 1\nkey esc\n", rosterview);
        EXPECT_EQ(r.status, -1);
        // The viewer leaves the character it showed last in slot 0 of the match state, so the
        // index and name can still be read there after it has returned.
        EXPECT_EQ(playertype[0][pt::rosterindex], c.shown);
        EXPECT_EQ(std::string(playername[0], strnlen(playername[0], 19)), enemyname(c.shown));
        EXPECT_EQ(r.host->samples_started(), c.clips);
        EXPECT_EQ(score[0], 0);
        EXPECT_EQ(winstat[0], 0);
        EXPECT_EQ(textmismatch(r.page0(), 120, 42, enemyname(c.shown), 16), 0);
    }
}

TEST(RosterView, RecordAndTitleLines) {
    const struct {
        int16_t wins, losses, ties, score, champion, taken, defended;
        const char* rec;
        const char* scoretext;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 0, "0-0-0", "0"},
        {100, 7, 10, 31000, 1, 1, 12, "100-7-10", "31000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rec);
        PlayDir dir;
        auto f = testsupport::read_file(enemyroster);
        // Record 0 is the one the viewer opens on, so the script needs no key press to reach the
        // changed fields.
        setenemy(f, 0, pt::wins, c.wins);
        setenemy(f, 0, pt::losses, c.losses);
        setenemy(f, 0, pt::ties, c.ties);
        setenemy(f, 0, pt::careerscore, c.score);
        setenemy(f, 0, pt::shutoutwins, 45);
        setenemy(f, 0, pt::shutoutlosses, 0);
        setenemy(f, 0, pt::champion, c.champion);
        setenemy(f, 0, pt::titlestaken, c.taken);
        setenemy(f, 0, pt::titlesdefended, c.defended);
        testsupport::write_file(enemyroster, f);
        ScreenRun r = runscreen(c.taken ? "wait 1\nshot enemy-viewer\nkey esc\n" : "wait 1\nkey esc\n", rosterview);
        const uint8_t* pg = r.page0();
        EXPECT_EQ(textmismatch(pg, 120, 33, "Name:", 16), 0);
        EXPECT_EQ(textmismatch(pg, 120, 60, c.rec, 16), 0);
        EXPECT_EQ(textmismatch(pg, 120, 78, "  Wins:", 16), 0);
        EXPECT_EQ(textmismatch(pg, 178, 78, "45", 16), 0);
        EXPECT_EQ(textmismatch(pg, 194, 87, "0", 16), 0);
        EXPECT_EQ(textmismatch(pg, 170, 96, c.scoretext, 16), 0);
        // A digit takes 6 pixels here, so the word after the count starts at 70 + 6 = 76 for "1"
        // and at 70 + 12 = 82 for "12". A count of 1 takes the singular "time".
        if (c.taken) {
            EXPECT_EQ(textmismatch(pg, 70, 105, "Tournament Champion", 16), 0);
            EXPECT_EQ(textmismatch(pg, 70, 115, "Has taken the title", 16), 0);
            EXPECT_EQ(textmismatch(pg, 70, 125, "1", 16), 0);
            EXPECT_EQ(textmismatch(pg, 76, 125, " time.", 16), 0);
            EXPECT_EQ(textmismatch(pg, 70, 135, "Has defended the title", 16), 0);
            EXPECT_EQ(textmismatch(pg, 70, 145, "12", 16), 0);
            EXPECT_EQ(textmismatch(pg, 82, 145, " times.", 16), 0);
        } else {
            // The area spans the places of the title lines, y 105 to 145, but starts below the
            // score line at y 96, which is drawn in both cases.
            EXPECT_EQ(colourcount(pg, 60, 260, 98, 180, 16), 0) << "no title lines";
        }
        // The polyline over the face, in light cyan.
        for (auto [x, y] : {std::pair{70, 19}, {60, 45}, {60, 47}, {62, 50}, {64, 50}, {80, 19}})
            EXPECT_EQ(pg[y * 320 + x], 11) << x << "," << y;
    }
}

TEST(RosterView, ShortRosterWrapsWithinItsWholeRecords) {
    // The header promises 18, the file holds 3 whole records and a torn one.
    // The start-up checks the file first, so it is cut short afterwards.
    PlayDir dir;
    auto f = testsupport::read_file(enemyroster);
    // Records 0 to 2 stay whole and 100 bytes of record 3 remain. One step left from 0 must
    // therefore land on 2, not on 17 as the header's count would give.
    f.resize(records::enemyat(3) + 100);
    ScreenRun r = runscreen("press left\nwait 1\nrelease left\nwait 1\nkey esc\n", [&] {
        testsupport::write_file(enemyroster, f);
        rosterview();
    });
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(playertype[0][pt::rosterindex], 2);
    EXPECT_EQ(get16(testsupport::read_file(enemyroster), 0), 18) << "the viewer writes nothing";
}
