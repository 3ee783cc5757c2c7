// SPDX-License-Identifier: MIT
// The SDL audio path for real: SDL2_mixer on SDL's dummy driver (which plays
// in real time, silently) and FluidSynth with the small General MIDI
// soundfont. Waits here are bounded polls of a few hundred milliseconds.
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/midi.h"
#include "host/sdl/sdl_audio.h"
#include "sound/fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const small_soundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

std::atomic<int> peak{0};
std::atomic<long> mixed_frames{0};

// Watches what the mixer sends to the device.
void postmix(void*, Uint8* stream, int len) {
    const Sint16* s = reinterpret_cast<const Sint16*>(stream);
    int p = peak.load();
    for (int i = 0; i < len / 2; ++i) p = std::max(p, std::abs(int(s[i])));
    peak = p;
    mixed_frames += len / 4;
}

class SdlAudioTest : public ::testing::Test {
protected:
    host::SdlAudio audio;

    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (std::FILE* f = std::fopen(small_soundfont, "rb"))
            std::fclose(f);
        else
            GTEST_SKIP() << small_soundfont << " is not installed";
        ASSERT_TRUE(audio.open(small_soundfont));
        Mix_SetPostMix(postmix, nullptr);
        peak = 0;
    }
    void TearDown() override {
        if (audio.is_open()) Mix_SetPostMix(nullptr, nullptr);
        audio.close();
    }

    static host::MidiSong song(uint32_t ms) {
        std::vector<uint8_t> file = soundfix::midi(ms);
        host::MidiSong s;
        EXPECT_TRUE(host::parse_midi(file.data(), file.size(), s));
        return s;
    }
    // Milliseconds until `still` turns false, polling every 2 ms; -1 when it
    // is still true after `limit_ms`.
    template <class F>
    static int ms_until_false(F still, int limit_ms) {
        auto t0 = Clock::now();
        for (;;) {
            int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
            if (!still()) return ms;
            if (ms > limit_ms) return -1;
            SDL_Delay(2);
        }
    }
    void play_sound(uint32_t rate, size_t samples) {
        std::vector<uint8_t> w = soundfix::wav(samples, soundfix::WavForm{rate});
        audio.sample_play(w.data() + 44, samples, int(rate));  // the PCM behind the header
    }
};

TEST_F(SdlAudioTest, ASoundPlaysAndEnds) {
    play_sound(8000, 1200);  // 150 ms
    EXPECT_TRUE(audio.sample_playing());
    int ms = ms_until_false([&] { return audio.sample_playing(); }, 1000);
    EXPECT_GE(ms, 100);
    EXPECT_LE(ms, 400);
    EXPECT_GT(peak.load(), 1000) << "the sound reached the device";
}

TEST_F(SdlAudioTest, ANewSoundCutsTheOldOne) {
    play_sound(11025, 22050);  // two seconds
    SDL_Delay(50);
    play_sound(11025, 551);  // 50 ms
    int ms = ms_until_false([&] { return audio.sample_playing(); }, 1500);
    EXPECT_GE(ms, 0) << "the long sound was not cut";
    EXPECT_LE(ms, 300);
    audio.sample_stop();
    EXPECT_FALSE(audio.sample_playing());
}

TEST_F(SdlAudioTest, AOneShotSongReportsItsEndAtItsLastEvent) {
    ASSERT_TRUE(audio.song_play(song(300), 1));
    EXPECT_TRUE(audio.song_playing());
    int ms = ms_until_false([&] { return audio.song_playing(); }, 2000);
    ASSERT_GE(ms, 0) << "the song did not end";
    EXPECT_GE(ms, 250);
    EXPECT_LE(ms, 400) << "no lingering after the last event";
    EXPECT_GT(peak.load(), 500) << "the synthesizer was heard";
    EXPECT_LT(peak.load(), 32767) << "the music clips";
}

TEST_F(SdlAudioTest, ALoopingSongKeepsPlayingUntilStopped) {
    ASSERT_TRUE(audio.song_play(song(100), 0));
    EXPECT_EQ(ms_until_false([&] { return audio.song_playing(); }, 350), -1);
    // The note is struck again on every pass: the output is not silent at
    // the end of the wait.
    peak = 0;
    SDL_Delay(150);
    EXPECT_GT(peak.load(), 500);
    audio.song_stop();
    EXPECT_FALSE(audio.song_playing());
}

TEST_F(SdlAudioTest, ANewSongTakesOverAtOnce) {
    ASSERT_TRUE(audio.song_play(song(5000), 0));
    SDL_Delay(50);
    ASSERT_TRUE(audio.song_play(song(200), 1));
    int ms = ms_until_false([&] { return audio.song_playing(); }, 2000);
    EXPECT_GE(ms, 150);
    EXPECT_LE(ms, 300);
}

// Without a soundfont the music is silent but keeps its time, so a wait for
// the end of a song still ends.
TEST(SdlAudioNoSoundfont, SongsStillEnd) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    host::SdlAudio audio;
    ASSERT_TRUE(audio.open(""));
    std::vector<uint8_t> file = soundfix::midi(200);
    host::MidiSong s;
    ASSERT_TRUE(host::parse_midi(file.data(), file.size(), s));
    ASSERT_TRUE(audio.song_play(s, 1));
    auto t0 = Clock::now();
    while (audio.song_playing() && Clock::now() - t0 < std::chrono::seconds(2)) SDL_Delay(2);
    EXPECT_FALSE(audio.song_playing());
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(400));
    audio.close();
}

TEST(SdlAudioNoDevice, OpenFailsWithoutAUsableDriver) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    host::SdlAudio audio;
    EXPECT_FALSE(audio.open(""));
    EXPECT_FALSE(audio.is_open());
    // Everything is harmless on a closed device.
    audio.sample_play(nullptr, 0, 8000);
    EXPECT_FALSE(audio.sample_playing());
    EXPECT_FALSE(audio.song_playing());
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
