// SPDX-License-Identifier: MIT
// The player roster editor: creating characters, the character viewer, and
// deleting, retiring and removing the roster, each screen run on the scripted
// host with a roster fixture.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "match/state.h"
#include "roster/roster.h"
#include "roster/test_screens.h"

using namespace screens;
using testsupport::file_exists;
using testsupport::get16;
using testsupport::PlayDir;

namespace {

// The 48 bytes of a roster holding one new character.
std::vector<uint8_t> oneplayer(const std::string& name) {
    std::vector<uint8_t> f(48, 0);
    f[0] = 1;
    std::memcpy(&f[2], name.data(), name.size());
    return f;
}

std::string storedname(const std::vector<uint8_t>& f, int k) {
    const char* p = reinterpret_cast<const char*>(&f[records::playerat(k)]);
    return std::string(p, strnlen(p, 20));
}

}  // namespace

// ---- creation ---------------------------------------------------------------

TEST(CreatePlayer, FirstCharacterCreatesTheFile) {
    PlayDir dir;
    ScreenRun r = runscreen("type Alice\nwait 8\nshot name-entry\nkey enter\n", createplayer);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(roster(), oneplayer("Alice"));
    EXPECT_EQ(textmismatch(r.page0(), 20, 20, "Please Enter Your Name", 14), 0);
    EXPECT_EQ(textmismatch(r.page0(), 20, 30, "Alice", 14), 0);
}

TEST(CreatePlayer, ReusesTheLowestVacantRecordAndKeepsTheHeader) {
    PlayDir dir;
    auto recs = inuse(5);
    recs[2].active = -1;
    recs[2].score = 77;
    recs[4].active = -1;
    const auto before = playerfile(5, recs);
    writeroster(before);
    runscreen("type Bob\nkey enter\n", createplayer);
    auto expect = before;
    std::fill(expect.begin() + records::playerat(2), expect.begin() + records::playerat(3), 0);
    std::memcpy(&expect[records::playerat(2)], "Bob", 3);
    EXPECT_EQ(roster(), expect);
}

TEST(CreatePlayer, FullRosterReturnsAtOnceAndAVacantOneIsReused) {
    for (int vacant : {-1, 57}) {
        SCOPED_TRACE(vacant);
        PlayDir dir;
        auto recs = inuse(100);
        if (vacant >= 0) recs[vacant].active = -1;
        const auto before = playerfile(100, recs);
        writeroster(before);
        ScreenRun r = runscreen("type Zed\nkey enter\n", createplayer);
        EXPECT_EQ(r.status, -1);
        const auto after = roster();
        ASSERT_EQ(after.size(), before.size());
        if (vacant < 0) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_EQ(storedname(after, vacant), "Zed");
            EXPECT_EQ(activeof(after, vacant), 0);
            EXPECT_EQ(get16(after, 0), 100);
        }
    }
}

TEST(CreatePlayer, NameEntryKeys) {
    const struct {
        const char* script;
        const char* name;
    } cases[] = {
        {"type ABCDEFGHIJKLMNOPQRSTUVWXY\n", "ABCDEFGHIJKLMNOPQRS"},  // 25 typed, 19 kept
        {"key backspace\nkey backspace\ntype Ann\n", "Ann"},          // Backspace on an empty name
        {"type Anx\nkey backspace\ntype e\n", "Ane"},
        {"type AB\nkey backspace\nkey backspace\nkey backspace\ntype C\n", "C"},
        {"key enter\ntype Amy\n", "Amy"},                        // Enter on an empty name goes on
        {"key space\nkey space\nkey enter\ntype Bo\n", "  Bo"},  // and on a name of blanks
        {"type A\nkey 0\nkey 72\ntype B\n", "AB"},               // a cursor key is no letter
        {"type A\nkey 9\nkey 200\n", "A\xC8"},                   // Tab ignored, code 200 typed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        PlayDir dir;
        runscreen(std::string(c.script) + "key enter\n", createplayer);
        const auto f = roster();
        ASSERT_EQ(f.size(), 48u);
        EXPECT_EQ(storedname(f, 0), c.name);
        EXPECT_EQ(f[2 + 19], 0) << "the name keeps its NUL";
    }
}

