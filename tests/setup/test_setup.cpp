// SPDX-License-Identifier: MIT
// The single-game setup on the scripted host: slot buttons, the start with a
// right click, the random draw, both choosers and the help window.
#include <set>

#include "match/state.h"
#include "roster/test_screens.h"
#include "setup/setup.h"

using namespace screens;
using testsupport::PlayDir;

namespace {

// Script pieces. Slot rows are centred on y 32 + 33i; the buttons on x 14
// (none), 58 (human), 262 (computer) and 306 (random computer).
std::string clickslot(int slot, int x) {
    return "click " + std::to_string(x) + " " + std::to_string(32 + 33 * slot) + "\n";
}
// Clicking x 306 only marks the slot as a random computer. The character itself is not drawn until
// the match starts.
std::string randomslot(int slot) { return clickslot(slot, 306); }
// A chooser row r (0..19) under the pointer.
std::string row(int r) { return "click 159 " + std::to_string(15 + 9 * r) + "\n"; }
// Only this click can end setup with a start, and it needs two filled slots. It lands at y 150,
// below the last slot row (centre 131) and above the board text.
const char* const start = "click 159 150 right\n";
// The wait after the release lets two of these in a row count as two presses, which the
// page-turning tests rely on.
const char* const rightpress = "press right\nwait 1\nrelease right\nwait 1\n";
// Between rows and buttons: a place for the click that closes the face.
const char* const confirm = "wait 3\nclick 159 150\n";

// Reads the name straight from the roster file, so that tests can compare it with what the game
// loaded. The file has a 2-byte header, then records of 12564 bytes that start with the name:
// character 2 begins at 2 + 25128 = 25130. The index is not checked, so k must name a record in
// the file.
std::string enemyname(int k) {
    const auto f = testsupport::read_file(enemyroster);
    const char* p = reinterpret_cast<const char*>(&f[2 + 12564 * k]);
    return std::string(p, strnlen(p, 19));
}

// The name is read up to its terminator or for 19 characters, the same bound as in enemyname, so
// the two strings compare directly.
std::string slotname(int i) { return std::string(playername[i], strnlen(playername[i], 19)); }

// Type is -1 for an empty slot, 0 for a computer and 1 for a human. Only these two fields are
// written: name, score and colour stay as they were, so a test that needs a loaded character calls
// loadplayer first.
void seat(int slot, int type, int index) {
    playertype[slot][pt::type] = static_cast<int16_t>(type);
    playertype[slot][pt::rosterindex] = static_cast<int16_t>(index);
}

// Starts at a value that setupplayers is not expected to return: the tests look for 0 (left with
// Escape) and 1 (match started). It is not reset between runs.
int result = -2;
void runsetup() {
    // Every run starts from the small board, whatever the run before left. The toggle test counts
    // its presses from this 9.
    boardsize = 9;
    result = setupplayers();
}

}  // namespace

// The slots are filled before setup runs, so the -1 types below can only come from setupplayers
// emptying them itself.
TEST(SetupPlayers, OpensWithFourEmptySlotsAndEscapeStartsNothing) {
    PlayDir dir;
    ScreenRun r = runscreen("move 5 190\nwait 2\nkey esc\n", [] {
        for (int i = 0; i < 4; i++) seat(i, 0, i);  // whatever the last game left
        runsetup();
    });
    EXPECT_EQ(result, 0);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(playertype[i][pt::type], -1);
        // Slot texts are drawn 6 below the row centres that clickslot uses: y 38, 71, 104 and 137.
        EXPECT_EQ(textmismatch(r.page0(), 159, 38 + 33 * i, "None", 112, 0), 0) << i;
    }
    EXPECT_EQ(textmismatch(r.page0(), 159, 175, "Small Board", 112, 0), 0);
}

