// SPDX-License-Identifier: MIT
// A player roster the program did not write: cut short, a header that claims
// more (or less, or something negative) than the file holds, names without
// their NUL, negative counters, a file of one byte or none. Every screen that
// reads it runs to its end, shows only what the file holds, and writes only
// the field blocks of whole records that exist (or, when creating, one whole
// new record where it belongs).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "match/state.h"
#include "roster/roster.h"
#include "roster/test_screens.h"
#include "setup/setup.h"
#include "tournament/tournament.h"

using namespace screens;
using testsupport::get16;
using testsupport::PlayDir;
using testsupport::put16;

namespace {

// Ann holds the title, Bob ranks first, Cy is retired.
const PRec ann{"Ann", 0, 40, 1}, bob{"Bob", 0, 90}, cy{"Cy", -2, 5};

struct Fixture {
    const char* name;
    std::vector<uint8_t> bytes;
    int records;                    // the whole records the screens may use
    std::vector<std::string> hall;  // the rows of the hall of fame, in order
};

std::vector<uint8_t> cut(std::vector<uint8_t> f, size_t n) {
    f.resize(n);
    return f;
}

std::vector<uint8_t> nonul() {
    auto f = playerfile(2, {{"ABCDEFGHIJKLMNOPQRST", 0, 50}, bob});  // 20 letters fill the name
    return f;
}

std::vector<uint8_t> negatives() {
    auto f = playerfile(2, {{"Neg", 0, -32768}, bob});
    const int fields[6] = {pt::wins, pt::losses, pt::ties, pt::careerscore, pt::shutoutwins, pt::shutoutlosses};
    const int16_t v[6] = {-5, -32768, -1, -32768, -3, -4};
    for (int i = 0; i < 6; i++) put16(f, records::playerat(0) + records::playerfield(fields[i]), v[i]);
    put16(f, records::playerat(0) + records::playerfield(pt::titlestaken), -2);
    put16(f, records::playerat(0) + records::playerfield(pt::titlesdefended), -7);
    return f;
}

const std::vector<Fixture>& fixtures() {
    static const std::vector<Fixture> all = {
        {"truncated", cut(playerfile(3, {ann, bob, cy}), 2 + 46 * 2 + 30), 2, {"Bob", "Ann"}},
        {"header_beyond", playerfile(9, {ann, bob, cy}), 3, {"Bob", "Ann", "Cy"}},
        {"negative_header", playerfile(-3, {ann, bob, cy}), 3, {"Bob", "Ann", "Cy"}},
        {"header_above_100", playerfile(30000, {ann, bob, cy}), 3, {"Bob", "Ann", "Cy"}},
        {"records_beyond_header", playerfile(1, {ann, bob, cy}), 1, {"Ann"}},
        {"name_without_nul", nonul(), 2, {"Bob", "ABCDEFGHIJKLMNOPQRS"}},
        {"negative_counters", negatives(), 2, {"Bob"}},
        {"one_byte", {1}, -1, {}},
        {"empty_file", {}, -1, {}},
    };
    return all;
}

struct Screen {
    const char* name;
    const char* script;
    void (*run)();
    bool writes;   // field blocks of existing records
    bool creates;  // one new record
};

void seatchooser() {
    for (auto& seat : tournplayer) {
        seat[tp::seattype] = -1;
        seat[tp::seatindex] = 0;
    }
    setupthum(0);
}
void titlequestion() { checkchamp(); }
void gamechooser() {
    for (int k = 0; k < 4; k++) playertype[k][pt::type] = -1;
    setuphum(0);
}

const Screen screenlist[] = {
    {"hall", "press left\nwait 3\nrelease left\nwait 3\npress left\nwait 3\nrelease left\n", viewhall, true, false},
    {"viewer", "wait 3\nclick 100 100 right\nclick 100 100\nkey esc\n", viewplayers, false, false},
    {"delete", "wait 3\nclick 100 100 right\nkey enter\n", deleteplayer, true, false},
    {"retire", "wait 3\nclick 100 100\nkey enter\n", retireplayer, true, false},
    {"create", "type Zoe\nkey enter\n", createplayer, false, true},
    {"seatchooser", "wait 3\nclick 100 15\nkey esc\n", seatchooser, false, false},
    {"titlequestion", "wait 3\nkey space\n", titlequestion, true, false},
    {"gamechooser", "wait 3\nclick 100 15\nkey esc\n", gamechooser, false, false},
};

struct Case {
    size_t fixture, screen;
};

class BadRoster : public ::testing::TestWithParam<Case> {};

TEST_P(BadRoster, ScreenStaysWithinTheFileAndWritesOnlyWholeRecords) {
    const Fixture& fx = fixtures()[GetParam().fixture];
    const Screen& sc = screenlist[GetParam().screen];
    PlayDir dir;
    writeroster(fx.bytes);
    ASSERT_EQ(playerrecords(), fx.records);

    ScreenRun r = runscreen(sc.script, sc.run);
    EXPECT_EQ(r.status, -1) << "the screen must return to its caller";

    const std::vector<uint8_t> after = roster();
    const std::vector<uint8_t>& before = fx.bytes;
    if (sc.creates) {
        if (fx.records < 0) {
            // Unreadable as a roster: it starts anew with the one character.
            ASSERT_EQ(after.size(), 48u);
            EXPECT_EQ(get16(after, 0), 1);
            EXPECT_STREQ(reinterpret_cast<const char*>(&after[2]), "Zoe");
            return;
        }
        // Behind the whole records: the header counts them and the new one.
        const size_t at = 2 + 46 * static_cast<size_t>(fx.records);
        ASSERT_GE(after.size(), at + 46);
        EXPECT_EQ(get16(after, 0), fx.records + 1);
        EXPECT_STREQ(reinterpret_cast<const char*>(&after[at]), "Zoe");
        for (size_t i = at + 20; i < at + 46; i++) EXPECT_EQ(after[i], 0) << "byte " << i;
        for (size_t i = 2; i < at; i++) ASSERT_EQ(after[i], before[i]) << "byte " << i;
        return;
    }
    // The choosers offer, and the markers mark, a character of the file:
    // Bob wherever he is a whole record (Ann holds the title, Cy is retired).
    const bool bobthere = fx.records >= 2 && fx.hall.size() >= 1 && fx.hall[0] == "Bob";
    if (sc.run == seatchooser) {
        EXPECT_EQ(tournplayer[0][tp::seattype], bobthere ? 1 : -1);
    }
    if (sc.run == gamechooser) {
        EXPECT_EQ(playertype[0][pt::type], fx.records > 0 ? 1 : -1);
    }
    ASSERT_EQ(after.size(), before.size()) << "the file keeps its size";
    if (sc.run == deleteplayer || sc.run == retireplayer) {
        // Every fixture with whole records has a character in use: one is marked.
        int marked = 0;
        for (int k = 0; k < fx.records; k++)
            marked +=
                activeof(after, k) != activeof(before, k) && activeof(after, k) == (sc.run == deleteplayer ? -1 : -2);
        EXPECT_EQ(marked, fx.records > 0 ? 1 : 0);
    }
    for (size_t i = 0; i < before.size(); i++) {
        if (after[i] == before[i]) continue;
        const bool fields = i >= 2 && static_cast<int>((i - 2) / 46) < fx.records && (i - 2) % 46 >= 20;
        EXPECT_TRUE(sc.writes && fields) << "byte " << i << " changed";
    }
}

std::vector<Case> allcases() {
    std::vector<Case> v;
    for (size_t f = 0; f < fixtures().size(); f++)
        for (size_t s = 0; s < std::size(screenlist); s++) v.push_back({f, s});
    return v;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BadRoster, ::testing::ValuesIn(allcases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return std::string(fixtures()[i.param.fixture].name) + "_" +
                                    screenlist[i.param.screen].name;
                         });

// The hall of fame lists just the whole records the file holds, best first,
// with at most 19 letters of a name.
class BadRosterHall : public ::testing::TestWithParam<size_t> {};

TEST_P(BadRosterHall, ListsOnlyWhatTheFileHolds) {
    const Fixture& fx = fixtures()[GetParam()];
    PlayDir dir;
    writeroster(fx.bytes);
    ScreenRun r = runscreen(screenlist[0].script, viewhall);
    ASSERT_EQ(r.status, -1);
    if (fx.records < 0) return;  // no roster, no screen
    const uint8_t* pg = r.page0();
    for (size_t i = 0; i < fx.hall.size(); i++) {
        const std::string& name = fx.hall[i];
        const int y = 70 + 10 * static_cast<int>(i);
        EXPECT_EQ(textmismatch(pg, 20, y, name, name == "Cy" ? 6 : 14), 0) << name;
        // Nothing behind the name but a champion's mark.
        if (name != "Ann") {
            EXPECT_EQ(drawnover(pg, 20 + 8 * static_cast<int>(name.size()), 190, y - 7, y), 0) << name;
        }
    }
    const int below = 70 + 10 * static_cast<int>(fx.hall.size()) - 7;
    EXPECT_EQ(drawnover(pg, 0, 319, below, 199), 0) << "rows beyond the records the file holds";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BadRosterHall, ::testing::Range<size_t>(0, 9),
                         [](const ::testing::TestParamInfo<size_t>& i) { return fixtures()[i.param].name; });

// The viewer shows 19 letters of a name that has no NUL, and only them.
TEST(BadRosterViewer, NameWithoutNulShowsItsFirstNineteenLetters) {
    PlayDir dir;
    writeroster(nonul());
    ScreenRun r = runscreen("wait 3\nshot v\nkey esc\n", viewplayers);
    ASSERT_EQ(r.status, -1);
    EXPECT_EQ(textmismatch(r.page0(), 70, 42, "ABCDEFGHIJKLMNOPQRS", 16), 0);
    EXPECT_EQ(colourcount(r.page0(), 70 + 19 * 8, 70 + 20 * 8 - 1, 35, 42, 16), 0) << "a twentieth letter";
}

}  // namespace
