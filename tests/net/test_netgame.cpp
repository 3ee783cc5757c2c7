// SPDX-License-Identifier: MIT
// Machines of one game through a real server: a host, a guest who typed the
// invite code, a watcher who came late, and others who should not be heard.
#include <gtest/gtest.h>

#include "host/net/nats/nats_transport.h"
#include "match/fixture.h"
#include "net/natsserver.h"
#include "net/netgames.h"
#include "remote/invite.h"
#include "remote/netgame.h"

using namespace remote;
using natstest::pumpuntil;

namespace {

// The order of the seats gives the numbers the tests check: the host's key comes first and becomes
// seat 0, the guest's key from its join becomes seat 1. The second slot names its owner by that
// same number.
GameSetup twoseats(const Netgame& host, const Join& guest) {
    GameSetup s;
    s.boardsize = 9;
    s.seed = 1234;
    s.seats = {{host.key(), "Ann"}, {guest.key, guest.name}};
    SetupSlot h0, h1, c, none;
    h0.type = h1.type = 1;
    h0.rosterindex = 0;
    h1.rosterindex = 2;
    h1.owner = 1;
    h1.name = guest.name;
    c.type = 0;
    s.slots = {h0, h1, c, none};
    return s;
}

// The cast to unsigned char matters because tolower is undefined for a negative char.
std::string lowercase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// A server of the test's own and the small board both machines play on.
class NetgameTest : public ::testing::Test {
protected:
    natstest::TempDir tmp;
    // Built from tmp, so declared after it: members go in reverse order, and the server is killed
    // before its folder is removed.
    natstest::Server server{tmp.path};
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.log();
        fixture::setboard({"0.......2", ".........", ".........", ".........", "....#....", ".........", ".........",
                           ".........", "2.......1"});
    }
};

TEST_F(NetgameTest, AHostAGuestAndALateWatcherPlayOneGame) {
    auto hostlink = net::connectnats({server.url()});
    auto guestlink = net::connectnats({server.url()});
    auto host = Netgame::host(*hostlink, "Ann");
    const std::string code = host->invite();
    // The code goes in as a player might type it, in lower case, and the name carries a control
    // character, which the host must see as a question mark.
    auto guest = Netgame::join(*guestlink, lowercase(code), "Bob\x07");
    ASSERT_TRUE(guest);
    EXPECT_EQ(guest->game(), host->game());

    ASSERT_TRUE(pumpuntil({host.get(), guest.get()}, [&] { return !host->lock.joins.empty() && guest->lock.host; }))
        << hostlink->lasterror();
    EXPECT_EQ(host->lock.joins[0].name, "Bob?");
    EXPECT_EQ(guest->lock.host->name, "Ann");
    EXPECT_FALSE(guest->myseat());

    // The join must have arrived first, since joins[0] supplies the guest's key and name.
    host->send(twoseats(*host, host->lock.joins[0]));
    ASSERT_TRUE(pumpuntil({host.get(), guest.get()}, [&] { return guest->lock.setup.has_value(); }));
    EXPECT_EQ(guest->myseat(), 1);
    EXPECT_EQ(host->myseat(), 0);

    // The host's human moves, then the guest's.
    Move m0;
    m0.slot = 0;
    m0.tx = m0.ty = 1;
    host->send(m0);
    Move m1;
    m1.at.ply = 1;
    m1.slot = 1;
    m1.sx = m1.sy = 8;
    m1.tx = m1.ty = 7;
    guest->send(m1);
    std::optional<Move> got0, got1;
    // Each move is kept once it comes and not asked for again; the guest's is looked for only
    // after the host's has been taken.
    ASSERT_TRUE(pumpuntil({host.get(), guest.get()}, [&] {
        if (!got0) got0 = guest->lock.takemove({0, 0}, 0, 0);
        if (got0 && !got1) got1 = host->lock.takemove({0, 1}, 1, 1);
        return got0 && got1;
    }));
    EXPECT_EQ(got1->tx, 7);

    // Someone who has the code but no seat's key: heard by nobody.
    auto otherlink = net::connectnats({server.url()});
    // A fresh key that claims seat 1, whose key in the set-up is the real guest's, so the
    // signature cannot match.
    Sender forger;
    forger.key = makeseatkey();
    forger.game = host->game();
    forger.seat = 1;
    Move m2 = m1;
    // Ply 2 is still free, so the move cannot be turned away merely as a repeat of the guest's at
    // ply 1.
    m2.at.ply = 2;
    otherlink->publish(subjectof(host->game()), forger.make(m2), "forged");
    // And a machine of another protocol version: the host refuses it.
    std::vector<uint8_t> newer = forger.make(Join{forger.key.pub, "Zed"});
    // Byte 2 carries the protocol version. It is changed in the finished message, and the refusal
    // must quote the changed number.
    newer[2] = protocolversion + 1;
    otherlink->publish(subjectof(host->game()), newer, "newer");
    // The forged move was published before this join on the same link, so once the refusal is here
    // the host has already dealt with the forgery, and the checks below are not too early.
    ASSERT_TRUE(pumpuntil({host.get(), guest.get()}, [&] { return !guest->lock.refusals.empty(); }));
    const std::string says =
        "version " + std::to_string(protocolversion) + "; yours speaks version " + std::to_string(protocolversion + 1);
    EXPECT_NE(guest->lock.refusals[0].text.find(says), std::string::npos) << guest->lock.refusals[0].text;
    EXPECT_FALSE(host->lock.takemove({0, 2}, 1, 1));
    bool forgednoted = false;
    for (const std::string& n : host->lock.notes)
        forgednoted |= n.find("signature does not check") != std::string::npos;
    EXPECT_TRUE(forgednoted);

    // A watcher who comes now reads the game from its start.
    auto watchlink = net::connectnats({server.url()});
    auto watcher = Netgame::watch(*watchlink, code);
    std::optional<Move> seen0, seen1;
    // Only the watcher is pumped, so all it learns comes from what the server kept. The refusal
    // was sent after both moves, hence the wait for it too.
    ASSERT_TRUE(pumpuntil({watcher.get()}, [&] {
        if (!seen0) seen0 = watcher->lock.takemove({0, 0}, 0, 0);
        if (seen0 && !seen1) seen1 = watcher->lock.takemove({0, 1}, 1, 1);
        return seen1 && !watcher->lock.refusals.empty();
    }));
    EXPECT_EQ(watcher->lock.setup->seed, 1234u);
    EXPECT_EQ(watcher->lock.refusals.size(), 1u);
}

