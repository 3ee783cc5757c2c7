// SPDX-License-Identifier: MIT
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

// An imported file, judged by what the game reads from it: "NAME|" for a
// sound enemy or player roster, "-|why" for anything else (the two kinds are
// told apart by their lengths, so a renamed download still imports).
extern "C" EMSCRIPTEN_KEEPALIVE const char* tc_check_roster(const uint8_t* bytes, int size) {
    const RosterCheck c = checkroster(bytes, size);
    verdict = c.file ? std::string(c.file) + "|" : "-|" + c.why;
    return verdict.c_str();
}

// The page refuses a longer file before reading it.
extern "C" EMSCRIPTEN_KEEPALIVE int tc_roster_limit() { return static_cast<int>(largestroster()); }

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
