// SPDX-License-Identifier: MIT
// The roster files byte by byte: where each field lives, what a load and a
// save transfer and leave alone, `used`, and files that are missing, short,
// or cannot be written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "match/state.h"
#include "roster/files.h"
#include "screen/board.h"
#include "support/records.h"
#include "support/test_support.h"

using testsupport::get16;
using testsupport::put16;
using testsupport::read_file;
using testsupport::write_file;

namespace {

// The fields a record holds, in file order and without gaps: field 15 follows field 11 directly,
// so it sits at index 11, 22 bytes behind the first one. The position in the list gives the
// offset, the entry gives the field of playertype. Fields in neither run belong to the slot alone
// and are not stored.
constexpr int enemystored[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
constexpr int playerstored[] = {1, 2, 3, 15, 16, 17, 19, 20, 21, 22, 23, 24, 25};

// Field f of record k holds 100 * k + f; names are "E<k>" / "P<k>"; every
// other byte (faces, the bytes behind a name's NUL) is a pattern of its offset.
std::vector<uint8_t> enemyfile(int n, int header = -1) {
    // enemyat(n) is where record n would begin, which is also the size of a file with n records.
    // With n = 0 only the two header bytes remain.
    std::vector<uint8_t> b(records::enemyat(n));
    for (size_t i = 0; i < b.size(); i++) b[i] = static_cast<uint8_t>(i * 7 + 3);
    // Any negative `header` stands for the true count. A test that wants a negative number in the
    // file passes it as 0x8000, which is positive as an int and becomes -32768 in the cast.
    put16(b, 0, static_cast<int16_t>(header < 0 ? n : header));
    for (int k = 0; k < n; k++) {
        const size_t r = records::enemyat(k);
        std::snprintf(reinterpret_cast<char*>(&b[r]), 20, "E%d", k);
        // The fields start behind the 20 bytes of the name and take two bytes each, so the 22 of
        // them end at byte 64 of the record. What follows keeps its pattern.
        for (int i = 0; i < 22; i++) put16(b, r + 20 + 2 * i, static_cast<int16_t>(100 * k + enemystored[i]));
    }
    return b;
}

std::vector<uint8_t> playerfile(int n, int header = -1) {
    std::vector<uint8_t> b(records::playerat(n));
    for (size_t i = 0; i < b.size(); i++) b[i] = static_cast<uint8_t>(i * 7 + 3);
    put16(b, 0, static_cast<int16_t>(header < 0 ? n : header));
    for (int k = 0; k < n; k++) {
        const size_t r = records::playerat(k);
        std::snprintf(reinterpret_cast<char*>(&b[r]), 20, "P%d", k);
        for (int i = 0; i < 13; i++) put16(b, r + 20 + 2 * i, static_cast<int16_t>(100 * k + playerstored[i]));
        // This has to come after the loop, which has just put 100 * k + 20 into the same place. A
        // record with another state there would not be free to play.
        put16(b, r + records::playerfield(pt::active), 0);  // in use
    }
    return b;
}

// Marks a slot so that a later check can tell what a load has touched. The name is filled to its
// last byte and has no NUL, so a test that expects it unchanged must compare 20 characters and not
// treat it as a C string.
void fillslot(int p, int16_t v) {
    for (int f = 0; f < 26; f++) playertype[p][f] = v;
    std::memset(playername[p], 'x', 20);
}

class RosterFiles : public ::testing::Test {
protected:
    // The tests write the rosters they need themselves. One that writes none finds none, which the
    // cases of a missing file depend on.
    testsupport::PlayDir dir{false};
    void SetUp() override {
        for (int p = 0; p < 4; p++) fillslot(p, -7);
    }
};

TEST_F(RosterFiles, LoadPlayerReadsBothFieldBlocksAndTheName) {
    write_file(enemyroster, enemyfile(4));
    loadplayer(1, 2);
    EXPECT_STREQ(playername[1], "E2");
    for (int f : enemystored) EXPECT_EQ(playertype[1][f], 200 + f) << "field " << f;
    // type, mood, rosterindex and moodchange are the caller's.
    for (int f : {0, 12, 13, 14}) EXPECT_EQ(playertype[1][f], -7) << "field " << f;
    EXPECT_EQ(playertype[0][1], -7);  // other slots untouched
}

TEST_F(RosterFiles, SavePlayerWritesOnlyTheFieldBlocksOfItsRecord) {
    const auto before = enemyfile(4);
    write_file(enemyroster, before);
    // Each field gets its own value, so one written to the wrong place shows up. Field 15 becomes
    // -1015 and must land at index 11 of the stored fields.
    for (int f = 0; f < 26; f++) playertype[3][f] = static_cast<int16_t>(-1000 - f);
    std::strcpy(playername[3], "Another name");
    saveplayer(3, 2);
    const auto after = read_file(enemyroster);
    ASSERT_EQ(after.size(), before.size());
    const size_t r = records::enemyat(2);
    for (size_t i = 0; i < after.size(); i++) {
        // Bytes 20 to 63 of the record are its fields, the only part a save may change. The new
        // name set above must therefore not reach the file.
        if (i >= r + 20 && i < r + 64) continue;
        ASSERT_EQ(after[i], before[i]) << "byte " << i << " changed";
    }
    for (int i = 0; i < 22; i++) EXPECT_EQ(get16(after, r + 20 + 2 * i), -1000 - enemystored[i]);
    EXPECT_EQ(get16(after, r + records::enemyfield(pt::careerscore)), -1015);  // behind the first block
    EXPECT_EQ(get16(after, r + records::enemyfield(pt::threatweight)), -1020);
}

TEST_F(RosterFiles, LoadYPlayerReadsRecord99AtItsOffset) {
    write_file(playerroster, playerfile(100));
    auto bytes = read_file(playerroster);
    // A player record is 46 bytes, 20 of name and 13 fields of two. Record 99 starts at 2 + 99 *
    // 46 = 4556 and its fields at 4576. The active field, 20, is at index 7 of the stored ones:
    // 4576 + 14 = 4590.
    put16(bytes, 4590, -2);  // record 99's active field
    // Nine bytes, so that the NUL goes along and ends the name before the old pattern behind it.
    std::memcpy(&bytes[4556], "Last one", 9);
    write_file(playerroster, bytes);

    loadyplayer(2, 99);
    EXPECT_STREQ(playername[2], "Last one");
    EXPECT_EQ(playertype[2][pt::active], -2);
    EXPECT_EQ(playertype[2][pt::wins], 9901);
    EXPECT_EQ(playertype[2][pt::careerscore], 9915);
    EXPECT_EQ(playertype[2][25], 9925);
    for (int f : {0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 18}) EXPECT_EQ(playertype[2][f], -7) << "field " << f;
}

TEST_F(RosterFiles, SaveYPlayerWritesRecord99BehindItsName) {
    const auto before = playerfile(100);
    write_file(playerroster, before);
    for (int f = 0; f < 26; f++) playertype[0][f] = static_cast<int16_t>(500 + f);
    saveyplayer(0, 99);
    const auto after = read_file(playerroster);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); i++) {
        // The 26 bytes of record 99's fields, up to the end of the file at 4602. The name before
        // them must stay, as the slot's own name is still the filler from SetUp.
        if (i >= 4576 && i < 4602) continue;
        ASSERT_EQ(after[i], before[i]) << "byte " << i << " changed";
    }
    EXPECT_EQ(get16(after, 4576), 501);
    EXPECT_EQ(get16(after, 4582), 515);
    EXPECT_EQ(get16(after, 4588), 519);
    EXPECT_EQ(get16(after, 4590), 520);  // active
    EXPECT_EQ(get16(after, 4600), 525);
}

