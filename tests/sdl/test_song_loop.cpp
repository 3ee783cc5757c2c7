// SPDX-License-Identifier: MIT
// How a rendered song plays on, frame by frame (no device needed): a
// repeating song turns from the end of its second pass to the start of it
// without a seam, then plays the second pass as it was rendered; a song that
// plays once is its frames in order, then silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/sdl/song_loop.h"

namespace {

// A pass whose length is no whole number of the tone's periods, so the
// second pass ends at another phase than it starts with: jumping straight
// back would click. Left a sine, right a cosine of another period.
constexpr uint64_t pass = 1000, blend = 882;  // blend: 20 ms at 44.1 kHz
constexpr double amplitude = 20000;

std::vector<int16_t> tone(uint64_t frames) {
    std::vector<int16_t> pcm(2 * frames);
    for (uint64_t i = 0; i < frames; ++i) {
        pcm[2 * i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * double(i) / 31.9)));
        pcm[2 * i + 1] = int16_t(std::lround(amplitude * std::cos(2 * M_PI * double(i) / 43.1)));
    }
    return pcm;
}

struct Frame {
    int left, right;
};

std::vector<Frame> play(const std::vector<int16_t>& pcm, uint64_t ready, bool loops, uint64_t frames) {
    std::vector<Frame> out(frames);
    for (uint64_t p = 0; p < frames; ++p)
        host::song_frame_at(pcm.data(), pcm.size() / 2, ready, pass, loops, p, out[p].left, out[p].right);
    return out;
}

int step(const std::vector<Frame>& s, uint64_t i, bool right) {
    return std::abs(right ? s[i].right - s[i - 1].right : s[i].left - s[i - 1].left);
}

TEST(SongLoop, ARepeatingSongTurnsWithoutASeamAndThenFollowsItsSecondPass) {
    const std::vector<int16_t> pcm = tone(2 * pass + blend);
    const uint64_t total = pcm.size() / 2;
    const std::vector<Frame> s = play(pcm, total, true, 6 * pass);
    for (bool right : {false, true}) {
        SCOPED_TRACE(right ? "right" : "left");
        // The largest step inside the second pass as rendered.
        int largest = 0;
        for (uint64_t i = pass + 1; i < 2 * pass; ++i) largest = std::max(largest, step(s, i, right));
        // Jumping straight back would be a seam: the test can tell.
        const int jump = std::abs(right ? pcm[2 * pass + 1] - pcm[4 * pass - 1] : pcm[2 * pass] - pcm[4 * pass - 2]);
        ASSERT_GT(jump, 2 * largest);
        // Across every turn and through the blend after it, no step is larger
        // than the pass's own, but for the blend's drift from one tone to the
        // other (at most the full swing over the blend's length per frame).
        const int drift = int(2 * amplitude / double(blend)) + 1;
        for (uint64_t turn = 2 * pass; turn < 6 * pass; turn += pass) {
            SCOPED_TRACE(turn);
            EXPECT_LE(step(s, turn, right), largest);
            for (uint64_t i = turn + 1; i < turn + blend; ++i) ASSERT_LE(step(s, i, right), largest + drift) << i;
        }
    }
    // After the blend, each repeat is the second pass exactly.
    for (uint64_t turn = 2 * pass; turn < 6 * pass; turn += pass)
        for (uint64_t q = blend; q < pass; ++q) {
            ASSERT_EQ(s[turn + q].left, pcm[2 * (pass + q)]) << turn + q;
            ASSERT_EQ(s[turn + q].right, pcm[2 * (pass + q) + 1]) << turn + q;
        }
    // Up to the first turn, the two passes as rendered.
    for (uint64_t p = 0; p < 2 * pass; ++p) ASSERT_EQ(s[p].left, pcm[2 * p]) << p;
}

TEST(SongLoop, WhatIsNotRenderedYetOrLiesPastTheEndIsSilence) {
    const std::vector<int16_t> pcm = tone(2 * pass + blend);
    struct Case {
        const char* what;
        bool loops;
        uint64_t ready, from, to;  // frames from..to-1 are silent
    } cases[] = {
        {"a song that plays once, past its end", false, 2 * pass + blend, 2 * pass + blend, 4 * pass},
        {"a song that plays once, past what is rendered", false, pass / 2, pass / 2, 2 * pass},
        {"a repeating song, past what is rendered", true, pass / 2, pass / 2, 2 * pass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Frame> s = play(pcm, c.ready, c.loops, c.to);
        for (uint64_t p = 0; p < c.from; ++p) ASSERT_EQ(s[p].left, pcm[2 * p]) << p;
        for (uint64_t p = c.from; p < c.to; ++p) {
            ASSERT_EQ(s[p].left, 0) << p;
            ASSERT_EQ(s[p].right, 0) << p;
        }
    }
}

// A song rendered into the store as the loader does it (a chunk when the
// ring has room, the song playing meanwhile) plays the same frames as the
// same song rendered whole, whether it repeats or plays once, and holds
// only the ring and what repeats.
TEST(SongLoop, TheStorePlaysWhatTheWholeRenderingPlays) {
    const std::vector<int16_t> pcm = tone(2 * pass + blend);
    const uint64_t total = pcm.size() / 2, ring = 256, chunk = 64;
    for (bool loops : {true, false}) {
        SCOPED_TRACE(loops ? "repeating" : "played once");
        host::SongStore store(total, loops ? pass : total, ring);
        EXPECT_EQ(store.bytes(), (ring + (loops ? total - pass : 0)) * 2 * sizeof(int16_t));
        const std::vector<Frame> whole = play(pcm, total, loops, 5 * pass);
        uint64_t ready = 0;
        for (uint64_t p = 0; p < 5 * pass; ++p) {
            // The loader renders ahead as far as the ring lets it, and never
            // past a frame not yet played.
            while (ready < total && store.may_render_to(std::min(total, ready + chunk), p)) {
                for (uint64_t i = ready; i < std::min(total, ready + chunk); ++i) {
                    store.frame(i)[0] = pcm[2 * i];
                    store.frame(i)[1] = pcm[2 * i + 1];
                }
                ready = std::min(total, ready + chunk);
            }
            int left, right;
            host::song_frame_from([&store](uint64_t i) { return store.frame(i); }, total, ready, pass, loops, p, left,
                                  right);
            ASSERT_EQ(left, whole[p].left) << p;
            ASSERT_EQ(right, whole[p].right) << p;
        }
        EXPECT_EQ(ready, total);
    }
}

}  // namespace
