// SPDX-License-Identifier: MIT
// The whole program on the headless runner: seeded scripts from
// tests/program/scripts, checked by exit status, roster bytes and shots, and
// pinned: every script's run must give exactly the outcome kept beside it in
// NAME.expected (the frame count, a digest over every frame's page-0 hash in
// order, the last frame's page and palette hashes, the digests of both roster
// files), and the page-0 hash of every Nth frame, so a run that no longer gives
// its outcome says between which two frames it first differs. The
// invariants say a run is sound; the pin says it is the same run.
//
// After an intended change of the frames or the records (new data, a changed
// screen), rewrite the expected files and commit them with the change:
//
//   TURNCOAT_REPIN=1 ctest --test-dir build -R '^(Program|ComputerChoices)\.'
//
// (docs/testing.md says more.) A rewrite still checks the invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/records.h"
#include "support/test_support.h"

using testsupport::put16;
using testsupport::read_file;
using testsupport::write_file;

namespace {

constexpr size_t recsize = records::enemysize;
size_t erec(int k) { return records::enemyat(k); }

std::string script(const std::string& name) { return testsupport::program_script(name); }

// A run with its trace taken apart: the frame lines' page hashes and the
// final palette hash leave the output, the rest (the program's own words)
// stays for the messages.
struct Run {
    int status = -1;
    std::string output;
    std::vector<std::string> pages;  // page-0 hash of frame 1, 2, ...
    std::vector<double> times;       // and its time on the virtual clock, seconds
    std::string palette;             // at the end of the run
};

Run run(const testsupport::PlayDir& dir, const std::string& name, uint32_t seed) {
    auto r = testsupport::run_headless(dir.path(), script(name), seed, "--trace --shots '" + dir.path() + "'");
    Run out;
    out.status = r.status;
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string word;
        f >> word;
        if (word == "frame") {
            std::string n, time, unit, hash;
            f >> n >> time >> unit >> hash;
            out.pages.push_back(hash);
            out.times.push_back(std::stod(time));
        } else if (word == "palette") {
            f >> out.palette;
        } else {
            out.output += line + "\n";
        }
    }
    return out;
}

std::string hex64(uint64_t v) {
    char b[17];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
    return b;
}

// FNV-1a, 64 bits: enough to tell one run from another (nothing here is
// adversarial).
uint64_t fnv(const void* data, size_t n, uint64_t h = 14695981039346656037ull) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

std::string file_digest(const std::string& path) {
    if (!testsupport::file_exists(path)) return "absent";
    auto b = read_file(path);
    return hex64(fnv(b.data(), b.size())) + " " + std::to_string(b.size()) + " bytes";
}

// The expected file keeps the page-0 hash of every this many frames: a
// tenth of the run's frames, and at most 500 (about ten lines, a few more
// for a long run).
size_t pinned_every(size_t frames) { return std::min<size_t>(std::max<size_t>(frames / 10, 1), 500); }

// The outcome of a run as the lines of its expected file.
std::string outcome(const std::string& name, uint32_t seed, const Run& r) {
    uint64_t seq = 14695981039346656037ull;
    for (const auto& h : r.pages) seq = fnv(h.data(), h.size() + 1, seq);  // with the terminating 0
    std::ostringstream o;
    o << "# The outcome of " << name << " with seed " << seed << "; rewrite with TURNCOAT_REPIN=1\n"
      << "# (see docs/testing.md).\n"
      << "status " << r.status << "\n"
      << "frames " << r.pages.size() << "\n"
      << "frame-sequence " << hex64(seq) << "\n"
      << "last-page " << (r.pages.empty() ? "none" : r.pages.back()) << "\n"
      << "last-palette " << (r.palette.empty() ? "none" : r.palette) << "\n"
      << "vembrost.dat " << file_digest("vembrost.dat") << "\n"
      << "vembyros.dat " << file_digest("vembyros.dat") << "\n";
    const size_t every = pinned_every(r.pages.size());
    o << "# The page-0 hash of every " << every << "th frame, to tell where a changed run first differs.\n";
    for (size_t n = every; n <= r.pages.size(); n += every) o << "page " << n << " " << r.pages[n - 1] << "\n";
    return o.str();
}

// Where the run leaves the pinned frames: the last pinned frame it still
// shows alike and the first it does not, and how to find the exact frame
// between them.
std::string first_difference(const std::string& name, uint32_t seed, const std::string& want, const Run& r) {
    std::istringstream in(want);
    std::string line;
    size_t agree = 0;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string word, hash;
        size_t n = 0;
        if (!(f >> word >> n >> hash) || word != "page" || n == 0) continue;
        if (n > r.pages.size() || r.pages[n - 1] != hash) {
            std::ostringstream o;
            o << "The run shows the pinned frames alike up to frame " << agree << " and differs by frame " << n
              << " (its page-0 hash "
              << (n > r.pages.size() ? "absent: the run has " + std::to_string(r.pages.size()) + " frames"
                                     : r.pages[n - 1])
              << ", pinned " << hash << "). The first frame that differs lies in " << agree + 1 << ".." << n
              << ": run turncoat-headless --script tests/program/scripts/" << name << " --seed " << seed
              << " --trace in a copy of the data files on this build and on one that gives the pinned outcome,"
              << " and compare their frame lines in that range.";
            return o.str();
        }
        agree = n;
    }
    return "Every pinned frame up to frame " + std::to_string(agree) +
           " is alike: the run differs after it, or only in its status, records or end.";
}

