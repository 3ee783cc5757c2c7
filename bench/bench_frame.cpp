// SPDX-License-Identifier: MIT
// The kit's share of the game's frames: one interactive frame (background to
// composition page, pointer, composition page to the screen) and one board
// redraw on the background page, both on a host that does nothing.
//
// The board redraw reads the sprites and faces of the generated data files
// from the current directory: run it from build/data.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "host/headless.h"
#include "host/host.h"
#include "match/state.h"
#include "screen/board.h"
#include "screen/kit.h"

namespace {

void start_screen() {
    kit::reset();
    host::install(nullptr);
    fg_setmode(20);
    fg_setpage(2);
}

// A 9 x 9 board half full and two computer characters scoring 30 each,
// the position the redraw benchmarks start from.
void halffullboard() {
    boardsize = 9;
    centx = centy = 4;
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 9; ++y) board[x][y] = static_cast<int16_t>((x + y) % 4 == 0 ? -1 : (x * y) % 2);
    for (int k = 0; k < 4; ++k) playertype[k][pt::type] = -1;
    for (int k = 0; k < 2; ++k) {
        playertype[k][pt::type] = 0;
        playertype[k][pt::rosterindex] = static_cast<int16_t>(3 + k);
        playertype[k][pt::mood] = 2;
        playertype[k][pt::moodchange] = 0;
        winstat[k] = 0;
        score[k] = 30;
    }
}

}  // namespace

static void BM_InteractiveFrame(benchmark::State& state) {
    start_screen();
    for (int i = 0; i < kit::page_size; ++i) kit::pages[2][i] = static_cast<uint8_t>(i * 7 + i / 320);
    for (int i = 0; i < 400; ++i) pic20[0][i] = static_cast<uint8_t>(i % 3 ? 15 : 0);
    fg_setpage(1);
    for (auto _ : state) {
        int x, y, buttons;
        fg_copypage(2, 1);
        fg_mousepos(&x, &y, &buttons);
        printmouse(x + 160, y + 100);
        fg_copypage(1, 0);
        benchmark::DoNotOptimize(kit::pages[0][0]);
    }
    kit::reset();
}
BENCHMARK(BM_InteractiveFrame)->Unit(benchmark::kMicrosecond);

// A 9 x 9 board half full, two computer characters with their faces read
// from the enemy roster on every redraw, as the match does it.
static void BM_BoardRedraw(benchmark::State& state) {
    std::FILE* roster = std::fopen("vembrost.dat", "rb");
    std::FILE* sprites = std::fopen("dovka.pic", "rb");
    const bool have = roster && sprites && std::fread(pic20, 1, sizeof pic20, sprites) == sizeof pic20;
    if (roster) std::fclose(roster);
    if (sprites) std::fclose(sprites);
    if (!have) {
        state.SkipWithError("vembrost.dat or dovka.pic missing: run from build/data");
        return;
    }
    start_screen();
    halffullboard();
    board[4][4] = -2;
    for (auto _ : state) {
        fg_setpage(2);
        updatebackground();
        updatepieces();
        fg_setpage(1);
        benchmark::DoNotOptimize(kit::pages[2][0]);
    }
    kit::reset();
}
BENCHMARK(BM_BoardRedraw)->Unit(benchmark::kMicrosecond);

// The same board after one move: a copy, two captures, a score panel and a
// face that change, as the match's redraws see it (only that is drawn).
static void BM_BoardRedrawAfterAMove(benchmark::State& state) {
    std::FILE* sprites = std::fopen("dovka.pic", "rb");
    const bool have = sprites && std::fread(pic20, 1, sizeof pic20, sprites) == sizeof pic20;
    if (sprites) std::fclose(sprites);
    if (!have) {
        state.SkipWithError("dovka.pic missing: run from build/data");
        return;
    }
    start_screen();
    halffullboard();
    int turn = 0;
    for (auto _ : state) {
        const int16_t who = static_cast<int16_t>(turn & 1);
        board[2][2] = board[2][3] = board[3][3] = who;
        score[who] = static_cast<int16_t>(score[who] + 1);
        playertype[who][pt::moodchange] = static_cast<int16_t>(turn % 3 - 1);
        redrawboard();
        benchmark::DoNotOptimize(kit::pages[2][0]);
        ++turn;
    }
    kit::reset();
}
BENCHMARK(BM_BoardRedrawAfterAMove)->Unit(benchmark::kMicrosecond);

// One interactive frame on the headless host (page 2 onto page 1, the
// pointer, page 1 onto page 0 and into the host), against the three page
// copies alone that such a frame cannot do without: the floor.
static void BM_HeadlessFrame(benchmark::State& state) {
    start_screen();
    for (int i = 0; i < kit::page_size; ++i) kit::pages[2][i] = static_cast<uint8_t>(i * 7 + i / 320);
    for (int i = 0; i < 400; ++i) pic20[0][i] = static_cast<uint8_t>(i % 3 ? 15 : 0);
    host::HeadlessHost h("wait 100000000\n", 1);
    host::install(&h);
    fg_setpage(1);
    int n = 0;
    for (auto _ : state) {
        int x, y, buttons;
        fg_copypage(2, 1);
        fg_mousepos(&x, &y, &buttons);
        printmouse(60 + n % 200, 100);
        fg_copypage(1, 0);
        ++n;
    }
    host::install(nullptr);
    kit::reset();
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMicrosecond);

static void BM_PageCopiesOfAFrame(benchmark::State& state) {
    static uint8_t host_page[kit::page_size];
    for (int i = 0; i < kit::page_size; ++i) kit::pages[2][i] = static_cast<uint8_t>(i * 7 + i / 320);
    for (auto _ : state) {
        std::memcpy(kit::pages[1], kit::pages[2], kit::page_size);
        std::memcpy(kit::pages[0], kit::pages[1], kit::page_size);
        std::memcpy(host_page, kit::pages[0], kit::page_size);
        benchmark::DoNotOptimize(host_page);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PageCopiesOfAFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