TEST(CreatePlayer, EscapeWritesNothing) {
    {
        PlayDir dir;
        const auto before = playerfile(3, inuse(3));
        writeroster(before);
        ScreenRun r = runscreen("type Eve\nkey esc\n", createplayer);
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(roster(), before);
    }
    {
        // A missing roster has been created with the header 0 and stays so.
        PlayDir dir;
        runscreen("type Eve\nkey esc\n", createplayer);
        EXPECT_EQ(roster(), std::vector<uint8_t>({0, 0}));
    }
    for (const char* script : {"key enter\nkey esc\n", "key space\nkey enter\nwait 3\nkey esc\n"}) {
        // Enter on an empty name (or on blanks) creates nobody.
        SCOPED_TRACE(script);
        PlayDir dir;
        ScreenRun r = runscreen(script, createplayer);
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(roster(), std::vector<uint8_t>({0, 0}));
    }
}

// A header that does not fit the file: the new character goes behind the last
// whole record, and the header then counts the records there are.
TEST(CreatePlayer, MalformedHeaderAppendsAtTheRealEnd) {
    const struct {
        int16_t header;
        int records;
        size_t extra;  // a torn record behind the whole ones
    } cases[] = {{100, 3, 0}, {-5, 2, 0}, {30000, 1, 0}, {7, 2, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        PlayDir dir;
        auto before = playerfile(c.header, inuse(c.records));
        before.resize(before.size() + c.extra, 'j');
        writeroster(before);
        runscreen("type New\nkey enter\n", createplayer);
        const auto after = roster();
        ASSERT_EQ(after.size(), records::playerat(c.records + 1));
        EXPECT_EQ(get16(after, 0), c.records + 1);
        EXPECT_TRUE(std::equal(before.begin() + 2, before.begin() + records::playerat(c.records), after.begin() + 2));
        EXPECT_EQ(storedname(after, c.records), "New");
    }
}

// ---- the character viewer ---------------------------------------------------

TEST(ViewPlayers, StepsOverDeletedAndRetiredWithWrapAround) {
    // Records: retired, A, deleted, B, retired.
    std::vector<PRec> recs = {{"Old", -2}, {"Anna", 0}, {"Gone", -1}, {"Bert", 0}, {"Olde", -2}};
    const char* step1 = "press right\nwait 1\nrelease right\n";
    const char* back1 = "press left\nwait 1\nrelease left\n";
    const struct {
        std::string script;
        const char* shown;
    } cases[] = {
        {"", "Anna"},
        {step1, "Bert"},
        {std::string(step1) + step1, "Anna"},  // right on the highest in use shows the lowest
        {back1, "Bert"},
        {std::string(back1) + back1, "Anna"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        PlayDir dir;
        writeroster(playerfile(5, recs));
        ScreenRun r = runscreen(c.script + "wait 1\nkey esc\n", viewplayers);
        EXPECT_EQ(r.status, -1);
        EXPECT_STREQ(playername[0], c.shown);
        EXPECT_EQ(textmismatch(r.page0(), 70, 42, c.shown, 16), 0);
    }
}

TEST(ViewPlayers, RecordLinesAndTheNineteenCharacterLimit) {
    PlayDir dir;
    PRec p{"ABCDEFGHIJKLMNOPQRST"};  // 20 bytes, no NUL
    p.wins = 12;
    p.losses = 5;
    p.score = 905;
    p.titlestaken = 2;
    writeroster(playerfile(1, {p}));
    ScreenRun r = runscreen("wait 1\nshot player-viewer\nkey esc\n", viewplayers);
    const uint8_t* pg = r.page0();
    EXPECT_EQ(textmismatch(pg, 70, 42, "ABCDEFGHIJKLMNOPQRS", 16), 0);
    EXPECT_EQ(colourcount(pg, 70 + 8 * 19, 70 + 8 * 20 - 1, 35, 42, 16), 0) << "no 20th character";
    EXPECT_EQ(textmismatch(pg, 70, 60, "12-5-0", 16), 0);
    EXPECT_EQ(textmismatch(pg, 128, 78, "3", 16), 0);
    EXPECT_EQ(textmismatch(pg, 144, 87, "4", 16), 0);
    EXPECT_EQ(textmismatch(pg, 120, 96, "905", 16), 0);
    EXPECT_EQ(textmismatch(pg, 70, 115, "Has taken the title", 16), 0);
    EXPECT_EQ(textmismatch(pg, 76, 125, " times.", 16), 0);
    EXPECT_EQ(colourcount(pg, 60, 260, 128, 150, 16), 0) << "no defence lines";
}

TEST(ViewPlayers, ReturnsAtOnceWithoutCharactersInUse) {
    for (bool missing : {true, false}) {
        PlayDir dir;
        if (!missing) writeroster(playerfile(2, {{"Ret", -2}, {"Del", -1}}));
        // An empty script: a screen that stayed would run out of input.
        ScreenRun r = runscreen("", viewplayers);
        EXPECT_EQ(r.status, -1);
    }
}

// ---- deletion and retirement ------------------------------------------------

namespace {
struct Marker {
    const char* what;
    void (*screen)();
    int16_t mark;
    const char* question;
};
const Marker markers[] = {{"delete", deleteplayer, -1, "Delete Which Character?"},
                          {"retire", retireplayer, -2, "Retire Which Character?"}};
}  // namespace

TEST(MarkPlayer, EnterChangesOnlyTheActiveFieldOfTheRecordOffered) {
    // Records 0 deleted, 1 in use, 2 retired: record 1 is the only offer,
    // whichever way the buttons step.
    for (const auto& m : markers) {
        for (const char* steps : {"", "press left\nwait 3\nrelease left\n", "press right\nwait 3\nrelease right\n"}) {
            SCOPED_TRACE(std::string(m.what) + " " + steps);
            PlayDir dir;
            const auto before = playerfile(3, {{"Dead", -1, 40}, {"Livia", 0, 50}, {"Rex", -2, 60}});
            writeroster(before);
            ScreenRun r = runscreen(std::string(steps) + "wait 1\nkey enter\n", m.screen);
            EXPECT_EQ(r.status, -1);
            EXPECT_EQ(roster(), withactive(before, 1, m.mark));
            EXPECT_EQ(textmismatch(r.page0(), 20, 20, m.question, 14), 0);
            EXPECT_EQ(textmismatch(r.page0(), 20, 30, "Livia", 14), 0);
        }
    }
}

TEST(MarkPlayer, StepsToTheCharacterMarked) {
    std::vector<PRec> recs = {{"A"}, {"B", -1}, {"C"}, {"D", -2}, {"E"}};
    const struct {
        const char* script;
        int marked;
    } cases[] = {
        {"", 0},
        {"press right\nwait 1\nrelease right\n", 2},
        {"press right\nwait 2\nrelease right\n", 4},  // held: one step a frame
        {"press right\nwait 3\nrelease right\n", 0},
        {"press left\nwait 1\nrelease left\n", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        PlayDir dir;
        const auto before = playerfile(5, recs);
        writeroster(before);
        runscreen(std::string(c.script) + "wait 1\nkey enter\n", deleteplayer);
        EXPECT_EQ(roster(), withactive(before, c.marked, -1));
    }
}

TEST(MarkPlayer, OnlyRetiredLeft) {
    const auto before = playerfile(2, {{"Ret", -2}, {"Del", -1}});
    // Delete and retire return at once: the Enter waiting is never read.
    for (const auto& m : markers) {
        SCOPED_TRACE(m.what);
        PlayDir dir;
        writeroster(before);
        ScreenRun r = runscreen("key enter\n", m.screen);
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(roster(), before);
    }
    // The whole roster still holds a retired character: it asks.
    PlayDir dir;
    writeroster(before);
    ScreenRun r = runscreen("wait 2\nkey esc\n", deleteroster);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(textmismatch(r.page0(), 20, 20, "Delete All Characters?", 14), 0);
    EXPECT_EQ(roster(), before);
}

TEST(MarkPlayer, EscapeChangesNothing) {
    void (*screens[])() = {deleteplayer, retireplayer, deleteroster};
    for (auto screen : screens) {
        PlayDir dir;
        const auto before = playerfile(2, inuse(2));
        writeroster(before);
        ScreenRun r = runscreen("press right\nwait 2\nrelease right\nkey esc\n", screen);
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(roster(), before);
    }
}

TEST(MarkPlayer, MissingRosterReturnsAtOnce) {
    void (*screens[])() = {deleteplayer, retireplayer, deleteroster};
    for (auto screen : screens) {
        PlayDir dir;
        ScreenRun r = runscreen("key enter\n", screen);
        EXPECT_EQ(r.status, -1);
        EXPECT_FALSE(file_exists(playerroster));
    }
}

TEST(MarkPlayer, HeaderBeyondTheFileOffersOnlyWholeRecords) {
    // The header promises 100 records, the file holds 3 and a torn fourth.
    PlayDir dir;
    auto before = playerfile(100, {{"A", -1}, {"B", -1}, {"C"}});
    before.resize(before.size() + 30, 0);  // a torn record "in use"
    writeroster(before);
    runscreen("press left\nwait 5\nrelease left\nkey enter\n", retireplayer);
    EXPECT_EQ(roster(), withactive(before, 2, -2));
}

// ---- the whole roster -------------------------------------------------------

TEST(DeleteRoster, EnterRemovesTheFile) {
    PlayDir dir;
    writeroster(playerfile(2, inuse(2)));
    ScreenRun r = runscreen("wait 1\nkey enter\n", deleteroster);
    EXPECT_EQ(r.status, -1);
    EXPECT_FALSE(file_exists(playerroster));
}

namespace {
// Makes a file immutable (or mutable again); false where the file system or
// the user's rights do not allow it.
bool setimmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}
}  // namespace

// A roster that cannot be removed is never reported as gone: the program
// says why in the window (a key ends that screen), then shuts down, says why
// on the error stream, waits for two keys and ends.
TEST(DeleteRoster, AFailedRemovalEndsTheProgram) {
    const struct {
        const char* keys;
        int status;
    } cases[] = {{"type abc\n", 0}, {"type ab\n", 3}};  // 3: still waiting for a last key
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        PlayDir dir;
        const auto before = playerfile(1, inuse(1));
        writeroster(before);
        if (!setimmutable(dir.file(playerroster), true)) GTEST_SKIP() << "cannot make a file immutable here";
        struct Mutable {
            std::string path;
            ~Mutable() { setimmutable(path, false); }  // or the play directory stays behind
        } undo{dir.file(playerroster)};
        testing::internal::CaptureStderr();
        ScreenRun r = runscreen(std::string("key enter\n") + c.keys, deleteroster);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(roster(), before);
        EXPECT_NE(err.find(std::string("vembyros.dat: ") + std::strerror(EPERM)), std::string::npos) << err;
        EXPECT_FALSE(kit::graphics_mode) << "the text screen is back";
        // The window's last screen: the reason, in the editor's colour, on
        // the line above the confirmation's (rows 23..30, which it leaves
        // empty).
        int told = 0;
        for (int y = 23; y <= 30; y++)
            for (int x = 0; x < 320; x++) told += r.host->page0()[y * 320 + x] == 14;
        EXPECT_GT(told, 50) << "the reason was shown in the window";
    }
}

// ---- the submenu ------------------------------------------------------------

// Each item answers to the eight rows of its text and to x strictly between
// 100 and 220; "Delete Entire Roster" (y 123..130) shows which clicks reach it.
TEST(YRosterView, ItemRectangles) {
    const struct {
        int x, y;
        bool runs;
    } cases[] = {{159, 126, true},  {101, 123, true},  {219, 130, true}, {159, 122, false},
                 {159, 131, false}, {100, 126, false}, {220, 126, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        PlayDir dir;
        writeroster(playerfile(1, inuse(1)));
        ScreenRun r = runscreen("move " + std::to_string(c.x) + " " + std::to_string(c.y) +
                                    "\npress left\nwait 1\nrelease left\nwait 2\nkey enter\nwait 3\nkey esc\n",
                                yrosterview);
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(file_exists(playerroster), !c.runs);
    }
}

TEST(YRosterView, ItemsAndPointer) {
    PlayDir dir;
    ScreenRun r = runscreen("move 300 20\nwait 2\nkey esc\n", yrosterview);
    const char* items[] = {"Create Character", "Delete Character", "Delete Entire Roster", "Retire Character",
                           "View Characters"};
    for (int i = 0; i < 5; i++) EXPECT_EQ(textmismatch(r.page0(), 159, 70 + 30 * i, items[i], 14, 0), 0) << items[i];
    EXPECT_GT(drawnover(r.page0(), 290, 309, 11, 30), 0) << "the pointer";
}
