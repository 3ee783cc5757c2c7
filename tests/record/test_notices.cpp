// What ends the game before its window reaches the player's desktop in a
// message box, with the words the terminal gets: a second game in the play
// directory, missing data files. (Named Sdl: it starts the SDL host.)
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "frame/frame.h"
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
    const int held = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);  // the first game
    Watch watch;
    host::SdlHost h;
    host::install(&h);
    EXPECT_FALSE(lockplaydir());
    host::install(nullptr);
    ::close(held);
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
    EXPECT_EQ(watch.texts[0].rfind("turncoat: dovka.pic is missing (expected 4000 bytes)\n", 0), 0u)
        << watch.texts[0];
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
