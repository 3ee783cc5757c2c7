// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/midi.h"

using host::MidiSong;
using host::parse_midi;
using Bytes = std::vector<uint8_t>;

namespace {

// Appends the low n bytes of v, most significant first, which is the byte order of every number in
// a MIDI chunk. be(b, 6, 4) adds 00 00 00 06.
void be(Bytes& b, uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The 14-byte header chunk. The values are written as given, without checks, so the refusal tests
// can ask for format 2, no tracks or division 0.
Bytes header(int format, int ntracks, int division) {
    Bytes b = {'M', 'T', 'h', 'd'};
    be(b, 6, 4);
    be(b, static_cast<uint32_t>(format), 2);
    be(b, static_cast<uint32_t>(ntracks), 2);
    be(b, static_cast<uint32_t>(division), 2);
    return b;
}

// Wraps body as a track chunk whose length always matches the bytes. It adds no end-of-track
// event, so the body must bring its own where the test needs one.
void track(Bytes& file, const Bytes& body) {
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    be(file, static_cast<uint32_t>(body.size()), 4);
    file.insert(file.end(), body.begin(), body.end());
}

const Bytes end_of_track = {0x00, 0xFF, 0x2F, 0x00};

// Takes a by value, so the append changes a copy and a constant passed in stays as it was.
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool parse(const Bytes& b, MidiSong& s) { return parse_midi(b.data(), b.size(), s); }

// Format 0 at 96 ticks a quarter: a note at 0, a tempo change to 250,000 us
// a quarter at tick 96, a running-status note-on at 192, a program change
// (one data byte) and a running-status note-off at 288, end at 384.
Bytes small_song() {
    // The first 96 ticks run at the default tempo and take 500,000 us. The remaining three steps
    // of 96 ticks take 250,000 us each, which puts the events at 750,000 and 1,000,000 and the end
    // at 1,250,000.
    Bytes body = {
        0x00, 0x90, 60,   100,                     // t=0     note on (500,000 us a quarter)
        0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,  // t=96    tempo 250,000
        0x60, 0x90, 64,   90,                      // t=192
        0x00, 67,   80,                            // t=192   running status
        0x60, 0xC0, 5,                             // t=288   program change
        0x00, 0xF0, 0x02, 0x01, 0xF7,              // t=288   sysex, skipped
        0x00, 0x80, 60,   0,                       // t=288
        0x60, 0xFF, 0x2F, 0x00,                    // t=384   end of track
    };
    Bytes f = header(0, 1, 96);
    track(f, body);
    return f;
}

}  // namespace

TEST(Midi, TempoChangesAndRunningStatus) {
    MidiSong s;
    // Five events are expected from eight entries: the tempo change, the sysex and the end of
    // track shape the timing or are passed over but are not events. A program change has one data
    // byte, so its data2 must read 0.
    ASSERT_TRUE(parse(small_song(), s));
    struct E {
        uint32_t t;
        uint8_t st, d1, d2;
    };
    // clang-format off
    const E expect[] = {
        {0, 0x90, 60, 100},   {750000, 0x90, 64, 90}, {750000, 0x90, 67, 80},
        {1000000, 0xC0, 5, 0}, {1000000, 0x80, 60, 0},
    };
    // clang-format on
    ASSERT_EQ(s.events.size(), std::size(expect));
    for (size_t i = 0; i < s.events.size(); ++i) {
        EXPECT_EQ(s.events[i].time_us, expect[i].t) << i;
        EXPECT_EQ(s.events[i].status, expect[i].st) << i;
        EXPECT_EQ(s.events[i].data1, expect[i].d1) << i;
        EXPECT_EQ(s.events[i].data2, expect[i].d2) << i;
    }
    // The length comes from the end-of-track event at tick 384, not from the last note at
    // 1,000,000 us.
    EXPECT_EQ(s.length_us, 1250000u);
}

TEST(Midi, FormatOneMergesTracksThroughTheFirstTracksTempoMap) {
    Bytes f = header(1, 2, 480);
    track(f, {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  // 1,000,000 us a quarter
              0x83, 0x60, 0xFF, 0x2F, 0x00});            // end at 480
    // Deltas hold seven bits a byte, high part first: 81 70 is 128 + 112 = 240 ticks and 87 40 is
    // 7 * 128 + 64 = 960. At 480 ticks a quarter and 1,000,000 us a quarter, tick 240 falls at
    // 500,000 us. The default tempo would give 250,000, so this fails if the first track's tempo
    // does not reach the second.
    track(f, {0x00, 0x91, 50,   60,                      // t=0 channel 2
              0x81, 0x70, 0x81, 50,  0,                  // t=240
              0x00, 0x91, 52,   60,                      // t=240: same time, file order kept
              0x87, 0x40, 0x81, 52,  0,                  // t=1200
              0x00, 0xFF, 0x2F, 0x00});
    MidiSong s;
    ASSERT_TRUE(parse(f, s));
    ASSERT_EQ(s.events.size(), 4u);
    EXPECT_EQ(s.events[0].time_us, 0u);
    EXPECT_EQ(s.events[1].time_us, 500000u);
    EXPECT_EQ(s.events[1].status, 0x81);
    EXPECT_EQ(s.events[2].time_us, 500000u);
    EXPECT_EQ(s.events[2].status, 0x91);
    EXPECT_EQ(s.events[3].time_us, 2500000u);
    EXPECT_EQ(s.length_us, 2500000u);  // the longer track ends the song
}

TEST(Midi, UnknownChunksAreSkipped) {
    Bytes f = header(0, 1, 96);
    // A chunk of two data bytes between header and track. The header still announces one track, so
    // the unknown chunk must not be counted as one.
    f.insert(f.end(), {'X', 'y', 'z', 'w', 0, 0, 0, 2, 0xAA, 0xBB});
    track(f, cat({0x00, 0x90, 1, 2}, end_of_track));
    MidiSong s;
    ASSERT_TRUE(parse(f, s));
    EXPECT_EQ(s.events.size(), 1u);
}

TEST(Midi, WhatIsNoStandardMidiFileIsRefused) {
    Bytes good_track = cat({0x00, 0x90, 60, 100}, end_of_track);
    // The file is taken by value and returned, so calls can be nested to add a second track.
    auto with_track = [&](Bytes f, const Bytes& body) {
        track(f, body);
        return f;
    };
    // Apart from the first two, each case builds a header and breaks one rule. The overlong meta
    // event claims 0x40 = 64 bytes and has one; the five-byte delta has four bytes with the
    // continuation bit set, one more than the format permits.
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"a WAV", {'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}},
        {"format 2", with_track(header(2, 1, 96), good_track)},
        {"format 0 with two tracks", with_track(with_track(header(0, 2, 96), good_track), good_track)},
        {"no tracks", header(1, 0, 96)},
        {"division 0", with_track(header(0, 1, 0), good_track)},
        {"track missing", header(1, 2, 96)},
        {"data byte without a status", with_track(header(0, 1, 96), cat({0x00, 60, 100}, end_of_track))},
        {"status byte as data", with_track(header(0, 1, 96), cat({0x00, 0x90, 0x90, 100}, end_of_track))},
        {"system common message", with_track(header(0, 1, 96), cat({0x00, 0xF2, 1, 2}, end_of_track))},
        {"meta longer than the track", with_track(header(0, 1, 96), {0x00, 0xFF, 0x01, 0x40, 'a'})},
        {"five-byte delta",
         with_track(header(0, 1, 96), cat({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 1, 1}, end_of_track))},
        {"tempo zero", with_track(header(0, 1, 96), cat({0x00, 0xFF, 0x51, 0x03, 0, 0, 0}, end_of_track))},
    };
    for (const auto& [name, bytes] : cases) {
        MidiSong s;
        // A value no refused file should leave behind: a failed parse must reset the length, not
        // merely leave the song untouched.
        s.length_us = 99;
        EXPECT_FALSE(parse(bytes, s)) << name;
        EXPECT_TRUE(s.events.empty()) << name;
        EXPECT_EQ(s.length_us, 0u) << name;
    }
    MidiSong s;
    EXPECT_FALSE(parse_midi(nullptr, 10, s));
}

TEST(Midi, EveryCutOfAFileIsReadSafely) {
    Bytes f = small_song();
    // Stops one byte short of the whole file, so each cut is incomplete. The track's stated length
    // then exceeds what is there, even when only the last byte is gone.
    for (size_t n = 0; n < f.size(); ++n) {
        Bytes cut(f.begin(), f.begin() + static_cast<long>(n));  // exact size: overreads are caught by ASan
        MidiSong s;
        EXPECT_FALSE(parse(cut, s)) << n;
    }
}

TEST(Midi, RandomBytesAfterAHeaderNeverCrash) {
    // A fixed seed, so a failing round comes back on the next run.
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        // Even rounds announce format 0 with one track; odd ones announce format 1 with two
        // tracks, though only one follows.
        Bytes f = header(i % 2, 1 + i % 2, 96);
        Bytes body(rng() % 64);
        for (auto& b : body) b = static_cast<uint8_t>(rng());
        track(f, body);
        MidiSong s;
        // Random bytes may happen to form a valid track, so either answer is accepted. What is
        // accepted must still be in time order.
        if (parse(f, s)) {
            for (size_t k = 1; k < s.events.size(); ++k) ASSERT_LE(s.events[k - 1].time_us, s.events[k].time_us);
        }
    }
}

TEST(Midi, SmpteDivisionIsFixedTime) {
    // The high byte 0xE7 is -25 as a signed byte, which marks frame-based time; the low byte 0x28
    // is 40. 25 * 40 gives 1000 ticks a second, whatever the tempo.
    Bytes f = header(0, 1, 0xE728);  // 25 frames a second, 40 ticks a frame: 1 ms a tick
    // The delta 87 68 is 7 * 128 + 104 = 1000 ticks, so the note-off and the end both fall at one
    // second.
    track(f, {0x00, 0x90, 1, 1, 0x87, 0x68, 0x80, 1, 0, 0x00, 0xFF, 0x2F, 0x00});  // t=1000
    MidiSong s;
    ASSERT_TRUE(parse(f, s));
    ASSERT_EQ(s.events.size(), 2u);
    EXPECT_EQ(s.events[1].time_us, 1000000u);
    EXPECT_EQ(s.length_us, 1000000u);
}
