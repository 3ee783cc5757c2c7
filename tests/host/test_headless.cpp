// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/headless.h"
#include "host/midi.h"

using host::HeadlessHost;
using host::ProgramExit;

namespace {

uint8_t page[320 * 200];
uint8_t pal[768];

void present(HeadlessHost& h) { h.present(page, pal); }

int buttons(HeadlessHost& h) {
    int x, y, b;
    h.mouse(x, y, b);
    return b;
}

// How many passes of a loop see the left button down before it comes up
// again; `presents` chooses a loop that draws each pass or one that only polls.
int passes_seen_down(const std::string& script, bool presents) {
    HeadlessHost h(script, 1);
    int down = 0;
    for (int pass = 0; pass < 50; ++pass) {
        if (buttons(h) & 1) ++down;
        if (presents) present(h);
    }
    return down;
}

}  // namespace

TEST(HeadlessClock, PresentsAndLonePollsAreFrames) {
    HeadlessHost h("", 1);
    present(h);
    EXPECT_EQ(h.frames(), 1u);
    buttons(h);  // follows a present: the same frame
    EXPECT_EQ(h.frames(), 1u);
    buttons(h);  // nothing presented since the last poll: a frame of its own
    buttons(h);
    EXPECT_EQ(h.frames(), 3u);
    present(h);
    present(h);
    EXPECT_EQ(h.frames(), 5u);
}

TEST(HeadlessClock, FramesAre70PerSecondWithoutDrift) {
    HeadlessHost h("", 1);
    present(h);
    EXPECT_EQ(h.now_us(), 14285u);
    for (int i = 1; i < 70 * 60; ++i) present(h);
    EXPECT_EQ(h.now_us(), 60000000u);  // a minute of frames is exactly a minute
}

TEST(HeadlessClock, DelaysAndStatusPollsAdvanceTheClock) {
    HeadlessHost h("", 1);
    h.delay(250);
    EXPECT_EQ(h.now_us(), 250000u);
    h.sample_playing();
    h.song_playing();
    h.song_playing();
    EXPECT_EQ(h.now_us(), 253000u);
    h.delay(0);
    h.delay(-5);
    EXPECT_EQ(h.now_us(), 253000u);
    EXPECT_EQ(h.frames(), 0u);
}

TEST(HeadlessScript, HeldButtonIsSeenByExactlyTheWaitedPasses) {
    struct Case {
        const char* script;
        bool presents;
        int down;
    } cases[] = {
        {"press left\nwait 2\nrelease left\n", true, 2},
        {"press left\nwait 2\nrelease left\n", false, 2},
        {"press left\nwait 5\nrelease left\n", true, 5},
        {"click 10 10\n", true, 2},
        {"click 10 10\n", false, 2},
        {"click 10 10 right\n", true, 0},
        // Pressed and released before the program looked: still seen once.
        {"press left\nrelease left\n", true, 1},
        {"press left\nrelease left\n", false, 1},
        {"wait 3\npress left\nrelease left\nwait 4\npress left\nwait 1\nrelease left\n", true, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(passes_seen_down(c.script, c.presents), c.down) << c.script << " presents=" << c.presents;
    }
}

TEST(HeadlessScript, MoveAndDragPlaceThePointerClampedToTheLimits) {
    HeadlessHost h("move 400 -5\nwait 1\nmove 0 0\nwait 1\ndrag 100 100 200 150\n", 1);
    int x, y, b;
    h.mouse(x, y, b);
    EXPECT_EQ(x, 319);
    EXPECT_EQ(y, 0);
    h.set_mouse_limits(69, 247, 10, 189);
    h.mouse(x, y, b);
    EXPECT_EQ(x, 69);
    EXPECT_EQ(y, 10);
    std::vector<std::tuple<int, int, int>> seen;
    for (int i = 0; i < 7; ++i) {
        h.mouse(x, y, b);
        seen.emplace_back(x, y, b);
    }
    std::vector<std::tuple<int, int, int>> expect = {{100, 100, 1}, {100, 100, 1}, {200, 150, 1}, {200, 150, 1},
                                                     {200, 150, 0}, {200, 150, 0}, {200, 150, 0}};
    EXPECT_EQ(seen, expect);
}

TEST(HeadlessScript, SyncHoldsUntilTheNextMousePoll) {
    HeadlessHost h("sync\nkey 65\n", 1);
    for (int i = 0; i < 100; ++i) {
        present(h);
        ASSERT_FALSE(h.kbhit()) << "frame " << i;
    }
    buttons(h);
    EXPECT_TRUE(h.kbhit());
    EXPECT_EQ(h.getch(), 65);
}

TEST(HeadlessScript, SyncRunAtAPollWaitsForTheFollowingPoll) {
    HeadlessHost h("wait 1\nsync\npress left\n", 1);
    EXPECT_EQ(buttons(h), 0);
    EXPECT_EQ(buttons(h), 0);  // frame 1: the wait ends and the sync runs
    EXPECT_EQ(buttons(h), 1);
}

TEST(HeadlessScript, WaitMsHoldsByTheVirtualClock) {
    HeadlessHost h("wait-ms 100\nkey 65\n", 1);
    int presents = 0;
    while (!h.kbhit()) {
        present(h);
        ++presents;
    }
    EXPECT_EQ(presents, 7);  // frame 7 is at 100000 us

    HeadlessHost d("wait-ms 100\nkey 66\n", 1);
    present(d);
    d.delay(100);
    EXPECT_FALSE(d.kbhit());  // the time has come, but lines run only at a frame
    present(d);
    EXPECT_EQ(d.getch(), 66);
}

TEST(HeadlessScript, KeysQueueUntilRead) {
    HeadlessHost h("type Hi!\nkey esc\nkey 200\n", 1);
    present(h);
    std::vector<int> got;
    while (h.kbhit()) got.push_back(h.getch());
    EXPECT_EQ(got, (std::vector<int>{'H', 'i', '!', 27, 200}));
}

TEST(HeadlessScript, GetchRunsFramesUntilAKeyArrives) {
    HeadlessHost h("wait 30\nkey 13\n", 1);
    EXPECT_EQ(h.getch(), 13);
    EXPECT_EQ(h.frames(), 30u);
}

TEST(HeadlessScript, AKeyboardOnlyLoopStillMovesFrameByFrame) {
    HeadlessHost h("wait 10\nkey 32\n", 1);
    int polls = 0;
    while (!h.kbhit()) ++polls;
    EXPECT_EQ(h.frames(), 10u);
    EXPECT_EQ(polls, 10);
}

TEST(HeadlessScript, ExhaustionEndsTheProgramWithStatus3) {
    struct Case {
        const char* script;
        uint64_t frames;
    } cases[] = {{"", 20000}, {"wait 100\n", 20100}, {"key 65\nwait 5\n", 20005}};
    for (const Case& c : cases) {
        HeadlessHost h(c.script, 1);
        testing::internal::CaptureStderr();
        int status = -1;
        try {
            for (int i = 0; i < 100000; ++i) present(h);
        } catch (const ProgramExit& e) {
            status = e.status;
        }
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 3) << c.script;
        EXPECT_EQ(h.frames(), c.frames) << c.script;
        EXPECT_EQ(err, "script ended while the program waits for input\n");
        // The shut-down that follows is not cut short again at once, and a
        // key wait on the way out returns instead of hanging.
        for (int i = 0; i < 100; ++i) present(h);
        h.getch();
    }
}

