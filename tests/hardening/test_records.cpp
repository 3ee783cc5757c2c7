// SPDX-License-Identifier: MIT
// Records that nothing can lose, and start-up that never hangs:
// - one game per play directory (the headless runner and the desktop game),
//   with the lock gone once the holder is killed;
// - a player roster that exists but cannot be read is never replaced;
// - a failed save is shown on the screen that follows;
// - a data file of the wrong kind (a FIFO, a directory, a link loop, one that
//   may not be read) is named as such and never blocks, also through the
//   `turncoat` command; a song that would play for hours is refused;
// - a `sync` that can never be met ends the runner, naming the line.
//
// Every run of a program here has a time limit (the child's alarm), so a
// hang fails the test instead of holding the suite.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frame/frame.h"
#include "frame/startup.h"
#include "host/headless.h"
#include "host/png.h"
#include "host/host.h"
#include "match/state.h"
#include "roster/files.h"
#include "roster/roster.h"
#include "roster/test_screens.h"
#include "screen/kit.h"
#include "support/records.h"
#include "support/process.h"
#include "support/test_support.h"

using testsupport::Child;
using testsupport::Ended;
using testsupport::finish;
using testsupport::gameprogram;
using testsupport::PlayDir;
using testsupport::read_file;
using testsupport::start;
using testsupport::write_file;

