// SPDX-License-Identifier: MIT
// What ends the game before its window reaches the player's desktop in a
// message box, with the words the terminal gets: a second game in the play
// directory, missing data files. (Named Sdl: it starts the SDL host.)
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "frame/startup.h"
#include "host/sdl/sdl_host.h"
#include "screen/kit.h"
#include "sound/err/err.h"
#include "support/sdl_offscreen.h"
#include "support/test_support.h"

namespace {

struct Watch {
    std::vector<std::string> texts;
    Watch() {
        host::watch_message_boxes([this](const std::string& text, const char*, const char*) {
            texts.push_back(text);
            return true;
        });
    }
    ~Watch() { host::watch_message_boxes({}); }
};

}  // namespace

TEST(SdlNotices, ASecondGameInThePlayDirectoryIsToldInABox) {
    testsupport::PlayDir dir;
    // The first game: another process holding the play directory's lock (a
    // record lock is never refused to the process that holds it).
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        const int fd = ::open("turncoat.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        struct flock l {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &l) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    Watch watch;
    host::SdlHost h;
    host::install(&h);
    EXPECT_FALSE(lockplaydir());
    host::install(nullptr);
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(watch.texts.size(), 1u);
    EXPECT_EQ(watch.texts[0].rfind("turncoat: Turncoat is already running in its play directory ", 0), 0u)
        << watch.texts[0];
}

TEST(SdlNotices, MissingDataFilesAreToldInABox) {
    testsupport::PlayDir dir(false);  // empty: nothing of the data is there
    Watch watch;
    host::SdlHost h;
    host::install(&h);
    EXPECT_THROW(checkdata(), host::ProgramExit);
    host::install(nullptr);
    ASSERT_EQ(watch.texts.size(), 1u) << "one box for every file wrong";
    EXPECT_EQ(watch.texts[0].rfind("turncoat: dovka.pic is missing (expected 4000 bytes)\n", 0), 0u) << watch.texts[0];
    EXPECT_NE(watch.texts[0].find("turncoat: vembrost.dat is missing"), std::string::npos);
    EXPECT_NE(watch.texts[0].find("start it with the turncoat command or tools/play"), std::string::npos);
}

// A sound kit error before the window is up (its start-up) is in a box too,
// without the terminal's "Press any key": the box's button is that key.
TEST(SdlNotices, ASoundKitErrorBeforeTheWindowIsToldInABox) {
    Watch watch;
    host::SdlHost h;
    host::install(&h);
    ASSERT_FALSE(kit::graphics_mode);
    err_Display(3, err_DWS);
    host::install(nullptr);
    ASSERT_EQ(watch.texts.size(), 1u);
    EXPECT_EQ(watch.texts[0], "DWS: Function not supported\n");
}
