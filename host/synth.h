// SPDX-License-Identifier: MIT
// The synthesizer's settings and event dispatch, shared by the desktop's
// music (host/sdl/sdl_audio.cpp) and the songs rendered ahead of time for the
// browser edition (host/web/render_songs.cpp), so both sound the same: the
// same rate, gain and channels, no reverb or chorus, the same channel reset
// at a song's start and the same event handling.
#pragma once

#include <fluidsynth.h>

#include <cstdint>

#include "host/midi.h"

namespace host::synth {

constexpr int rate = 22050;
constexpr float gain = 0.35f;
constexpr int midi_channels = 16;

inline void configure(fluid_settings_t* s) {
    fluid_settings_setnum(s, "synth.sample-rate", rate);
    fluid_settings_setnum(s, "synth.gain", gain);
    fluid_settings_setint(s, "synth.lock-memory", 0);
    fluid_settings_setint(s, "synth.midi-channels", midi_channels);
    fluid_settings_setint(s, "synth.reverb.active", 0);
    fluid_settings_setint(s, "synth.chorus.active", 0);
}

inline void dispatch(fluid_synth_t* synth, const MidiEvent& e) {
    int ch = e.status & 0x0F;
    switch (e.status & 0xF0) {
        case 0x80: fluid_synth_noteoff(synth, ch, e.data1); break;
        case 0x90:
            if (e.data2 == 0)
                fluid_synth_noteoff(synth, ch, e.data1);
            else
                fluid_synth_noteon(synth, ch, e.data1, e.data2);
            break;
        case 0xA0: fluid_synth_key_pressure(synth, ch, e.data1, e.data2); break;
        case 0xB0: fluid_synth_cc(synth, ch, e.data1, e.data2); break;
        case 0xC0: fluid_synth_program_change(synth, ch, e.data1); break;
        case 0xD0: fluid_synth_channel_pressure(synth, ch, e.data1); break;
        case 0xE0: fluid_synth_pitch_bend(synth, ch, e.data1 | (e.data2 << 7)); break;
        default: break;
    }
}

inline void reset_all_channels(fluid_synth_t* synth) {
    for (int ch = 0; ch < midi_channels; ++ch) {
        fluid_synth_all_sounds_off(synth, ch);
        fluid_synth_cc(synth, ch, 64, 0);              // sustain off
        fluid_synth_cc(synth, ch, 121, 0);             // reset controllers
        if (ch != 9) fluid_synth_cc(synth, ch, 0, 0);  // bank 0 (the drums keep theirs)
        fluid_synth_cc(synth, ch, 7, 100);
        fluid_synth_cc(synth, ch, 10, 64);
        fluid_synth_pitch_bend(synth, ch, 8192);
        fluid_synth_program_change(synth, ch, 0);
    }
}

inline int16_t to_s16(float v) {
    float s = v * 32767.0f;
    if (s > 32767.0f) return 32767;
    if (s < -32768.0f) return -32768;
    return static_cast<int16_t>(s);
}

}  // namespace host::synth
