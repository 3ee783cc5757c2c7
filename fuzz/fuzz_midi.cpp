// SPDX-License-Identifier: MIT
// Song files are outside data: the MIDI reader must take any bytes.
#include <cstddef>
#include <cstdint>

#include "host/midi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::MidiSong song;
    if (host::parse_midi(data, size, song)) {
        for (size_t i = 1; i < song.events.size(); ++i) {
            if (song.events[i - 1].time_us > song.events[i].time_us) __builtin_trap();
        }
        if (!song.events.empty() && song.events.back().time_us > song.length_us) __builtin_trap();
    } else if (!song.events.empty() || song.length_us != 0) {
        __builtin_trap();
    }
    return 0;
}
