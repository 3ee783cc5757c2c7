// SPDX-License-Identifier: MIT
// The headless runner's clock, and what every host says about sound and song
// status.
//
// Time is virtual: 1/70 s a frame, delay(ms) ms, 1 ms a sound or song status
// poll. A sample is heard for its length at its rate; a song for its length
// times its count, or for ever when the count is 0 or less. The runner keeps
// this clock, and a host that records a session keeps the same one so that
// every decision the program takes falls at the same poll in the replay.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// The one sound and the song as their status polls see them, on a clock of
// microseconds the owner keeps (the virtual clock below, or the browser's
// wall clock): a new sound cuts the one before, a sound of no length or rate
// is over at once, and a song plays its length `count` times, or for ever
// when `count` is 0 or less.
class SoundStatus {
public:
    void sample_play(uint64_t now_us, size_t length, int rate) {
        sample_on_ = length > 0 && rate > 0;
        if (sample_on_) sample_end_ = now_us + static_cast<uint64_t>(length) * 1000000 / static_cast<uint64_t>(rate);
    }
    void sample_stop() { sample_on_ = false; }
    bool sample_playing(uint64_t now_us) {
        if (sample_on_ && now_us >= sample_end_) sample_on_ = false;
        return sample_on_;
    }

    void song_play(uint64_t now_us, uint64_t length_us, int count) {
        song_on_ = true;
        song_forever_ = count <= 0;
        song_end_ = now_us + length_us * static_cast<uint64_t>(count > 0 ? count : 0);
    }
    void song_stop() { song_on_ = false; }
    bool song_playing(uint64_t now_us) {
        if (song_on_ && !song_forever_ && now_us >= song_end_) song_on_ = false;
        return song_on_;
    }

    void stop_all() { sample_on_ = song_on_ = false; }

private:
    bool sample_on_ = false;
    uint64_t sample_end_ = 0;
    bool song_on_ = false, song_forever_ = false;
    uint64_t song_end_ = 0;
};

class VirtualClock {
public:
    uint64_t frames = 0;
    uint64_t extra_us = 0;  // delays and status polls

    uint64_t now_us() const { return frames * 1000000 / 70 + extra_us; }

    void delay(int ms) {
        if (ms > 0) extra_us += static_cast<uint64_t>(ms) * 1000;
    }

    void sample_play(size_t length, int rate) { status_.sample_play(now_us(), length, rate); }
    void sample_stop() { status_.sample_stop(); }
    // A status poll: it takes 1 ms.
    bool sample_playing() {
        extra_us += 1000;
        return status_.sample_playing(now_us());
    }

    void song_play(uint64_t length_us, int count) { status_.song_play(now_us(), length_us, count); }
    void song_stop() { status_.song_stop(); }
    // A status poll: it takes 1 ms.
    bool song_playing() {
        extra_us += 1000;
        return status_.song_playing(now_us());
    }

    void audio_close() { status_.stop_all(); }

private:
    SoundStatus status_;
};

}  // namespace host
