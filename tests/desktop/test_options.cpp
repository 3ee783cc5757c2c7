// SPDX-License-Identifier: MIT
// The desktop program's command line: each option's effect, bad values and
// unknown options (one line, exit status 2), --help and --version, both as
// parsed and from the built program itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "host/sdl/main/options.h"
#include "host/sdl/main/settings.h"

using desktop::Options;
using desktop::parse_options;

namespace {

struct Good {
    std::vector<std::string> args;
    void (*check)(const Options&);
};

TEST(Options, EachOptionHasItsEffect) {
    // clang-format off
    const Good cases[] = {
        {{}, [](const Options& o) {
             EXPECT_FALSE(o.help || o.version || o.mute || o.fullscreen || o.scale || o.seed);
             EXPECT_TRUE(o.record.empty());
         }},
        {{"--help"}, [](const Options& o) { EXPECT_TRUE(o.help); }},
        {{"-h"}, [](const Options& o) { EXPECT_TRUE(o.help); }},
        {{"--version"}, [](const Options& o) { EXPECT_TRUE(o.version); }},
        {{"--fullscreen"}, [](const Options& o) { EXPECT_EQ(o.fullscreen, true); }},
        {{"--window"}, [](const Options& o) { EXPECT_EQ(o.fullscreen, false); }},
        {{"--fullscreen", "--window"}, [](const Options& o) { EXPECT_EQ(o.fullscreen, false); }},  // the last wins
        {{"--scale", "2"}, [](const Options& o) { EXPECT_EQ(o.scale, 2); }},
        {{"--scale=12"}, [](const Options& o) { EXPECT_EQ(o.scale, 12); }},
        {{"--mute"}, [](const Options& o) { EXPECT_TRUE(o.mute); }},
        {{"--seed", "0"}, [](const Options& o) { EXPECT_EQ(o.seed, 0u); }},
        {{"--seed", "4294967295"}, [](const Options& o) { EXPECT_EQ(o.seed, 4294967295u); }},
        {{"--record", "session.txt"}, [](const Options& o) { EXPECT_EQ(o.record, "session.txt"); }},
        {{"--record=a b.txt", "--mute"}, [](const Options& o) {
             EXPECT_EQ(o.record, "a b.txt");
             EXPECT_TRUE(o.mute);
         }},
    };
    // clang-format on
    for (const auto& c : cases) {
        Options o;
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        EXPECT_EQ(parse_options(c.args, o), "");
        c.check(o);
    }
}

TEST(Options, BadValuesAndUnknownOptionsNameThemInOneLine) {
    // clang-format off
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--bogus=3"}, "unknown option '--bogus=3'"},
        {{"extra"}, "unexpected argument 'extra'"},
        {{"--scale"}, "--scale needs a value"},
        {{"--scale", "0"}, "--scale needs a whole number from 1 to 12, not '0'"},
        {{"--scale", "13"}, "not '13'"},
        {{"--scale", "2x"}, "not '2x'"},
        {{"--scale", "-1"}, "not '-1'"},
        {{"--seed", "4294967296"}, "--seed needs a number from 0 to 4294967295, not '4294967296'"},
        {{"--seed", "ab"}, "not 'ab'"},
        {{"--seed="}, "not ''"},
        {{"--record"}, "--record needs a value"},
        {{"--record="}, "--record needs a file name"},
        {{"--mute=yes"}, "--mute takes no value"},
    };
    // clang-format on
    for (const auto& [args, want] : cases) {
        Options o;
        std::string e = parse_options(args, o);
        SCOPED_TRACE(args[0]);
        EXPECT_EQ(e.rfind("turncoat: ", 0), 0u) << e;
        EXPECT_NE(e.find(want), std::string::npos) << e;
        EXPECT_NE(e.find("(see turncoat --help)"), std::string::npos) << e;
        EXPECT_EQ(e.find('\n'), std::string::npos) << e;
    }
}

