// SPDX-License-Identifier: MIT
// The computer player's cost: the choice of one move on the most crowded
// large board we can build, a whole turn with its animation drawn into
// memory, and a whole computer-against-computer match by the rules.
//
// Goal: a computer turn well under 2 ms, so it never stalls a 70 Hz frame.
// The whole-turn and whole-match benchmarks need the generated data files:
// run from build/data (or name the directory in TURNCOAT_DATA); they only
// read there, and skip themselves without the files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ai/ai.h"
#include "bench/startgame.h"
#include "common/random.h"
#include "frame/startup.h"
#include "host/host.h"
#include "match/rules.h"

namespace {

void computer(int k, int attack, int defend, int jumpw, int jumpbonus, int skill, int defendmin, int threatw,
              int threatmin) {
    for (int f = 0; f < 26; f++) playertype[k][f] = 0;
    playertype[k][pt::type] = 0;
    playertype[k][pt::attackweight] = static_cast<int16_t>(attack);
    playertype[k][pt::defendweight] = static_cast<int16_t>(defend);
    playertype[k][pt::jumpweight] = static_cast<int16_t>(jumpw);
    playertype[k][pt::jumpbonus] = static_cast<int16_t>(jumpbonus);
    playertype[k][pt::skill] = static_cast<int16_t>(skill);
    playertype[k][pt::defendmin] = static_cast<int16_t>(defendmin);
    playertype[k][pt::threatweight] = static_cast<int16_t>(threatw);
    playertype[k][pt::threatmin] = static_cast<int16_t>(threatmin);
    playertype[k][pt::mood] = 2;
    playertype[k][pt::rosterindex] = static_cast<int16_t>(k);
    winstat[k] = 0;
    piecechange[k][0] = piecechange[k][1] = 0;
}

// The crowded board: own pieces, enemy pieces and empty cells interleaved so
// that every own piece has many empty targets and every target many enemy
// neighbours, each of which has many empty cells to counter from.
int16_t crowded[18][18];

// pattern 0: thirds of own, enemy and empty cells in diagonal stripes (every
// target has enemies to take and to fear); pattern 1: own and empty cells
// as a chessboard with an enemy piece in every fifth column (the most
// targets per turn: 18 x 18 / 2 pieces with up to 12 free targets each).
void buildcrowded(int pattern = 0) {
    for (int x = 0; x < 18; x++)
        for (int y = 0; y < 18; y++) {
            if (pattern == 0) {
                const int c = (x + 2 * y) % 3;
                crowded[x][y] = static_cast<int16_t>(c == 0 ? 0 : (c == 1 ? 1 + (x + y) % 3 : -1));
            } else {
                crowded[x][y] = static_cast<int16_t>((x + y) % 2 == 0 ? 0 : (x % 5 == 2 ? 1 + y % 3 : -1));
            }
        }
}

void loadcrowded() {
    std::memcpy(board, crowded, sizeof board);
    for (int k = 0; k < 4; k++) score[k] = 0;
    for (int x = 0; x < 18; x++)
        for (int y = 0; y < 18; y++)
            if (board[x][y] >= 0) score[board[x][y]]++;
}

void fourcomputers() {
    for (int k = 0; k < 4; k++) computer(k, 10, 2, -1, 2, 10, 1, 1, 2);
    numplay = 4;
    boardsize = 18;
    centx = centy = 8;
}

// Only the rating of every move: what compturn does before it moves.
void BM_compturn_choice_crowded18(benchmark::State& state) {
    buildcrowded(static_cast<int>(state.range(0)));
    fourcomputers();
    loadcrowded();
    srand15(1);
    int pieces = 0;
    for (auto _ : state) {
        pieces = 0;
        for (int x = 0; x < 18; x++)
            for (int y = 0; y < 18; y++) {
                killarray[x][y][0] = -1;
                killarray[x][y][1] = 0;
                if (board[x][y] == 0) {
                    killfind(x, y, 0);
                    pieces++;
                }
            }
        benchmark::DoNotOptimize(killarray);
    }
    state.counters["pieces"] = pieces;
}
BENCHMARK(BM_compturn_choice_crowded18)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

using benchsupport::startgame;

// A whole turn on the crowded board: the choice, the board redraws and the
// copy or jump with its capture animation.
void BM_compturn_turn_crowded18(benchmark::State& state) {
    if (!startgame(state)) return;
    buildcrowded(static_cast<int>(state.range(0)));
    fourcomputers();
    srand15(1);
    for (auto _ : state) {
        state.PauseTiming();
        loadcrowded();
        state.ResumeTiming();
        compturn(0);
    }
}
BENCHMARK(BM_compturn_turn_crowded18)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Whole matches between computer characters, by the rules, drawn into memory.
void BM_compturn_whole_match(benchmark::State& state) {
    if (!startgame(state)) return;
    const int size = static_cast<int>(state.range(0)), players = static_cast<int>(state.range(1));
    uint32_t seed = 1;
    long turns = 0, matches = 0;
    for (auto _ : state) {
        for (int k = 0; k < 4; k++) {
            for (int f = 0; f < 26; f++) playertype[k][f] = -1;
            if (k < players) computer(k, 10 - 2 * k, 2 + k, -1, k, 10 - k, k % 2, 1, 2);
        }
        numplay = static_cast<int16_t>(players);
        boardsize = static_cast<int16_t>(size);
        srand15(seed++);
        setupboard();
        int turn = 0;
        do {
            if (playertype[turn][pt::type] == 0) {
                compturn(turn);
                turns++;
            }
            turn = checkmove(turn);
        } while (wincheck() == 0);
        matches++;
    }
    state.counters["turns_per_match"] = matches ? static_cast<double>(turns) / static_cast<double>(matches) : 0;
}
BENCHMARK(BM_compturn_whole_match)->Args({9, 2})->Args({18, 2})->Args({18, 4})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
