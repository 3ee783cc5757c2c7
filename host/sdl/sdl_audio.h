// SPDX-License-Identifier: MIT
// Audio for the SDL host: digitized sounds through SDL2_mixer, music through
// FluidSynth driven directly behind SDL_mixer's music hook, so the soundfont is
// loaded once at start-up and a song change never stalls the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/midi.h"

namespace host {

// The soundfonts the game looks for, best first (Debian's OPL3 FM one, then
// any General MIDI soundfont that is installed).
std::vector<std::string> soundfont_candidates();
// The first candidate that exists; empty when there is none.
std::string find_soundfont();

class SdlAudio {
public:
    SdlAudio();
    ~SdlAudio();
    // Opens the audio device and the synthesizer with the given soundfont
    // (empty: music stays silent). False when SDL's audio cannot be opened.
    bool open(const std::string& soundfont);
    void close();
    bool is_open() const;
    // Music and effects volume, 0..100 of the game's own levels (after open).
    void set_volumes(int music, int effects);
    // Until the loader thread has the soundfont in (or has given up on it);
    // at once without one (benchmarks and tests).
    void wait_until_loaded();

    // `level`: percent of the effects volume this sound plays at.
    void sample_play(const uint8_t* pcm, size_t length, int rate, int level = 100);
    void sample_stop();
    bool sample_playing();

    bool song_play(const MidiSong& song, int count);
    void song_stop();
    bool song_playing();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace host
