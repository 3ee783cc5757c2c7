// SPDX-License-Identifier: MIT
// The player roster as the screens read it: any bytes in vembyros.dat. The
// readers stay inside what the file holds, the screens write nothing but
// the field blocks of whole records the file holds, and an import takes only
// what the screens read whole.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "match/state.h"
#include "roster/files.h"
#include "roster/roster.h"

namespace {

const size_t head = static_cast<size_t>(headersize()), rec = static_cast<size_t>(recordsize(false));

// Bytes a screen may have changed: the 26 field bytes behind the name of a
// whole record among the first `n`.
bool writable(size_t offset, int n) {
    if (offset < head) return false;
    const size_t k = (offset - head) / rec, in = (offset - head) % rec;
    return static_cast<int>(k) < n && in >= 20;
}

void check_only_fields_changed(const uint8_t* before, size_t size, int n) {
    const std::vector<uint8_t> after = fuzzsupport::readfile(playerroster);
    if (after.size() != size) __builtin_trap();
    for (size_t i = 0; i < size; i++)
        if (after[i] != before[i] && !writable(i, n)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::playdir(true);
    fuzzsupport::writefile(playerroster, data, size);

    const int n = playerrecords();
    if (n > 100 || (size < 2 && n != -1)) __builtin_trap();
    if (n >= 0 && head + rec * static_cast<size_t>(n) > size) __builtin_trap();

    // An import takes a player roster only when the screens see every record
    // it holds, each in use, deleted or retired.
    const RosterCheck verdict = checkroster(data, static_cast<long>(size));
    if (verdict.file == playerroster) {
        if (n < 0 || head + rec * static_cast<size_t>(n) != size) __builtin_trap();
        for (int k = 0; k < n; k++) {
            int16_t active = 1;
            if (!recordactive(k, active) || active < -2 || active > 0) __builtin_trap();
        }
    }

    // Every record the screens may ask for, and some they may not.
    for (int k = -1; k <= n + 1; k++) {
        std::memset(playername[0], 0, 20);
        loadyplayer(0, k);
        if (namelength(playername[0]) > 19) __builtin_trap();
    }
    for (int k = 0; k < n; k++) {
        for (int s = 0; s < 4; s++) {
            playertype[s][pt::type] = s == 1 ? 1 : -1;
            playertype[s][pt::rosterindex] = -1;
        }
        playertype[1][pt::rosterindex] = static_cast<int16_t>(k);
        const int u = used(1);
        if (u != (playertype[1][pt::active] < 0)) __builtin_trap();
    }

    // The hall of fame ranks, shows and frees retired characters outside
    // the ten; the viewer and the two markers are left with Escape.
    fuzzsupport::runscreen("wait 2\npress left\nwait 2\nrelease left\n", viewhall);
    check_only_fields_changed(data, size, n);
    const std::vector<uint8_t> afterhall = fuzzsupport::readfile(playerroster);
    fuzzsupport::runscreen("wait 2\nclick 100 100 right\nkey esc\n", viewplayers);
    fuzzsupport::runscreen("wait 2\nclick 100 100\nkey esc\n", deleteplayer);
    fuzzsupport::runscreen("wait 2\nclick 100 100\nkey esc\n", retireplayer);
    if (fuzzsupport::readfile(playerroster) != afterhall) __builtin_trap();
    // Enter marks the record offered: still only its field block.
    fuzzsupport::runscreen("wait 2\nclick 100 100 right\nkey enter\n", retireplayer);
    check_only_fields_changed(data, size, n);
    return 0;
}
