// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "host/headless.h"
#include "host/input_core.h"
#include "host/pacer.h"
#include "host/recorder.h"
#include "host/script.h"
#include "host/virtual_clock.h"

using host::InputCore;
using host::InputEvent;
using host::InputPoint;

namespace {

// The host calls a program makes, as a string: P present, M mouse poll,
// K keyboard poll (a key found is read). What it reads comes back one entry
// a call.
struct Reads {
    std::vector<std::string> seen;
    bool operator==(const Reads&) const = default;
};

void PrintTo(const Reads& r, std::ostream* os) {
    for (const std::string& s : r.seen) *os << s << " ";
}

// A host on the core alone, as the hosts use it.
struct CoreHost {
    InputCore core;
    std::string call(char c) {
        switch (c) {
            case 'P':
                core.present();
                core.frame();
                return "P";
            case 'M': {
                core.mouse_point(core.mouse_poll());
                int x, y, b;
                core.read_mouse(x, y, b);
                return "M" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(b);
            }
            default: {
                core.start();
                bool hit = core.has_key();
                if (!hit && core.empty_key_poll()) {
                    core.frame();
                    hit = core.has_key();
                }
                return hit ? "K" + std::to_string(core.take_key()) : "K-";
            }
        }
    }
};

std::string headless_call(host::HeadlessHost& h, char c) {
    static uint8_t page[320 * 200], pal[768];
    switch (c) {
        case 'P': h.present(page, pal); return "P";
        case 'M': {
            int x, y, b;
            h.mouse(x, y, b);
            return "M" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(b);
        }
        default: return h.kbhit() ? "K" + std::to_string(h.getch()) : "K-";
    }
}

Reads on_headless(const std::string& script, const std::string& calls) {
    host::HeadlessHost h(script, 1);
    Reads r;
    for (char c : calls) r.seen.push_back(headless_call(h, c));
    return r;
}

// The script's input fed to a bare core through the door.
Reads fed(const std::string& script, const std::string& calls) {
    CoreHost h;
    for (const host::TimedInput& t : host::session_input(host::parse_script(script))) h.core.feed(t);
    Reads r;
    for (char c : calls) r.seen.push_back(h.call(c));
    return r;
}

// Which calls of the sequence were frames.
std::string frames_of(const std::string& calls) {
    InputCore core;
    std::string out;
    for (char c : calls) {
        bool frame = c == 'P' ? (core.present(), true) : c == 'M' ? core.mouse_poll() : core.empty_key_poll();
        out += frame ? '1' : '0';
    }
    return out;
}

std::string random_calls(std::mt19937& rng, int n) {
    const char ops[] = "PPMMMK";
    std::string s;
    for (int i = 0; i < n; ++i) s += ops[rng() % 6];
    return s;
}

}  // namespace

TEST(InputCore, WhatCountsAsAFrame) {
    struct Case {
        const char* calls;
        const char* frames;
    } cases[] = {
        {"M", "0"},            // the start counts as a present
        {"K", "0"},            // and as a read of the input
        {"PMM", "101"},        // a poll after a present is in its frame; the next one is a frame
        {"MMM", "011"},        // a loop that only waits for a button
        {"KKK", "011"},        // a loop that only reads the keyboard
        {"PKK", "101"},        // a present is a read of the input
        {"MKK", "001"},        // and so is a mouse poll
        {"PMKPMK", "100100"},  // a screen that draws, polls the mouse and the keyboard each pass
        {"MKMK", "0010"},
    };
    for (const Case& c : cases) EXPECT_EQ(frames_of(c.calls), c.frames) << c.calls;
}

