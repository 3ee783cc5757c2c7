// SPDX-License-Identifier: MIT
// The hall of fame: ranking, colours, the champion mark, the fresh click and
// the clean-up of retired characters that fell out of the ten.
#include <sys/stat.h>
#include <unistd.h>

#include "match/state.h"
#include "roster/roster.h"
#include "roster/test_screens.h"

using namespace screens;
using testsupport::PlayDir;

namespace {

// A fresh click: the button that chose the menu item is still held when the
// screen opens, has to come up, and only a new press ends it.
const char* const heldthenclick = "press left\nwait 10\nrelease left\nwait 3\nshot hall-of-fame\npress left\n";

}  // namespace

TEST(ViewHall, RanksTheTenBestAndDeletesRetiredOnesOutsideThem) {
    PlayDir dir;
    std::vector<PRec> recs = {
        {"Zed", 0, 50},         // 0: ties with Fay and ranks first of the two
        {"Dele", -1, 500},      // 1: deleted: never listed, whatever its score
        {"Amelia", 0, 100, 1},  // 2: the champion
        {"Bo", 0, 90},          // 3
        {"Cy", 0, 80},          // 4
        {"Di", -2, 70},         // 5: retired, ranked fourth: listed in brown, kept
        {"Ed", 0, 60},          // 6
        {"Fay", 0, 50},         // 7
        {"Gus", 0, 40},         // 8
        {"Hal", 0, 30},         // 9
        {"Ivy", 0, 20},         // 10
        {"Jo", -2, 10},         // 11: retired, ranked eleventh: deleted on the click
        {"Kim", 0, 0},          // 12: twelfth, in use: stays
        {"Neg", 0, -5},         // 13: a negative score never ranks
    };
    const auto before = playerfile(14, recs);
    writeroster(before);
    ScreenRun r = runscreen(heldthenclick, viewhall);
    EXPECT_EQ(r.status, -1);
    EXPECT_TRUE(r.host->script_finished()) << "ended before the fresh click";
    EXPECT_EQ(r.host->songs_started(), 1);

    const uint8_t* pg = r.page0();
    EXPECT_EQ(textmismatch(pg, 159, 30, "Hall of Fame", 14, 0), 0);
    EXPECT_EQ(textmismatch(pg, 20, 60, "Player", 4), 0);
    EXPECT_EQ(textmismatch(pg, 200, 60, "Score", 4), 0);
    const struct {
        const char* name;
        const char* score;
        int colour;
    } rows[10] = {{"Amelia", "100", 14}, {"Bo", "90", 14},  {"Cy", "80", 14},  {"Di", "70", 6},   {"Ed", "60", 14},
                  {"Zed", "50", 14},     {"Fay", "50", 14}, {"Gus", "40", 14}, {"Hal", "30", 14}, {"Ivy", "20", 14}};
    for (int i = 0; i < 10; i++) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(textmismatch(pg, 20, 70 + 10 * i, rows[i].name, rows[i].colour), 0);
        EXPECT_EQ(textmismatch(pg, 200, 70 + 10 * i, rows[i].score, rows[i].colour), 0);
    }
    // Right behind a six-character name.
    EXPECT_EQ(textmismatch(pg, 68, 70, ", Champion", 14), 0);
    EXPECT_EQ(drawnover(pg, 0, 319, 163, 199), 0) << "no eleventh row";

    EXPECT_EQ(roster(), withactive(before, 11, -1));
}

TEST(ViewHall, EmptyAndMissingRosters) {
    {
        // No qualifying record: the headings and a click.
        PlayDir dir;
        const auto before = playerfile(2, {{"Del", -1, 10}, {"Neg", 0, -1}});
        writeroster(before);
        ScreenRun r = runscreen("wait 2\npress left\nwait 2\nrelease left\n", viewhall);
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(textmismatch(r.page0(), 20, 60, "Player", 4), 0);
        EXPECT_EQ(drawnover(r.page0(), 0, 319, 63, 199), 0);
        EXPECT_EQ(roster(), before);
    }
    {
        // No roster: no screen, no tune, no click needed.
        PlayDir dir;
        ScreenRun r = runscreen("", viewhall);
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.host->songs_started(), 0);
    }
}

// Headers that promise more than the file holds, or cannot be right, rank only
// the whole records there are; the clean-up writes only to those.
TEST(ViewHall, MalformedHeaders) {
    for (int16_t header : {int16_t{100}, int16_t{-3}, int16_t{30000}}) {
        SCOPED_TRACE(header);
        PlayDir dir;
        auto before = playerfile(header, {{"Ann", 0, 0}, {"Ret", -2, 1}, {"Bea", 0, 9}});  // a score of 0 ranks
        before.resize(before.size() + 40, 0xFE);                                           // a torn record
        writeroster(before);
        ScreenRun r = runscreen("wait 2\npress left\n", viewhall);
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(textmismatch(r.page0(), 20, 70, "Bea", 14), 0);
        EXPECT_EQ(textmismatch(r.page0(), 20, 80, "Ret", 6), 0);
        EXPECT_EQ(textmismatch(r.page0(), 20, 90, "Ann", 14), 0);
        EXPECT_EQ(textmismatch(r.page0(), 200, 90, "0", 14), 0);
        EXPECT_EQ(drawnover(r.page0(), 0, 319, 93, 199), 0);
        EXPECT_EQ(roster(), before);
    }
}

TEST(ViewHall, MoreThanAHundredRecordsStayWithinTheTables) {
    // 120 whole records under a header of 120: only the first 100 count.
    PlayDir dir;
    auto recs = inuse(120);
    for (int i = 0; i < 120; i++) recs[i].score = static_cast<int16_t>(i);
    recs[119].active = -2;
    const auto before = playerfile(120, recs);
    writeroster(before);
    ScreenRun r = runscreen("wait 2\npress left\n", viewhall);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(textmismatch(r.page0(), 20, 70, "P99", 14), 0);
    EXPECT_EQ(roster(), before) << "record 119 lies outside the roster the screens read";
}

// A roster file far larger than any roster (sparse, so it costs no disk):
// the hall of fame reads no more than a roster can hold, ranks the records
// there as always, and leaves the rest of the file alone.
TEST(ViewHall, AHugeRosterFileIsReadOnlyAsFarAsARosterGoes) {
    PlayDir dir;
    auto recs = inuse(3);
    recs[2].score = 50;
    const auto before = playerfile(3, recs);
    writeroster(before);
    const long long huge = 16LL << 30;  // 16 GB
    ASSERT_EQ(truncate(dir.file(playerroster).c_str(), huge), 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(playerrosterbytes(bytes));
    EXPECT_EQ(bytes.size(), static_cast<size_t>(headersize() + 100 * recordsize(false)));
    ScreenRun r = runscreen("wait 2\npress left\n", viewhall);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(textmismatch(r.page0(), 20, 70, "P2", 14), 0) << "the best of the three";
    struct stat st {};
    ASSERT_EQ(stat(dir.file(playerroster).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, huge);
}