TEST_F(RosterFiles, FaceThreeOfCharacterTwoStartsAt32694) {
    auto bytes = enemyfile(4);
    // A face is 2500 bytes. The offset fits a record of 12564 bytes whose faces follow the 64 of
    // name and fields: 2 + 2 * 12564 + 64 + 3 * 2500 = 32694. The marks on the first and last byte
    // of face 3 and on the byte before it show a read that is off by one.
    bytes[32693] = 0x11;  // the last byte of face 2
    bytes[32694] = 0xAB;
    bytes[32694 + 2499] = 0xCD;
    write_file(enemyroster, bytes);
    playertype[0][pt::rosterindex] = 2;
    playertype[0][pt::mood] = 0;  // worst mood: face 3
    playertype[0][pt::moodchange] = 0;
    score[0] = 1;
    winstat[0] = 0;
    setfaces(enemyroster, faceoffset);
    loadface(0);
    EXPECT_EQ(face50[0], 0xAB);
    EXPECT_EQ(face50[2499], 0xCD);
}

// -------------------------------------------------------------------------
// used

struct UsedCase {
    // used answers 1 when the slot's character cannot be taken: another slot has the same type and
    // the same record, or it is a human whose record is not active. A computer and a human with
    // the same number do not collide, since their records are in different rosters.
    const char* what;
    int type0, index0, type1, index1;  // slot 0 is the one asked about
    int active;                        // active field of player record index0
    int expected;
};

class UsedTest : public RosterFiles, public ::testing::WithParamInterface<UsedCase> {};

