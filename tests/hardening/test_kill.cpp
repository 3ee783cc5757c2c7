// SPDX-License-Identifier: MIT
// Losing nothing: the headless runner is killed (SIGKILL) at many points of a
// scripted tournament, and after each kill both roster files must still be
// whole, with every record as it was before or as it was after the match in
// progress, never a mixture of the two.
//
// The states a record may be in come from the same run made in process first,
// with both rosters read at every frame: the distinct snapshots, in order,
// are the states between the writes. The kills land at frames the trace
// names, spread over the run and put on the frames where the rosters change.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "host/headless.h"
#include "host/host.h"
#include "roster/files.h"
#include "screen/kit.h"
#include "support/records.h"
#include "support/test_support.h"

using testsupport::get16;
using testsupport::put16;
using testsupport::read_file;
using testsupport::write_file;

namespace {

constexpr uint32_t seed = 9;

// The 44 field bytes of every enemy record, then the whole player roster.
using Snapshot = std::vector<uint8_t>;

Snapshot snapshot(const std::vector<uint8_t>& enemy, const std::vector<uint8_t>& player) {
    Snapshot s;
    for (int k = 0; k < 18; k++) {
        const size_t at = records::enemyat(k) + records::enemyfield(pt::wins);
        if (at + 44 <= enemy.size()) s.insert(s.end(), enemy.begin() + at, enemy.begin() + at + 44);
    }
    s.insert(s.end(), player.begin(), player.end());
    return s;
}

// The enemy record fields straight from the file: cheap enough for every frame.
Snapshot snapshotfiles() {
    std::vector<uint8_t> enemy;
    if (FILE* f = std::fopen(enemyroster, "rb")) {
        enemy.assign(records::enemyat(18), 0);
        for (int k = 0; k < 18; k++) {
            const long at = static_cast<long>(records::enemyat(k) + records::enemyfield(pt::wins));
            if (std::fseek(f, at, SEEK_SET) == 0 && std::fread(&enemy[static_cast<size_t>(at)], 1, 44, f) != 44) break;
        }
        std::fclose(f);
    }
    return snapshot(enemy, read_file(playerroster));
}

// The in-process run: a snapshot at every frame, kept when it differs.
class Recorder : public host::HeadlessHost {
public:
    using HeadlessHost::HeadlessHost;
    std::vector<Snapshot> states;
    std::vector<uint64_t> changed_at;  // frame at which each state was first seen
    void present(const uint8_t* page0, const uint8_t* palette) override {
        HeadlessHost::present(page0, palette);
        look();
    }
    void mouse(int& x, int& y, int& buttons) override {
        HeadlessHost::mouse(x, y, buttons);
        look();
    }
    void look() {
        Snapshot s = snapshotfiles();
        if (states.empty() || s != states.back()) {
            states.push_back(std::move(s));
            changed_at.push_back(frames());
        }
    }
};

// The delivered tournament script of eight computer seats, with the title
// forfeited first by the human holder of the player roster, ending at the
// menu once the title is settled.
std::string tournamentscript() {
    std::string s = testsupport::program_script("tournament.txt");
    const std::string start = "click 150 116\n", end = "shot bracket\n";
    const size_t a = s.find(start), b = s.find(end);
    if (a == std::string::npos || b == std::string::npos) return "";
    s.insert(a + start.size(), "wait 10\nkey space\n");
    return s.substr(0, s.find(end)) + "key esc\nwait 20\nkey esc\n";
}

// Three human characters; the first holds the title.
std::vector<uint8_t> playerroster3() {
    std::vector<uint8_t> f(records::playerat(3), 0);
    put16(f, 0, 3);
    const char* names[3] = {"Champ", "Second", "Third"};
    for (int k = 0; k < 3; k++) {
        std::strcpy(reinterpret_cast<char*>(&f[records::playerat(k)]), names[k]);
        put16(f, records::playerat(k) + records::playerfield(pt::wins), static_cast<int16_t>(10 + k));
        put16(f, records::playerat(k) + records::playerfield(pt::careerscore), static_cast<int16_t>(300 - k));
    }
    put16(f, records::playerat(0) + records::playerfield(pt::champion), 1);
    return f;
}

// Runs the runner with its trace on a terminal (so every frame's line comes
// at once) and kills it when the frame `killat` is named; -1 when it ended by
// itself first, else the last frame named.
long runandkill(const std::string& dir, const std::string& script, long killat) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -2;
    const std::string slave = ptsname(master);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        const int s = open(slave.c_str(), O_RDWR);
        if (s < 0 || chdir(dir.c_str()) != 0) _exit(120);
        dup2(s, 1);
        dup2(s, 2);
        close(master);
        execl(TC_HEADLESS, TC_HEADLESS, "--script", script.c_str(), "--seed", std::to_string(seed).c_str(), "--trace",
              static_cast<char*>(nullptr));
        _exit(121);
    }
    std::string pending;
    long last = 0;
    bool killed = false;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;  // the runner is gone (EIO once the terminal has no writer)
        pending.append(buf, static_cast<size_t>(n));
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (line.rfind("frame ", 0) == 0) last = std::strtol(line.c_str() + 6, nullptr, 10);
        }
        if (!killed && last >= killat) {
            kill(pid, SIGKILL);
            killed = true;
        }
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return last;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return -1;
}

