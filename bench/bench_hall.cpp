// SPDX-License-Identifier: MIT
// The hall of fame over a full player roster of 100 records: the ranking of
// the ten best (ten passes over every record, each one a file read), the
// screen, its tune, the click that ends it and the freeing of the retired
// characters outside the ten, on the headless host.
//
// It runs in a copy of the data files (the current directory's: run it from
// build/data, or set TURNCOAT_DATA) with a made-up roster.
#include <benchmark/benchmark.h>

#include "bench/playdir.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/startup.h"
#include "host/headless.h"
#include "host/host.h"
#include "roster/files.h"
#include "roster/roster.h"
#include "screen/kit.h"
#include "support/records.h"  // the record layout the tests name (tests/support)

namespace {

bool start(benchmark::State& state) {
    static bool started = false;
    if (started) return true;
    if (!benchsupport::enter_playdir(state)) return false;
    started = true;
    return true;
}

void put16(std::vector<uint8_t>& b, size_t at, int v) {
    b[at] = static_cast<uint8_t>(v & 0xff);
    b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xff);
}

// 100 characters with scores in a scrambled order; every ninth retired.
std::vector<uint8_t> roster100() {
    std::vector<uint8_t> b(records::playerat(100), 0);
    put16(b, 0, 100);
    for (int k = 0; k < 100; k++) {
        const size_t at = records::playerat(k);
        std::snprintf(reinterpret_cast<char*>(&b[at]), 20, "Player %d", k);
        put16(b, at + records::playerfield(pt::careerscore), (k * 37) % 100 * 10);
        put16(b, at + records::playerfield(pt::active), k % 9 == 0 ? -2 : 0);
    }
    return b;
}

void BM_hall_of_fame_100(benchmark::State& state) {
    if (!start(state)) return;
    const std::vector<uint8_t> roster = roster100();
    for (auto _ : state) {
        state.PauseTiming();
        if (std::FILE* f = std::fopen(playerroster, "wb")) {
            std::fwrite(roster.data(), 1, roster.size(), f);
            std::fclose(f);
        }
        host::HeadlessHost h("press left\nwait 3\nrelease left\nwait 3\npress left\n", 1);
        host::install(&h);
        initialize();
        fg_setpage(1);
        fg_justify(0, -1);
        state.ResumeTiming();
        viewhall();
        state.PauseTiming();
        deinitialize();
        host::install(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_hall_of_fame_100)->Unit(benchmark::kMillisecond);

// The ranking's reads alone, eleven passes over the 100 records: each record
// read from the file (an open, a seek, a read and a close each), against the
// roster read whole once and each record taken from its bytes (what the hall
// of fame does, held to the file reads by the roster files' tests).
void write_roster100() {
    const std::vector<uint8_t> roster = roster100();
    if (std::FILE* f = std::fopen(playerroster, "wb")) {
        std::fwrite(roster.data(), 1, roster.size(), f);
        std::fclose(f);
    }
}

void BM_ranking_reads_from_the_file(benchmark::State& state) {
    if (!start(state)) return;
    write_roster100();
    for (auto _ : state)
        for (int pass = 0; pass < 11; pass++)
            for (int i = 0; i < 100; i++) loadyplayer(0, i);
}
BENCHMARK(BM_ranking_reads_from_the_file)->Unit(benchmark::kMillisecond);

void BM_ranking_reads_from_the_whole_roster(benchmark::State& state) {
    if (!start(state)) return;
    write_roster100();
    for (auto _ : state) {
        std::vector<uint8_t> roster;
        playerrosterbytes(roster);
        for (int pass = 0; pass < 11; pass++)
            for (int i = 0; i < 100; i++) loadyplayerfrom(roster, 0, i);
    }
}
BENCHMARK(BM_ranking_reads_from_the_whole_roster)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