TEST(SetupPlayers, RightClickStartsOnlyWithTwoSlots) {
    {
        PlayDir dir;
        // With one slot filled the right click is ignored, so this script needs Esc to get out.
        // The inner block ends this PlayDir before the next one is made.
        ScreenRun r = runscreen(randomslot(0) + start + "wait 3\nkey esc\n", runsetup);
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(result, 0) << "one slot: the right click did nothing";
    }
    PlayDir dir;
    // No Esc here: the right click alone has to end setupplayers. Slots 0 and 3 are used so that
    // the empty ones lie between them and must stay empty.
    ScreenRun r = runscreen(randomslot(0) + randomslot(3) + start, runsetup);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(numplay, 2);
    EXPECT_EQ(playertype[1][pt::type], -1);
    EXPECT_EQ(playertype[2][pt::type], -1);
    EXPECT_EQ(playertype[0][pt::type], 0);
    EXPECT_EQ(playertype[3][pt::type], 0);
    EXPECT_NE(playertype[0][pt::rosterindex], playertype[3][pt::rosterindex]);
    // The match's settings are in force.
    EXPECT_EQ(kit::mouse_minx, 69);
    EXPECT_EQ(kit::mouse_maxx, 247);
    EXPECT_EQ(kit::mouse_miny, 10);
    EXPECT_EQ(kit::mouse_maxy, 189);
    EXPECT_EQ(kit::xjust, -1);
    EXPECT_EQ(kit::active_page, 2);
}

TEST(SetupPlayers, RandomSlotsGetDifferentCharactersNeverAChosenOne) {
    // Slot 0 holds character 5 from the chooser (row 5 of a full list).
    const std::string chosen = clickslot(0, 262) + "wait 3\n" + row(5) + confirm;
    // Each seed is run twice, with slot 0 drawn at random and with slot 0 chosen by hand, because
    // the draw must avoid both earlier draws and the chosen character.
    for (uint32_t seed = 1; seed <= 6; seed++) {
        for (bool withchosen : {false, true}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (withchosen ? " with a chosen one" : ""));
            PlayDir dir;
            std::string script = withchosen ? chosen : randomslot(0);
            script += randomslot(1) + randomslot(2) + randomslot(3) + start;
            runscreen(script, runsetup, seed);
            ASSERT_EQ(result, 1);
            EXPECT_EQ(numplay, 4);
            // The set drops duplicates, so a size of 4 means four different characters. When slot
            // 0 holds 5, it also means that no random slot drew 5.
            std::set<int> seen;
            for (int i = 0; i < 4; i++) {
                const int k = playertype[i][pt::rosterindex];
                ASSERT_GE(k, 0);
                ASSERT_LT(k, 18);
                seen.insert(k);
                EXPECT_EQ(playertype[i][pt::type], 0);
                // Comparing with the roster file shows that the record loaded is the one the index
                // names, not just that the indices differ.
                EXPECT_EQ(slotname(i), enemyname(k));
                EXPECT_EQ(playertype[i][pt::mood], 2);
                EXPECT_EQ(playertype[i][pt::moodchange], 0);
                EXPECT_EQ(winstat[i], 0);
                EXPECT_EQ(piecechange[i][0], 0);
                EXPECT_EQ(piececolor[i], -1) << "a computer character brings its own colour";
            }
            EXPECT_EQ(seen.size(), 4u);
            if (withchosen) {
                EXPECT_EQ(playertype[0][pt::rosterindex], 5);
            }
        }
    }
}

TEST(SetupPlayers, FourFilledSlotsShowTheirNames) {
    PlayDir dir;
    // The roster must be written before the screen runs, since the human chooser lists what it
    // holds. With nobody in use it would open the help window instead.
    writeroster(playerfile(2, {{"Hanna"}, {"Ole"}}));
    // A click on a row is enough to pick a human: row 1 is Ole, record 1. The computer pick
    // further down also needs the confirm click, because it shows a face first.
    std::string script = clickslot(0, 58) + "move 200 100\nwait 3\nshot human-chooser\n" + row(1);  // human: Ole
    script += "wait 3\n" + clickslot(1, 262) + "move 200 100\nwait 3\nshot computer-chooser\n" + row(2);
    script += "wait 2\nshot computer-face\n" + std::string(confirm);  // computer: character 2
    script += randomslot(2) + randomslot(3) + "wait 3\nshot setup-four-slots\nkey esc\n";
    ScreenRun r = runscreen(script, runsetup);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(playertype[0][pt::type], 1);
    EXPECT_EQ(playertype[0][pt::rosterindex], 1);
    EXPECT_EQ(textmismatch(r.page0(), 159, 38, "Ole", 112, 0), 0);
    EXPECT_EQ(textmismatch(r.page0(), 159, 71, enemyname(2), 112, 0), 0);
    EXPECT_EQ(textmismatch(r.page0(), 159, 104, "Random Computer", 112, 0), 0);
    EXPECT_EQ(textmismatch(r.page0(), 159, 137, "Random Computer", 112, 0), 0);
    // Escape leaves the slots as they are.
    EXPECT_EQ(playertype[2][pt::type], 0);
    // A random slot has type 0 but no character yet. The index is still -1 here, while the tests
    // that start a match find a real one.
    EXPECT_EQ(playertype[2][pt::rosterindex], -1);
}

