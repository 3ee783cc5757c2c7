// SPDX-License-Identifier: MIT
// The enemy roster as the program reads it: any bytes in vembrost.dat. The
// start-up check refuses what it cannot use; what it accepts, the viewer and
// the record transfers use within the file, and a save rewrites only the two
// field blocks of a whole record.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "match/state.h"
#include "roster/files.h"
#include "roster/roster.h"
#include "screen/board.h"

namespace {
// The roster's layout from its owner: the header, a record, and where in a
// record its faces begin (a save changes only the fields between the 20-byte
// name and the faces).
const size_t head = static_cast<size_t>(headersize()), rec = static_cast<size_t>(recordsize(true)),
             faces = static_cast<size_t>(faceoffset(0, 0)) - head;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::playdir(true);
    setfaces(enemyroster, faceoffset);
    fuzzsupport::writefile(enemyroster, data, size);

    const int n = enemyrecords();
    if (n > numenem || (n >= 0 && head + rec * static_cast<size_t>(n) > size)) __builtin_trap();

    for (int k = -1; k <= (n < 0 ? 0 : n) + 1; k++) {
        loadplayer(0, k);
        if (namelength(playername[0]) > 19) __builtin_trap();
        playertype[0][pt::rosterindex] = static_cast<int16_t>(k);
        score[0] = 1;
        winstat[0] = 0;
        loadface(0);
    }
    for (int k = 0; k < n; k++) {
        loadplayer(1, k);
        playertype[1][pt::wins]++;
        saveplayer(1, k);
    }
    const std::vector<uint8_t> after = fuzzsupport::readfile(enemyroster);
    if (after.size() != size) __builtin_trap();
    for (size_t i = 0; i < size; i++) {
        if (after[i] == data[i]) continue;
        const size_t k = i < head ? 0 : (i - head) / rec, in = i < head ? 0 : (i - head) % rec;
        if (i < head || static_cast<int>(k) >= n || in < 20 || in >= faces) __builtin_trap();
    }

    // The whole program refuses the file at start-up or shows it in the
    // viewer: browse it both ways and leave.
    fuzzsupport::writefile(enemyroster, data, size);
    const int status = fuzzsupport::runscreen(
        "wait 2\nclick 100 100\nclick 100 100 right\nclick 100 100 right\nkey esc\n", rosterview);
    if (status != -1 && status != 1) __builtin_trap();
    if (status == 1 && n >= 1 && head + rec * static_cast<size_t>(n) == size && n == (data[0] | data[1] << 8))
        __builtin_trap();  // a whole roster with an honest header must start
    if (fuzzsupport::readfile(enemyroster) != std::vector<uint8_t>(data, data + size)) __builtin_trap();
    return 0;
}