// The kill points are dealt to four tests, which CTest runs side by side.
class Kill : public ::testing::TestWithParam<int> {};

TEST_P(Kill, AtAnyFrameOfATournamentLeavesWholeRecordsFromBeforeOrAfterAMatch) {
    testsupport::PlayDir dir;
    std::vector<uint8_t> enemy = read_file(enemyroster);
    for (int k = 0; k < 18; k++)
        put16(enemy, records::enemyat(k) + records::enemyfield(pt::champion), 0);  // no holder
    const std::vector<uint8_t> player = playerroster3();
    const std::string script = tournamentscript();
    ASSERT_FALSE(script.empty());
    write_file(enemyroster, enemy);
    write_file(playerroster, player);

    // The run in process, with the states between the writes.
    Recorder rec(script, seed);
    host::install(&rec);
    kit::reset();
    const int status = game_main();
    host::install(nullptr);
    ASSERT_EQ(status, 0);
    const std::vector<Snapshot> states = rec.states;
    ASSERT_EQ(states.front(), snapshot(enemy, player));
    // The forfeit, seven fights and the title: the rosters change at least
    // nine times.
    ASSERT_GE(states.size(), 9u);
    EXPECT_EQ(records::player(read_file(playerroster), 0, pt::champion), 0) << "the title was forfeited";
    const long total = static_cast<long>(rec.frames());

    // Kill points: the frame before each write (the kill lands a frame or
    // two after the frame named, around the write), then points spread over
    // the whole run.
    std::vector<long> points;
    for (size_t i = 1; i < rec.changed_at.size() && points.size() < 12; i++)
        points.push_back(static_cast<long>(rec.changed_at[i]) - 1);
    for (int i = 1; i <= 8; i++) points.push_back(total * i / 9 + 7 * i);
    points.push_back(total + 1000);  // past the end: the run finishes

    const std::string scriptpath = dir.file("kill-script.txt");
    {
        std::ofstream out(scriptpath);
        out << script;
    }
    const size_t stride = 18 * 44;
    for (size_t i = static_cast<size_t>(GetParam()); i < points.size(); i += 4) {
        const long at = points[i];
        SCOPED_TRACE("kill at frame " + std::to_string(at));
        write_file(enemyroster, enemy);
        write_file(playerroster, player);
        const long landed = runandkill(dir.path(), scriptpath, at);
        ASSERT_NE(landed, -2) << "no terminal for the trace";

        // Whole files: the same size, header, names and faces.
        const std::vector<uint8_t> e = read_file(enemyroster), p = read_file(playerroster);
        ASSERT_EQ(e.size(), enemy.size());
        ASSERT_EQ(p.size(), player.size());
        for (int k = 0; k < 18; k++) {
            const size_t at0 = records::enemyat(k);
            EXPECT_TRUE(std::equal(e.begin() + at0, e.begin() + at0 + 20, enemy.begin() + at0)) << "name " << k;
            EXPECT_TRUE(
                std::equal(e.begin() + at0 + 64, e.begin() + at0 + records::enemysize, enemy.begin() + at0 + 64))
                << "faces " << k;
        }
        EXPECT_EQ(get16(e, 0), 18);
        EXPECT_EQ(get16(p, 0), 3);
        for (int k = 0; k < 3; k++)
            EXPECT_TRUE(std::equal(p.begin() + 2 + 46 * k, p.begin() + 22 + 46 * k, player.begin() + 2 + 46 * k));

        // Every record from one pair of neighbouring states: before or after
        // the match in progress.
        const Snapshot now = snapshot(e, p);
        auto record = [&](const Snapshot& s, int k) {
            return k < 18 ? Snapshot(s.begin() + 44 * k, s.begin() + 44 * (k + 1))
                          : Snapshot(s.begin() + stride + 2 + 46 * (k - 18), s.begin() + stride + 2 + 46 * (k - 17));
        };
        bool fits = false;
        for (size_t j = 0; j < states.size() && !fits; j++) {
            const Snapshot& next = states[j + 1 < states.size() ? j + 1 : j];
            fits = true;
            for (int k = 0; k < 21 && fits; k++) {
                const Snapshot r = record(now, k);
                fits = r == record(states[j], k) || r == record(next, k);
            }
        }
        EXPECT_TRUE(fits) << "a record mixes states, or holds one the run never had";
        if (landed == -1) {
            EXPECT_EQ(now, states.back()) << "a finished run leaves the final records";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Points, Kill, ::testing::Range(0, 4));

}  // namespace