TEST(Options, HelpNamesEveryOptionAndWhereTheFilesLive) {
    std::string h = desktop::help_text("/p/turncoat", "/c/turncoat/settings.ini");
    for (const char* word : {"--fullscreen", "--window", "--scale N", "--mute", "--seed N", "--record FILE", "--help",
                             "--version", "/p/turncoat", "/c/turncoat/settings.ini", "vembrost.dat", "vembyros.dat",
                             "screenshots/", "turncoat-headless --script FILE"}) {
        EXPECT_NE(h.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(desktop::version_text().rfind("turncoat ", 0), 0u);
}

// The built program: the answers and exit statuses a user sees.
struct ProgramRun {
    int status;
    std::string out, err;
};

ProgramRun run_turncoat(const std::string& args, const std::string& env = "SDL_AUDIODRIVER=dummy",
                        const std::string& dir = ".", const std::string& wrapper = "") {
    std::string program = std::string(TC_HEADLESS);
    program = program.substr(0, program.rfind('/')) + "/turncoat";
    // One file per test process: the suites run side by side (and so may
    // other checkouts' suites in the same temporary directory).
    std::string errfile = testing::TempDir() + "/turncoat-stderr-" + std::to_string(getpid()) + ".txt";
    std::string cmd = "cd '" + dir + "' && SDL_VIDEODRIVER=offscreen " + env + " XDG_CONFIG_HOME='" +
                      testing::TempDir() + "/no-config' " + wrapper + " '" + program + "' " + args + " 2>'" + errfile +
                      "'";
    ProgramRun r{-1, "", ""};
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = p ? pclose(p) : -1;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    if (FILE* f = std::fopen(errfile.c_str(), "r")) {
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) r.err.append(buf, n);
        std::fclose(f);
    }
    std::remove(errfile.c_str());
    return r;
}

TEST(Options, TheProgramAnswersHelpVersionAndBadOptions) {
    ProgramRun help = run_turncoat("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: turncoat [OPTION]...", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");

    ProgramRun version = run_turncoat("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "turncoat 1.0\n");

    for (const char* bad : {"--bogus", "--scale 0", "--seed x", "--record"}) {
        ProgramRun r = run_turncoat(bad);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.out, "") << bad;
        ASSERT_FALSE(r.err.empty()) << bad;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
}

// Without a sound device the game's own message and exit stay, and one more
// line says how to play anyway; --mute then plays (until the desktop tells
// it to end, as at log-out: SIGTERM ends it normally). Named Sdl: it starts
// SDL, so the sanitizer build runs it without the leak checker.
TEST(SdlProgram, NoSoundDeviceSaysHowToPlayWithoutSound) {
    std::string dir = testing::TempDir() + "/nosound-" + std::to_string(getpid());
    std::string copy = "rm -rf '" + dir + "' && mkdir -p '" + dir + "' && cp '" + TC_DATA_DIR + "'/*.pic '" +
                       TC_DATA_DIR + "'/*.dat '" + TC_DATA_DIR + "'/*.dw? '" + dir + "'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    ProgramRun r = run_turncoat("", "SDL_AUDIODRIVER=no-such-driver", dir);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "DIG support not found\nStart the game with --mute to play without sound.\n");
    ProgramRun m =
        run_turncoat("--mute", "SDL_AUDIODRIVER=no-such-driver", dir, "timeout --preserve-status -s TERM 2");
    EXPECT_EQ(m.status, 0) << m.out << m.err;
    EXPECT_EQ(m.out.find("DIG support"), std::string::npos) << m.out;
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

// Options for one run are not the player's new defaults: the file stays as
// it was. A bad line is named on standard error and the game plays on with
// the rest (under the offscreen driver no box can be shown: it plays).
TEST(SdlProgram, OptionsForOneRunAreNotSavedAndABadLineDoesNotStopTheGame) {
    const std::string dir = testing::TempDir() + "/onerun-" + std::to_string(getpid());
    const std::string copy = "rm -rf '" + dir + "' && mkdir -p '" + dir + "/cfg/turncoat' && cp '" + TC_DATA_DIR +
                             "'/*.pic '" + TC_DATA_DIR + "'/*.dat '" + TC_DATA_DIR + "'/*.dw? '" + dir + "'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    const std::string ini = dir + "/cfg/turncoat/settings.ini";
    const std::string text = "[display]\nscale = 1\nfullscreen = no\n# mine\n[sound]\nmusic_volume = 1000\n";
    {
        std::FILE* f = std::fopen(ini.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    ProgramRun r = run_turncoat("--mute --scale 2 --fullscreen", "SDL_AUDIODRIVER=dummy", dir,
                                "env XDG_CONFIG_HOME='" + dir + "/cfg' timeout --preserve-status -s TERM 2");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(ini + ", line 6: bad value '1000' for music_volume"), std::string::npos) << r.err;
    std::string after;
    if (std::FILE* f = std::fopen(ini.c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) after.append(buf, n);
        std::fclose(f);
    }
    EXPECT_EQ(after, text);
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

}  // namespace
