// SPDX-License-Identifier: MIT
// The title passing from one character to another, killed (SIGKILL) at every
// frame of the title fight, its result screen and the bracket after it: once
// the next start has completed what the journal holds, the rosters are
// either as they were before the title fight or as the whole run leaves
// them (the fight's win and the title are one change), and exactly one
// character holds the title.
//
// The tournament runs in process; at every frame k from the start of the
// title fight to the end, two children are forked off: one is killed at
// once, on the frame's boundary, the other plays on and is killed at a random
// moment shortly after (a real-time timer whose signal ends the process as a
// kill does), so that kills also land between the writes of one frame. After
// each child the rosters are put back as they were at frame k and the run
// goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "host/headless.h"
#include "host/host.h"
#include "match/state.h"
#include "roster/files.h"
#include "screen/kit.h"
#include "support/records.h"
#include "support/test_support.h"
#include "tournament/tournament.h"

using testsupport::put16;
using testsupport::read_file;
using testsupport::write_file;

namespace {

constexpr uint32_t seed = 9;
constexpr int oldholder = 5;  // beaten in the title fight with this seed
// The frames are dealt to four tests, which CTest runs side by side.
constexpr uint64_t shards = 4;
// Under the address sanitizer a fork costs some fifty times as much: that
// build kills at every sixteenth frame only (it looks for memory faults; the
// normal build kills at every frame).
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t stride = 16;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr uint64_t stride = 16;
#else
constexpr uint64_t stride = 1;
#endif
#else
constexpr uint64_t stride = 1;
#endif

bool killedat(uint64_t k, int shard) {
    return (k / stride) % shards == static_cast<uint64_t>(shard) && k % stride == 0;
}

// The delivered tournament script to the settled title, then back to the
// menu and out.
std::string tournamentscript() {
    const std::string s = testsupport::program_script("tournament.txt");
    const size_t end = s.find("shot bracket\n");
    return end == std::string::npos ? "" : s.substr(0, end) + "key esc\nwait 20\nkey esc\n";
}

// The holders of the title in both rosters.
std::vector<int> holders() {
    std::vector<int> h;
    const auto e = read_file(enemyroster);
    for (int k = 0; k < 18 && records::enemyat(k + 1) <= e.size(); k++)
        if (records::enemy(e, k, pt::champion) == 1) h.push_back(k);
    const auto p = read_file(playerroster);
    for (int k = 0; records::playerat(k + 1) <= p.size(); k++)
        if (records::player(p, k, pt::champion) == 1) h.push_back(100 + k);
    return h;
}

// The run in process: where the title fight begins, how long the run is.
class Finder : public host::HeadlessHost {
public:
    using HeadlessHost::HeadlessHost;
    uint64_t titlefight = 0;
    std::vector<uint8_t> beforefight;  // the enemy roster then
    void present(const uint8_t* page0, const uint8_t* palette) override {
        HeadlessHost::present(page0, palette);
        if (curround == 4 && titlefight == 0) {
            titlefight = frames();
            beforefight = read_file(enemyroster);
        }
    }
};

// Forks the killed children once the title fight begins.
class Killer : public host::HeadlessHost {
public:
    Killer(const std::string& script, uint64_t from, uint64_t to, int shard, std::vector<uint8_t> before,
           std::vector<uint8_t> after)
        : HeadlessHost(script, seed),
          from_(from),
          to_(to),
          shard_(static_cast<uint64_t>(shard)),
          before_(std::move(before)),
          after_(std::move(after)) {}
    bool child() const { return child_; }
    int children = 0, journals = 0;
    std::vector<std::string> failures;

    void present(const uint8_t* page0, const uint8_t* palette) override {
        HeadlessHost::present(page0, palette);
        step();
    }
    void mouse(int& x, int& y, int& buttons) override {
        HeadlessHost::mouse(x, y, buttons);
        step();
    }
    bool kbhit() override {
        const bool hit = HeadlessHost::kbhit();  // may be a frame of its own
        step();
        return hit;
    }

private:
    uint64_t from_, to_, shard_, last_ = 0;
    std::vector<uint8_t> before_, after_;
    bool child_ = false, timed_ = false;
    uint64_t killat_ = 0;
    int delay_us_ = 0;
    std::mt19937 random_{7};