TEST(SetupPlayers, BoardTextTogglesOncePerPress) {
    // The release has to last a moment before the next press, or two clicks could pass for one
    // long one.
    const char* click = "press left\nwait 1\nrelease left\nwait 1\n";
    const struct {
        std::string presses;
        int board;
    } cases[] = {
        {"press left\nwait 1\nrelease left\n", 18},
        {"press left\nwait 3\nrelease left\n", 18},
        {"press left\nwait 20\nrelease left\n", 18},  // held: still once
        {std::string(click) + click, 9},
        {std::string(click) + click + click, 18},
    };
    // Starting from 9, each press flips between 9 and 18: one press gives 18 however long it is
    // held, two give 9 again and three give 18.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.presses);
        PlayDir dir;
        ScreenRun r = runscreen("move 159 171\n" + c.presses + "wait 1\nkey esc\n", runsetup);
        EXPECT_EQ(boardsize, c.board);
        EXPECT_EQ(textmismatch(r.page0(), 159, 175, c.board == 18 ? "Large Board" : "Small Board", 112, 0), 0);
    }
}

// ---- the choosers -----------------------------------------------------------

TEST(SetupHum, LeavesOutSeatedRetiredAndDeletedCharacters) {
    PlayDir dir;
    // The number after a name is the record's state: -2 is retired and -1 is deleted. With Al
    // seated in slot 0, only Cy (record 2) and Ed (record 4) are left to list.
    writeroster(playerfile(5, {{"Al"}, {"Bo", -2}, {"Cy"}, {"Di", -1}, {"Ed"}}));
    runscreen("wait 2\n" + row(1), [] {
        seat(0, 1, 0);  // Al plays in slot 0
        seat(2, 0, 4);  // a computer character 4 does not block human record 4
        setuphum(1);
    });
    // The list lies on page 2, under the pointer.
    const uint8_t* pg = kit::pages[2];
    // Row r has its text at y 18 + 9r, 3 below the centre that row() clicks.
    EXPECT_EQ(textmismatch(pg, 159, 18, "Cy", 112, 0), 0);
    EXPECT_EQ(textmismatch(pg, 159, 27, "Ed", 112, 0), 0);
    EXPECT_EQ(colourcount(pg, 81, 239, 29, 36, 112), 0) << "row 2 is empty";
    EXPECT_EQ(playertype[1][pt::type], 1);
    // The second row was clicked, but the slot must hold record 4: rows count the listed
    // characters, not the records in the file.
    EXPECT_EQ(playertype[1][pt::rosterindex], 4);
    EXPECT_EQ(slotname(1), "Ed");
    // A human gets a colour of their own at once, where a computer character has -1, and it must
    // differ from slot 0's.
    EXPECT_GE(piececolor[1], 0);
    EXPECT_NE(piececolor[1], piececolor[0]);
}

