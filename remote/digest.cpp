// SPDX-License-Identifier: MIT
#include "remote/digest.h"

#include <sodium.h>

#include "common/random.h"
#include "match/state.h"

namespace remote {

Digest statedigest(int turn) {
    std::vector<uint8_t> b;
    auto put16 = [&](int v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    put16(boardsize);
    for (int x = 0; x < boardsize && x < 18; x++)
        for (int y = 0; y < boardsize && y < 18; y++) put16(board[x][y]);
    for (int k = 0; k < 4; k++) {
        put16(score[k]);
        put16(piecechange[k][0]);
        put16(piecechange[k][1]);
    }
    put16(turn);
    put16(static_cast<int>(randomstate() & 0xffff));
    put16(static_cast<int>(randomstate() >> 16));
    Digest d{};
    if (cryptoready()) crypto_generichash(d.data(), d.size(), b.data(), b.size(), nullptr, 0);
    return d;
}

}  // namespace remote