    void step() {
        if (child_) {
            if (!timed_ || frames() > killat_ + 1000) kill(getpid(), SIGKILL);
            if (delay_us_ > 0) {
                // SIGALRM's own action ends the process: nothing runs on the
                // way out, as with a kill.
                signal(SIGALRM, SIG_DFL);
                itimerval t{};
                t.it_value.tv_usec = delay_us_;
                setitimer(ITIMER_REAL, &t, nullptr);
                delay_us_ = 0;
            }
            return;
        }
        const uint64_t k = frames();
        if (k < from_ || k > to_ || k == last_ || !killedat(k, static_cast<int>(shard_))) return;
        last_ = k;
        const std::vector<uint8_t> enemy = read_file(enemyroster), player = read_file(playerroster);
        for (int timed = 0; timed < 2; timed++) {
            const int delay = 1 + static_cast<int>(random_() % 300);
            const pid_t pid = fork();
            if (pid == 0) {
                child_ = true;
                timed_ = timed == 1;
                killat_ = k;
                delay_us_ = timed_ ? delay : 0;
                if (!timed_) kill(getpid(), SIGKILL);
                return;  // plays on in this process until the timer ends it
            }
            int status = 0;
            waitpid(pid, &status, 0);
            children++;
            check(k, timed == 1, status, enemy.size());
            // This run goes on from the rosters as they were at this frame.
            write_file(enemyroster, enemy);
            if (player.empty())
                std::remove(playerroster);
            else
                write_file(playerroster, player);
        }
    }

    void check(uint64_t k, bool timed, int status, size_t enemysize) {
        const std::string at = "frame " + std::to_string(k) + (timed ? " (timer)" : "");
        if (!WIFSIGNALED(status)) {
            failures.push_back(at + ": the child was not killed");
            return;
        }
        if (testsupport::file_exists(savejournal)) journals++;
        finishsaves();  // as the next start does
        const std::vector<uint8_t> now = read_file(enemyroster);
        if (now.size() != enemysize) failures.push_back(at + ": the enemy roster changed size");
        if (now != before_ && now != after_)
            failures.push_back(at + ": the rosters are neither as before the title fight nor as after the run");
        const std::vector<int> h = holders();
        if (h.size() != 1) {
            std::string list;
            for (int x : h) list += " " + std::to_string(x);
            failures.push_back(at + ": " + std::to_string(h.size()) + " holders:" + list);
        }
    }
};

class TitleKill : public ::testing::TestWithParam<int> {};

TEST_P(TitleKill, AtEveryFrameOfTheTitleFightAndTheBracketAfterItLeavesOneHolder) {
    testsupport::PlayDir dir;
    std::vector<uint8_t> enemy = read_file(enemyroster);
    for (int k = 0; k < 18; k++)
        put16(enemy, records::enemyat(k) + records::enemyfield(pt::champion), k == oldholder ? 1 : 0);
    write_file(enemyroster, enemy);
    const std::string script = tournamentscript();
    ASSERT_FALSE(script.empty());

    // The whole run once: the title passes in it.
    Finder find(script, seed);
    host::install(&find);
    kit::reset();
    ASSERT_EQ(game_main(), 0);
    host::install(nullptr);
    ASSERT_GT(find.titlefight, 0u);
    const std::vector<int> after = holders();
    ASSERT_EQ(after.size(), 1u);
    ASSERT_NE(after[0], oldholder) << "with this seed the holder is beaten";
    const uint64_t total = find.frames();
    const std::vector<uint8_t> finalroster = read_file(enemyroster);
    ASSERT_NE(find.beforefight, finalroster);

    write_file(enemyroster, enemy);
    std::remove(playerroster);
    Killer killer(script, find.titlefight, total, GetParam(), find.beforefight, finalroster);
    host::install(&killer);
    kit::reset();
    const int status = game_main();
    // A child whose timer had not come by the end of the run.
    if (killer.child()) kill(getpid(), SIGKILL);
    host::install(nullptr);
    ASSERT_EQ(status, 0);
    int frames = 0;
    for (uint64_t k = find.titlefight; k <= total; k++) frames += killedat(k, GetParam());
    EXPECT_EQ(killer.children, 2 * frames);
    for (const std::string& f : killer.failures) ADD_FAILURE() << f;
    EXPECT_EQ(holders(), after) << "the run itself ends with the new holder";
    std::printf("%d kills from frame %llu to %llu; %d left a journal to complete\n", killer.children,
                static_cast<unsigned long long>(find.titlefight), static_cast<unsigned long long>(total),
                killer.journals);
}

// The change itself killed at each of its system calls in turn, by strace's
// fault injection: the journal's write, fsync and rename, the writes of the
// records, the journal's removal. The process traced is this test program,
// run again to do only the change (the title from character 5 to character
// 16, as the bracket does it), so that tracing it costs little. After each
// kill the next start completes what the journal holds, and exactly one
// character holds the title, the old one or the new one.
std::string shell(const std::string& cmd, int& status) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = pclose(p);
    status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
    return out;
}

