// The game in a browser tab. The page starts it after the "Click to play"
// click, with `--seed N` when the address carries ?seed=N, in the play
// directory the page has prepared (the data files and the rosters kept in
// the browser's storage).
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "frame/frame.h"
#include "host/web/web_host.h"
#include "roster/files.h"

EM_JS(void, tc_ended, (int status), { Module.tcPage.ended(status); });

namespace {

std::string verdict;

}  // namespace

// An imported file, judged as the start-up judges the rosters: "NAME|" for a
// complete enemy or player roster, "-|why" for anything else. The two kinds
// are told apart by their sizes (no count of 18 or fewer enemy records has
// the size of a player roster), so a renamed download still imports.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tc_check_roster(const uint8_t* bytes, int size) {
    if (size < 2) {
        verdict = "-|it holds " + std::to_string(size) + " bytes, too few for a roster.";
        return verdict.c_str();
    }
    const long n = get16(bytes);
    const long enemy = headersize() + n * recordsize(true), player = headersize() + n * recordsize(false);
    if (n >= 1 && n <= numenem && size == enemy) {
        verdict = std::string(enemyroster) + "|";
    } else if (n >= 0 && size == player) {
        verdict = std::string(playerroster) + "|";
    } else if (n < 0) {
        verdict = "-|its header names " + std::to_string(n) + " records, which no roster does.";
    } else {
        verdict = "-|it holds " + std::to_string(size) + " bytes, but a roster whose header names " +
                  std::to_string(n) + " records holds " +
                  (n >= 1 && n <= numenem ? std::to_string(enemy) + " bytes (enemy roster) or " : std::string()) +
                  std::to_string(player) + " bytes (player roster).";
    }
    return verdict.c_str();
}

int main(int argc, char** argv) {
    bool have_seed = false;
    uint32_t seed = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--seed") have_seed = host::parse_seed(argv[i + 1], seed);
    int status;
    {
        host::WebHost h(have_seed, seed);
        host::install(&h);
        try {
            status = game_main();
        } catch (const host::ProgramExit& e) {
            status = e.status;
        }
        h.persist_records();
        host::install(nullptr);
    }
    std::fflush(stdout);
    tc_ended(status & 0xFF);
    return status & 0xFF;
}