TEST(InputCore, APressReleasedBeforeThePollStillReadsOnce) {
    struct Case {
        std::vector<InputEvent> before;  // input before each poll (one vector per poll)
        std::vector<std::vector<InputEvent>> between;
        std::vector<int> reads;
    };
    auto press = InputEvent::press, release = InputEvent::release;
    Case cases[] = {
        {{}, {{press(1), release(1)}, {}}, {1, 0}},              // a quick tap
        {{}, {{press(1)}, {}, {release(1)}, {}}, {1, 1, 0, 0}},  // held for two polls
        {{}, {{press(2)}, {press(1)}, {release(2), release(1)}}, {2, 3, 0}},
        {{press(1)}, {{release(1), press(1), release(1)}, {}}, {1, 0}},
    };
    for (const Case& c : cases) {
        InputCore core;
        for (const InputEvent& e : c.before) core.input(e);
        int x, y, b;
        core.read_mouse(x, y, b);
        std::vector<int> reads;
        for (const auto& events : c.between) {
            for (const InputEvent& e : events) core.input(e);
            core.read_mouse(x, y, b);
            reads.push_back(b);
        }
        EXPECT_EQ(reads, c.reads);
    }
}

TEST(InputCore, KeysQueueInTypingOrderUntilRead) {
    InputCore core;
    EXPECT_FALSE(core.has_key());
    for (int k : {int('a'), 13, 200, 27}) core.input(InputEvent::key(k));
    std::vector<int> got;
    while (core.has_key()) got.push_back(core.take_key());
    EXPECT_EQ(got, (std::vector<int>{'a', 13, 200, 27}));
}

TEST(InputCore, ThePointerStartsMidScreenAndStaysInsideTheLimits) {
    InputCore core;
    int x, y, b;
    core.read_mouse(x, y, b);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 100);
    core.set_limits(69, 247, 10, 189);
    EXPECT_TRUE(core.confined());
    struct Case {
        int x, y, want_x, want_y;
    } cases[] = {{400, 100, 247, 100}, {-5, -5, 69, 10}, {100, 500, 100, 189}, {200, 50, 200, 50}};
    for (const Case& c : cases) {
        core.input(InputEvent::move(c.x, c.y));
        core.read_mouse(x, y, b);
        EXPECT_EQ(x, c.want_x) << c.x;
        EXPECT_EQ(y, c.want_y) << c.y;
    }
    // Narrower limits move the pointer at once; wider ones leave it.
    core.set_limits(0, 100, 0, 40);
    EXPECT_EQ(core.x(), 100);
    EXPECT_EQ(core.y(), 40);
    core.set_limits(0, 319, 0, 199);
    EXPECT_FALSE(core.confined());
    EXPECT_EQ(core.x(), 100);
}

TEST(InputCore, TheHostsPointerIsTakenAtThePollsWhenItMoved) {
    InputCore core;
    int hx = 50, hy = 60, taken = 0;
    core.take_pointer_from([&](int& x, int& y) {
        ++taken;
        x = hx;
        y = hy;
        return true;
    });
    core.present();
    core.frame();
    EXPECT_EQ(taken, 0) << "live, a present does not look at the pointer";
    EXPECT_FALSE(core.mouse_poll());
    core.poll();
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(core.x(), 50);
    // Input fed from elsewhere moves the pointer; the host's own, still
    // where it was, does not take it back.
    core.feed({{1, true}, InputEvent::move(200, 20)});
    ASSERT_TRUE(core.mouse_poll());
    core.frame(true);
    EXPECT_EQ(taken, 2);
    EXPECT_EQ(core.x(), 200);
    hx = 51;
    EXPECT_TRUE(core.mouse_poll());
    core.frame(true);
    EXPECT_EQ(core.x(), 51) << "the host's pointer moved";
    EXPECT_EQ(core.y(), 60);
}

namespace {
struct Heard : host::InputListener {
    std::vector<std::pair<InputPoint, std::vector<InputEvent>>> points;
    void took_effect(const InputPoint& at, const std::vector<InputEvent>& events) override {
        points.emplace_back(at, events);
    }
};
}  // namespace