constexpr int newholder = 16;

// Run only as the traced program, in the directory it is started in.
TEST(TitleKillChild, PassTheTitle) {
    if (!std::getenv("TC_TITLE_CHILD")) GTEST_SKIP() << "run by AtEverySystemCallOfTheChange";
    beginsaves();
    loadplayer(0, newholder);
    playertype[0][pt::champion] = 1;
    playertype[0][pt::titlestaken]++;
    addsave(0, true, newholder);
    loadplayer(0, oldholder);
    playertype[0][pt::champion] = 0;
    addsave(0, true, oldholder);
    EXPECT_TRUE(endsaves());
}

// The traced runs of this test program in a play directory whose enemy
// roster has character 5 as its one holder: `enemy` is that roster, `child`
// the start of the command (strace's trace to `traceto`), `program` this
// program running only the test `test`.
struct Traced {
    testsupport::PlayDir dir;
    std::vector<uint8_t> enemy;
    std::string child, program;
    bool ready = false;

    Traced(const char* traceto, const char* test) {
        int status = 0;
        shell("strace -o /dev/null true 2>/dev/null", status);
        if (status != 0) return;
        enemy = read_file(enemyroster);
        for (int k = 0; k < 18; k++)
            put16(enemy, records::enemyat(k) + records::enemyfield(pt::champion), k == oldholder ? 1 : 0);
        char self[4096] = {};
        if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return;
        // (The leak checker of a sanitizer build cannot work under a tracer.)
        child = "cd '" + dir.path() +
                "' && TC_TITLE_CHILD=1 ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -o " +
                traceto + " ";
        program = std::string(" '") + self + "' --gtest_filter=TitleKillChild." + test;
        ready = true;
    }
};