TEST_F(NetgameTest, AGuestStartedAgainWithItsKeyGoesOnWhereItWas) {
    auto hostlink = net::connectnats({server.url()});
    auto host = Netgame::host(*hostlink, "Ann");
    SeatKey kept;
    {
        // The link is declared before the guest that uses it, so the guest is destroyed first.
        auto guestlink = net::connectnats({server.url()});
        auto guest = Netgame::join(*guestlink, host->invite(), "Bob");
        ASSERT_TRUE(pumpuntil({host.get(), guest.get()}, [&] { return !host->lock.joins.empty(); }));
        host->send(twoseats(*host, host->lock.joins[0]));
        ASSERT_TRUE(pumpuntil({host.get(), guest.get()}, [&] { return guest->myseat() == 1; }));
        Move m;
        // The host never moves at ply 0 here; a move is taken by the ply it carries.
        m.at.ply = 1;
        m.slot = 1;
        m.sx = m.sy = 8;
        m.tx = m.ty = 7;
        guest->send(m);
        // The link ends with this block, so the server must have the move before then.
        ASSERT_TRUE(natstest::waitfor([&] { return guestlink->unsent() == 0; }));
        kept = guest->seatkey();
    }  // the guest's machine goes away
    std::optional<Move> first;
    ASSERT_TRUE(pumpuntil({host.get()}, [&] { return (first = host->lock.takemove({0, 1}, 1, 1)).has_value(); }));

    auto againlink = net::connectnats({server.url()});
    auto again = Netgame::resume(*againlink, host->invite(), kept);
    // The guest had sent two messages, its join and one move, so after reading them back its next
    // number is 3.
    ASSERT_TRUE(pumpuntil({again.get()}, [&] { return again->myseat() == 1 && again->nextseq() == 3; }))
        << again->nextseq();
    Move m;
    m.at.ply = 3;
    m.slot = 1;
    m.sx = m.sy = 8;
    m.tx = 8;
    m.ty = 7;
    again->send(m);
    std::optional<Move> second;
    ASSERT_TRUE(pumpuntil({host.get()}, [&] { return (second = host->lock.takemove({0, 3}, 1, 1)).has_value(); }));
    EXPECT_EQ(second->tx, 8);
    // A resumed guest that numbered its messages from the start again would repeat numbers the
    // host has already seen.
    for (const std::string& n : host->lock.notes) EXPECT_EQ(n.find("had it already"), std::string::npos) << n;
}
