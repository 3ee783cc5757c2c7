// SPDX-License-Identifier: MIT
// Sprite sheets, pictures and faces: any bytes, any length, in dovka.pic,
// qzback1.pic and vembrost.dat. The readers fill their buffers from what the
// file holds and draw without leaving the pages.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "match/state.h"
#include "roster/files.h"
#include "screen/board.h"
#include "screen/kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::playdir(false);
    setfaces(enemyroster, faceoffset);
    fuzzsupport::writefile("qzback1.pic", data, size);
    fuzzsupport::writefile("dovka.pic", data, size);
    fuzzsupport::writefile(enemyroster, data, size);
    const int sel = size ? data[0] : 0;

    fg_setpage(1);
    showback(1);
    for (int frame = 0; frame < 3; frame++) {
        loadflippic(frame, sel & 3, 1 + ((sel >> 2) % 3));
        fg_move(69 + 20 * frame, 29);
        fg_clpimage(flip20, 20, 20);
    }
    // The face of character 0..17, in each mood, and of a lost match.
    for (int m = -1; m <= 4; m++) {
        playertype[0][pt::rosterindex] = static_cast<int16_t>(sel % 18);
        playertype[0][pt::mood] = static_cast<int16_t>(m);
        playertype[0][pt::moodchange] = static_cast<int16_t>(sel >> 7);
        score[0] = m < 0 ? 0 : 1;
        winstat[0] = 0;
        loadface(0);
        fg_move(0, 49);
        fg_clpimage(face50, 50, 50);
    }
    return 0;
}
