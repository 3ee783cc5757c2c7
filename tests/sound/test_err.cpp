// SPDX-License-Identifier: MIT
// The sound kit's error display: its texts, error 4's stop, and the message
// in the window when the graphics screen is up.
#include <gtest/gtest.h>

#include <string>

#include "host/headless.h"
#include "screen/kit.h"
#include "sound/err/err.h"

namespace {

const std::string prompt = "\n\nPress any key to continue..\n\n";

class ErrDisplay : public ::testing::Test {
protected:
    void SetUp() override { kit::reset(); }
    void TearDown() override {
        host::install(nullptr);
        kit::reset();
    }
    // The console text of one err_Display on a fresh host.
    std::string shown(uint16_t errornum, int module, const std::string& script = "") {
        host::HeadlessHost h(script, 1);
        host::install(&h);
        err_Display(errornum, module);
        host::install(nullptr);
        return h.console_text();
    }
};

struct Case {
    uint16_t errornum;
    int module;
    std::string text;  // before the prompt
};

TEST_F(ErrDisplay, PrintsTheMessageThenThePrompt) {
    // clang-format off
    const Case cases[] = {
        {0, err_DWS, "DWS: I'm confused!  There is no error number!\n"},
        {1, err_DWS, "DWS: The sound kit was not initialized\n"},
        {8, err_DWS, "DWS: Get rid of your TSR, pal!\n"},
        {10, err_DWS, "DWS: Pointer does not point to a .DWD\n"},
        {11, err_DWS,
         "DWS: Please reconvert this file using the sound converter\n     which came with this library\n"},
        {12, err_DWS, "DWS: An internal error has occured\n     Please report this problem\n"},
        {16, err_DWS, "DWS: Pointer does not point to a .DWM\n"},
        {17, err_DWS,
         "DWS: Please reconvert this file using the music converter\n     which came with this library\n"},
        {18, err_DWS, "DWS: An internal error has occured\n     Please report this problem\n"},
        {19, err_DWS, "DWS: Busy now, please call again later.\n"},
        {20, err_DWS, "DWS: Interrupts are disabled.\n"},
        {21, err_DWS, ""},
        {25, err_DWS, ""},
        {65535, err_DWS, ""},
        {0, err_DWDSP, "DWDSP: I'm confused!  There is no error number!\n"},
        {3, err_DWDSP, "DWDSP: The length is too short to be useable.\n"},
        {4, err_DWDSP, "DWDSP: Can't use the same ptr.\n"},
        {5, err_DWDSP, "DWDSP: I'm confused!  Where am I?  HOW DID I GET HERE?\n       The ERROR number is: 5\n"},
        {7, err_DWDSP, "DWDSP: I'm confused!  Where am I?  HOW DID I GET HERE?\n       The ERROR number is: 7\n"},
        {40000, err_DWDSP,
         "DWDSP: I'm confused!  Where am I?  HOW DID I GET HERE?\n       The ERROR number is: 40000\n"},
        {3, 2, "Unknown module specified!\n"},
        {4, -1, "Unknown module specified!\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("error " + std::to_string(c.errornum) + " module " + std::to_string(c.module));
        EXPECT_EQ(shown(c.errornum, c.module), c.text + prompt);
    }
}

// Every number of the kit's table has its own text (none blank, none
// borrowed from the sample module).
TEST_F(ErrDisplay, EveryKitNumberUpToTwentyHasAText) {
    for (uint16_t n = 0; n <= 20; ++n) {
        if (n == 4) continue;
        std::string text = shown(n, err_DWS);
        SCOPED_TRACE(n);
        EXPECT_EQ(text.rfind("DWS: ", 0), 0u);
        EXPECT_GT(text.size(), prompt.size() + 10);
    }
}

TEST_F(ErrDisplay, UnstableSystemStopsWithoutAPrompt) {
    host::HeadlessHost h("", 1);
    host::install(&h);
    try {
        err_Display(4, err_DWS);
        FAIL() << "err_Display returned after error 4";
    } catch (const host::ProgramExit& e) {
        EXPECT_EQ(e.status, -1);
    }
    EXPECT_EQ(h.console_text(),
              "DWS: The system (or DOS box) is unstable!\n"
              "     If not in a multitasking system, please power down!\n");
}

TEST_F(ErrDisplay, UnstableSystemDuringPlayStaysInTheWindowUntilAKey) {
    fg_setmode(20);
    host::HeadlessHost h("wait 20\nkey 13\n", 1);
    host::install(&h);
    int status = 0;
    try {
        err_Display(4, err_DWS);
    } catch (const host::ProgramExit& e) {
        status = e.status;
    }
    EXPECT_EQ(status, -1);
    EXPECT_GE(h.frames(), 20u);
    EXPECT_EQ(h.console_text().find("Press any key"), std::string::npos);
}

// During play the message is also drawn on the visible page, and the wait
// takes a key or a fresh click in the window.
TEST_F(ErrDisplay, InGraphicsModeTheMessageIsShownAndAClickEndsTheWait) {
    fg_setmode(20);
    // The button is still down from the click that led to the error: only
    // the next press ends the wait.
    host::HeadlessHost h("press left\nwait 5\nrelease left\nwait 30\nclick 10 10\n", 1);
    host::install(&h);
    err_Display(10, err_DWS);
    EXPECT_EQ(h.console_text(), "DWS: Pointer does not point to a .DWD\n" + prompt);
    EXPECT_GE(h.frames(), 35u);
    EXPECT_LT(h.frames(), 45u);

    // Page 0 shows white text in the top rows and nothing lower down.
    int lit_top = 0, lit_bottom = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (h.page0()[y * 320 + x] == 15) (y < 64 ? lit_top : lit_bottom)++;
    EXPECT_GT(lit_top, 100);
    EXPECT_EQ(lit_bottom, 0);
}

TEST_F(ErrDisplay, InGraphicsModeAKeyEndsTheWaitAndIsUsedUp) {
    fg_setmode(20);
    host::HeadlessHost h("wait 3\nkey 65\nwait 10\nkey 66\n", 1);
    host::install(&h);
    err_Display(16, err_DWS);
    // The first key ended the wait; the second is still there for the game.
    for (int i = 0; i < 20 && !h.kbhit(); ++i) {
        int x, y, b;
        h.mouse(x, y, b);
    }
    ASSERT_TRUE(h.kbhit());
    EXPECT_EQ(h.getch(), 66);
}

// A long line is broken at a space so it stays inside the 40 columns.
TEST_F(ErrDisplay, LongLinesAreWrappedInTheWindow) {
    fg_setmode(20);
    host::HeadlessHost h("key 13\n", 1);
    host::install(&h);
    err_Display(17, err_DWS);  // its first line has 58 characters
    // Rows 8..15 hold "DWS: Please reconvert this file using", rows 16..23
    // the rest of the line: both are lit.
    auto row_lit = [&](int y0) {
        int n = 0;
        for (int y = y0; y < y0 + 8; ++y)
            for (int x = 0; x < 320; ++x) n += h.page0()[y * 320 + x] == 15;
        return n;
    };
    EXPECT_GT(row_lit(8), 0);
    EXPECT_GT(row_lit(16), 0);
    EXPECT_GT(row_lit(24), 0);  // "     which came with this library"
}

}  // namespace