namespace {

Ended runner(const std::string& dir, const std::string& script, const std::vector<std::string>& extra = {},
             long fsize = 0, bool nobody = false) {
    const std::string path = dir + "/records-script.txt";
    {
        std::ofstream out(path);
        out << script;
    }
    std::vector<std::string> argv = {TC_HEADLESS, "--script", path, "--seed", "4"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return finish(start(dir, argv, {}, fsize, 60, nobody));
}

const std::string menuandleave = "wait 10\nclick 100 100\nwait 20\nkey esc\n";

// Whether another process holds the play directory's lock: a record lock on
// its lock file.
bool directorylocked(const std::string& dir) {
    const int fd = open((dir + "/turncoat.lock").c_str(), O_RDWR);
    if (fd < 0) return false;
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    const bool locked = fcntl(fd, F_GETLK, &l) == 0 && l.l_type != F_UNLCK;
    close(fd);
    return locked;
}

// Until the directory is locked by someone else (at most ten seconds).
bool waitlocked(const std::string& dir) {
    for (int i = 0; i < 200; i++) {
        if (directorylocked(dir)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// ---------------------------------------------------------------------------
// One game per play directory.

TEST(PlayDirectory, ASecondRunnerIsRefusedUntilTheFirstIsKilled) {
    PlayDir dir;
    {
        std::ofstream out(dir.file("held.txt"));
        out << "wait 100000000\n";
    }
    // The first runner traces into a pipe nobody reads once it has begun: it
    // blocks there, alive and holding the directory.
    Child first = start(dir.path(), {TC_HEADLESS, "--script", dir.file("held.txt"), "--trace"});
    ASSERT_GT(first.pid, 0);
    ASSERT_TRUE(waitlocked(dir.path()));

    const Ended second = runner(dir.path(), menuandleave);
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_NE(second.output.find("turncoat: Turncoat is already running in its play directory " + dir.path()),
              std::string::npos)
        << second.output;
    EXPECT_EQ(second.output.find("frame "), std::string::npos);

    // The desktop game too, before any window.
    if (access(gameprogram().c_str(), X_OK) == 0) {
        const Ended game =
            finish(start(dir.path(), {gameprogram()}, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, 0, 30));
        EXPECT_EQ(game.status, 1) << game.output;
        EXPECT_NE(game.output.find("Turncoat is already running"), std::string::npos) << game.output;
    }

    kill(first.pid, SIGKILL);
    EXPECT_EQ(finish(first).status, 128 + SIGKILL);
    const Ended next = runner(dir.path(), menuandleave);
    EXPECT_EQ(next.status, 0) << next.output;
}

TEST(PlayDirectory, TheDesktopGameHoldsItAgainstTheRunner) {
    if (access(gameprogram().c_str(), X_OK) != 0) GTEST_SKIP() << "the desktop game is not built";
    PlayDir dir;
    Child game = start(dir.path(), {gameprogram()}, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, 0, 60);
    ASSERT_TRUE(waitlocked(dir.path()));
    const Ended second = runner(dir.path(), menuandleave);
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_NE(second.output.find("Turncoat is already running"), std::string::npos) << second.output;
    kill(game.pid, SIGKILL);
    finish(game);
    EXPECT_EQ(runner(dir.path(), menuandleave).status, 0);
}

// What the start-up has to tell (no lock could be taken, as on a network
// file system without its lock service; a journal that is refused) is said
// on the standard error stream and on a screen of its own before the title,
// and the player goes on.
TEST(PlayDirectory, WhatTheStartUpFoundIsToldOnTheScreenAndThePlayerGoesOn) {
    struct Case {
        const char* what;
        std::vector<std::string> env;
        const char* journal;  // put in the play directory first
        const char* says;
    };
    // clang-format off
    const Case cases[] = {
        {"no lock",
         {std::string("LD_PRELOAD=") + TC_NOLOCK, "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"},
         nullptr,
         "turncoat: The play directory could not be locked (turncoat.lock: No locks available)"},
        {"a damaged journal", {}, "TCSV damaged", "turncoat: vembsave.dat, a title change left unfinished, is refused"},
    };
    // clang-format on
    const std::string script = "wait 2\nshot notice\nclick 100 100\n" + menuandleave;
    PlayDir plaindir;
    {
        std::ofstream out(plaindir.file("notice.txt"));
        out << script;
    }
    const Ended plain = finish(start(plaindir.path(), {TC_HEADLESS, "--script", plaindir.file("notice.txt"), "--seed",
                                                       "4", "--shots", plaindir.path()}));
    EXPECT_EQ(plain.status, 0) << plain.output;
    const auto title = read_file(plaindir.file("notice.png"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayDir dir;
        if (c.journal) write_file(dir.file(savejournal), std::vector<uint8_t>(c.journal, c.journal + 12));
        const auto enemy = read_file(dir.file(enemyroster));
        const Ended e = finish(start(
            dir.path(), {TC_HEADLESS, "--script", plaindir.file("notice.txt"), "--seed", "4", "--shots", dir.path()},
            c.env));
        EXPECT_EQ(e.status, 0) << e.output;
        EXPECT_NE(e.output.find(c.says), std::string::npos) << e.output;
        EXPECT_EQ(plain.output.find(c.says), std::string::npos) << plain.output;
        // The notice is on the screen before the title.
        const auto notice = read_file(dir.file("notice.png"));
        ASSERT_FALSE(notice.empty()) << e.output;
        EXPECT_NE(notice, title);
        EXPECT_EQ(read_file(dir.file(enemyroster)), enemy);
        if (c.journal) {
            EXPECT_TRUE(testsupport::file_exists(dir.file(savejournal))) << "left where it is";
        }
    }
}

// ---------------------------------------------------------------------------
// A player roster that is there but cannot be read.

struct Unreadable {
    const char* what;
    const char* reason;
    void (*make)(const std::string& path);
};

void makefifo(const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }
void makedir(const std::string& p) { ASSERT_TRUE(std::filesystem::create_directory(p)); }
void makeloop(const std::string& p) { ASSERT_EQ(symlink(p.c_str(), p.c_str()), 0); }
void makeunreadable(const std::string& p) {
    write_file(p, std::vector<uint8_t>(100000, 1));
    ASSERT_EQ(chmod(p.c_str(), 0), 0);
}
void makewriteonly(const std::string& p) {
    write_file(p, screens::playerfile(2, screens::inuse(2)));
    ASSERT_EQ(chmod(p.c_str(), 0200), 0);
}

// What the file is afterwards: its kind and, for a file, its bytes.
std::string describe(const std::string& p) {
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0) return "gone";
    if (S_ISLNK(st.st_mode)) return "link to " + std::filesystem::read_symlink(p).string();
    if (S_ISFIFO(st.st_mode)) return "fifo";
    if (S_ISDIR(st.st_mode)) return std::filesystem::is_empty(p) ? "empty directory" : "directory";
    chmod(p.c_str(), 0644);
    const auto b = read_file(p);
    chmod(p.c_str(), 0200);
    return "file of " + std::to_string(b.size()) + " bytes, " + std::string(b.begin(), b.end());
}

TEST(PlayerRoster, CreatingACharacterNeverReplacesARosterItCannotRead) {
    std::vector<Unreadable> cases = {
        {"a FIFO", "Not a regular file", makefifo},
        {"a directory", "Is a directory", makedir},
        {"a link to itself", "Too many levels of symbolic links", makeloop},
    };
    // Root reads a file whatever its mode says: as root, that case plays as
    // nobody (the effective user only, for the screen's run).
    cases.push_back({"a write-only file", "Permission denied", makewriteonly});
    for (const Unreadable& c : cases) {
        SCOPED_TRACE(c.what);
        PlayDir dir;
        c.make(dir.file(playerroster));
        const std::string before = describe(dir.file(playerroster));
        struct Nobody {
            bool on = false;
            ~Nobody() {
                if (on && seteuid(0) != 0) std::abort();
            }
        } nobody;
        if (c.make == makewriteonly && geteuid() == 0) {
            // Its own file: nobody may write it, not read it.
            chmod(dir.path().c_str(), 0755);
            ASSERT_EQ(chown(dir.file(playerroster).c_str(), 65534, 65534), 0);
            ASSERT_EQ(seteuid(65534), 0);
            nobody.on = true;
        }
        // The editor: Create Character, a name, Enter; then the menu again.
        screens::ScreenRun r = screens::runscreen(
            "wait 3\nclick 159 66\nwait 5\ntype Zoe\nkey enter\nwait 5\n"
            "key esc\n",
            yrosterview);
        if (nobody.on) {
            ASSERT_EQ(seteuid(0), 0);
            nobody.on = false;
        }
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(describe(dir.file(playerroster)), before);
        EXPECT_EQ(screens::textmismatch(r.page0(), 159, 30, "The roster could not be saved:", 14, 0), 0);
        EXPECT_EQ(screens::textmismatch(r.page0(), 159, 40, c.reason, 14, 0), 0);
    }
}

TEST(PlayerRoster, AMissingRosterIsCreatedAndTheMenuSaysNothing) {
    PlayDir dir;
    screens::ScreenRun r =
        screens::runscreen("wait 3\nclick 159 66\nwait 5\ntype Zoe\nkey enter\nwait 5\nkey esc\n", yrosterview);
    EXPECT_EQ(r.status, -1);
    const auto f = read_file(playerroster);
    ASSERT_EQ(f.size(), 2u + 46u);
    EXPECT_EQ(testsupport::get16(f, 0), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[2])), "Zoe");
    EXPECT_EQ(screens::colourcount(r.page0(), 0, 319, 22, 40, 14), 0) << "no failure line";
}

// A FIFO in place of the player roster: every screen that reads it goes on
// at once, as with no roster at all.
TEST(PlayerRoster, AFifoInItsPlaceHoldsNoScreen) {
    PlayDir dir;
    makefifo(dir.file(playerroster));
    // The hall of fame, the editor's viewer and creation, a single game's
    // human chooser, the tournament's; then the menu is left.
    const Ended e = runner(dir.path(),
                           "wait 10\nclick 100 100\nwait 20\n"
                           "click 150 126\nwait 20\nclick 160 100\nwait 20\n"
                           "click 150 146\nwait 10\nclick 159 186\nwait 10\nclick 159 66\nwait 10\nkey esc\nwait 20\n"
                           "click 150 106\nwait 10\nclick 58 30\nwait 10\nclick 160 100\nwait 10\nkey esc\nwait 20\n"
                           "click 150 116\nwait 10\nclick 50 30\nwait 10\nkey esc\nwait 20\n"
                           "key esc\n");
    EXPECT_EQ(e.status, 0) << e.output;
    EXPECT_TRUE(std::filesystem::is_fifo(dir.file(playerroster)));
}

// ---------------------------------------------------------------------------
// A save that fails is shown where the player looks.

// A single game of two computer characters, left on its result screen.
const std::string toresult =
    "click 100 100\nwait 20\nclick 150 106\nwait 10\nclick 306 30\nwait 5\nclick 306 63\nwait 5\n"
    "click 160 100 right\nwait 10\nclick 160 186\nsync\nwait 5\n";

std::vector<uint8_t> resultscreen(long fsize, const std::string& failure) {
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldhandler = signal(SIGXFSZ, SIG_IGN);
    host::HeadlessHost h(toresult, 4);
    host::install(&h);
    kit::reset();
    if (fsize > 0) {
        struct rlimit low = old;
        low.rlim_cur = static_cast<rlim_t>(fsize);
        setrlimit(RLIMIT_FSIZE, &low);
    }
    ::testing::internal::CaptureStderr();
    const int status = game_main();  // the script ends on the result screen
    try {
        deinitialize();  // an exhausted script leaves the machine as it was
    } catch (const host::ProgramExit&) {
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldhandler);
    host::install(nullptr);
    EXPECT_EQ(status, 3) << err;
    // (The captured stream lies in a file under the same limit: the
    // message itself is checked with the runner below.)
    EXPECT_EQ(writefailure(), failure);
    return std::vector<uint8_t>(h.page0(), h.page0() + 64000);
}

TEST(FailedSave, TheResultScreenSaysTheResultsCouldNotBeSaved) {
    PlayDir dir;
    const auto enemy = read_file(enemyroster);
    // Ten bytes: no record of the enemy roster can be written.
    const std::vector<uint8_t> failed = resultscreen(10, "File too large");
    EXPECT_EQ(read_file(enemyroster), enemy) << "nothing was written, nothing lost";
    const std::vector<uint8_t> saved = resultscreen(0, "");
    if (std::getenv("TC_SHOTS_DIR")) {
        host::write_png(std::string(std::getenv("TC_SHOTS_DIR")) + "/failed.png", failed.data(), 320, 200,
                        kit::palette);
        host::write_png(std::string(std::getenv("TC_SHOTS_DIR")) + "/saved.png", saved.data(), 320, 200, kit::palette);
    }
    EXPECT_NE(read_file(enemyroster), enemy);

    EXPECT_EQ(screens::textmismatch(failed.data(), 159, 122, "The results could not be saved:", 15, 0), 0);
    EXPECT_EQ(screens::textmismatch(failed.data(), 159, 131, "File too large", 15, 0), 0);
    EXPECT_NE(screens::textmismatch(saved.data(), 159, 122, "The results could not be saved:", 15, 0), 0);
    // Nothing else on the screen changes (the two screens may differ only in
    // the rows of the two lines and the band behind them: the same match was
    // played).
    for (int y = 0; y < 200; y++) {
        if (y >= 113 && y <= 133) continue;
        EXPECT_TRUE(std::equal(failed.begin() + 320 * y, failed.begin() + 320 * (y + 1), saved.begin() + 320 * y))
            << "row " << y;
    }
}

// A small file system of its own (a tmpfs), holding a copy of the data, as
// the current directory; skipped where nothing can be mounted.
class SmallDisk {
public:
    SmallDisk() {
        char tmpl[] = "/tmp/turncoat-disk-XXXXXX";
        if (!mkdtemp(tmpl)) return;
        path_ = tmpl;
        const std::string cmd = "mount -t tmpfs -o size=4m tmpfs '" + path_ + "' 2>/dev/null";
        if (geteuid() != 0 || std::system(cmd.c_str()) != 0) return;
        mounted_ = true;
        for (const auto& e : std::filesystem::directory_iterator(testsupport::data_dir()))
            std::filesystem::copy(e.path(), path_ + "/" + e.path().filename().string());
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) old_ = cwd;
        if (chdir(path_.c_str()) != 0) mounted_ = false;
    }
    ~SmallDisk() {
        if (!old_.empty() && chdir(old_.c_str()) != 0) std::perror("chdir");
        if (mounted_ && std::system(("umount '" + path_ + "'").c_str()) != 0) std::perror("umount");
        if (!path_.empty()) rmdir(path_.c_str());
    }
    bool mounted() const { return mounted_; }
    bool remount(const char* how) {
        return std::system(("mount -o remount," + std::string(how) + " '" + path_ + "'").c_str()) == 0;
    }
    // Fills what is left with one file.
    void fill() {
        const int fd = open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        const std::vector<char> block(65536, 'f');
        for (size_t n : {size_t{65536}, size_t{4096}, size_t{1}})
            while (write(fd, block.data(), n) > 0) {
            }
        close(fd);
    }

private:
    std::string path_, old_;
    bool mounted_ = false;
};

TEST(FailedSave, AReadOnlyFileSystemLosesNothingAndTheResultScreenSaysSo) {
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    const auto enemy = read_file(enemyroster);
    ASSERT_TRUE(disk.remount("ro"));
    const std::vector<uint8_t> failed = resultscreen(0, "Read-only file system");
    EXPECT_EQ(read_file(enemyroster), enemy);
    EXPECT_EQ(screens::textmismatch(failed.data(), 159, 122, "The results could not be saved:", 15, 0), 0);
    EXPECT_EQ(screens::textmismatch(failed.data(), 159, 131, "Read-only file system", 15, 0), 0);
    ASSERT_TRUE(disk.remount("rw"));
}

TEST(FailedSave, AFullFileSystemKeepsTheRosterAndTheEditorSaysSo) {
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    // 89 records fill exactly one 4096-byte page: one more needs a new one.
    const auto before = screens::playerfile(89, screens::inuse(89));
    ASSERT_EQ(before.size(), 4096u);
    write_file(playerroster, before);
    disk.fill();
    screens::ScreenRun r =
        screens::runscreen("wait 3\nclick 159 66\nwait 5\ntype Zoe\nkey enter\nwait 5\nkey esc\n", yrosterview);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(read_file(playerroster), before) << "the header still counts only the records there";
    EXPECT_EQ(screens::textmismatch(r.page0(), 159, 30, "The roster could not be saved:", 14, 0), 0);
    EXPECT_EQ(screens::textmismatch(r.page0(), 159, 40, "No space left on device", 14, 0), 0);
    // The result of a match is still written: its records are in place.
    const auto enemy = read_file(enemyroster);
    const std::vector<uint8_t> saved = resultscreen(0, "");
    EXPECT_NE(read_file(enemyroster), enemy);
}

TEST(FailedSave, ATitleThatCouldNotBeSavedIsToldOnTheDecidedBracket) {
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    // Character 5 holds the title, and loses it with this seed.
    auto enemy = read_file(enemyroster);
    for (int k = 0; k < 18; k++)
        testsupport::put16(enemy, records::enemyat(k) + records::enemyfield(pt::champion), k == 5);
    write_file(enemyroster, enemy);
    const std::string tournament = testsupport::program_script("tournament.txt");
    const std::string script = tournament.substr(0, tournament.find("shot bracket\n"));
    ASSERT_TRUE(disk.remount("ro"));
    host::HeadlessHost h(script, 9);
    host::install(&h);
    kit::reset();
    ::testing::internal::CaptureStderr();
    const int status = game_main();  // the script ends on the decided bracket
    ::testing::internal::GetCapturedStderr();
    try {
        deinitialize();
    } catch (const host::ProgramExit&) {
    }
    host::install(nullptr);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(read_file(enemyroster), enemy);
    EXPECT_EQ(screens::textmismatch(h.page0(), 159, 17, "Wins The Tournament!", 15, 0), 0);
    EXPECT_EQ(screens::textmismatch(h.page0(), 159, 28, "The title could not be saved:", 15, 0), 0);
    EXPECT_EQ(screens::textmismatch(h.page0(), 159, 37, "Read-only file system", 15, 0), 0);
    if (const char* shots = std::getenv("TC_SHOTS_DIR"))
        host::write_png(std::string(shots) + "/bracket-failed.png", h.page0(), 320, 200, h.palette());
    ASSERT_TRUE(disk.remount("rw"));
}

// Over the file-size limit the runner neither dies of the signal nor stops:
// the match ends, the failure is told, and the file keeps its bytes.
TEST(FailedSave, AFileSizeLimitFailsTheWriteInsteadOfKillingTheGame) {
    PlayDir dir;
    const auto enemy = read_file(enemyroster);
    std::ifstream in(testsupport::source_dir() + "/tests/program/scripts/single_game.txt");
    std::stringstream s;
    s << in.rdbuf();
    std::string script = s.str();
    script.replace(script.find("shot back\n"), 10, "");
    const Ended e = runner(dir.path(), script, {}, 10);
    EXPECT_EQ(e.status, 0) << e.output;
    EXPECT_NE(e.output.find("turncoat: could not write vembrost.dat: File too large"), std::string::npos) << e.output;
    EXPECT_EQ(read_file(enemyroster), enemy);
}

// ---------------------------------------------------------------------------
// The desktop game's recording: a new file of its own, opened once the play
// directory is the game's, never over a file of the game, a link, a FIFO or
// a device, over a file already there only when asked.

// The desktop game in `dir`, ended as a logout ends it once it holds the
// directory.
Ended desktopgame(const std::string& dir, const std::vector<std::string>& args, long fsize = 0) {
    std::vector<std::string> argv = {gameprogram(), "--mute"};
    argv.insert(argv.end(), args.begin(), args.end());
    // The settings it writes at the end go into the test's directory.
    Child game =
        start(dir, argv, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "XDG_CONFIG_HOME=" + dir}, fsize, 30);
    for (int i = 0; i < 100 && !directorylocked(dir); i++) {
        int status = 0;
        if (waitpid(game.pid, &status, WNOHANG) == game.pid) {
            // Ended by itself (refused): its output and status as they are.
            Ended e;
            e.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            char buf[4096];
            ssize_t n;
            while ((n = read(game.out, buf, sizeof buf)) > 0) e.output.append(buf, static_cast<size_t>(n));
            close(game.out);
            return e;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(game.pid, SIGTERM);
    return finish(game);
}

void makeold(const std::string& p) { write_file(p, std::vector<uint8_t>{'o', 'l', 'd'}); }
void makerosterlink(const std::string& p) { ASSERT_EQ(symlink("vembrost.dat", p.c_str()), 0); }

TEST(Recording, IsMadeNewAndNeverOverAGameFileALinkAFifoOrADevice) {
    if (access(gameprogram().c_str(), X_OK) != 0) GTEST_SKIP() << "the desktop game is not built";
    struct Case {
        const char* what;
        const char* option;
        const char* file;
        void (*make)(const std::string& path);
        const char* says;  // nullptr: it records
    };
    // clang-format off
    const Case cases[] = {
        {"a new file", "--record", "session.txt", nullptr, nullptr},
        {"a file already there", "--record", "session.txt", makeold, "is there already; --record-over"},
        {"a file already there, asked to write over it", "--record-over", "session.txt", makeold, nullptr},
        {"the enemy roster", "--record-over", "vembrost.dat", nullptr, "is a file of the game"},
        {"the player roster not made yet", "--record", "vembyros.dat", nullptr, "is a file of the game"},
        {"a picture", "--record-over", "qzback1.pic", nullptr, "is a file of the game"},
        {"a link to the enemy roster", "--record-over", "other.txt", makerosterlink, "is a file of the game"},
        {"a FIFO", "--record-over", "fifo.txt", makefifo, "is not a regular file"},
        {"a device", "--record-over", "/dev/null", nullptr, "is not a regular file"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayDir dir;
        const std::string path = c.file[0] == '/' ? c.file : dir.file(c.file);
        if (c.make) c.make(path);
        const auto enemy = read_file(dir.file(enemyroster));
        const Ended e = desktopgame(dir.path(), {c.option, c.file});
        EXPECT_EQ(read_file(dir.file(enemyroster)), enemy) << "the roster is untouched";
        if (c.says) {
            EXPECT_EQ(e.status, 2) << e.output;
            EXPECT_NE(e.output.find(c.says), std::string::npos) << e.output;
            if (c.make == makeold) {
                EXPECT_EQ(read_file(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
            }
            EXPECT_FALSE(testsupport::file_exists(dir.file(playerroster)));
        } else {
            EXPECT_EQ(e.status, 0) << e.output;
            const auto rec = read_file(path);
            EXPECT_EQ(std::string(rec.begin(), rec.end()).rfind("# A session of turncoat", 0), 0u);
        }
    }
}

// A second start in the same play directory is refused before it touches
// the recording, even when asked to write over it.
TEST(Recording, ASecondStartNeverTouchesTheFirstOnesRecording) {
    if (access(gameprogram().c_str(), X_OK) != 0) GTEST_SKIP() << "the desktop game is not built";
    PlayDir dir;
    Child first = start(dir.path(), {gameprogram(), "--mute", "--record", "session.txt"},
                        {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "XDG_CONFIG_HOME=" + dir.path()}, 0, 30);
    ASSERT_TRUE(waitlocked(dir.path()));
    const auto recorded = read_file(dir.file("session.txt"));
    ASSERT_FALSE(recorded.empty());
    const Ended second =
        finish(start(dir.path(), {gameprogram(), "--mute", "--record-over", "session.txt"},
                     {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "XDG_CONFIG_HOME=" + dir.path()}, 0, 30));
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_NE(second.output.find("Turncoat is already running"), std::string::npos) << second.output;
    EXPECT_EQ(read_file(dir.file("session.txt")), recorded);
    kill(first.pid, SIGTERM);
    EXPECT_EQ(finish(first).status, 0);
}

// A recording cut off (the file-size limit stands in for a full disk) is
// told, not left short without a word.
TEST(Recording, AFailedWriteIsTold) {
    if (access(gameprogram().c_str(), X_OK) != 0) GTEST_SKIP() << "the desktop game is not built";
    PlayDir dir;
    const Ended e = desktopgame(dir.path(), {"--record", "session.txt"}, 190);
    EXPECT_EQ(e.status, 0) << e.output;
    EXPECT_NE(e.output.find("turncoat: the recording could not be written: File too large"), std::string::npos)
        << e.output;
    EXPECT_NE(e.output.find("turncoat: the recording session.txt could not be written whole"), std::string::npos)
        << e.output;
}

// ---------------------------------------------------------------------------
// The data check: files of the wrong kind, songs that never end.

struct Kind {
    const char* what;
    const char* says;
    void (*make)(const std::string& path);
};

TEST(StartupCheck, NamesAFifoADirectoryAndALinkLoopInPlaceOfEachKindOfFile) {
    // clang-format off
    const Kind kinds[] = {
        {"FIFO", "is a FIFO", makefifo},
        {"directory", "is a directory", makedir},
        {"link loop", "cannot be read: Too many levels of symbolic links", makeloop},
        {"file it may not read", "cannot be read: Permission denied", makeunreadable},
    };
    // clang-format on
    for (const char* file : {"dovka.pic", "qzback3.pic", "vembrost.dat", "qzcopy.dwd", "qzl1.dwm"}) {
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(file) + " as a " + k.what);
            PlayDir dir;
            ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);  // open to nobody
            std::filesystem::remove(file);
            k.make(dir.file(file));
            const Ended e = runner(dir.path(), menuandleave, {"--trace"}, 0, k.make == makeunreadable);
            EXPECT_EQ(e.status, 1) << e.output;
            EXPECT_NE(e.output.find("turncoat: " + std::string(file) + " " + k.says), std::string::npos) << e.output;
            EXPECT_EQ(e.output.find("frame "), std::string::npos) << "a frame was shown";
        }
    }
}

// The `turncoat` command refreshes the play directory's data files before the
// game starts: one of the wrong kind is left for the game to name, never
// read (a FIFO would hold the command before any window or message).
TEST(StartupCheck, TheLauncherLeavesAFileOfTheWrongKindForTheGameToName) {
    // clang-format off
    const Kind kinds[] = {
        {"FIFO", "is a FIFO", makefifo},
        {"directory", "is a directory", makedir},
    };
    // clang-format on
    for (const char* file : {"qzback3.pic", "qzcopy.dwd", "qzl1.dwm"}) {
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(file) + " as a " + k.what);
            PlayDir home(false);
            const std::string play = home.file("turncoat");
            ASSERT_TRUE(std::filesystem::create_directory(play));
            for (const auto& e : std::filesystem::directory_iterator(testsupport::data_dir()))
                if (e.is_regular_file()) std::filesystem::copy(e.path(), play + "/" + e.path().filename().string());
            std::filesystem::remove(play + "/" + file);
            k.make(play + "/" + file);
            const std::string script = home.file("leave.txt");
            {
                std::ofstream out(script);
                out << menuandleave;
            }
            // `timeout` ends the whole command, whatever it started, if it hangs.
            const Ended e = finish(
                start(home.path(),
                      {"/usr/bin/timeout", "-s", "KILL", "30", "/bin/sh", testsupport::source_dir() + "/tools/launch",
                       "--data", testsupport::data_dir(), "--game", TC_HEADLESS, "--script", script},
                      {"XDG_DATA_HOME=" + home.path()}));
            EXPECT_EQ(e.status, 1) << e.output;
            EXPECT_NE(e.output.find("turncoat: " + std::string(file) + " " + k.says), std::string::npos) << e.output;
            EXPECT_EQ(describe(play + "/" + file), k.make == makefifo ? "fifo" : "empty directory");
        }
    }
}

TEST(StartupCheck, EveryBadFileOnItsOwnLineAndTheHintOnce) {
    PlayDir dir;
    std::filesystem::remove("dovka.pic");
    std::filesystem::remove("qzl2.dwm");
    const Ended e = runner(dir.path(), menuandleave);
    EXPECT_EQ(e.status, 1);
    std::vector<std::string> lines;
    std::stringstream s(e.output);
    for (std::string l; std::getline(s, l);) lines.push_back(l);
    ASSERT_GE(lines.size(), 3u) << e.output;
    EXPECT_EQ(lines[0], "turncoat: dovka.pic is missing (expected 4000 bytes)");
    EXPECT_EQ(lines[1], "turncoat: qzl2.dwm is missing (expected a song file)");
    EXPECT_NE(lines[2].find("the game reads its data files from the current directory"), std::string::npos);
}

// A legal MIDI file of one note held for `ticks` at 96 ticks a quarter note
// and the default tempo (half a second a quarter note).
std::vector<uint8_t> onenote(uint32_t ticks) {
    std::vector<uint8_t> track = {0x00, 0x90, 60, 100};
    std::vector<uint8_t> vlq;
    for (uint32_t v = ticks;; v >>= 7) {
        vlq.insert(vlq.begin(), static_cast<uint8_t>((v & 0x7f) | (vlq.empty() ? 0 : 0x80)));
        if (v < 0x80) break;
    }
    track.insert(track.end(), vlq.begin(), vlq.end());
    for (uint8_t b : {0x80, 60, 0, 0x00, 0xff, 0x2f, 0x00}) track.push_back(b);
    std::vector<uint8_t> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
    const uint32_t n = static_cast<uint32_t>(track.size());
    for (int sh = 24; sh >= 0; sh -= 8) f.push_back(static_cast<uint8_t>(n >> sh));
    f.insert(f.end(), track.begin(), track.end());
    return f;
}

TEST(StartupCheck, ASongLongerThanTenMinutesIsRefused) {
    struct {
        uint32_t ticks;
        bool refused;
    } cases[] = {
        {96 * 2 * 60 * 9, false},  // nine minutes
        {96 * 2 * 60 * 11, true},  // eleven minutes
        {0x0fffffff, true},        // 16 days
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticks);
        PlayDir dir;
        write_file("qzl1.dwm", onenote(c.ticks));
        const Ended e = runner(dir.path(), menuandleave);
        const bool said = e.output.find("turncoat: qzl1.dwm plays longer than 10 minutes") != std::string::npos;
        EXPECT_EQ(said, c.refused) << e.output;
        if (c.refused) {
            EXPECT_EQ(e.status, 1) << e.output;
        }
    }
}

// ---------------------------------------------------------------------------
// The runner's `sync` on a screen that reads only the keyboard.

TEST(RunnerSync, SyncThatCanNeverBeMetEndsWithStatus3NamingTheLine) {
    PlayDir dir;
    // The editor's name entry reads only the keyboard.
    const Ended e = runner(dir.path(),
                           "wait 10\nclick 100 100\nwait 20\nclick 150 146\nwait 10\nclick 159 66\nwait 5\nsync\n"
                           "click 1 1\n",
                           {"--trace"});
    EXPECT_EQ(e.status, 3) << e.output.substr(e.output.size() > 2000 ? e.output.size() - 2000 : 0);
    EXPECT_NE(e.output.find("turncoat-headless: line 8: sync has waited 10000 frames for a mouse poll that does not "
                            "come, with nothing new on the screen: it reads only the keyboard, so it waits for a key"),
              std::string::npos)
        << e.output.substr(e.output.size() > 2000 ? e.output.size() - 2000 : 0);
    // Within the bound: the frames traced stop 10,000 after the sync began.
    const size_t last = e.output.rfind("frame ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_LT(std::strtol(e.output.c_str() + last + 6, nullptr, 10), 11000);
}

}  // namespace