TEST(InputCore, AListenerHoldsLiveInputToTheNextPointAndHearsIt) {
    InputCore core;
    Heard heard;
    core.listen(&heard);
    core.input(InputEvent::key(13));
    core.input(InputEvent::move(160, 100));  // where the pointer is: no move
    EXPECT_FALSE(core.has_key()) << "held back until the program's first look";
    core.start();
    EXPECT_TRUE(core.has_key());
    core.take_key();

    core.present();
    core.frame();  // nothing came: nothing heard
    core.input(InputEvent::press(1));
    core.input(InputEvent::move(10, 20));
    int x, y, b;
    core.read_mouse(x, y, b);
    EXPECT_EQ(b, 0) << "not before the point";
    EXPECT_FALSE(core.mouse_poll());
    core.poll();
    core.read_mouse(x, y, b);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(x, 10);

    core.input(InputEvent::release(1));
    ASSERT_TRUE(core.mouse_poll());
    core.frame(true);

    ASSERT_EQ(heard.points.size(), 3u);
    EXPECT_EQ(heard.points[0].first, (InputPoint{0, false}));
    EXPECT_EQ(heard.points[0].second, (std::vector<InputEvent>{InputEvent::key(13)}));
    EXPECT_EQ(heard.points[1].first, (InputPoint{1, true}));
    EXPECT_EQ(heard.points[1].second, (std::vector<InputEvent>{InputEvent::press(1), InputEvent::move(10, 20)}));
    EXPECT_EQ(heard.points[2].first, (InputPoint{2, false}));
}

TEST(InputCore, TheConsoleKeyIsUsedUpLiveAndLeftOutOfARecording) {
    InputCore live;
    live.input(InputEvent::key('a'));
    live.input(InputEvent::press(1));
    live.input(InputEvent::release(1));
    live.discard_unread();
    int x, y, b;
    live.read_mouse(x, y, b);
    EXPECT_EQ(b, 0);
    EXPECT_FALSE(live.has_key());

    InputCore gated;
    Heard heard;
    gated.listen(&heard);
    gated.input(InputEvent::key('a'));
    gated.start();
    gated.input(InputEvent::key('b'));  // the key that ends the console's wait
    gated.discard_unread();
    gated.present();
    gated.frame();
    EXPECT_EQ(gated.take_key(), 'a') << "what the program holds stays";
    EXPECT_FALSE(gated.has_key());
    EXPECT_EQ(heard.points.size(), 1u);
}

// A session played live with a recorder listening, then its recording
// replayed by the runner and fed to a bare core: every read the same.
TEST(InputCore, ARecordingReplaysTheSameOnTheRunnerAndThroughTheDoor) {
    std::mt19937 rng(21);
    for (int round = 0; round < 40; ++round) {
        const std::string calls = random_calls(rng, 300);
        char* text = nullptr;
        size_t size = 0;
        std::FILE* out = open_memstream(&text, &size);
        ASSERT_NE(out, nullptr);
        Reads live;
        {
            CoreHost h;
            host::SessionRecorder rec(out);
            h.core.listen(&rec);
            for (char c : calls) {
                // Input arrives between any two calls, as events do.
                switch (rng() % 8) {
                    case 0: h.core.input(InputEvent::move(int(rng() % 400) - 40, int(rng() % 260) - 30)); break;
                    case 1: h.core.input(InputEvent::press(1 + int(rng() % 2))); break;
                    case 2: h.core.input(InputEvent::release(1 + int(rng() % 2))); break;
                    case 3: h.core.input(InputEvent::key(int(rng() % 256))); break;
                    default: break;
                }
                live.seen.push_back(h.call(c));
            }
            rec.finish(h.core.frames(), "the end");
        }
        std::fclose(out);
        const std::string script(text, size);
        std::free(text);
        ASSERT_NE(script.find("sync"), std::string::npos) << "a round that tests the polls inside a frame";
        EXPECT_EQ(on_headless(script, calls), live) << calls << "\n" << script;
        EXPECT_EQ(fed(script, calls), live) << calls << "\n" << script;
    }
}

