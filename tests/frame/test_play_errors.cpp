// SPDX-License-Identifier: MIT
// A sound or song that cannot be played during the game, on the whole
// program: the message reaches the console and the window, a key ends the
// wait, and the program shuts down with status 0.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "frame/frame.h"
#include "host/headless.h"
#include "screen/kit.h"
#include "sound/sound.h"
#include "support/test_support.h"

namespace {

struct Broken {
    const char* what;
    int sound;  // the file replaced: a sound number, or -1 - song number
    const char* message;
};

void PrintTo(const Broken& b, std::ostream* os) { *os << b.what; }

class PlayErrors : public ::testing::TestWithParam<Broken> {};

TEST_P(PlayErrors, EndTheGameAfterTheMessage) {
    const Broken& b = GetParam();
    testsupport::PlayDir dir;
    if (!testsupport::file_exists(dir.file("qzl3.dwm"))) GTEST_SKIP() << "no generated data";
    std::string name = b.sound >= 0 ? soundfile(b.sound) : songfile(-1 - b.sound);
    testsupport::write_file(dir.file(name), std::vector<uint8_t>(500, 'x'));

    // The title's button wait, then a key for the message.
    host::HeadlessHost h("wait 5\nclick 100 100\nwait 30\nkey 13\n", 1);
    host::install(&h);
    kit::reset();
    int status = game_main();
    host::install(nullptr);

    EXPECT_EQ(status, 0);
    EXPECT_NE(h.console_text().find(std::string(b.message) + "\n\nPress any key to continue..\n\n"), std::string::npos)
        << h.console_text();
    EXPECT_FALSE(kit::graphics_mode) << "the shut-down ran";

    // The last frame shown is the message, white on black at the top left.
    int lit = 0, other = 0;
    for (int i = 0; i < 320 * 200; ++i) {
        if (h.page0()[i] == 15)
            ++lit;
        else if (h.page0()[i] != 0)
            ++other;
    }
    EXPECT_GT(lit, 100);
    EXPECT_EQ(other, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, PlayErrors,
                         ::testing::Values(Broken{"title song", -1 - 2, "DWS: Pointer does not point to a .DWM\n"},
                                           Broken{"menu song", -1 - 0, "DWS: Pointer does not point to a .DWM\n"},
                                           Broken{"greeting", 5, "DWS: Pointer does not point to a .DWD\n"}),
                         [](const ::testing::TestParamInfo<Broken>& i) { return std::to_string(i.index); });

}  // namespace
