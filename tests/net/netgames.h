// SPDX-License-Identifier: MIT
// Pumps the machines of a game through a real server until `done` holds or
// `seconds` pass.
#pragma once

#include "net/natsserver.h"
#include "remote/netgame.h"

namespace natstest {

template <class F>
bool pumpuntil(std::initializer_list<remote::Netgame*> games, F done, double seconds = 20) {
    return waitfor(
        [&] {
            for (remote::Netgame* g : games) g->pump();
            return done();
        },
        seconds);
}

}  // namespace natstest