TEST(TitleKill, AtEverySystemCallOfTheChangeLeavesOneHolderAfterTheNextStart) {
    Traced t("/dev/stdout", "PassTheTitle");
    if (!t.ready) GTEST_SKIP() << "strace cannot trace here";
    int status = 0;
    const std::vector<uint8_t>& enemy = t.enemy;
    const std::string &child = t.child, &program = t.program;
    const std::string calls = "pwrite64,fsync,rename,unlink";

    // Which calls there are, numbered per kind as strace's injection counts.
    write_file(enemyroster, enemy);
    const std::string trace = shell(child + "-e trace=" + calls + program + " 2>/dev/null", status);
    ASSERT_EQ(status, 0) << trace;
    ASSERT_EQ(holders(), std::vector<int>{newholder});
    std::map<std::string, int> seen;
    std::vector<std::pair<std::string, int>> points;
    std::stringstream lines(trace);
    for (std::string l; std::getline(lines, l);) {
        const size_t open = l.find('(');
        if (open == std::string::npos || l.find("+++") != std::string::npos) continue;
        const std::string kind = l.substr(0, open);
        if (kind != "pwrite64" && kind != "fsync" && kind != "rename" && kind != "unlink") continue;
        const int n = ++seen[kind];
        points.push_back({kind, n});
    }
    // The old temporary journal's removal, the journal's write, fsync,
    // rename and the directory's fsync, two record writes each with its
    // fsync, the journal's removal and the directory's fsync.
    EXPECT_EQ(points.size(), 11u) << trace;

    // Each call killed, or failing with an I/O error (a disk going bad).
    for (const char* how : {"signal=KILL", "error=EIO"}) {
        for (const auto& [kind, n] : points) {
            SCOPED_TRACE(kind + " " + std::to_string(n) + " " + how);
            write_file(enemyroster, enemy);
            shell(child + "-e trace=" + kind + " -e inject=" + kind + ":" + how + ":when=" + std::to_string(n) +
                      program + " >/dev/null 2>&1",
                  status);
            if (how[0] == 's') {
                EXPECT_EQ(status, 128 + SIGKILL) << "killed";
            }
            // A change not wholly in the rosters is still in the journal.
            if (holders() != std::vector<int>{newholder} && read_file(enemyroster) != enemy) {
                EXPECT_TRUE(testsupport::file_exists(savejournal)) << "half a change and no journal";
            }
            finishsaves();  // as the next start does
            const std::vector<int> h = holders();
            ASSERT_EQ(h.size(), 1u);
            EXPECT_TRUE(h[0] == oldholder || h[0] == newholder) << h[0];
            EXPECT_FALSE(testsupport::file_exists(savejournal));
            EXPECT_FALSE(testsupport::file_exists("vembsave.tmp"));
        }
    }
}

// Run only as the traced program: the start-up's completion of a journal.
TEST(TitleKillChild, CompleteTheJournal) {
    if (!std::getenv("TC_TITLE_CHILD")) GTEST_SKIP() << "run by AFailedWriteWhileTheJournalIsApplied";
    EXPECT_EQ(finishsaves(), "");
}

// The journal's application at start-up, with each of its writes and syncs
// failing in turn, or killed there: the journal stays for the next start,
// which completes it.
TEST(TitleKill, AFailedOrKilledWriteWhileTheJournalIsAppliedKeepsItForTheNextStart) {
    Traced t("/dev/null", "CompleteTheJournal");
    if (!t.ready) GTEST_SKIP() << "strace cannot trace here";
    int status = 0;
    const std::vector<uint8_t>& enemy = t.enemy;
    const std::string &child = t.child, &program = t.program;
    for (const char* how : {"error=EIO", "signal=KILL"}) {
        for (const char* kind : {"pwrite64", "fsync"}) {
            for (int n = 1; n <= 2; n++) {
                SCOPED_TRACE(std::string(kind) + " " + std::to_string(n) + " " + how);
                write_file(enemyroster, enemy);
                beginsaves();
                loadplayer(0, newholder);
                playertype[0][pt::champion] = 1;
                addsave(0, true, newholder);
                loadplayer(0, oldholder);
                playertype[0][pt::champion] = 0;
                addsave(0, true, oldholder);
                ASSERT_TRUE(keepjournal());
                shell(child + "-e trace=" + kind + " -e inject=" + kind + ":" + how + ":when=" + std::to_string(n) +
                          program + " >/dev/null 2>&1",
                      status);
                EXPECT_NE(status, 0) << "the failure is reported, or the run killed";
                EXPECT_TRUE(testsupport::file_exists(savejournal)) << "kept for the next start";
                EXPECT_EQ(finishsaves(), "");
                EXPECT_EQ(holders(), std::vector<int>{newholder});
                EXPECT_FALSE(testsupport::file_exists(savejournal));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, TitleKill, ::testing::Range(0, static_cast<int>(shards)));

}  // namespace
