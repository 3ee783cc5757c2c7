// SPDX-License-Identifier: MIT
// The computer player's choices, pinned: a digest of the moves it makes on a
// few thousand seeded positions of both board sizes, with the board after
// each move (the captures), the view it scrolls to and the next random
// draw (so the number and order of its draws is pinned too). Speeding up
// the move choice must leave every position's digest as it is; a change is
// told by the first position whose choice differs, with its board.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "ai/ai.h"
#include "common/random.h"
#include "frame/startup.h"
#include "host/host.h"
#include "match/state.h"
#include "screen/kit.h"
#include "support/test_support.h"

namespace {

struct Digest {
    uint64_t h = 1469598103934665603ull;
    void add(int v) {
        for (int i = 0; i < 4; i++) {
            h ^= static_cast<uint8_t>(v >> (8 * i));
            h *= 1099511628211ull;
        }
    }
};

// A position drawn from `gen`: blocked cells, empty cells and the pieces of
// 2..4 computer characters with play styles from the whole range the roster
// uses (and beyond: negative weights, skill below 10).
int makeposition(std::mt19937& gen) {
    auto pick = [&](int lo, int hi) { return lo + static_cast<int>(gen() % static_cast<uint32_t>(hi - lo + 1)); };
    boardsize = static_cast<int16_t>(pick(0, 1) ? 18 : 9);
    numplay = static_cast<int16_t>(pick(2, 4));
    const int empty = pick(10, 80), blocked = pick(0, 8);
    for (int x = 0; x < 18; x++)
        for (int y = 0; y < 18; y++) {
            int v = -1;
            if (x < boardsize && y < boardsize) {
                const int r = pick(0, 99);
                v = r < blocked ? -2 : (r < blocked + empty ? -1 : pick(0, numplay - 1));
            }
            board[x][y] = static_cast<int16_t>(v);
        }
    for (int k = 0; k < 4; k++) {
        for (int f = 0; f < 26; f++) playertype[k][f] = 0;
        playertype[k][pt::type] = static_cast<int16_t>(k < numplay ? 0 : -1);
        playertype[k][pt::attackweight] = static_cast<int16_t>(pick(-2, 12));
        playertype[k][pt::defendweight] = static_cast<int16_t>(pick(-3, 6));
        playertype[k][pt::jumpweight] = static_cast<int16_t>(pick(-4, 2));
        playertype[k][pt::jumpbonus] = static_cast<int16_t>(pick(-3, 4));
        playertype[k][pt::skill] = static_cast<int16_t>(pick(4, 10));
        playertype[k][pt::defendmin] = static_cast<int16_t>(pick(0, 3));
        playertype[k][pt::threatweight] = static_cast<int16_t>(pick(-2, 3));
        playertype[k][pt::threatmin] = static_cast<int16_t>(pick(0, 3));
        playertype[k][pt::mood] = 2;
        playertype[k][pt::rosterindex] = static_cast<int16_t>(k);
        winstat[k] = 0;
        score[k] = 0;
    }
    for (int x = 0; x < boardsize; x++)
        for (int y = 0; y < boardsize; y++)
            if (board[x][y] >= 0) score[board[x][y]]++;
    centx = centy = static_cast<int16_t>(boardsize == 9 ? 4 : pick(4, 13));
    return pick(0, numplay - 1);
}

// The expected digest of each position, one "n digest" line each, beside
// this file; rewritten with TURNCOAT_REPIN=1 like the whole-program pins
// (docs/testing.md).
std::string expectedpath() { return testsupport::source_dir() + "/tests/ai/choices.expected"; }

std::map<int, std::string> readexpected() {
    std::map<int, std::string> out;
    std::ifstream in(expectedpath());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        int n;
        std::string h;
        if (f >> n >> h) out[n] = h;
    }
    return out;
}

std::string hex64(uint64_t v) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%016" PRIx64, v);
    return hex;
}

// The position as rows of text: '.' empty, '#' blocked, '0'..'3' a piece.
std::string boardtext() {
    std::string t;
    for (int y = 0; y < boardsize; y++) {
        t += "    ";
        for (int x = 0; x < boardsize; x++)
            t += board[x][y] == -2 ? '#' : board[x][y] == -1 ? '.' : static_cast<char>('0' + board[x][y]);
        t += "\n";
    }
    return t;
}

TEST(ComputerChoices, StayTheSameOnThousandsOfSeededPositions) {
    testsupport::PlayDir dir;
    const char* repin = std::getenv("TURNCOAT_REPIN");
    const bool rewrite = repin && *repin && std::strcmp(repin, "0") != 0;
    const std::map<int, std::string> expected = readexpected();
    ASSERT_TRUE(rewrite || !expected.empty()) << "no " << expectedpath() << " (make it with TURNCOAT_REPIN=1)";
    kit::reset();
    initialize();  // the moves are drawn, with their sounds, on the null host
    std::mt19937 gen(20261218);
    Digest d;
    std::ostringstream lines;
    std::string firstdiff;
    int moved = 0;
    for (int n = 0; n < 3000; n++) {
        const int mover = makeposition(gen);
        if (score[mover] == 0) continue;
        const std::string before = boardtext();
        // Everything is added to the position's own digest and to the whole run's.
        Digest pd;
        auto add = [&](int v) {
            d.add(v);
            pd.add(v);
        };
        // Every piece's rating: its chosen target and value.
        srand15(static_cast<uint32_t>(n));
        for (int x = 0; x < boardsize; x++)
            for (int y = 0; y < boardsize; y++)
                if (board[x][y] == mover) {
                    killfind(x, y, mover);
                    add(killarray[x][y][0]);
                    add(killarray[x][y][1]);
                }
        add(rand15());
        // The whole turn (drawn, so only every eighth position): the piece
        // chosen among the best, the move and its captures.
        if (n % 8 == 0) {
            srand15(static_cast<uint32_t>(n));
            compturn(mover);
            for (int x = 0; x < boardsize; x++)
                for (int y = 0; y < boardsize; y++) add(board[x][y]);
            add(centx);
            add(centy);
            add(rand15());
        }
        moved++;
        lines << n << " " << hex64(pd.h) << "\n";
        const auto it = expected.find(n);
        if (!rewrite && firstdiff.empty() && (it == expected.end() || it->second != hex64(pd.h))) {
            firstdiff = "position " + std::to_string(n) + ": " + std::to_string(boardsize) + " x " +
                        std::to_string(boardsize) + ", " + std::to_string(numplay) + " players, slot " +
                        std::to_string(mover) + " to move" + (n % 8 == 0 ? " (a whole turn)" : "") + ", from\n" +
                        before;
        }
    }
    deinitialize();
    host::install(nullptr);
    EXPECT_GT(moved, 2800);
    if (rewrite) {
        std::ofstream out(expectedpath(), std::ios::trunc);
        out << "# The computer player's choices on the seeded positions of test_choices.cpp:\n"
            << "# position number, digest of its ratings, move and draws. TURNCOAT_REPIN=1 rewrites.\n"
            << lines.str();
        ASSERT_TRUE(out.good()) << "cannot write " << expectedpath();
    } else {
        EXPECT_EQ(firstdiff, "") << "the first choice that changed";
        EXPECT_EQ(expected.size(), static_cast<size_t>(moved)) << "positions in " << expectedpath();
    }
    // The digest of the choices before the move choice was first sped up:
    // the file above holds the same choices, position by position.
    EXPECT_EQ(hex64(d.h), "ae213cc0af5c5b1d");
}

}  // namespace
