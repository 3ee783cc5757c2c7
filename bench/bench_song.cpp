// SPDX-License-Identifier: MIT
// A song change on the game's thread, with the soundfont the game would use
// (the OPL3 one when it is installed), on SDL's dummy audio driver.
//
//   SongChangeCold   the first start of a song on a fresh device (its
//                    instruments' samples load on the loader thread, and
//                    the song starts when they are in)
//   SongChangeWarm   starting a song again later: nothing to load
//   Open             opening the device and the synthesizer (the soundfont
//                    then loads on the loader thread), with the process's
//                    peak memory once it is in
//   EffectLatency    from starting a sound effect to the first buffer with
//                    it handed to the audio driver (SDL's dummy driver: the
//                    device itself adds nothing)
//
// The songs are the game's qzl1..qzl5.dwm from the current directory (run it
// in a play directory or build/data); without them a made-up song with eight
// instruments and drums stands in.
#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/midi.h"
#include "host/sdl/sdl_audio.h"

namespace {

std::vector<uint8_t> read_all(const char* name) {
    std::vector<uint8_t> b;
    if (std::FILE* f = std::fopen(name, "rb")) {
        b.resize(65535);
        b.resize(std::fread(b.data(), 1, b.size(), f));
        std::fclose(f);
    }
    return b;
}

// Format 0, 96 ticks a quarter: a program change on each of eight channels,
// one bar of notes on each, and a drum hit.
std::vector<uint8_t> made_up_song() {
    std::vector<uint8_t> t;
    for (int ch = 0; ch < 8; ++ch) {
        for (uint8_t v : {uint8_t(0), uint8_t(0xC0 | ch), uint8_t(ch * 9 + 1)}) t.push_back(v);
    }
    for (int ch = 0; ch < 8; ++ch)
        for (uint8_t v : {uint8_t(0), uint8_t(0x90 | ch), uint8_t(48 + ch * 3), uint8_t(90)}) t.push_back(v);
    for (uint8_t v : {0, 0x99, 36, 100}) t.push_back(v);
    for (uint8_t v : {0x83, 0x00, 0x89, 36, 0}) t.push_back(v);  // 384 ticks on
    for (int ch = 0; ch < 8; ++ch)
        for (uint8_t v : {uint8_t(0), uint8_t(0x80 | ch), uint8_t(48 + ch * 3), uint8_t(0)}) t.push_back(v);
    for (uint8_t v : {0, 0xFF, 0x2F, 0}) t.push_back(v);
    std::vector<uint8_t> b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
    uint32_t n = uint32_t(t.size());
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(n >> (8 * i)));
    for (uint8_t v : t) b.push_back(v);
    return b;
}

std::vector<host::MidiSong> songs() {
    std::vector<host::MidiSong> out;
    for (int s = 1; s <= 5; ++s) {
        std::string name = "qzl" + std::to_string(s) + ".dwm";
        std::vector<uint8_t> b = read_all(name.c_str());
        host::MidiSong m;
        if (!b.empty() && host::parse_midi(b.data(), b.size(), m)) out.push_back(std::move(m));
    }
    if (out.empty()) {
        std::vector<uint8_t> b = made_up_song();
        host::MidiSong m;
        host::parse_midi(b.data(), b.size(), m);
        out.push_back(std::move(m));
    }
    return out;
}

long peak_kib() {
    long kib = 0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atol(line + 6);
        std::fclose(f);
    }
    return kib;
}

void Open(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string sf = host::find_soundfont();
    for (auto _ : state) {
        host::SdlAudio audio;
        if (!audio.open(sf)) state.SkipWithError("no audio device");
        state.PauseTiming();
        audio.wait_until_loaded();
        state.counters["peak_MiB"] = double(peak_kib()) / 1024.0;
        audio.close();
        state.ResumeTiming();
    }
    state.SetLabel(sf.empty() ? "no soundfont" : sf);
}

void SongChangeCold(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string sf = host::find_soundfont();
    std::vector<host::MidiSong> all = songs();
    size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        host::SdlAudio audio;
        if (!audio.open(sf)) state.SkipWithError("no audio device");
        state.ResumeTiming();
        benchmark::DoNotOptimize(audio.song_play(all[i++ % all.size()], 0));
        state.PauseTiming();
        audio.close();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(all.size()) + " songs, " + (sf.empty() ? "no soundfont" : sf));
}

void SongChangeWarm(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string sf = host::find_soundfont();
    std::vector<host::MidiSong> all = songs();
    host::SdlAudio audio;
    if (!audio.open(sf)) {
        state.SkipWithError("no audio device");
        return;
    }
    for (const host::MidiSong& s : all) audio.song_play(s, 0);
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(audio.song_play(all[i++ % all.size()], 0));
    state.SetLabel(std::to_string(all.size()) + " songs, " + (sf.empty() ? "no soundfont" : sf));
}

// The time the mixer last handed a buffer with sound in it to the driver.
std::atomic<int64_t> heard_ns{0};

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void listen(void*, Uint8* stream, int len) {
    const auto* s = reinterpret_cast<const Sint16*>(stream);
    for (int i = 0; i < len / 2; ++i)
        if (s[i] > 2000 || s[i] < -2000) {
            heard_ns = now_ns();
            return;
        }
}

void EffectLatency(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    host::SdlAudio audio;
    if (!audio.open("")) {
        state.SkipWithError("no audio device");
        return;
    }
    Mix_SetPostMix(listen, nullptr);
    std::vector<uint8_t> pcm(2205);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = (i / 10) % 2 ? 240 : 16;  // a loud square wave
    int k = 0;
    for (auto _ : state) {
        // Start at a different moment of the device's period each time.
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + 3137 * (k++ % 11)));
        heard_ns = 0;
        const int64_t t0 = now_ns();
        audio.sample_play(pcm.data(), pcm.size(), 11025);
        while (heard_ns.load() == 0 && now_ns() - t0 < 500'000'000)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.SetIterationTime(double(heard_ns.load() - t0) / 1e9);
        audio.sample_stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));  // the mixer goes quiet again
    }
    Mix_SetPostMix(nullptr, nullptr);
}

}  // namespace

BENCHMARK(EffectLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40)->Repetitions(1);
BENCHMARK(Open)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SongChangeCold)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(SongChangeWarm)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
