// SPDX-License-Identifier: MIT
// The music's memory over a whole session: the songs the game plays from the
// title to a tournament's end, in the order it plays them, on SDL's dummy
// audio driver with the soundfont the game would use. Its own program, so the
// process's peak (VmHWM) is this session's alone.
//
//   SessionPeak   peak_MiB: the process's peak over the session;
//                 songs_MiB: that peak above the peak once the soundfont is in;
//                 kept_MiB: the resident memory at the tournament's end above
//                 the same point
//
// Each song plays in real time, the whole of it the first time (about three
// minutes for the five) and a second and a half after that. The songs are the game's qzl1..qzl5.dwm from
// the current directory (run it in build/data); without them it says so.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/midi.h"
#include "host/sdl/sdl_audio.h"

namespace {

long status_kib(const char* key) {
    long kib = 0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t n = std::strlen(key);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, key, n) == 0) kib = std::atol(line + n);
        std::fclose(f);
    }
    return kib;
}

bool load_song(int s, host::MidiSong& m) {
    const std::string name = "qzl" + std::to_string(s + 1) + ".dwm";
    std::vector<uint8_t> b(65535);
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return false;
    b.resize(std::fread(b.data(), 1, b.size(), f));
    std::fclose(f);
    return host::parse_midi(b.data(), b.size(), m);
}

void SessionPeak(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string sf = host::find_soundfont();
    // The songs by the game's numbers and how often each plays (0: repeats).
    host::MidiSong song[5];
    const int count[5] = {0, 0, 1, 0, 1};
    for (int s = 0; s < 5; ++s)
        if (!load_song(s, song[s])) {
            state.SkipWithError("the songs qzl1..5.dwm are not in the current directory");
            return;
        }
    // The title's tune and the menu; a single game (its setup, the match)
    // and back to the menu; a tournament of seven matches, the bracket
    // between them, and back to the menu.
    std::vector<int> session = {2, 0, 4, 1, 0, 3};
    for (int m = 0; m < 7; ++m) session.insert(session.end(), {4, 1, 3});
    session.push_back(0);
    for (auto _ : state) {
        host::SdlAudio audio;
        if (!audio.open(sf)) {
            state.SkipWithError("no audio device");
            return;
        }
        audio.wait_until_loaded();
        const long base_peak = status_kib("VmHWM:"), base_rss = status_kib("VmRSS:");
        bool heard[5] = {};
        for (int s : session) {
            audio.song_play(song[s], count[s]);
            // The first time a song plays, the whole of it (and a repeating
            // song's second pass, which it keeps, is rendered by then);
            // later, a short while, as between screens.
            const uint64_t ms = heard[s] ? 1500 : host::song_frames(song[s], 1000) + 1500;
            heard[s] = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
        state.counters["peak_MiB"] = double(status_kib("VmHWM:")) / 1024.0;
        state.counters["songs_MiB"] = double(status_kib("VmHWM:") - base_peak) / 1024.0;
        state.counters["kept_MiB"] = double(status_kib("VmRSS:") - base_rss) / 1024.0;
        audio.close();
    }
    state.SetLabel(sf.empty() ? "no soundfont" : sf);
}

}  // namespace

BENCHMARK(SessionPeak)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
