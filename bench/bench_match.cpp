// SPDX-License-Identifier: MIT
// A whole match between two computer characters on the headless host, as the
// game plays it: the start screen and its click, every turn with its
// animations and sounds on the virtual clock, the result with both records
// written back, and the click that ends it. Goal: well under 100 ms.
//
// It plays in a copy of the data files (the result writes the enemy roster):
// those of the current directory (run it from build/data), or of the
// directory named by TURNCOAT_DATA.
#include <benchmark/benchmark.h>

#include "bench/playdir.h"

#include <time.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/filecache.h"
#include "common/random.h"
#include "frame/startup.h"
#include "host/headless.h"
#include "host/host.h"
#include "match/match.h"
#include "roster/files.h"
#include "screen/board.h"
#include "screen/kit.h"

namespace {

bool started = false;

// A play directory of our own, with the program started in it.
bool start(benchmark::State& state) {
    if (started) return true;
    if (!benchsupport::enter_playdir(state)) return false;
    try {
        initialize();
    } catch (const host::ProgramExit&) {
        state.SkipWithError("the data files are incomplete");
        return false;
    }
    started = true;
    return true;
}

void seatcomputer(int k, int index) {
    loadplayer(k, index);
    playertype[k][pt::type] = 0;
    playertype[k][pt::rosterindex] = static_cast<int16_t>(index);
    playertype[k][pt::mood] = 2;
    playertype[k][pt::moodchange] = 0;
    winstat[k] = 0;
    piecechange[k][0] = piecechange[k][1] = 0;
    colorpiece(k, playertype[k][pt::red], playertype[k][pt::green], playertype[k][pt::blue]);
}

// The start button, then the result screen's fresh click.
const char* const match_script = "click 160 186\nsync\nclick 160 100\nwait 3\nclick 160 100\nwait 3\nclick 160 100\n";

// Empty slots, then the computer characters the seed picks, on a board of
// the given size; the game's random numbers start from the same seed.
void seatmatch(int size, int players, uint32_t seed) {
    for (int k = 0; k < 4; k++) {
        for (int f = 0; f < 26; f++) playertype[k][f] = -1;
        piececolor[k] = -1;
    }
    for (int k = 0; k < players; k++) seatcomputer(k, static_cast<int>((seed + 5 * k) % 18));
    numplay = static_cast<int16_t>(players);
    boardsize = static_cast<int16_t>(size);
    srand15(seed);
}

// Arguments: board size, then the number of computer characters.
void BM_headless_match(benchmark::State& state) {
    if (!start(state)) return;
    const int size = static_cast<int>(state.range(0)), players = static_cast<int>(state.range(1));
    uint32_t seed = 1;
    long frames = 0, matches = 0;
    for (auto _ : state) {
        host::HeadlessHost h(match_script, seed);
        host::install(&h);
        seatmatch(size, players, seed++);
        try {
            mainloop(1);
        } catch (const host::ProgramExit& e) {
            state.SkipWithError(("the match ended the program with status " + std::to_string(e.status)).c_str());
        }
        frames += static_cast<long>(h.frames());
        matches++;
        host::install(nullptr);
    }
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames) / static_cast<double>(matches ? matches : 1));
}
BENCHMARK(BM_headless_match)->Args({9, 2})->Args({18, 2})->Args({18, 4})->Unit(benchmark::kMillisecond);

double thread_cpu_us() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// The same matches against the floor of their frames: each frame the game
// shows copies a whole page three times (background onto the composition
// page, that onto page 0, page 0 into the host), so the match's CPU per frame
// is set against as many of those three copies, timed in the same run on
// this thread's CPU clock. Counters: frame_us, copies_us, ratio, and the
// cached files' reads, looks and status calls per match, and its frames.
void BM_headless_match_per_frame(benchmark::State& state) {
    if (!start(state)) return;
    const int size = static_cast<int>(state.range(0)), players = static_cast<int>(state.range(1));
    static uint8_t host_page[kit::page_size];
    uint32_t seed = 1;
    double match_us = 0, copies_us = 0;
    long frames = 0;
    const uint64_t reads0 = filecache::disk_reads(), looks0 = filecache::looks();
    for (auto _ : state) {
        host::HeadlessHost h(match_script, seed);
        host::install(&h);
        seatmatch(size, players, seed++);
        const double t0 = thread_cpu_us();
        try {
            mainloop(1);
        } catch (const host::ProgramExit& e) {
            state.SkipWithError(("the match ended the program with status " + std::to_string(e.status)).c_str());
        }
        const double t1 = thread_cpu_us();
        const long n = static_cast<long>(h.frames());
        host::install(nullptr);
        for (long i = 0; i < n; ++i) {
            std::memcpy(kit::pages[1], kit::pages[2], kit::page_size);
            std::memcpy(kit::pages[0], kit::pages[1], kit::page_size);
            std::memcpy(host_page, kit::pages[0], kit::page_size);
            benchmark::DoNotOptimize(host_page);
            benchmark::ClobberMemory();
        }
        const double t2 = thread_cpu_us();
        match_us += t1 - t0;
        copies_us += t2 - t1;
        frames += n;
    }
    const double f = frames ? double(frames) : 1.0;
    state.counters["frame_us"] = match_us / f;
    state.counters["copies_us"] = copies_us / f;
    state.counters["ratio"] = copies_us > 0 ? match_us / copies_us : 0.0;
    // What the cache of faces, frames and effects still costs: reads of
    // the files and looks at them, per match.
    const double m = state.iterations() ? double(state.iterations()) : 1.0;
    state.counters["file_reads"] = double(filecache::disk_reads() - reads0) / m;
    state.counters["file_looks"] = double(filecache::looks() - looks0) / m;
    state.counters["frames"] = f / m;
}
BENCHMARK(BM_headless_match_per_frame)->Args({18, 4})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
