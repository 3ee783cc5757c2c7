// SPDX-License-Identifier: MIT
// Small sound and song files written by the tests themselves.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace soundfix {

inline void put16le(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void put32le(std::vector<uint8_t>& b, uint32_t v) {
    put16le(b, v & 0xFFFF);
    put16le(b, v >> 16);
}
// Byte by byte: g++ 12 warns falsely about vector::insert of a few bytes.
inline void put(std::vector<uint8_t>& b, std::initializer_list<uint8_t> bytes) {
    for (uint8_t v : bytes) b.push_back(v);
}
inline void tag(std::vector<uint8_t>& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
}

struct WavForm {
    uint32_t rate = 11025;
    uint16_t format = 1;  // PCM
    uint16_t channels = 1;
    uint16_t bits = 8;
    bool extra_chunk = false;  // a LIST chunk (odd length, padded) before the data
};

// A RIFF/WAVE file with `samples` bytes of PCM data (a quiet square wave).
inline std::vector<uint8_t> wav(size_t samples, const WavForm& f = {}) {
    std::vector<uint8_t> b;
    tag(b, "RIFF");
    put32le(b, 0);  // patched below
    tag(b, "WAVE");
    tag(b, "fmt ");
    put32le(b, 16);
    put16le(b, f.format);
    put16le(b, f.channels);
    put32le(b, f.rate);
    put32le(b, f.rate * f.channels * f.bits / 8);
    put16le(b, uint16_t(f.channels * f.bits / 8));
    put16le(b, f.bits);
    if (f.extra_chunk) {
        tag(b, "LIST");
        put32le(b, 3);
        put(b, {'a', 'b', 'c', 0});
    }
    tag(b, "data");
    put32le(b, uint32_t(samples));
    for (size_t i = 0; i < samples; ++i) b.push_back((i / 20) % 2 ? 112 : 144);
    if (samples & 1) b.push_back(128);
    uint32_t riff = uint32_t(b.size() - 8);
    for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(riff >> (8 * i));
    return b;
}

// A format 0 Standard MIDI File at 480 ticks a quarter and 120 a minute (a
// tick is 1/960 s): a program change, then one note held for `ms`
// milliseconds, then the end of the track.
inline std::vector<uint8_t> midi(uint32_t ms, uint8_t program = 80) {
    std::vector<uint8_t> trk;
    auto vlq = [&](uint32_t v) {
        uint8_t tmp[5];
        int n = 0;
        tmp[n++] = v & 0x7F;
        while (v >>= 7) tmp[n++] = uint8_t(0x80 | (v & 0x7F));
        while (n) trk.push_back(tmp[--n]);
    };
    vlq(0);
    put(trk, {0xC0, program});
    vlq(0);
    put(trk, {0x90, 60, 100});
    vlq(ms * 960 / 1000);
    put(trk, {0x80, 60, 0});
    vlq(0);
    put(trk, {0xFF, 0x2F, 0x00});

    std::vector<uint8_t> b;
    tag(b, "MThd");
    put(b, {0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0});
    tag(b, "MTrk");
    uint32_t n = uint32_t(trk.size());
    put(b, {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    for (uint8_t v : trk) b.push_back(v);
    return b;
}

}  // namespace soundfix
