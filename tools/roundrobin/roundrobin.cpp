// SPDX-License-Identifier: MIT
// turncoat-roundrobin: plays every computer character of the enemy roster
// against every other over many seeded two-player matches, by the game's own
// rules and computer player (drawn into memory, no window, no sound device),
// and writes a table of their results.
//
//   turncoat-roundrobin [--data DIR] [--matches N] [--size 9|18] [--jobs J] [--out FILE]
//
// DIR holds the data files (default: the build's data directory; only read),
// N matches per pair (default 16, half with each character moving first),
// J worker processes (default 8), FILE the Markdown table (default
// docs/strength.md in the source tree).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "common/random.h"
#include "frame/startup.h"
#include "match/rules.h"
#include "roster/files.h"

namespace {

// One scheduled match. The full list is built before any worker is forked, so parent and workers
// agree on what an index means and only the index and the result have to be sent back.
struct Game {
    int16_t first, second;  // enemy-roster indexes in slots 0 and 1
    uint32_t seed;
    // Starts at -1, which play never returns, so a game whose record never came back can be told
    // from a tie or an endless match.
    int16_t result;  // 0 first won, 1 second won, 2 tie, 3 did not end
};

// Readies one slot for a new match. The record is loaded first, then the per-match fields are set
// over it. Type 0 is what play tests before it calls compturn.
void seat(int slot, int index) {
    loadplayer(slot, index);
    playertype[slot][pt::type] = 0;
    playertype[slot][pt::rosterindex] = static_cast<int16_t>(index);
    playertype[slot][pt::mood] = 2;
    playertype[slot][pt::moodchange] = 0;
    piecechange[slot][0] = piecechange[slot][1] = 0;
    winstat[slot] = 0;
    piececolor[slot] = -1;
}

// Plays one match to its end using the game's global state, so a process can run only one at a
// time. The winner comes from comparing the scores, not from the value wincheck returns.
int16_t play(const Game& g, int size) {
    // Wipes all four slots, including the two that stay empty, so nothing from this worker's
    // previous match carries over. It has to precede seat, which fills slots 0 and 1.
    for (int k = 0; k < 4; k++)
        for (int f = 0; f < 26; f++) playertype[k][f] = -1;
    seat(0, g.first);
    seat(1, g.second);
    numplay = 2;
    boardsize = static_cast<int16_t>(size);
    // Seeded before setupboard, so any draws made there repeat too and a game does not depend on
    // which worker plays it or what was played before.
    srand15(g.seed);
    setupboard();
    int turn = 0, turns = 0;
    do {
        if (playertype[turn][pt::type] == 0) compturn(turn);
        turn = checkmove(turn);
        // The cap is tested before wincheck, so turn 4001 gives 3 even if it would have ended the
        // match.
        if (++turns > 4000) return 3;
    } while (wincheck() == 0);
    if (score[0] > score[1]) return 0;
    if (score[1] > score[0]) return 1;
    return 2;
}

struct Tally {
    int wins = 0, losses = 0, ties = 0, unfinished = 0;
    // Share of points from finished matches: 10 wins, 4 losses and 2 ties give 11 / 16 = 0.6875.
    // Unfinished games stay out of the divisor, and a character with no finished game gets 0.
    double rate() const {
        const int n = wins + losses + ties;
        return n ? (wins + 0.5 * ties) / n : 0.0;
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::string data = TC_DATA_DIR;
    std::string out = std::string(TC_SOURCE_DIR) + "/docs/strength.md";
    int matches = 16, size = 9, jobs = 8;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        // Null for the last argument, so an option lacking its value falls through to the usage
        // message.
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--data" && v)
            data = argv[++i];
        else if (a == "--matches" && v)
            matches = std::atoi(argv[++i]);
        else if (a == "--size" && v)
            size = std::atoi(argv[++i]);
        else if (a == "--jobs" && v)
            jobs = std::atoi(argv[++i]);
        else if (a == "--out" && v)
            out = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--data DIR] [--matches N] [--size 9|18] [--jobs J] [--out FILE]\n",
                         argv[0]);
            return 2;
        }
    }
    // atoi turns text that is not a number into 0, which is refused here for all three options.
    if (matches < 1 || (size != 9 && size != 18) || jobs < 1) {
        std::fprintf(stderr, "turncoat-roundrobin: bad --matches, --size or --jobs\n");
        return 2;
    }
    // Made absolute before chdir, otherwise a relative --out would land inside the data directory.
    out = std::filesystem::absolute(out).string();
    if (chdir(data.c_str()) != 0) {
        std::fprintf(stderr, "turncoat-roundrobin: no data directory %s\n", data.c_str());
        return 1;
    }
    int16_t n = 0;
    // The order matters: readrecnum fills n, and the later tests depend on it.
    if (!readrecnum(true, n) || n < 2 || n > numenem || completerecords(true) < n) {
        std::fprintf(stderr, "turncoat-roundrobin: %s/%s is no complete enemy roster\n", data.c_str(), enemyroster);
        return 1;
    }

    std::vector<Game> games;
    for (int a = 0; a < n; a++)
        for (int b = a + 1; b < n; b++)
            for (int m = 0; m < matches; m++) {
                // Odd matches swap the seats. With size 9, a = 2, b = 5 and m = 3, character 5
                // moves first and the seed is 900000 + 2000 + 250 + 3 = 902253.
                const bool swap = m % 2 == 1;
                games.push_back({static_cast<int16_t>(swap ? b : a), static_cast<int16_t>(swap ? a : b),
                                 static_cast<uint32_t>(100000 * size + 1000 * a + 50 * b + m), -1});
            }

    // Workers each play every jobs-th game and send the results back.
    std::vector<int> pipes;
    std::vector<pid_t> pids;
    // Separate processes rather than threads, because each needs its own copy of the game's
    // globals. With 8 jobs, worker 2 plays games 2, 10, 18 and so on.
    for (int w = 0; w < jobs; w++) {
        int fd[2];
        if (pipe(fd) != 0) return 1;
        const pid_t pid = fork();
        if (pid < 0) return 1;
        if (pid == 0) {
            close(fd[0]);
            try {
                initialize();
                for (size_t i = static_cast<size_t>(w); i < games.size(); i += static_cast<size_t>(jobs)) {
                    const int32_t rec[2] = {static_cast<int32_t>(i), play(games[i], size)};
                    if (write(fd[1], rec, sizeof rec) != sizeof rec) _exit(1);
                }
            } catch (...) {
                _exit(1);
            }
            // _exit skips the exit handlers and stdio buffers inherited from the parent.
            _exit(0);
        }
        // The parent must drop its write end, or the read loop below would never see end of file.
        // Doing so before the next fork also keeps later workers from inheriting it.
        close(fd[1]);
        pipes.push_back(fd[0]);
        pids.push_back(pid);
    }
    // Pipes are drained one after another; a worker whose pipe fills up simply blocks until its
    // turn. Waiting for the workers before draining could therefore hang.
    for (int fd : pipes) {
        int32_t rec[2];
        while (read(fd, rec, sizeof rec) == sizeof rec)
            if (rec[0] >= 0 && static_cast<size_t>(rec[0]) < games.size())
                games[rec[0]].result = static_cast<int16_t>(rec[1]);
        close(fd);
    }
    for (pid_t p : pids) waitpid(p, nullptr, 0);

    // Names and play styles straight from the roster.
    std::vector<std::string> names(n);
    std::vector<std::vector<int>> styles(n);
    for (int k = 0; k < n; k++) {
        loadplayer(0, k);
        // The length is capped at 20 because the name may fill its field without a terminating
        // zero.
        names[k] = std::string(playername[0], strnlen(playername[0], 20));
        // The order of these fields must match the style names printed above the table.
        for (int f : {4, 5, 6, 7, 8, 18, 20, 21}) styles[k].push_back(playertype[0][f]);
    }

    std::vector<Tally> t(n);
    // versus[a][b] holds the points a took from b; a tie gives half a point to both sides.
    std::vector<std::vector<double>> versus(n, std::vector<double>(n, 0));
    int missing = 0;
    for (const Game& g : games) {
        Tally &f = t[g.first], &s = t[g.second];
        switch (g.result) {
            case 0:
                f.wins++;
                s.losses++;
                versus[g.first][g.second] += 1;
                break;
            case 1:
                s.wins++;
                f.losses++;
                versus[g.second][g.first] += 1;
                break;
            case 2:
                f.ties++;
                s.ties++;
                versus[g.first][g.second] += 0.5;
                versus[g.second][g.first] += 0.5;
                break;
            case 3:
                f.unfinished++;
                s.unfinished++;
                break;
            default: missing++;
        }
    }
    // Checked before the output is opened, so an incomplete run leaves an existing table
    // untouched.
    if (missing) {
        std::fprintf(stderr, "turncoat-roundrobin: %d games were lost by a worker\n", missing);
        return 1;
    }

    FILE* f = std::fopen(out.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "turncoat-roundrobin: could not write %s\n", out.c_str());
        return 1;
    }
    std::fprintf(f, "# Strength of the computer characters\n\n");
    std::fprintf(f,
                 "Every character of the enemy roster against every other, %d matches per pair on the %s board "
                 "(half of them with each moving first), played by the game's own rules and computer player "
                 "from fixed seeds. Made by `build/turncoat-roundrobin --matches %d --size %d`; the same "
                 "command gives the same table.\n\n",
                 matches, size == 9 ? "small (9 x 9)" : "large (18 x 18)", matches, size);
    std::fprintf(f,
                 "Score = (wins + ties / 2) / matches. Style: attack defend jumpw jumpbonus skill defendmin "
                 "threat threatmin.\n\n");
    std::fprintf(f,
                 "| # | character | style | won | lost | tied | score | rank |\n|---|---|---|---|---|---|---|---|\n");
    std::vector<int> order(n);
    for (int k = 0; k < n; k++) order[k] = k;
    // Stable, so equal scores keep roster order and still get different ranks.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return t[a].rate() > t[b].rate(); });
    std::vector<int> rank(n);
    // Turns the sorted order around: if order[0] is 5, character 5 gets rank 1.
    for (int r = 0; r < n; r++) rank[order[r]] = r + 1;
    for (int k = 0; k < n; k++) {
        std::string st;
        for (int v : styles[k]) st += (st.empty() ? "" : " ") + std::to_string(v);
        std::fprintf(f, "| %d | %s | %s | %d | %d | %d | %.3f | %d |\n", k, names[k].c_str(), st.c_str(), t[k].wins,
                     t[k].losses, t[k].ties, t[k].rate(), rank[k]);
    }
    int unfinished = 0;
    // Each unfinished game was counted for both of its players, hence the halving when it is
    // printed.
    for (const Tally& x : t) unfinished += x.unfinished;
    if (unfinished)
        std::fprintf(f, "\n%d matches did not end within 4000 turns and are not counted.\n", unfinished / 2);
    std::fprintf(f, "\nScore of the row character against the column character:\n\n|   |");
    for (int k = 0; k < n; k++) std::fprintf(f, " %d |", k);
    std::fprintf(f, "\n|---|");
    for (int k = 0; k < n; k++) std::fprintf(f, "---|");
    std::fprintf(f, "\n");
    for (int a = 0; a < n; a++) {
        std::fprintf(f, "| %d |", a);
        for (int b = 0; b < n; b++) {
            if (a == b)
                std::fprintf(f, " - |");
            else
                std::fprintf(f, " %.2f |", versus[a][b] / matches);
        }
        std::fprintf(f, "\n");
    }
    std::fclose(f);
    std::printf("wrote %s\n", out.c_str());
    return 0;
}
