// SPDX-License-Identifier: MIT
// The name of a song's pre-rendered recording.
//
// The browser has no synthesizer, so the songs are rendered ahead at build
// time (host/web/render_songs.cpp) and the page looks them up by a hash of the
// song as the sound kit hands it to the host: the same parsed events give the
// same key on both sides, whatever file they came from.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/midi.h"

namespace host {

inline std::string song_key(const MidiSong& song) {
    uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
    auto mix = [&h](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            h ^= (v >> (8 * i)) & 0xFFu;
            h *= 0x100000001b3ull;
        }
    };
    mix(song.length_us, 4);
    mix(static_cast<uint32_t>(song.events.size()), 4);
    for (const MidiEvent& e : song.events) {
        mix(e.time_us, 4);
        mix(e.status, 1);
        mix(e.data1, 1);
        mix(e.data2, 1);
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

}  // namespace host
