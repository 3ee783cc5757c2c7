// SPDX-License-Identifier: MIT
// Standard MIDI File reader. The bytes come from a data file, so every read is
// bounds-checked and anything that is not a well-formed format 0 or 1 file is
// refused rather than half-read.
#include "host/midi.h"

#include <algorithm>
#include <limits>

namespace host {
namespace {

// A byte cursor over [p, end) that fails instead of reading past the end.
struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    bool ok = true;

    size_t left() const { return static_cast<size_t>(end - p); }
    uint8_t byte() {
        if (p >= end) {
            ok = false;
            return 0;
        }
        return *p++;
    }
    uint32_t be(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | byte();
        return v;
    }
    // Variable-length quantity: at most four bytes (28 bits).
    uint32_t vlq() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b = byte();
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
    void skip(size_t n) {
        if (n > left()) {
            ok = false;
            p = end;
        } else {
            p += n;
        }
    }
};

struct TickEvent {
    uint64_t tick;
    MidiEvent ev;
};

struct TempoChange {
    uint64_t tick;
    uint32_t us_per_quarter;
};

// Reads one track chunk's body. Channel events go to `events`, tempo changes
// to `tempos`; `end_tick` is the track's last tick (its end-of-track event).
bool read_track(Reader r, std::vector<TickEvent>& events, std::vector<TempoChange>& tempos, uint64_t& end_tick) {
    uint64_t tick = 0;
    uint8_t running = 0;
    while (r.left() > 0) {
        tick += r.vlq();
        uint8_t status = r.byte();
        if (!r.ok) return false;
        if (status < 0x80) {
            // Running status: the byte is the first data byte of a repeated message.
            if (running == 0) return false;
            --r.p;
            status = running;
        }
        if (status == 0xFF) {
            uint8_t type = r.byte();
            uint32_t len = r.vlq();
            if (!r.ok || len > r.left()) return false;
            if (type == 0x51 && len == 3) {
                uint32_t tempo = (uint32_t{r.p[0]} << 16) | (uint32_t{r.p[1]} << 8) | r.p[2];
                if (tempo == 0) return false;
                tempos.push_back({tick, tempo});
            }
            r.skip(len);
            running = 0;
            if (type == 0x2F) {
                end_tick = tick;
                return true;
            }
        } else if (status == 0xF0 || status == 0xF7) {
            uint32_t len = r.vlq();
            if (!r.ok || len > r.left()) return false;
            r.skip(len);
            running = 0;
        } else if (status >= 0xF0) {
            return false;  // system common / real-time messages do not belong in a file
        } else {
            running = status;
            uint8_t kind = status & 0xF0;
            uint8_t d1 = r.byte();
            uint8_t d2 = 0;
            if (kind != 0xC0 && kind != 0xD0) d2 = r.byte();
            if (!r.ok || d1 >= 0x80 || d2 >= 0x80) return false;
            events.push_back({tick, MidiEvent{0, status, d1, d2}});
        }
        end_tick = tick;
    }
    // A track without its end-of-track event: accept what was read.
    return r.ok;
}

}  // namespace

bool parse_midi(const uint8_t* data, size_t size, MidiSong& out) {
    out = MidiSong{};
    if (!data) return false;
    Reader r{data, data + size};

    if (r.left() < 14 || r.be(4) != 0x4D546864) return false;  // "MThd"
    uint32_t hlen = r.be(4);
    if (hlen < 6 || hlen > r.left()) return false;
    uint32_t format = r.be(2);
    uint32_t ntracks = r.be(2);
    uint32_t division = r.be(2);
    r.skip(hlen - 6);
    if (format > 1 || ntracks == 0 || (format == 0 && ntracks != 1) || division == 0) return false;

    // Microseconds per tick: tempo-based (ticks per quarter note), or fixed by
    // SMPTE frames (negative frame rate in the high byte, ticks per frame low).
    bool smpte = division & 0x8000;
    uint64_t smpte_ticks_per_s = 0;
    if (smpte) {
        int fps = -static_cast<int8_t>(division >> 8);
        uint32_t tpf = division & 0xFF;
        if (fps <= 0 || tpf == 0) return false;
        smpte_ticks_per_s = static_cast<uint64_t>(fps) * tpf;
    }

    std::vector<TickEvent> events;
    std::vector<TempoChange> tempos;
    uint64_t last_tick = 0;
    uint32_t found = 0;
    while (found < ntracks) {
        if (r.left() < 8) return false;
        uint32_t id = r.be(4);
        uint32_t len = r.be(4);
        if (len > r.left()) return false;
        if (id == 0x4D54726B) {  // "MTrk"
            uint64_t end_tick = 0;
            if (!read_track(Reader{r.p, r.p + len}, events, tempos, end_tick)) return false;
            last_tick = std::max(last_tick, end_tick);
            ++found;
        }
        r.skip(len);  // unknown chunks are skipped
    }

    // Events of all tracks in time order; equal times keep file order.
    std::stable_sort(events.begin(), events.end(),
                     [](const TickEvent& a, const TickEvent& b) { return a.tick < b.tick; });
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });

    // Tick -> microseconds through the tempo map (120 beats a minute until the
    // first tempo event). Each segment keeps its start in microseconds times
    // the division, so no rounding accumulates.
    struct Segment {
        uint64_t tick;
        uint32_t tempo;
        unsigned __int128 num;
    };
    std::vector<Segment> segs{{0, 500000, 0}};
    for (const TempoChange& t : tempos) {
        const Segment& s = segs.back();
        segs.push_back({t.tick, t.us_per_quarter, s.num + static_cast<unsigned __int128>(t.tick - s.tick) * s.tempo});
    }
    auto to_us = [&](uint64_t tick) -> uint32_t {
        unsigned __int128 us = 0;
        if (smpte) {
            us = static_cast<unsigned __int128>(tick) * 1000000u / smpte_ticks_per_s;
        } else {
            auto it = std::upper_bound(segs.begin(), segs.end(), tick,
                                       [](uint64_t t, const Segment& s) { return t < s.tick; });
            const Segment& s = *(it - 1);
            us = (s.num + static_cast<unsigned __int128>(tick - s.tick) * s.tempo) / division;
        }
        constexpr uint32_t cap = std::numeric_limits<uint32_t>::max();
        return us > cap ? cap : static_cast<uint32_t>(us);
    };

    out.events.reserve(events.size());
    for (TickEvent& e : events) {
        e.ev.time_us = to_us(e.tick);
        out.events.push_back(e.ev);
    }
    out.length_us = to_us(last_tick);
    return true;
}

}  // namespace host
