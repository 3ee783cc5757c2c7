// SPDX-License-Identifier: MIT
// The host's Escape reaches a guest that has played on past the point where
// it was pressed (the computers' moves go on without waiting): the guest
// leaves the same fight all the same, never a later one.
#include <gtest/gtest.h>

#include "remote/invite.h"
#include "remote/lockstep.h"

using namespace remote;

namespace {

struct Game {
    Sender host;
    Lockstep lock;
    static Sender hostsender() {
        Sender s;
        s.key = makeseatkey();
        s.game = gameidof(s.key.pub);
        s.seat = 0;
        return s;
    }
    Game() : host(hostsender()), lock(host.game) { lock.offer(host.make(Join{host.key.pub, "Host"})); }
};

}  // namespace

TEST(Abandon, AGuestPastThePointLeavesTheFight) {
    Game g;
    g.lock.offer(g.host.make(Abandon{{0, 2}}));
    EXPECT_TRUE(g.lock.takeabandon({0, 5}));
    EXPECT_FALSE(g.lock.takeabandon({0, 5})) << "once";
}

TEST(Abandon, AnEarlierFightsAbandonLeavesNoLaterFight) {
    Game g;
    g.lock.offer(g.host.make(Abandon{{1, 4}}));
    EXPECT_FALSE(g.lock.takeabandon({2, 0}));
    EXPECT_FALSE(g.lock.takeabandon({1, 9})) << "dropped, not kept for later";
}