// The door holds input as the runner's `wait` and `sync` hold script lines,
// lone polls and keyboard-only loops included.
TEST(InputCore, FedInputTakesEffectWhereTheRunnerRunsTheSameLines) {
    const char* scripts[] = {
        "press left\nwait 2\nrelease left\n",
        "move 10 10\nwait 1\nmove 20 20\nwait 2\npress right\nrelease right\nwait 1\nsync\nkey 1\n",
        "wait 3\nsync\nkey 65\nwait 0\nkey 66\n",
        "move 300 10\nwait 1\npress left\nwait 5\nrelease left\nwait 2\nsync\nkey esc\n",
        "type hello\nwait 4\nmove 0 0\npress left\nsync\nrelease left\n",
        "sync\npress left\nrelease left\npress right\n",
    };
    std::mt19937 rng(7);
    for (const char* script : scripts) {
        for (int round = 0; round < 30; ++round) {
            const std::string calls = random_calls(rng, 40);
            EXPECT_EQ(fed(script, calls), on_headless(script, calls)) << script << calls;
        }
    }
}

TEST(InputCore, ARecordingReadsAsTheInputOfItsPoints) {
    auto in = host::session_input(
        host::parse_script("seed 4\nkey enter\nwait 3\nmove 5 6\nsync\npress left\nshot x\nwait 2\nrelease left\n"));
    ASSERT_EQ(in.size(), 4u);
    EXPECT_EQ(in[0].at, (InputPoint{0, false}));
    EXPECT_EQ(in[0].event, InputEvent::key(13));
    EXPECT_EQ(in[1].at, (InputPoint{3, false}));
    EXPECT_EQ(in[1].event, InputEvent::move(5, 6));
    EXPECT_EQ(in[2].at, (InputPoint{3, true}));
    EXPECT_EQ(in[3].at, (InputPoint{5, false}));
    for (const char* no_points : {"wait-ms 100\n", "wait 1\nsync\nkey 1\nsync\n", "sync\nwait 0\nsync\n"})
        EXPECT_THROW(host::session_input(host::parse_script(no_points)), host::ScriptError) << no_points;
}

TEST(SoundStatus, SoundsAndSongsEndAfterTheirLengthOnTheOwnersClock) {
    struct Case {
        const char* what;
        bool song;
        uint64_t start, length;  // length: samples at 10 kHz, or microseconds a pass
        int count;
        uint64_t still_on, off;  // times polled: on at the first, off at the second
    } cases[] = {
        {"a clip", false, 1000, 5000, 0, 500999, 501000},
        {"a clip of no length", false, 1000, 0, 0, 0, 1000},
        {"a song once", true, 0, 2000000, 1, 1999999, 2000000},
        {"a song three times", true, 100, 1000, 3, 3099, 3100},
    };
    for (const Case& c : cases) {
        host::SoundStatus s;
        if (c.song) {
            s.song_play(c.start, c.length, c.count);
            if (c.still_on) {
                EXPECT_TRUE(s.song_playing(c.still_on)) << c.what;
            }
            EXPECT_FALSE(s.song_playing(c.off)) << c.what;
        } else {
            s.sample_play(c.start, c.length, 10000);
            if (c.still_on) {
                EXPECT_TRUE(s.sample_playing(c.still_on)) << c.what;
            }
            EXPECT_FALSE(s.sample_playing(c.off)) << c.what;
        }
    }
    host::SoundStatus s;
    for (int count : {0, -1}) {
        s.song_play(0, 1000, count);
        EXPECT_TRUE(s.song_playing(uint64_t(1) << 50)) << "a repeating song plays for ever";
    }
    s.sample_play(0, 100000, 10000);
    s.sample_play(0, 10, 10000);  // a new sound cuts the one before
    EXPECT_FALSE(s.sample_playing(2000));
    s.sample_play(0, 100000, 10000);
    s.stop_all();
    EXPECT_FALSE(s.sample_playing(1));
    EXPECT_FALSE(s.song_playing(1));
}

TEST(Pacer, ARestartedBeatBeginsAtTheNextFrame) {
    host::Pacer p{7000};  // 100 ticks a frame
    p.wait(0);
    p.wait(0);  // ran ahead: the next frame is due at 200
    EXPECT_EQ(p.due(), 200u);
    p.restart();  // input: back to the clock
    EXPECT_EQ(p.wait(10), 0u);
    EXPECT_EQ(p.due(), 110u);
    EXPECT_EQ(p.wait(20), 90u);
}
