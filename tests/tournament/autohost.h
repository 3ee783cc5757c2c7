// SPDX-License-Identifier: MIT
// A headless host for in-process screen tests whose input is decided by the
// test at every mouse poll and keyboard check, from what the program is doing.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "host/headless.h"

namespace testsupport {

struct Poll {
    int x, y, buttons;
};

class AutoHost : public host::HeadlessHost {
public:
    // A script that never ends: the test decides the input.
    explicit AutoHost(uint32_t seed) : HeadlessHost("wait 100000000\n", seed) {}

    // Called at every mouse poll (numbered from 0).
    std::function<Poll(int)> input;
    // Called when the program looks for a key and none is queued: a key code
    // to deliver now, or -1.
    std::function<int()> key;
    std::deque<int> keys;
    int polls = 0;
    // A test that runs away ends with this status instead of hanging.
    uint64_t frame_limit = 3000000;

    void mouse(int& x, int& y, int& buttons) override {
        HeadlessHost::mouse(x, y, buttons);
        guard();
        if (input) {
            Poll p = input(polls);
            x = p.x;
            y = p.y;
            buttons = p.buttons;
        }
        polls++;
    }
    bool kbhit() override {
        if (!keys.empty()) return true;
        if (key) {
            int k = key();
            if (k >= 0) {
                keys.push_back(k);
                return true;
            }
        }
        bool any = HeadlessHost::kbhit();
        guard();
        return any;
    }
    int getch() override {
        if (keys.empty() && !kbhit()) throw host::ProgramExit{98};
        int k = keys.front();
        keys.pop_front();
        return k;
    }
    void present(const uint8_t* page0, const uint8_t* palette) override {
        HeadlessHost::present(page0, palette);
        guard();
    }

private:
    void guard() {
        if (frames() > frame_limit) throw host::ProgramExit{99};
    }
};

}  // namespace testsupport
