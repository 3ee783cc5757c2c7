// SPDX-License-Identifier: MIT
// The desktop game without a display: it says it cannot open its window,
// and why, and ends with status 1, instead of running unseen on the driver
// SDL falls back to. SDL's offscreen or dummy driver asked for by name still
// runs the game (as the tests and benchmarks do).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/test_support.h"

namespace {

using testsupport::Ended;
using testsupport::gameprogram;

// Runs the game in `dir` with these environment changes ("NAME=value", or
// "-NAME" to remove one); killed after `seconds`.
Ended rungame(const std::string& dir, const std::vector<std::string>& env, unsigned seconds) {
    return testsupport::finish(testsupport::start(dir, {gameprogram()}, env, 0, seconds));
}

TEST(NoDisplay, TheGameSaysItCannotOpenItsWindowAndEndsWithOne) {
    if (access(gameprogram().c_str(), X_OK) != 0) GTEST_SKIP() << "the desktop game is not built";
    testsupport::PlayDir dir;
    struct {
        const char* what;
        std::vector<std::string> env;
        const char* reason;
    } cases[] = {
        {"no DISPLAY",
         {"-DISPLAY", "-WAYLAND_DISPLAY", "-SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"},
         "no display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"a DISPLAY with no server",
         {"DISPLAY=:7391", "-WAYLAND_DISPLAY", "-SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"},
         "no display: the X server :7391 cannot be reached"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Ended e = rungame(dir.path(), c.env, 30);
        EXPECT_EQ(e.status, 1) << e.output;
        EXPECT_NE(e.output.find(std::string("turncoat: cannot open the game's window: ") + c.reason),
                  std::string::npos)
            << e.output;
    }
}

TEST(NoDisplay, AnOffscreenDriverAskedForByNameStillPlays) {
    if (access(gameprogram().c_str(), X_OK) != 0) GTEST_SKIP() << "the desktop game is not built";
    testsupport::PlayDir dir;
    for (const char* driver : {"offscreen", "dummy"}) {
        SCOPED_TRACE(driver);
        // Still running (on its title and menu) when the alarm ends it.
        const Ended e = rungame(
            dir.path(),
            {"-DISPLAY", "-WAYLAND_DISPLAY", std::string("SDL_VIDEODRIVER=") + driver, "SDL_AUDIODRIVER=dummy"}, 1);
        EXPECT_EQ(e.status, 128 + SIGALRM) << e.output;
        EXPECT_EQ(e.output.find("cannot open the game's window"), std::string::npos) << e.output;
    }
}

}  // namespace
