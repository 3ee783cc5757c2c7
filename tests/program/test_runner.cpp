// SPDX-License-Identifier: MIT
// The runner itself, driving the real program: bad scripts and arguments,
// the end of a script, traces and shots.
#include <gtest/gtest.h>

#include <sstream>

#include "support/test_support.h"

using testsupport::PlayDir;
using testsupport::run_headless;

TEST(Runner, BadScriptEndsWithStatus2NamingTheLine) {
    PlayDir dir;
    auto r = run_headless(dir.path(), "wait 1\n# a comment\n\nclik 3 4\n", 1);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("line 4: unknown command 'clik'"), std::string::npos) << r.output;
}

TEST(Runner, BadArgumentsEndWithStatus2) {
    PlayDir dir;
    // One option that is unknown, and two that are given without their value.
    for (const char* extra : {"--bogus", "--seed", "--shots"}) {
        auto r = run_headless(dir.path(), "", 1, extra);
        EXPECT_EQ(r.status, 2) << extra;
        EXPECT_NE(r.output.find("usage: turncoat-headless"), std::string::npos) << extra;
    }
}

TEST(Runner, ScriptThatEndsWhileTheProgramWaitsEndsWithStatus3) {
    PlayDir dir;
    // Nothing in this script leaves the program, so it runs out of lines while input is still
    // wanted; status 3 keeps that apart from the 2 of a bad script.
    auto r = run_headless(dir.path(), "wait 5\n", 1);
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find("script ended while the program waits for input"), std::string::npos) << r.output;
}

TEST(Runner, TraceIsOneLinePerFrameAndRepeatsForTheSameSeed) {
    PlayDir dir;
    const char* script = "click 100 100\nwait 20\nkey esc\n";  // through the title to the menu, and out
    auto a = run_headless(dir.path(), script, 77, "--trace");
    auto b = run_headless(dir.path(), script, 77, "--trace");
    EXPECT_EQ(a.status, 0) << a.output;
    // The whole output is compared, so the times in the frame lines must repeat as well as the
    // hashes.
    EXPECT_EQ(a.output, b.output);
    std::istringstream in(a.output);
    std::string line;
    uint64_t expect = 1;
    while (std::getline(in, line)) {
        if (line.rfind("frame ", 0) != 0) continue;
        std::istringstream f(line.substr(6));
        uint64_t n;
        std::string time, unit, hash;
        f >> n >> time >> unit >> hash;
        // Frames are numbered from 1 without gaps or repeats; other trace lines were skipped above
        // and do not count.
        ASSERT_EQ(n, expect) << line;
        EXPECT_EQ(unit, "s") << line;
        EXPECT_EQ(hash.size(), 8u) << line;
        ++expect;
    }
    // The counter ends one past the last frame, so this asks for at least 20 frames; a trace
    // without frame lines would otherwise pass the loop unchecked.
    EXPECT_GT(expect, 20u);
}

TEST(Runner, ShotsGoIntoTheShotsDirectory) {
    PlayDir dir;
    auto r =
        run_headless(dir.path(), "wait 20\nshot early\nwait 20\nshot later\n", 1, "--shots '" + dir.path() + "/out'");
    // The script stops without leaving the program, hence 3; both shots must be there all the
    // same.
    EXPECT_EQ(r.status, 3) << r.output;
    for (const char* name : {"out/early.png", "out/later.png"}) {
        auto png = testsupport::read_file(dir.file(name));
        // A PNG file opens with an eight-byte signature whose second byte is 'P'; the size check
        // also keeps the index below in range.
        ASSERT_GT(png.size(), 8u) << name;
        EXPECT_EQ(png[1], 'P');
    }
}
