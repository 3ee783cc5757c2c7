// SPDX-License-Identifier: MIT
// A Standard MIDI File, read into one time-ordered list of channel events.
//
// Both hosts need it: the SDL host plays the events through FluidSynth, the
// headless host only needs the song's length to end a song on its clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

struct MidiEvent {
    uint32_t time_us;  // from the start of the song
    uint8_t status;    // 0x80..0xEF (channel voice messages only)
    uint8_t data1;
    uint8_t data2;
};

struct MidiSong {
    std::vector<MidiEvent> events;  // sorted by time, stable for equal times
    uint32_t length_us = 0;         // time of the last event (end of track)
};

// Parse a Standard MIDI File (format 0 or 1). Returns false, leaving `out`
// empty, when the bytes are not one. Tempo changes are applied; meta and
// system-exclusive events are dropped.
bool parse_midi(const uint8_t* data, size_t size, MidiSong& out);

// One pass of a song in frames at `rate`, as the desktop's synthesizer times
// it: up to its last event or its end of track, whichever is later.
inline uint64_t song_frames(const MidiSong& song, int rate) {
    uint64_t last = song.length_us;
    for (const MidiEvent& e : song.events)
        if (e.time_us > last) last = e.time_us;
    return last * static_cast<uint64_t>(rate) / 1000000;
}

}  // namespace host
