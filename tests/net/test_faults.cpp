// SPDX-License-Identifier: MIT
// A game through a real server when things go wrong between the machines: a
// guest's network goes quiet for a while, a guest's process is killed. In
// each the game goes on from the log as it would have, every message in the
// log once.
//
// The cut lasts TURNCOAT_CUT_SECONDS (8 by default, long enough for the link
// to find out it is gone and try again; the everyday suite keeps it short).
// The long cut of a player who lost the network for half a minute:
//   TURNCOAT_CUT_SECONDS=30 build/tests/test_net --gtest_filter='Faults.*Quiet*'
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "host/net/nats/nats_transport.h"
#include "match/fixture.h"
#include "net/natsserver.h"
#include "net/netgames.h"
#include "net/proxy.h"
#include "remote/invite.h"
#include "remote/netgame.h"

using namespace remote;
using natstest::pumpuntil;

namespace {

GameSetup twoseats(const Netgame& host, const Join& guest) {
    GameSetup s;
    s.boardsize = 9;
    s.seed = 77;
    s.seats = {{host.key(), "Ann"}, {guest.key, guest.name}};
    SetupSlot h0, h1, none;
    h0.type = h1.type = 1;
    h0.rosterindex = 0;
    h1.owner = 1;
    h1.rosterindex = 0;
    h1.name = guest.name;
    s.slots = {h0, h1, none, none};
    return s;
}

// The host's piece in the top left corner, the guest's in the bottom right;
// the moves are not played on the board, so each stays legal.
Move hostmove(uint16_t ply) {
    Move m;
    m.at.ply = ply;
    m.slot = 0;
    m.tx = 1;
    m.ty = static_cast<uint8_t>(ply % 2);
    return m;
}

Move guestmove(uint16_t ply) {
    Move m;
    m.at.ply = ply;
    m.slot = 1;
    m.sx = m.sy = 8;
    m.tx = 7;
    m.ty = static_cast<uint8_t>(8 - ply % 2);
    return m;
}

// Every message of a game's log, as a newcomer reads it from the start.
std::vector<std::vector<uint8_t>> wholelog(const std::string& url, const GameId& game, size_t expect) {
    auto link = net::connectnats({url});
    link->follow(subjectof(game), 1);
    std::vector<std::vector<uint8_t>> all;
    natstest::waitfor([&] {
        while (auto d = link->receive()) all.push_back(d->data);
        return all.size() >= expect;
    });
    // Anything more would come right behind.
    link->wait(500);
    while (auto d = link->receive()) all.push_back(d->data);
    return all;
}

void expectnothingtwice(const Netgame& g) {
    for (const std::string& n : g.lock.notes) EXPECT_EQ(n.find("had it already"), std::string::npos) << n;
}

int cutseconds() {
    const char* s = std::getenv("TURNCOAT_CUT_SECONDS");
    const int n = s ? std::atoi(s) : 0;
    return n > 0 && n <= 120 ? n : 8;
}

}  // namespace

class Faults : public ::testing::Test {
protected:
    natstest::TempDir tmp;
    natstest::Server server{tmp.path};
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.log();
        fixture::setboard({"0........", ".........", ".........", ".........", "....#....", ".........", ".........",
                           ".........", "........1"});
    }
};

TEST_F(Faults, AGuestWhoseNetworkGoesQuietCatchesUpWithNothingLostOrDoubled) {
    natstest::Proxy proxy(server.port);
    auto hostlink = net::connectnats({server.url()});
    auto guestlink = net::connectnats({proxy.url()});
    auto host = Netgame::host(*hostlink, "Ann");
    auto guest = Netgame::join(*guestlink, host->invite(), "Bob");
    ASSERT_TRUE(pumpuntil({host.get(), guest.get()}, [&] { return !host->lock.joins.empty(); }))
        << guestlink->lasterror();
    host->send(twoseats(*host, host->lock.joins[0]));
    ASSERT_TRUE(pumpuntil({host.get(), guest.get()}, [&] { return guest->myseat() == 1; }));

    host->send(hostmove(0));
    ASSERT_TRUE(pumpuntil({guest.get()}, [&] { return guest->lock.takemove({0, 0}, 0, 0).has_value(); }));

    // The guest moves into a quiet network: the move waits on the guest's
    // machine, which finds out that the link is gone and keeps trying.
    proxy.cut();
    const auto cutat = std::chrono::steady_clock::now();
    guest->send(guestmove(1));
    const int seconds = cutseconds();
    EXPECT_TRUE(natstest::waitfor([&] { return guestlink->state() == net::LinkState::reconnecting; }, seconds))
        << net::linkstatename(guestlink->state());
    EXPECT_GT(guestlink->unsent(), 0u);
    const double left = seconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - cutat).count();
    // All the while the host waits for the guest's move.
    EXPECT_FALSE(pumpuntil(
        {host.get(), guest.get()},
        [&] {
            return host->lock.takemove({0, 1}, 1, 1).has_value();
        },
        std::max(left, 0.1)));
    proxy.mend();

    ASSERT_TRUE(pumpuntil({host.get(), guest.get()}, [&] {
        return host->lock.takemove({0, 1}, 1, 1).has_value();
    })) << guestlink->lasterror();
    host->send(hostmove(2));
    ASSERT_TRUE(pumpuntil({host.get(), guest.get()}, [&] {
        return guest->lock.takemove({0, 1}, 1, 1).has_value() || guest->lock.takemove({0, 2}, 0, 0).has_value();
    }));
    EXPECT_EQ(guestlink->state(), net::LinkState::connected);
    // The server's word that it kept the move may come after the host has it.
    EXPECT_TRUE(natstest::waitfor([&] { return guestlink->unsent() == 0; })) << guestlink->lasterror();

    // Two joins, the set-up and three moves, each once, though the guest's
    // move was sent again after the link came back (and its first copy,
    // held in the quiet link, may have reached the server too).
    EXPECT_EQ(wholelog(server.url(), host->game(), 6).size(), 6u);
    expectnothingtwice(*host);
    expectnothingtwice(*guest);
}