TEST_P(UsedTest, Answers) {
    const UsedCase& c = GetParam();
    auto bytes = playerfile(6);
    // Only record 3 gets the state of the case; the other records stay in use. The human cases ask
    // about record 3 for that reason.
    put16(bytes, records::playerat(3) + records::playerfield(pt::active), static_cast<int16_t>(c.active));
    write_file(playerroster, bytes);
    // All four slots start empty, so that slots 2 and 3 cannot collide with the one asked about
    // and slot 1 alone decides.
    for (int p = 0; p < 4; p++) {
        playertype[p][pt::type] = -1;
        playertype[p][pt::rosterindex] = -1;
    }
    playertype[0][pt::type] = static_cast<int16_t>(c.type0);
    playertype[0][pt::rosterindex] = static_cast<int16_t>(c.index0);
    playertype[1][pt::type] = static_cast<int16_t>(c.type1);
    playertype[1][pt::rosterindex] = static_cast<int16_t>(c.index1);
    EXPECT_EQ(used(0), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsedTest,
    ::testing::Values(UsedCase{"computer and human with the same record number", 0, 3, 1, 3, 0, 0},
                      UsedCase{"two computers with record 3", 0, 3, 0, 3, 0, 1},
                      UsedCase{"two humans with record 3", 1, 3, 1, 3, 0, 1},
                      UsedCase{"two computers with different records", 0, 3, 0, 4, 0, 0},
                      UsedCase{"a retired human", 1, 3, -1, -1, -2, 1},
                      UsedCase{"a deleted human", 1, 3, -1, -1, -1, 1}, UsedCase{"a human in use", 1, 3, -1, -1, 0, 0},
                      UsedCase{"two slots without a record never collide", 0, -1, 0, -1, 0, 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// used reads a human's record into the slot to look at its state, so the answer has a side effect:
// name and fields are those of the file afterwards. Wins of 401 are 100 * 4 + 1, field 1 of record
// 4.
TEST_F(RosterFiles, UsedOnARetiredHumanLeavesItsRecordInTheSlot) {
    auto bytes = playerfile(5);
    put16(bytes, records::playerat(4) + records::playerfield(pt::active), -2);
    write_file(playerroster, bytes);
    playertype[1][pt::type] = -1;
    playertype[2][pt::type] = -1;
    playertype[3][pt::type] = -1;
    playertype[0][pt::type] = 1;
    playertype[0][pt::rosterindex] = 4;
    EXPECT_EQ(used(0), 1);
    EXPECT_STREQ(playername[0], "P4");
    EXPECT_EQ(playertype[0][pt::wins], 401);
    EXPECT_EQ(playertype[0][pt::active], -2);
}

// -------------------------------------------------------------------------
// Files the game did not write: nothing is transferred outside what the
// file really holds, and nothing outside a whole existing record is written.

struct BadCase {
    const char* what;
    int records;  // whole records written; -1: no file at all
    int header;   // header value (-1: the record count)
    int cut;      // bytes cut off the end of the file
    int index;    // record asked for
};

class BadRecord : public RosterFiles, public ::testing::WithParamInterface<BadCase> {};

// A record counts only when its index is 0 or more, below the header's count, and its bytes are
// all in the file. With 3 records and a header of 10, index 5 passes the header and fails on the
// length. In the last case the cut leaves one byte, not even a whole header.
const BadCase badcases[] = {
    {"missing file", -1, -1, 0, 0},
    {"negative index", 3, -1, 0, -1},
    {"index of the record count", 3, -1, 0, 3},
    {"far beyond the file", 3, -1, 0, 30000},
    {"header promises more than the file holds", 3, 10, 0, 5},
    {"last record cut short", 3, -1, 10, 2},
    {"file shorter than its header", 0, -1, 1, 0},
};

TEST_P(BadRecord, PlayerRosterTransfersNothing) {
    const BadCase& c = GetParam();
    std::vector<uint8_t> before;
    if (c.records >= 0) {
        before = playerfile(c.records, c.header);
        // The cut comes after the header was written, so the header still promises the record
        // whose end is gone.
        before.resize(before.size() - static_cast<size_t>(c.cut));
        write_file(playerroster, before);
    }
    loadyplayer(0, c.index);
    for (int f = 0; f < 26; f++) EXPECT_EQ(playertype[0][f], -7) << c.what << ", field " << f;
    EXPECT_EQ(std::string(playername[0], 20), std::string(20, 'x')) << c.what;

    ::testing::internal::CaptureStderr();
    // A refused save must not be silent: it names the roster on stderr. The file is then compared
    // whole, so even a partly written record would be noticed.
    saveyplayer(0, c.index);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("vembyros.dat"), std::string::npos) << c.what << ": " << err;
    if (c.records >= 0) {
        EXPECT_EQ(read_file(playerroster), before) << c.what;
    } else {
        EXPECT_FALSE(testsupport::file_exists(playerroster)) << "a save never creates the roster";
    }
}

TEST_P(BadRecord, EnemyRosterTransfersNothing) {
    const BadCase& c = GetParam();
    std::vector<uint8_t> before;
    if (c.records >= 0) {
        before = enemyfile(c.records, c.header);
        before.resize(before.size() - static_cast<size_t>(c.cut));
        write_file(enemyroster, before);
    }
    // In the case of the last record cut short, the 10 missing bytes belong to its faces and its
    // name and fields are still there. It is refused all the same, because a record is taken whole
    // or not at all.
    loadplayer(0, c.index);
    for (int f = 0; f < 26; f++) EXPECT_EQ(playertype[0][f], -7) << c.what << ", field " << f;

    ::testing::internal::CaptureStderr();
    saveplayer(0, c.index);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("vembrost.dat"), std::string::npos) << c.what << ": " << err;
    if (c.records >= 0) {
        EXPECT_EQ(read_file(enemyroster), before) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadRecord, ::testing::ValuesIn(badcases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The screens that go over the player roster again and again read it whole
// once (playerrosterbytes) and take each record from those bytes: every
// record, and every file the game did not write, gives the slot a read of
// the file itself gives.
TEST_F(RosterFiles, ARecordFromTheWholeRosterIsTheRecordReadFromTheFile) {
    struct File {
        const char* what;
        std::vector<uint8_t> bytes;  // empty: no file
        std::vector<int> indexes;
    };
    std::vector<File> files = {{"a full roster", playerfile(100), {}},
                               {"no file", {}, {0, 1}},
                               {"header promises more than the file holds", playerfile(3, 10), {2, 3, 5}},
                               {"negative header", playerfile(3, -5), {0, 2}}};
    // The full roster is asked for each of its 100 records and for the index on either side of
    // them, -1 and 100.
    for (int k = 0; k < 100; k++) files[0].indexes.push_back(k);
    files[0].indexes.push_back(-1);
    files[0].indexes.push_back(100);
    std::vector<uint8_t> cut = playerfile(3);
    cut.resize(cut.size() - 10);
    files.push_back({"last record cut short", cut, {1, 2}});
    for (const File& f : files) {
        // The file of the round before has to go first, or the case without a file would read the
        // old one.
        std::remove(playerroster);
        if (!f.bytes.empty()) write_file(playerroster, f.bytes);
        std::vector<uint8_t> whole;
        EXPECT_EQ(playerrosterbytes(whole), !f.bytes.empty()) << f.what;
        for (int k : f.indexes) {
            // Slot 0 is loaded from the file and slot 1 from the bytes. Both are reset for each
            // index, so when neither way finds the record they still agree on the -7 filler, and a
            // leftover from the last index cannot pass for a match.
            fillslot(0, -7);
            fillslot(1, -7);
            loadyplayer(0, k);
            loadyplayerfrom(whole, 1, k);
            for (int field = 0; field < 26; field++)
                ASSERT_EQ(playertype[1][field], playertype[0][field])
                    << f.what << ", record " << k << ", field " << field;
            ASSERT_EQ(std::string(playername[1], 20), std::string(playername[0], 20)) << f.what << ", record " << k;
        }
    }
}

// There are four slots, 0 to 3. A load or save with another number does nothing, and used answers
// 1 for it, so that a caller takes such a slot as not free.
TEST_F(RosterFiles, SlotsOutsideTheTableAreIgnored) {
    write_file(playerroster, playerfile(2));
    const auto before = read_file(playerroster);
    loadyplayer(4, 0);
    loadyplayer(-1, 0);
    saveyplayer(4, 0);
    saveyplayer(-1, 1);
    EXPECT_EQ(read_file(playerroster), before);
    EXPECT_EQ(used(4), 1);
}

TEST_F(RosterFiles, ARosterThatCannotBeOpenedForWritingIsReported) {
    std::filesystem::create_directory(playerroster);  // opening it for writing fails, also as root
    ::testing::internal::CaptureStderr();
    saveyplayer(0, 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("turncoat: could not write vembyros.dat: "), std::string::npos) << err;
}

TEST_F(RosterFiles, AFailedWriteIsReportedAndLeavesTheFileAsItWas) {
    const auto before = playerfile(3);
    write_file(playerroster, before);
    for (int f = 0; f < 26; f++) playertype[0][f] = 42;

    // Writes at or past the process's file size limit fail (EFBIG), also as root.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process when a write goes past the limit. Ignored, it lets the
    // write fail with an error instead, which is what saveyplayer has to report.
    auto oldhandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit low = old;
    // Only the soft limit is lowered, so it can be raised again. It binds other files too, such as
    // the one googletest catches stderr in. The start of the message looked for below is 40
    // characters long and fits into 50 bytes.
    low.rlim_cur = 50;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    ::testing::internal::CaptureStderr();
    saveyplayer(0, 2);  // record 2 is written at byte 114
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The limit and the signal belong to the whole process, so both are put back before anything
    // else is checked or written.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldhandler);

    EXPECT_NE(err.find("turncoat: could not write vembyros.dat: "), std::string::npos) << err;
    EXPECT_EQ(read_file(playerroster), before);
}

// -------------------------------------------------------------------------
// The header and the records a file really holds.

struct CountCase {
    const char* what;
    bool enemy;
    int records, header, cut;
    bool headerok;
    int16_t recnum;
    int complete;
};

// readrecnum gives the header as it stands, even when it is negative or too large, and fails only
// when the two bytes are not there. completerecords gives what can be used: the smaller of the
// header and the whole records in the file, and never less than 0. A header of 9 over 5 records
// gives 5, a header of 2 gives 2.
TEST_F(RosterFiles, RecordCounts) {
    // clang-format off
    const CountCase cases[] = {
        {"player roster as written", false, 5, -1, 0, true, 5, 5},
        {"empty player roster", false, 0, -1, 0, true, 0, 0},
        {"header beyond the records", false, 5, 9, 0, true, 9, 5},
        {"records beyond the header", false, 5, 2, 0, true, 2, 2},
        {"negative header", false, 5, 0x8000, 0, true, -32768, 0},
        {"last record cut short", false, 5, -1, 1, true, 5, 4},
        {"only one byte", false, 0, -1, 1, false, 0, 0},
        {"enemy roster as delivered", true, 18, -1, 0, true, 18, 18},
        {"enemy roster cut in its faces", true, 18, -1, 2500, true, 18, 17},
    };
    // clang-format on
    for (const CountCase& c : cases) {
        const char* name = c.enemy ? enemyroster : playerroster;
        auto bytes = c.enemy ? enemyfile(c.records, c.header) : playerfile(c.records, c.header);
        bytes.resize(bytes.size() - static_cast<size_t>(c.cut));
        write_file(name, bytes);
        int16_t recnum = 0;
        EXPECT_EQ(readrecnum(c.enemy, recnum), c.headerok) << c.what;
        EXPECT_EQ(recnum, c.recnum) << c.what;
        EXPECT_EQ(completerecords(c.enemy), c.complete) << c.what;
        std::filesystem::remove(name);
    }
    // A value that is not a default, to show that a failed read leaves the caller's variable
    // alone. The loop has removed each file it wrote, so there is no roster now.
    int16_t recnum = 77;
    EXPECT_FALSE(readrecnum(false, recnum));
    EXPECT_EQ(recnum, 77);
    EXPECT_EQ(completerecords(false), 0);
}

}  // namespace

namespace {

// -------------------------------------------------------------------------
// Saves that land together: the journal beside the rosters.

// A journal as a run killed right after writing it leaves it: every stored
// field of the records named set to `value`.
std::vector<uint8_t> journal(const std::vector<std::pair<bool, int>>& records, int16_t value) {
    // keepjournal writes the journal without touching the rosters, where endsaves would go on to
    // write them. The rosters must exist in the state the journal is meant for, as it can later be
    // told from one made beside others. The file is removed again, so a test decides itself when
    // to put it back.
    beginsaves();
    for (const auto& [enemy, index] : records) {
        fillslot(0, value);
        addsave(0, enemy, index);
    }
    EXPECT_TRUE(keepjournal());
    auto j = read_file(savejournal);
    std::filesystem::remove(savejournal);
    return j;
}

TEST_F(RosterFiles, TogetherSavesWriteEveryRecordAndLeaveNoJournal) {
    write_file(enemyroster, enemyfile(4));
    write_file(playerroster, playerfile(3));
    beginsaves();
    fillslot(0, 11);
    addsave(0, true, 2);
    // Slot 0 is used again for the second record. addsave must therefore take the values when it
    // is called: if it kept only the slot number, both records would be written with 12.
    fillslot(0, 12);
    addsave(0, false, 1);
    EXPECT_TRUE(endsaves());
    EXPECT_FALSE(testsupport::file_exists(savejournal));
    const auto e = read_file(enemyroster), p = read_file(playerroster);
    for (int i = 0; i < 22; i++) EXPECT_EQ(get16(e, records::enemyat(2) + 20 + 2 * i), 11);
    for (int i = 0; i < 13; i++) EXPECT_EQ(get16(p, records::playerat(1) + 20 + 2 * i), 12);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&e[2 + 2 * records::enemysize])), "E2") << "names stay";
}

TEST_F(RosterFiles, TheNextStartCompletesTheWritesAKilledRunLeft) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool applied;
        bool kept;  // the journal is left where it is
    };
    write_file(enemyroster, enemyfile(4));
    write_file(playerroster, playerfile(3));
    // Made beside the same two rosters that the loop below writes afresh for each case, so this
    // journal fits them and is the one that may be applied.
    const auto whole = journal({{true, 1}, {false, 2}}, 33);
    const std::vector<uint8_t> cut(whole.begin(), whole.end() - 1);
    auto foreign = whole;
    foreign[0] = 'X';
    // One byte of a new value changed: the checksum finds it.
    auto flipped = whole;
    flipped[whole.size() - 20] ^= 0x80;
    // The index of the second record moved to another character (the
    // checksum made right again: only the rosters can tell).
    std::vector<uint8_t> moved;
    {
        write_file(playerroster, playerfile(4));
        auto p = playerfile(4);
        // The roster of four gets the 46 bytes of record 2 at record 3 as well, and the journal is
        // then made for index 3. It is whole in itself, checksum included. The loop puts back a
        // roster of three, records 0 to 2, and the journal no longer fits.
        std::copy_n(playerfile(4).begin() + static_cast<long>(records::playerat(2)), 46,
                    p.begin() + static_cast<long>(records::playerat(3)));
        write_file(playerroster, p);
        moved = journal({{true, 1}, {false, 3}}, 33);
    }
    // clang-format off
    const Case cases[] = {
        {"a whole journal", whole, true, false},
        {"a journal cut short", cut, false, true},
        {"a file that is no journal", foreign, false, true},
        {"a journal with a byte changed", flipped, false, true},
        {"a journal naming another character's record", moved, false, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto e0 = enemyfile(4), p0 = playerfile(3);
        write_file(enemyroster, e0);
        write_file(playerroster, p0);
        write_file(savejournal, c.file);
        ::testing::internal::CaptureStderr();
        // A journal that is applied goes away without a word. One that is refused stays on disk
        // and is reported twice, on stderr and in the returned notice, and neither roster is
        // changed, not even for the part that would have fitted.
        const std::string notice = finishsaves();
        const std::string err = ::testing::internal::GetCapturedStderr();
        const auto e = read_file(enemyroster), p = read_file(playerroster);
        EXPECT_EQ(testsupport::file_exists(savejournal), c.kept);
        EXPECT_EQ(err.empty(), !c.kept) << err;
        EXPECT_EQ(notice.empty(), !c.kept) << notice;
        if (c.kept) {
            EXPECT_NE(notice.find("vembsave.dat"), std::string::npos) << "names the journal: " << notice;
        }
        if (c.applied) {
            for (int i = 0; i < 22; i++) EXPECT_EQ(get16(e, records::enemyat(1) + 20 + 2 * i), 33);
            for (int i = 0; i < 13; i++) EXPECT_EQ(get16(p, records::playerat(2) + 20 + 2 * i), 33);
            // Only the 44 bytes of record 1's fields are taken over from the result. If the rest
            // of the file had changed, names and faces included, the comparison would fail.
            auto ee = e0;
            std::copy(e.begin() + 2 + records::enemysize + 20, e.begin() + 2 + records::enemysize + 64,
                      ee.begin() + 2 + records::enemysize + 20);
            EXPECT_EQ(e, ee) << "nothing else changes";
        } else {
            EXPECT_EQ(e, e0);
            EXPECT_EQ(p, p0);
        }
        std::filesystem::remove(savejournal);
    }
    // A journal never renamed into place was never begun on: it goes.
    write_file("vembsave.tmp", whole);
    write_file(enemyroster, enemyfile(4));
    finishsaves();
    EXPECT_FALSE(testsupport::file_exists("vembsave.tmp"));
    EXPECT_EQ(read_file(enemyroster), enemyfile(4));
}

// A journal left beside other rosters (a fresh start after a killed run)
// would bring back the careers and the title it was made for: it is refused,
// and nothing is written.
TEST_F(RosterFiles, AJournalBesideFreshRostersIsRefused) {
    write_file(enemyroster, enemyfile(4));
    write_file(playerroster, playerfile(3));
    const auto j = journal({{true, 1}, {false, 2}}, 33);
    // Record 1 keeps its name, but its old fields are now 0 and not what they were when the
    // journal was made. The player roster is gone altogether. The index and the name alone are
    // thus not enough for a journal to fit.
    auto fresh = enemyfile(4);
    for (int i = 0; i < 22; i++) put16(fresh, records::enemyat(1) + 20 + 2 * i, 0);
    write_file(enemyroster, fresh);
    std::filesystem::remove(playerroster);
    write_file(savejournal, j);
    ::testing::internal::CaptureStderr();
    const std::string notice = finishsaves();
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(notice.find("vembsave.dat"), std::string::npos) << notice;
    EXPECT_EQ(read_file(enemyroster), fresh);
    EXPECT_FALSE(testsupport::file_exists(playerroster));
    EXPECT_TRUE(testsupport::file_exists(savejournal));
}

// A journal of the wrong kind is named and left alone, and never waits.
TEST_F(RosterFiles, AJournalThatIsNoFileIsRefusedByName) {
    write_file(enemyroster, enemyfile(4));
    const auto whole = journal({{true, 1}}, 33);
    struct Case {
        const char* what;
        // Lambdas without captures turn into plain function pointers. They return nothing, which
        // the ASSERT in the first one needs.
        void (*make)();
        const char* says;
    };
    // clang-format off
    const Case cases[] = {
        {"a FIFO", [] { ASSERT_EQ(mkfifo(savejournal, 0644), 0); }, "not a regular file"},
        {"a directory", [] { std::filesystem::create_directory(savejournal); }, "a directory"},
        {"a link loop", [] { std::filesystem::create_symlink(savejournal, savejournal); }, "symbolic link"},
        {"a link to a journal",
         [] {
             std::filesystem::rename(savejournal, "elsewhere.dat");
             std::filesystem::create_symlink("elsewhere.dat", savejournal);
         },
         "symbolic link"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The journal is written for each case and removed again unless the case is the link to a
        // journal, which renames it and points the link at it. That one leads to a journal that
        // would fit and is still refused, because it is a link.
        write_file(savejournal, whole);
        if (std::string(c.what) != "a link to a journal") std::filesystem::remove(savejournal);
        c.make();
        ::testing::internal::CaptureStderr();
        // Opening a FIFO for reading normally blocks until somebody writes to it, and here nobody
        // does. The kind of file has to be found out without such a wait, or the test would hang.
        const std::string notice = finishsaves();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(notice.find("vembsave.dat"), std::string::npos) << notice;
        EXPECT_NE(notice.find(c.says), std::string::npos) << notice;
        EXPECT_NE(err.find("vembsave.dat"), std::string::npos) << err;
        EXPECT_EQ(read_file(enemyroster), enemyfile(4));
        // remove_all takes the directory as well as the others, and removes a link rather than
        // what it points to. The target therefore needs a call of its own, which does nothing in
        // the other cases.
        std::filesystem::remove_all(savejournal);
        std::filesystem::remove("elsewhere.dat");
    }
}

// The temporary journal is made new, never through a link put in its place.
TEST_F(RosterFiles, TheTemporaryJournalNeverFollowsALink) {
    write_file(enemyroster, enemyfile(4));
    write_file("outside.txt", std::vector<uint8_t>{'k', 'e', 'e', 'p'});
    // Opening this name in the usual way for writing would follow the link and overwrite
    // outside.txt. The save must still succeed: the link gives way to a new file, and the four
    // bytes outside stay as they are.
    std::filesystem::create_symlink("outside.txt", "vembsave.tmp");
    beginsaves();
    fillslot(0, 33);
    addsave(0, true, 1);
    EXPECT_TRUE(endsaves());
    EXPECT_EQ(read_file("outside.txt"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(get16(read_file(enemyroster), records::enemyat(1) + 20), 33);
    EXPECT_FALSE(std::filesystem::is_symlink("vembsave.tmp"));
}

}  // namespace

// ---- a roster from elsewhere: what an import takes and refuses ----------------

namespace {

// A player roster in which nothing can be objected to: 0 lies within the range of each field and
// means in use as a state, and the zeros behind a name end it. A case then spoils one value and
// knows what the verdict is about.
std::vector<uint8_t> sounduser(int n) {
    std::vector<uint8_t> b(records::playerat(n), 0);
    put16(b, 0, static_cast<int16_t>(n));
    for (int k = 0; k < n; k++) std::snprintf(reinterpret_cast<char*>(&b[records::playerat(k)]), 20, "Player %d", k);
    return b;
}

// Puts both outcomes into one string. A roster that is taken gives '=' and the file it would
// become, a refused one the reason, so the table below needs only one column.
std::string judged(const std::vector<uint8_t>& b) {
    const RosterCheck c = checkroster(b.data(), static_cast<long>(b.size()));
    return c.file ? std::string("=") + c.file : c.why;
}

}  // namespace

TEST(CheckRoster, TakesWhatTheGameReadsAndRefusesTheRestWithAReason) {
    testsupport::PlayDir dir;
    const std::vector<uint8_t> delivered = read_file(enemyroster);
    auto enemywith = [&](int k, int f, int16_t v) {
        auto b = delivered;
        put16(b, records::enemyat(k) + records::enemyfield(f), v);
        return b;
    };
    auto userwith = [&](int k, int f, int16_t v) {
        auto b = sounduser(3);
        put16(b, records::playerat(k) + records::playerfield(f), v);
        return b;
    };
    // The length is given because the bytes are not always a C string: 20 copies 19 letters with
    // their NUL, or 20 letters without one, which leaves the name open. Offset 2 in the cases is
    // the name of record 0, straight behind the header.
    auto named = [](std::vector<uint8_t> b, size_t at, const char* bytes, size_t n) {
        std::memcpy(&b[at], bytes, n);
        return b;
    };
    std::vector<uint8_t> noise(records::enemyat(18));
    // A fixed seed gives the same bytes on each run; the unsigned product wraps, which is well
    // defined. Size and header are right for 18 enemies, so the refusal has to come from the
    // content, and the first name is where it does.
    uint32_t r = 12345;
    for (auto& v : noise) v = static_cast<uint8_t>((r = r * 1103515245u + 12345u) >> 16);
    put16(noise, 0, 18);
    // The first two records alone, with the header made to match: an enemy roster need not have
    // the delivered 18.
    std::vector<uint8_t> twoenemies(delivered.begin(), delivered.begin() + static_cast<long>(records::enemyat(2)));
    put16(twoenemies, 0, 2);
    // The reasons number characters from 1, the helpers from 0: userwith(1, ...) is answered with
    // "character 2 (Player 1)". Where the delivered roster is used, the expected text stops before
    // the name.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* verdict;  // "=file" when taken, else the start of the reason
    } cases[] = {
        {"the delivered enemy roster", delivered, "=vembrost.dat"},
        {"an enemy roster of two", twoenemies, "=vembrost.dat"},
        {"a player roster", sounduser(3), "=vembyros.dat"},
        {"an empty player roster", sounduser(0), "=vembyros.dat"},
        {"a full player roster", sounduser(100), "=vembyros.dat"},
        {"retired and deleted", userwith(2, pt::active, -2), "=vembyros.dat"},
        {"a counter at its top", userwith(1, pt::careerscore, 32767), "=vembyros.dat"},
        {"a name of 19 high letters",
         named(sounduser(1), 2, "\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9", 20),
         "=vembyros.dat"},
        {"nothing", {}, "the file is empty."},
        {"one byte", {1}, "it is too short"},
        {"random bytes behind a right header", noise, "the name of character 1 is not text."},
        {"negative wins", userwith(1, pt::wins, -923), "character 2 (Player 1) has -923 as its wins"},
        {"a bad state", userwith(0, pt::active, 5), "character 1 (Player 0) has 5 as its state"},
        {"a champion mark of 2", userwith(2, pt::champion, 2), "character 3 (Player 2) has 2 as its champion mark"},
        {"a colour above 63", enemywith(4, pt::blue, 64), "character 5 ("},
        {"a skill above 10", enemywith(0, pt::skill, 11), "character 1 ("},
        {"a name without its end", named(sounduser(2), records::playerat(1), "ABCDEFGHIJKLMNOPQRST", 20),
         "the name of character 2 is not text."},
        {"a name with a control code", named(sounduser(2), 2, "A\tB", 4), "the name of character 1 is not text."},
        {"a header of 25960",
         [] {
             auto b = sounduser(3);
             put16(b, 0, 25960);
             return b;
         }(),
         "it says it holds 25960 characters"},
        {"a header of -1",
         [] {
             auto b = sounduser(3);
             put16(b, 0, -1);
             return b;
         }(),
         "it says it holds -1 characters"},
        {"one byte short", std::vector<uint8_t>(delivered.begin(), delivered.end() - 1),
         "its length does not fit the 18"},
        {"a player record too many",
         [] {
             auto b = sounduser(3);
             put16(b, 0, 2);
             return b;
         }(),
         "its length does not fit the 2"},
        {"longer than any roster", std::vector<uint8_t>(records::enemyat(18) + 1), "it is larger than any roster"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string v = judged(c.bytes);
        // rfind with position 0 looks only at the start of the string, so it gives 0 when the
        // verdict begins with the expected text and npos otherwise.
        EXPECT_EQ(v.rfind(c.verdict, 0), 0u) << v;
    }
    // The limit is set by the 18 enemies with their faces. A full player roster is only 2 + 100 *
    // 46 = 4602 bytes.
    EXPECT_EQ(largestroster(), static_cast<long>(records::enemyat(18)));
}