TEST(HeadlessScript, ExhaustedKeyWaitEndsToo) {
    HeadlessHost h("", 1);
    testing::internal::CaptureStderr();
    EXPECT_THROW(h.getch(), ProgramExit);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(h.frames(), 20000u);
}

TEST(HeadlessScript, FinishedOnlyWhenTheLastHoldHasPassed) {
    HeadlessHost h("key 1\nwait 3\n", 1);
    EXPECT_FALSE(h.script_finished());
    EXPECT_EQ(h.next_line(), 1);
    present(h);
    EXPECT_EQ(h.next_line(), 0);
    EXPECT_FALSE(h.script_finished());
    for (int i = 0; i < 3; ++i) present(h);
    EXPECT_TRUE(h.script_finished());
    EXPECT_EQ(HeadlessHost("\nwait 2\nsync\nshot x\n", 1).next_line(), 4);  // waits are not reported
}

TEST(HeadlessSound, SamplesEndAfterTheirLength) {
    HeadlessHost h("", 1);
    std::vector<uint8_t> pcm(11025);
    h.sample_play(pcm.data(), pcm.size(), 11025, 100);  // one second
    uint64_t start = h.now_us();
    while (h.sample_playing()) {
    }
    EXPECT_GE(h.now_us(), start + 1000000);
    EXPECT_LT(h.now_us(), start + 1001000 + 1);
    EXPECT_EQ(h.samples_started(), 1);
}

TEST(HeadlessSound, ANewSampleCutsThePreviousOne) {
    HeadlessHost h("", 1);
    std::vector<uint8_t> pcm(8000);
    h.sample_play(pcm.data(), pcm.size(), 8000, 100);
    h.delay(900);
    h.sample_play(pcm.data(), 800, 8000, 100);  // 100 ms from now
    uint64_t start = h.now_us();
    while (h.sample_playing()) {
    }
    EXPECT_LT(h.now_us(), start + 101000 + 1);
    h.sample_play(pcm.data(), pcm.size(), 8000, 100);
    h.sample_stop();
    EXPECT_FALSE(h.sample_playing());
    h.sample_play(pcm.data(), 0, 8000, 100);
    EXPECT_FALSE(h.sample_playing());
}

