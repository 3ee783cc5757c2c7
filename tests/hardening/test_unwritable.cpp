// SPDX-License-Identifier: MIT
// A roster that cannot be written: the program goes on as if the write had
// worked, the file keeps every byte it had, and the failure is reported on
// the standard error stream naming the file.
//
// The tests run as root in CI, where a read-only file is still writable, so
// the file is made immutable (the flag chattr +i sets); where that cannot be
// done the tests are skipped.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "match/state.h"
#include "roster/roster.h"
#include "roster/test_screens.h"

using namespace screens;
using testsupport::PlayDir;
using testsupport::read_file;

namespace {

// Sets the immutable flag of a file for the guard's lifetime.
class Immutable {
public:
    explicit Immutable(const std::string& path) : fd_(open(path.c_str(), O_RDONLY)) {
        int flags = 0;
        if (fd_ < 0 || ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) return;
        flags |= FS_IMMUTABLE_FL;
        set_ = ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ~Immutable() {
        int flags = 0;
        if (set_ && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0) close(fd_);
    }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool set() const { return set_; }

private:
    int fd_;
    bool set_ = false;
};

std::string script(const std::string& name) {
    std::ifstream in(testsupport::source_dir() + "/tests/program/scripts/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Unwritable, EnemyRosterMatchStillEndsAndTheFailureNamesTheFile) {
    PlayDir dir;
    const auto before = read_file(enemyroster);
    Immutable guard(dir.file(enemyroster));
    if (!guard.set()) GTEST_SKIP() << "no immutable files here (needs root and a file system that has the flag)";

    const auto r = testsupport::run_headless(dir.path(), script("single_game.txt"), 4, "--shots '" + dir.path() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(testsupport::file_exists(dir.file("back.png"))) << "the match and its result ran to the end\n"
                                                                << r.output;
    EXPECT_NE(r.output.find("turncoat: could not write vembrost.dat"), std::string::npos) << r.output;
    EXPECT_EQ(read_file(enemyroster), before);
}

TEST(Unwritable, PlayerRosterHallOfFameStillEndsAndTheFailureNamesTheFile) {
    PlayDir dir;
    // Eleven ranked characters and a retired one behind them, whom the
    // hall of fame would free.
    std::vector<PRec> recs;
    for (int i = 0; i < 11; i++) recs.push_back({"P" + std::to_string(i), 0, static_cast<int16_t>(100 - i)});
    recs.push_back({"Old", -2, 1});
    const auto before = playerfile(12, recs);
    writeroster(before);
    Immutable guard(dir.file(playerroster));
    if (!guard.set()) GTEST_SKIP() << "no immutable files here (needs root and a file system that has the flag)";

    testing::internal::CaptureStderr();
    ScreenRun r = runscreen("press left\nwait 3\nrelease left\nwait 3\npress left\n", viewhall);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.status, -1);
    EXPECT_TRUE(r.host->script_finished());
    EXPECT_NE(err.find("turncoat: could not write vembyros.dat"), std::string::npos) << err;
    EXPECT_EQ(roster(), before);
}

// A directory where the player roster should be: the screens see no roster,
// creating a character stores nothing, and nothing is broken.
TEST(Unwritable, DirectoryInPlaceOfThePlayerRosterIsNoRoster) {
    PlayDir dir;
    ASSERT_TRUE(std::filesystem::create_directory(dir.file(playerroster)));
    EXPECT_EQ(playerrecords(), -1);
    for (auto screen : {viewhall, viewplayers, deleteplayer, createplayer}) {
        ScreenRun r = runscreen("wait 3\ntype Zoe\nkey enter\nclick 100 100\n", screen);
        EXPECT_EQ(r.status, -1);
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.file(playerroster)));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file(playerroster)));
}

}  // namespace