// The guest as a process of its own (this program run again with the
// guest's part only): it joins, moves, says its key, and is killed.
TEST(FaultsChild, DISABLED_GuestThatIsKilled) {
    const char* code = std::getenv("TC_CHILD_CODE");
    const char* url = std::getenv("TC_CHILD_URL");
    const char* keyfile = std::getenv("TC_CHILD_KEYFILE");
    if (!code || !url || !keyfile) GTEST_SKIP() << "run by Faults.AGuestKilledAndStartedAgain...";
    fixture::setboard({"0........", ".........", ".........", ".........", "....#....", ".........", ".........",
                       ".........", "........1"});
    auto link = net::connectnats({url});
    auto guest = Netgame::join(*link, code, "Bob");
    ASSERT_TRUE(guest);
    ASSERT_TRUE(pumpuntil({guest.get()}, [&] { return guest->myseat() == 1; }));
    ASSERT_TRUE(pumpuntil({guest.get()}, [&] { return guest->lock.takemove({0, 0}, 0, 0).has_value(); }));
    guest->send(guestmove(1));
    ASSERT_TRUE(natstest::waitfor([&] { return link->unsent() == 0; }));
    {
        std::ofstream out(std::string(keyfile) + ".part", std::ios::binary);
        out.write(reinterpret_cast<const char*>(guest->seatkey().pub.data()), 32);
        out.write(reinterpret_cast<const char*>(guest->seatkey().secret.data()), 64);
    }
    std::rename((std::string(keyfile) + ".part").c_str(), keyfile);
    // Waits to be killed (and leaves after a while if nobody does).
    pumpuntil(
        {guest.get()}, [] { return false; }, 60);
}

TEST_F(Faults, AGuestKilledAndStartedAgainGoesOnWithNothingLostOrDoubled) {
    auto hostlink = net::connectnats({server.url()});
    auto host = Netgame::host(*hostlink, "Ann");
    const std::string keyfile = (tmp.path / "guest.key").string();
    // Everything the child needs is made before the fork: after it, only
    // the exec.
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) env.emplace_back(*e);
    env.push_back("TC_CHILD_CODE=" + host->invite());
    env.push_back("TC_CHILD_URL=" + server.url());
    env.push_back("TC_CHILD_KEYFILE=" + keyfile);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execle("/proc/self/exe", "test_net", "--gtest_filter=FaultsChild.DISABLED_GuestThatIsKilled",
               "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr), envp.data());
        _exit(121);
    }
    ASSERT_GT(child, 0);
    ASSERT_TRUE(pumpuntil({host.get()}, [&] { return !host->lock.joins.empty(); }));
    host->send(twoseats(*host, host->lock.joins[0]));
    host->send(hostmove(0));
    ASSERT_TRUE(pumpuntil({host.get()}, [&] { return host->lock.takemove({0, 0}, 0, 0).has_value(); }));
    const bool keyed = natstest::waitfor([&] { return std::filesystem::exists(keyfile); }, 30);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(keyed) << "the guest's process never said its key";
    EXPECT_TRUE(WIFSIGNALED(status));

    SeatKey kept;
    {
        std::ifstream in(keyfile, std::ios::binary);
        in.read(reinterpret_cast<char*>(kept.pub.data()), 32);
        in.read(reinterpret_cast<char*>(kept.secret.data()), 64);
        ASSERT_TRUE(in.good());
    }
    std::optional<Move> first;
    ASSERT_TRUE(pumpuntil({host.get()}, [&] { return (first = host->lock.takemove({0, 1}, 1, 1)).has_value(); }));

    // Started again with its key, the guest reads the game from the start,
    // takes its place and goes on after its own last message.
    auto againlink = net::connectnats({server.url()});
    auto again = Netgame::resume(*againlink, host->invite(), kept);
    ASSERT_TRUE(pumpuntil({again.get()}, [&] {
        return again->myseat() == 1 && again->lock.takemove({0, 0}, 0, 0).has_value();
    }));
    ASSERT_TRUE(pumpuntil({again.get()}, [&] { return again->lock.takemove({0, 1}, 1, 1).has_value(); }));
    EXPECT_EQ(again->nextseq(), 3u);
    host->send(hostmove(2));
    ASSERT_TRUE(pumpuntil({host.get(), again.get()}, [&] { return again->lock.takemove({0, 2}, 0, 0).has_value(); }));
    again->send(guestmove(3));
    ASSERT_TRUE(pumpuntil({host.get(), again.get()}, [&] { return host->lock.takemove({0, 3}, 1, 1).has_value(); }));

    EXPECT_EQ(wholelog(server.url(), host->game(), 7).size(), 7u);
    expectnothingtwice(*host);
    expectnothingtwice(*again);
}
