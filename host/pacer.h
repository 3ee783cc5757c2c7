// SPDX-License-Identifier: MIT
// The 70 Hz beat of the presents, on the program's own clock (a counter of
// `freq` ticks a second), not the display's vsync. Deadlines are counted from
// the start of the beat, so sleeping a little long never drifts; a program
// that falls more than a frame behind starts a fresh beat rather than rushing
// to catch up. The desktop window and the browser tab keep the same beat.
#pragma once

#include <cstdint>

namespace host {

struct Pacer {
    uint64_t freq;
    uint64_t base = 0;  // tick of frame 0 of the current beat
    uint64_t n = 0;     // frames of the beat so far
    bool running = false;

    // Ticks to wait before showing the frame due at `now` (0: show it at once).
    uint64_t wait(uint64_t now) {
        uint64_t deadline = due();
        if (!running || now > deadline + freq / 70) {
            running = true;
            base = now;
            n = 1;
            return 0;
        }
        ++n;
        return now < deadline ? deadline - now : 0;
    }

    // The tick the next frame is due at (while the beat runs).
    uint64_t due() const { return base + n * freq / 70; }

    // The next frame starts a fresh beat: after a wait of its own (an idle
    // window), or when input asks a beat that ran ahead back to the clock.
    void restart() { running = false; }
};

}  // namespace host