TEST(SetupHum, TwentyFiveCharactersOnTwoPages) {
    const struct {
        std::string script;
        int selected;  // -1: nothing, the chooser was left with Esc
        const char* firstrow;
    } cases[] = {
        {row(0), 0, "P0"},
        {row(19), 19, "P0"},
        {rightpress + row(4), 24, "P20"},
        {rightpress + row(5) + "wait 3\nkey esc\n", -1, "P20"},    // below the last name: stays open
        {std::string(rightpress) + rightpress + row(0), 0, "P0"},  // and back to page 0
    };
    // A page holds 20 names, so 25 characters make two pages. After one right click row 4 is 20 +
    // 4 = 24, the last name, while row 5 would be 25 and selects nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        PlayDir dir;
        writeroster(playerfile(25, inuse(25)));
        ScreenRun r = runscreen("wait 1\n" + c.script, [] { setuphum(0); });
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(playertype[0][pt::rosterindex], c.selected);
        EXPECT_EQ(playertype[0][pt::type], c.selected == -1 ? -1 : 1);
        // The list stays on page 2 after the chooser closes, so its first row tells which page was
        // showing: P0 or P20.
        EXPECT_EQ(textmismatch(kit::pages[2], 159, 18, c.firstrow, 112, 0), 0);
    }
}

TEST(SetupHum, HeaderBeyondAHundredListsAHundred) {
    PlayDir dir;
    // The count passed is -1 although 130 records follow. The chooser must stop at 100 all the
    // same.
    writeroster(playerfile(-1, inuse(130)));
    // Five pages of twenty, then back to the first.
    std::string script = "wait 1\n";
    for (int i = 0; i < 4; i++) script += rightpress;
    ScreenRun r = runscreen(script + "wait 1\n" + row(19), [] { setuphum(0); });
    // Four right clicks lead to the fifth page, whose last row is 4 * 20 + 19 = 99.
    EXPECT_EQ(playertype[0][pt::rosterindex], 99);
    script = "wait 1\n";
    // The fifth right click goes past the last page and wraps to the first, so row 0 is record 0
    // again.
    for (int i = 0; i < 5; i++) script += rightpress;
    runscreen(script + row(0), [] { setuphum(0); });
    EXPECT_EQ(playertype[0][pt::rosterindex], 0);
}

TEST(SetupHum, EveryCharacterSeatedElsewhere) {
    // The list is empty; a right click has no page to go to and Esc leaves.
    PlayDir dir;
    writeroster(playerfile(1, {{"Solo"}}));
    ScreenRun r = runscreen(std::string("wait 1\n") + rightpress + "key esc\n", [] {
        seat(0, 1, 0);
        setuphum(1);
    });
    EXPECT_EQ(r.status, -1);
    // An empty list is not the same as a roster with nobody in use: the chooser opens and Esc
    // empties the slot, where the help window would leave it alone.
    EXPECT_EQ(playertype[1][pt::type], -1);
}

TEST(SetupComp, ChoosingShowsTheFaceAndPlaysTheVoiceThenWaitsForAFreshClick) {
    PlayDir dir;
    // Held on row 0 for a while: the face stays until release and a new press.
    ScreenRun r =
        runscreen("move 159 15\npress left\nwait 5\nrelease left\nwait 3\npress left\n", [] { setupcomp(0); });
    EXPECT_EQ(r.status, -1);
    // The whole script was needed, so the face was still up when the second press came. Had the
    // long first press or its release closed it, the chooser would have returned with script lines
    // left over.
    EXPECT_TRUE(r.host->script_finished());
    EXPECT_EQ(r.host->samples_started(), 1);
    EXPECT_EQ(playertype[0][pt::type], 0);
    EXPECT_EQ(playertype[0][pt::rosterindex], 0);
    EXPECT_EQ(playertype[0][pt::mood], 2);
    EXPECT_EQ(score[0], 1);
    EXPECT_EQ(slotname(0), enemyname(0));
    // Face 0 of character 0, its lower-left corner at (135, 125), on grey 16.
    const auto f = testsupport::read_file(enemyroster);
    // The face lies 64 bytes into the record, after the 2-byte file header, as 50 rows of 50
    // bytes.
    const uint8_t* face = &f[2 + 64];
    int bad = 0, drawn = 0;
    for (int row = 0; row < 50; row++)
        for (int col = 0; col < 50; col++) {
            const uint8_t p = face[row * 50 + col];
            // Rows are stored from the bottom up: row 0 is shown at y 125 and row 49 at y 76.
            const uint8_t shown = r.page0()[(125 - row) * 320 + 135 + col];
            if (p) {
                drawn++;
                bad += shown != p;
            } else {
                // A 0 in the face is transparent, so the grey background must show through.
                bad += shown != 16;
            }
        }
    // Without this, a face of zeros only would pass while proving nothing about the drawing.
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(r.page0()[74 * 320 + 134], 112) << "the frame";
}