// Compares the run (in the play directory, the current one) with the
// expected file beside its script, or rewrites that file when
// TURNCOAT_REPIN is set to anything but empty or 0.
void expect_pinned(const std::string& name, uint32_t seed, const Run& r) {
    const std::string stem = name.substr(0, name.rfind('.'));
    const std::string path = testsupport::source_dir() + "/tests/program/scripts/" + stem + ".expected";
    const std::string got = outcome(name, seed, r);
    const char* repin = std::getenv("TURNCOAT_REPIN");
    if (repin && *repin && std::strcmp(repin, "0") != 0) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << got;
        ASSERT_TRUE(out.good()) << "cannot write " << path;
        std::printf("rewrote %s\n", path.c_str());
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "no expected outcome " << path
                           << " (make it with TURNCOAT_REPIN=1, see docs/testing.md); this run gives:\n"
                           << got;
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(got, want.str()) << name << " no longer gives its pinned outcome. "
                               << first_difference(name, seed, want.str(), r)
                               << " If the change is intended, rewrite the expected files with TURNCOAT_REPIN=1"
                               << " (docs/testing.md).";
}

// Records of the enemy roster whose bytes differ.
std::vector<int> changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::vector<int> out;
    for (int k = 0; k < 18; k++)
        if (std::memcmp(&a[erec(k)], &b[erec(k)], recsize) != 0) out.push_back(k);
    return out;
}

// The change of field f (a pt:: name) of enemy record k.
int delta(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int k, int f) {
    return records::enemy(b, k, f) - records::enemy(a, k, f);
}

TEST(Program, BootToTheMenuAndEscape) {
    testsupport::PlayDir dir;
    auto before = read_file("vembrost.dat");
    auto r = run(dir, "boot_escape.txt", 1);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(read_file("vembrost.dat"), before);
    EXPECT_FALSE(testsupport::file_exists("vembyros.dat")) << "no player roster is created";
    EXPECT_TRUE(testsupport::file_exists("menu.png"));
    expect_pinned("boot_escape.txt", 1, r);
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
        wins += delta(before, after, k, pt::wins);
        losses += delta(before, after, k, pt::losses);
        ties += delta(before, after, k, pt::ties);
        EXPECT_GE(delta(before, after, k, pt::careerscore), 0) << "career score";
        // Only the two field blocks are written: name and faces stay.
        EXPECT_EQ(std::memcmp(&before[erec(k)], &after[erec(k)], 20), 0);
        EXPECT_EQ(std::memcmp(&before[erec(k) + 64], &after[erec(k) + 64], recsize - 64), 0);
    }
    EXPECT_TRUE((wins == 1 && losses == 1 && ties == 0) || (wins == 0 && losses == 0 && ties == 2))
        << wins << " " << losses << " " << ties;
    EXPECT_FALSE(testsupport::file_exists("vembyros.dat"));
    // Every frame of a move stays up for three presents, 43 ms: hardly a
    // page of the whole run is gone again after a single present (a frame
    // of the old animations, 14 ms, made 952 such flashes in this run).
    int flashes = 0, held = 0;
    for (size_t i = 0, j; i < r.pages.size(); i = j) {
        for (j = i; j < r.pages.size() && r.pages[j] == r.pages[i]; j++) {
        }
        if (j == r.pages.size()) break;
        const double shown = r.times[j] - r.times[i];
        flashes += shown < 0.02;
        held += shown > 0.042 && shown < 0.044;
    }
    EXPECT_LE(flashes, 20);
    EXPECT_GE(held, 500);
    expect_pinned("single_game.txt", 4, r);
}

TEST(Program, HumanLeavingAMatchWithEscapeRecordsNothing) {
    testsupport::PlayDir dir;
    std::vector<uint8_t> players(records::playerat(1), 0);
    put16(players, 0, 1);
    std::memcpy(&players[2], "Tester", 6);
    write_file("vembyros.dat", players);
    auto before = read_file("vembrost.dat");
    auto r = run(dir, "human_escape.txt", 2);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(testsupport::file_exists("back.png")) << r.output;
    EXPECT_EQ(read_file("vembrost.dat"), before);
    EXPECT_EQ(read_file("vembyros.dat"), players);
    expect_pinned("human_escape.txt", 2, r);
}

TEST(Program, TournamentOfComputersThenHallOfFameAndEnemyRoster) {
    testsupport::PlayDir dir;
    auto before = read_file("vembrost.dat");
    int holders = 0;
    for (int k = 0; k < 18; k++) holders += records::enemy(before, k, pt::champion) == 1;
    auto r = run(dir, "tournament.txt", 9);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(testsupport::file_exists("end.png")) << "the script ran to its end" << r.output;
    auto after = read_file("vembrost.dat");
    int champions = 0, taken = 0, defended = 0, wins = 0, losses = 0;
    for (int k = 0; k < 18; k++) {
        champions += records::enemy(after, k, pt::champion);
        taken += delta(before, after, k, pt::titlestaken);
        defended += delta(before, after, k, pt::titlesdefended);
        wins += delta(before, after, k, pt::wins);
        losses += delta(before, after, k, pt::losses);
    }
    EXPECT_EQ(champions, 1);
    EXPECT_EQ(taken + defended, 1) << "the title is settled once";
    // Seven fights, and the challenge when there was a holder.
    EXPECT_EQ(wins, 7 + holders);
    EXPECT_EQ(losses, 7 + holders);
    EXPECT_FALSE(testsupport::file_exists("vembyros.dat"));
    expect_pinned("tournament.txt", 9, r);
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
    expect_pinned("sound_error.txt", 1, r);
}

}  // namespace