TEST(HeadlessSound, SongsEndOnceOrNever) {
    HeadlessHost h("", 1);
    host::MidiSong song;
    song.length_us = 2500000;
    ASSERT_TRUE(h.song_play(song, 1));
    uint64_t start = h.now_us();
    h.delay(2400);
    EXPECT_TRUE(h.song_playing());
    h.delay(100);
    EXPECT_FALSE(h.song_playing());
    EXPECT_GE(h.now_us(), start + 2500000);

    ASSERT_TRUE(h.song_play(song, 0));
    h.delay(3600 * 1000);
    EXPECT_TRUE(h.song_playing());
    h.song_stop();
    EXPECT_FALSE(h.song_playing());
    EXPECT_EQ(h.songs_started(), 2);
}

TEST(HeadlessHost, SmallServices) {
    HeadlessHost h("", 1234);
    EXPECT_EQ(h.clock_seed(), 1234u);
    EXPECT_TRUE(h.audio_open());
    h.set_audio_available(false);
    EXPECT_FALSE(h.audio_open());
    testing::internal::CaptureStdout();
    h.console_write("DIG support not found\n");
    h.console_write("x");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DIG support not found\nx");
    EXPECT_EQ(h.console_text(), "DIG support not found\nx");
}

TEST(HeadlessHost, KeepsThePageAsPresentedAndThePaletteInForce) {
    HeadlessHost h("", 1);
    std::vector<uint8_t> p(320 * 200, 7), c(768, 0);
    c[3 * 7] = 63;
    h.present(p.data(), c.data());
    p[0] = 9;  // the program's buffer changes later: not shown until presented
    c[3 * 7] = 10;
    h.palette_changed(c.data());
    EXPECT_EQ(h.page0()[0], 7);
    EXPECT_EQ(h.palette()[3 * 7], 10);
    EXPECT_EQ(h.frames(), 1u);  // a palette change is not a frame
}

TEST(HeadlessHost, BadScriptIsRefusedAtOnce) {
    try {
        HeadlessHost h("wait 1\nmove 1\n", 1);
        FAIL();
    } catch (const host::ScriptError& e) {
        EXPECT_EQ(e.line, 2);
    }
}

TEST(HeadlessSound, WaitingForARepeatingSongEndsTheRunInsteadOfHanging) {
    HeadlessHost h("", 1);
    host::MidiSong song;
    song.length_us = 1000000;
    h.song_play(song, 0);
    testing::internal::CaptureStderr();
    int polls = 0;
    try {
        while (h.song_playing()) ++polls;
        FAIL();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 3);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(polls, 600000 - 1);
}

TEST(HeadlessScript, ASeedLineReplacesTheGivenSeed) {
    host::HeadlessHost with("seed 77\nwait 1\n", 5);
    EXPECT_EQ(with.clock_seed(), 77u);
    host::HeadlessHost without("wait 1\n", 5);
    EXPECT_EQ(without.clock_seed(), 5u);
}

// A `sync` is bounded only where the screen has stopped showing anything new:
// a match between computers that reads only the keyboard (for Escape) and
// shows a new board every few frames plays on for as long as it lasts; a
// screen that stands still ends the run 10,000 frames after its last change,
// saying what the program waits for.
TEST(HeadlessScript, SyncBoundSparesAScreenThatKeepsChangingAndEndsOneThatStandsStill) {
    struct Case {
        const char* what;
        int reads;  // 0 the keyboard, 1 a song's status, 2 nothing
        const char* says;
    };
    // clang-format off
    const Case cases[] = {
        {"a screen reading only the keyboard", 0, "it reads only the keyboard, so it waits for a key"},
        {"a screen waiting for a song", 1, "it waits for a sound or song to end"},
        {"a screen reading nothing", 2, "it shows frames without reading the mouse or the keyboard"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessHost h("sync\n", 1);
        std::memset(page, 0, sizeof page);
        // 52,000 frames of a long match (for the first case): a new board
        // every 8 frames.
        for (uint32_t f = 0; f < (c.reads == 0 ? 52000u : 800u); ++f) {
            if (f % 8 == 0) std::memcpy(page + 1000, &f, sizeof f);
            ASSERT_NO_THROW(present(h)) << "frame " << f;
            if (c.reads == 0) h.kbhit();
            if (c.reads == 1) h.song_playing();
        }
        // Then the result stands still.
        testing::internal::CaptureStderr();
        uint64_t still = 0;
        try {
            for (; still < 20000; ++still) {
                present(h);
                if (c.reads == 0) h.kbhit();
                if (c.reads == 1) h.song_playing();
            }
        } catch (const ProgramExit& e) {
            EXPECT_EQ(e.status, 3);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(still, 9992u) << "ended 10,000 frames after the last new board, 8 frames before these";
        EXPECT_NE(err.find("line 1: sync has waited 10000 frames for a mouse poll that does not come, with nothing "
                           "new on the screen: " +
                           std::string(c.says)),
                  std::string::npos)
            << err;
    }
}