TEST(SetupComp, LeavesOutCharactersChosenForOtherSlots) {
    PlayDir dir;
    runscreen("wait 2\n" + row(2) + confirm, [] {
        // Slots 0 and 3 get computer characters 0 and 3. loadplayer fills in the character, and
        // seat then marks the slot as taken, which is what the list goes by.
        for (int k : {0, 3}) loadplayer(k, k);
        seat(0, 0, 0);
        seat(3, 0, 3);
        seat(2, 1, 1);  // a human record 1 does not block computer character 1
        setupcomp(1);
    });
    EXPECT_EQ(playertype[1][pt::rosterindex], 4) << "the list reads 1, 2, 4, 5, ...";
    EXPECT_EQ(slotname(1), enemyname(4));
}

TEST(Choosers, EscapeEmptiesTheSlot) {
    const struct {
        const char* what;
        void (*chooser)(int);
    } cases[] = {{"computer", setupcomp}, {"human", setuphum}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayDir dir;
        // The human chooser needs somebody in use here. Otherwise it would show the help window,
        // which keeps the slot's state.
        writeroster(playerfile(2, inuse(2)));
        auto chooser = c.chooser;
        runscreen("wait 2\nkey esc\n", [chooser] {
            // The slot starts out filled, so that the -1 values afterwards show that Esc emptied
            // it.
            loadplayer(2, 5);
            seat(2, 0, 5);
            chooser(2);
        });
        EXPECT_EQ(playertype[2][pt::type], -1);
        EXPECT_EQ(playertype[2][pt::rosterindex], -1);
    }
}

TEST(SetupHum, HelpWindowWithoutCharactersInUse) {
    for (bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "no roster" : "only retired and deleted");
        PlayDir dir;
        if (!missing) writeroster(playerfile(2, {{"Ret", -2}, {"Del", -1}}));
        ScreenRun r = runscreen("wait 2\nshot help-window\npress left\n", [] {
            // Slot 1 starts as a random computer (type 0, no character). Both values must survive
            // the help window, unlike Esc in a chooser, which sets them to -1.
            seat(1, 0, -1);
            setuphum(1);
        });
        EXPECT_EQ(r.status, -1);
        EXPECT_TRUE(r.host->script_finished()) << "the click closed it";
        EXPECT_EQ(playertype[1][pt::type], 0) << "the slot keeps its state";
        EXPECT_EQ(playertype[1][pt::rosterindex], -1);
        const uint8_t* pg = r.page0();
        EXPECT_EQ(pg[50 * 320 + 50], 15);
        EXPECT_EQ(pg[51 * 320 + 51], 8);
        const char* lines[] = {"To Create a Player", "Return to Main Menu", "Press Edit Player Roster",
                               "Select Create Player"};
        for (int i = 0; i < 4; i++) EXPECT_EQ(textmismatch(pg, 159, 60 + 10 * i, lines[i], 15, 0), 0) << lines[i];
    }
}

// The result serves as a yes/no answer and as a count: a single filled slot gives 0, not 1, since
// a match needs two. From two on it is the number of filled slots, human or computer, wherever
// they lie.
TEST(EnoughPlayers, CountsFilledSlots) {
    const struct {
        int types[4];
        int result;
    } cases[] = {{{-1, -1, -1, -1}, 0},
                 {{0, -1, -1, -1}, 0},
                 {{1, -1, -1, 0}, 2},
                 {{0, 1, -1, 0}, 3},
                 {{0, 0, 1, 1}, 4}};
    for (const auto& c : cases) {
        for (int i = 0; i < 4; i++) playertype[i][pt::type] = static_cast<int16_t>(c.types[i]);
        EXPECT_EQ(enoughplayers(), c.result);
    }
}
