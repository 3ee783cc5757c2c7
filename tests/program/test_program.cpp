// The whole program on the headless runner: seeded scripts from
// tests/program/scripts, checked by exit status, roster bytes and shots.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

using testsupport::get16;
using testsupport::put16;
using testsupport::read_file;
using testsupport::write_file;

namespace {

constexpr size_t recsize = 12564;
size_t erec(int k) { return 2 + recsize * static_cast<size_t>(k); }

std::string script(const std::string& name) {
    std::ifstream in(testsupport::source_dir() + "/tests/program/scripts/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

testsupport::RunResult run(const testsupport::PlayDir& dir, const std::string& name, uint32_t seed) {
    return testsupport::run_headless(dir.path(), script(name), seed, "--shots '" + dir.path() + "'");
}

// Records of the enemy roster whose bytes differ.
std::vector<int> changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::vector<int> out;
    for (int k = 0; k < 18; k++)
        if (std::memcmp(&a[erec(k)], &b[erec(k)], recsize) != 0) out.push_back(k);
    return out;
}

int delta(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int k, size_t field) {
    return get16(b, erec(k) + field) - get16(a, erec(k) + field);
}

TEST(Program, BootToTheMenuAndEscape) {
    testsupport::PlayDir dir;
    auto before = read_file("vembrost.dat");
    auto r = run(dir, "boot_escape.txt", 1);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(read_file("vembrost.dat"), before);
    EXPECT_FALSE(testsupport::file_exists("vembyros.dat")) << "no player roster is created";
    EXPECT_TRUE(testsupport::file_exists("menu.png"));
}

TEST(Program, SingleGameOfTwoRandomComputersRecordsExactlyThem) {
    testsupport::PlayDir dir;
    auto before = read_file("vembrost.dat");
    auto r = run(dir, "single_game.txt", 4);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(testsupport::file_exists("back.png")) << "the script ran to its end" << r.output;
    auto after = read_file("vembrost.dat");
    ASSERT_EQ(after.size(), before.size());
    auto ks = changed(before, after);
    ASSERT_EQ(ks.size(), 2u);
    int wins = 0, losses = 0, ties = 0;
    for (int k : ks) {
        wins += delta(before, after, k, 20);
        losses += delta(before, after, k, 22);
        ties += delta(before, after, k, 24);
        EXPECT_GE(delta(before, after, k, 42), 0) << "career score";
        // Only the two field blocks are written: name and faces stay.
        EXPECT_EQ(std::memcmp(&before[erec(k)], &after[erec(k)], 20), 0);
        EXPECT_EQ(std::memcmp(&before[erec(k) + 64], &after[erec(k) + 64], recsize - 64), 0);
    }
    EXPECT_TRUE((wins == 1 && losses == 1 && ties == 0) || (wins == 0 && losses == 0 && ties == 2))
        << wins << " " << losses << " " << ties;
    EXPECT_FALSE(testsupport::file_exists("vembyros.dat"));
}

TEST(Program, HumanLeavingAMatchWithEscapeRecordsNothing) {
    testsupport::PlayDir dir;
    std::vector<uint8_t> players(2 + 46, 0);
    put16(players, 0, 1);
    std::memcpy(&players[2], "Tester", 6);
    write_file("vembyros.dat", players);
    auto before = read_file("vembrost.dat");
    auto r = run(dir, "human_escape.txt", 2);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(testsupport::file_exists("back.png")) << r.output;
    EXPECT_EQ(read_file("vembrost.dat"), before);
    EXPECT_EQ(read_file("vembyros.dat"), players);
}

TEST(Program, TournamentOfComputersThenHallOfFameAndEnemyRoster) {
    testsupport::PlayDir dir;
    auto before = read_file("vembrost.dat");
    int holders = 0;
    for (int k = 0; k < 18; k++) holders += get16(before, erec(k) + 50) == 1;
    auto r = run(dir, "tournament.txt", 9);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(testsupport::file_exists("end.png")) << "the script ran to its end" << r.output;
    auto after = read_file("vembrost.dat");
    int champions = 0, taken = 0, defended = 0, wins = 0, losses = 0;
    for (int k = 0; k < 18; k++) {
        champions += get16(after, erec(k) + 50);
        taken += delta(before, after, k, 56);
        defended += delta(before, after, k, 58);
        wins += delta(before, after, k, 20);
        losses += delta(before, after, k, 22);
    }
    EXPECT_EQ(champions, 1);
    EXPECT_EQ(taken + defended, 1) << "the title is settled once";
    // Seven fights, and the challenge when there was a holder.
    EXPECT_EQ(wins, 7 + holders);
    EXPECT_EQ(losses, 7 + holders);
    EXPECT_FALSE(testsupport::file_exists("vembyros.dat"));
}

TEST(Program, MissingDataFileEndsWithStatusOneNamingIt) {
    testsupport::PlayDir dir;
    std::remove("qzback3.pic");
    auto before = read_file("vembrost.dat");
    auto r = run(dir, "boot_escape.txt", 1);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("qzback3.pic is missing (expected 64000 bytes)"), std::string::npos) << r.output;
    EXPECT_EQ(read_file("vembrost.dat"), before);
    EXPECT_FALSE(testsupport::file_exists("menu.png")) << "nothing ran";
}

TEST(Program, ShortEnemyRosterIsRefused) {
    testsupport::PlayDir dir;
    auto b = read_file("vembrost.dat");
    b.resize(b.size() - 1);
    write_file("vembrost.dat", b);
    auto r = run(dir, "boot_escape.txt", 1);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("vembrost.dat is too short"), std::string::npos) << r.output;
    EXPECT_EQ(read_file("vembrost.dat"), b);
}

TEST(Program, BadSoundFileDuringPlayShowsTheErrorAndEndsWithZero) {
    testsupport::PlayDir dir;
    write_file("qzmirage1.dwd", std::vector<uint8_t>(100, 7));
    auto before = read_file("vembrost.dat");
    auto r = run(dir, "sound_error.txt", 1);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("DWS: Pointer does not point to a .DWD"), std::string::npos) << r.output;
    EXPECT_EQ(read_file("vembrost.dat"), before);
}

}  // namespace
