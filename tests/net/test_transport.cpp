// SPDX-License-Identifier: MIT
// The link to the message server: every machine reads a game's log in the
// same order, from any point, each message once, across a lost link and a
// server killed and started again; and over a cluster of three servers.
// The NATS cases run a real nats-server of their own on free ports.
#include <gtest/gtest.h>

#include "host/net/memory.h"
#include "host/net/nats/nats_transport.h"
#include "net/natsserver.h"

using namespace net;

namespace {

// Every test uses this one subject. The logs stay apart because each memory test makes its own hub
// and each NATS test runs its server in a fresh directory.
const std::string subject = "turncoat.game.TESTGAME000001";

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::string text(const Delivery& d) { return {d.data.begin(), d.data.end()}; }

// Everything received until `n` messages came or `seconds` passed.
std::vector<Delivery> collect(Transport& t, size_t n, double seconds = 20) {
    // On a timeout this returns whatever came, so callers check the size themselves. It can also
    // return more than `n`, since the inner loop empties the queue before the count is looked at;
    // that is how a doubled message shows up in the comparisons.
    std::vector<Delivery> got;
    natstest::waitfor(
        [&] {
            t.wait(20);
            while (auto d = t.receive()) got.push_back(*d);
            return got.size() >= n;
        },
        seconds);
    return got;
}

std::vector<std::string> texts(const std::vector<Delivery>& ds) {
    std::vector<std::string> out;
    for (const Delivery& d : ds) out.push_back(text(d));
    return out;
}

// Strictly rising, so a sequence number seen twice fails as well as one out of order. Gaps pass,
// and so does a list of fewer than two messages.
void expectinorder(const std::vector<Delivery>& ds) {
    for (size_t i = 1; i < ds.size(); i++) EXPECT_LT(ds[i - 1].seq, ds[i].seq);
}

}  // namespace

TEST(MemoryLink, LinksShareOneLogAndALateOneReadsItFromAnyPoint) {
    auto hub = std::make_shared<MemoryHub>();
    MemoryTransport a(hub), b(hub);
    a.follow(subject, 1);
    b.follow(subject, 1);
    a.publish(subject, bytes("a1"), "a-1");
    b.publish(subject, bytes("b1"), "b-1");
    a.publish(subject, bytes("a1"), "a-1");  // a resend: kept once
    // Neither this message nor the resend may reach the followers of `subject`: either one would
    // be a third text in the lists compared below.
    a.publish("turncoat.game.OTHER", bytes("x"), "a-2");
    EXPECT_EQ(texts(collect(a, 2, 0)), (std::vector<std::string>{"a1", "b1"}));
    EXPECT_EQ(texts(collect(b, 2, 0)), (std::vector<std::string>{"a1", "b1"}));
    MemoryTransport late(hub);
    // The starting point is inclusive: a1 is number 1 and b1 number 2, so following from 2 gives
    // b1 and nothing before it.
    late.follow(subject, 2);
    EXPECT_EQ(texts(collect(late, 1, 0)), (std::vector<std::string>{"b1"}));
}

TEST(MemoryLink, WhatIsPublishedWhileCutGoesOutWhenMended) {
    auto hub = std::make_shared<MemoryHub>();
    MemoryTransport a(hub), b(hub);
    b.follow(subject, 1);
    // Only a's link is cut. b stays on the hub, so its empty read below shows that the message is
    // still held in a.
    a.setlink(false);
    EXPECT_EQ(a.state(), LinkState::reconnecting);
    a.publish(subject, bytes("m"), "a-1");
    EXPECT_EQ(a.unsent(), 1u);
    EXPECT_TRUE(collect(b, 1, 0).empty());
    a.setlink(true);
    // Checked with no wait between: mending the link must send what was held before setlink
    // returns.
    EXPECT_EQ(a.unsent(), 0u);
    EXPECT_EQ(texts(collect(b, 1, 0)), (std::vector<std::string>{"m"}));
}

class NatsLink : public ::testing::Test {
protected:
    // A member of the fixture, so it outlives the servers and clients that a test body makes on
    // it, and a server started a second time finds its store still there.
    natstest::TempDir tmp;
};

TEST_F(NatsLink, TwoClientsExchangeAGamesMessagesAndALateOneReplaysThem) {
    natstest::Server server(tmp.path);
    ASSERT_TRUE(server.start()) << server.log();
    auto a = connectnats({server.url()});
    auto b = connectnats({server.url()});
    a->follow(subject, 1);
    b->follow(subject, 1);
    for (int i = 0; i < 10; i++) {
        // The last argument must differ for each message, across both clients too, because a
        // repeated one counts as a resend. Hence the a- and b- prefixes.
        a->publish(subject, bytes("a" + std::to_string(i)), "a-" + std::to_string(i));
        b->publish(subject, bytes("b" + std::to_string(i)), "b-" + std::to_string(i));
    }
    const auto ga = collect(*a, 20), gb = collect(*b, 20);
    ASSERT_EQ(ga.size(), 20u) << a->lasterror();
    ASSERT_EQ(gb.size(), 20u) << b->lasterror();
    // How the two clients' messages interleave is not fixed, so the lists are compared with each
    // other and not with a written-out order.
    EXPECT_EQ(texts(ga), texts(gb));  // one order for everyone
    expectinorder(ga);
    EXPECT_EQ(a->state(), LinkState::connected);

    auto late = connectnats({server.url()});
    late->follow(subject, 1);
    const auto all = collect(*late, 20);
    EXPECT_EQ(texts(all), texts(ga));
    auto half = connectnats({server.url()});
    // Starts at the eleventh message by the number it was delivered with, so the test assumes
    // nothing about how the log counts. Ten of the twenty remain, that one included.
    half->follow(subject, ga[10].seq);
    const std::vector<std::string> every = texts(ga);
    EXPECT_EQ(texts(collect(*half, 10)), std::vector<std::string>(every.begin() + 10, every.end()));
    // Nothing more than the log holds.
    EXPECT_FALSE(late->wait(200));
}

TEST_F(NatsLink, AServerKilledAndStartedAgainLosesAndDoublesNothing) {
    natstest::Server server(tmp.path);
    ASSERT_TRUE(server.start()) << server.log();
    auto a = connectnats({server.url()});
    auto b = connectnats({server.url()});
    a->follow(subject, 1);
    b->follow(subject, 1);
    for (int i = 0; i < 5; i++) a->publish(subject, bytes("before" + std::to_string(i)), "a-" + std::to_string(i));
    ASSERT_EQ(collect(*b, 5).size(), 5u) << b->lasterror();
    // Without this wait a message still unanswered at the kill would stay in the unsent count, and
    // the check for exactly 5 below could fail.
    ASSERT_TRUE(natstest::waitfor([&] { return a->unsent() == 0; }));  // the server's answers too

    server.kill(SIGKILL);
    // The loss must be noticed before the next messages are published, so that they are certain to
    // be made without a link.
    ASSERT_TRUE(natstest::waitfor([&] { return a->state() == LinkState::reconnecting; })) << linkstatename(a->state());
    // Made while the server is down: sent when it is back.
    for (int i = 5; i < 10; i++) a->publish(subject, bytes("during" + std::to_string(i)), "a-" + std::to_string(i));
    EXPECT_EQ(a->unsent(), 5u);
    ASSERT_TRUE(server.start()) << server.log();
    // Waiting for unsent to reach 0 also fixes the order: all the "during" messages are in the log
    // before b publishes "after", as the expected list needs.
    ASSERT_TRUE(natstest::waitfor([&] { return a->state() == LinkState::connected && a->unsent() == 0; }, 30))
        << a->lasterror();
    for (int i = 10; i < 12; i++) b->publish(subject, bytes("after" + std::to_string(i)), "b-" + std::to_string(i));

    // b took its first five before the kill, so 5 "during" and 2 "after" are left. a has read
    // nothing yet and must get all 12, those from before the kill included.
    auto gb = collect(*b, 7);
    ASSERT_EQ(gb.size(), 7u) << b->lasterror();
    auto ga = collect(*a, 12);
    ASSERT_EQ(ga.size(), 12u) << a->lasterror();
    EXPECT_FALSE(b->wait(300));  // and nothing twice
    EXPECT_FALSE(b->receive());
    std::vector<std::string> expect;
    for (int i = 0; i < 5; i++) expect.push_back("before" + std::to_string(i));
    for (int i = 5; i < 10; i++) expect.push_back("during" + std::to_string(i));
    for (int i = 10; i < 12; i++) expect.push_back("after" + std::to_string(i));
    EXPECT_EQ(texts(ga), expect);
    expectinorder(ga);

    // A client that comes after replays the same log from the store.
    auto late = connectnats({server.url()});
    late->follow(subject, 1);
    EXPECT_EQ(texts(collect(*late, 12)), expect);
}

TEST_F(NatsLink, TwoClientsOnDifferentServersOfAClusterShareTheLog) {
    auto servers = natstest::clusterofthree(tmp.path);
    for (auto& s : servers) ASSERT_TRUE(s->start()) << s->log();
    LogConfig log;
    log.replicas = 3;
    // Each client is given one server's address only, and not the same one, so what one publishes
    // has to cross the cluster to reach the other.
    auto a = connectnats({servers[0]->url()}, log);
    auto b = connectnats({servers[2]->url()}, log);
    a->follow(subject, 1);
    b->follow(subject, 1);
    for (int i = 0; i < 6; i++) {
        // Even numbers go out from a and odd ones from b, three messages each.
        auto& from = i % 2 ? b : a;
        from->publish(subject, bytes("m" + std::to_string(i)), "m-" + std::to_string(i));
    }
    // The cluster elects its leaders first: a few seconds at most.
    const auto ga = collect(*a, 6, 60), gb = collect(*b, 6, 60);
    ASSERT_EQ(ga.size(), 6u) << a->lasterror() << servers[0]->log();
    ASSERT_EQ(gb.size(), 6u) << b->lasterror();
    EXPECT_EQ(texts(ga), texts(gb));
}

// The page's link (nats.ws over the WebSocket listener, run on node) and the
// desktop's (libnats over TCP) on one game's log: both read it in one order.
TEST_F(NatsLink, TheBrowsersLinkAndTheDesktopsShareOneLog) {
    if (system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "no node here (tools/deps installs it)";
    natstest::Server server(tmp.path);
    ASSERT_TRUE(server.start()) << server.log();
    const std::string bundle = (tmp.path / "net.js").string();
    ASSERT_EQ(system((std::string(TC_SOURCE_DIR) + "/host/web/net/build " + bundle).c_str()), 0);
    auto desk = connectnats({server.url()});
    desk->follow(subject, 1);
    const std::string cmd = "node " + std::string(TC_SOURCE_DIR) + "/tests/web/net_peer.mjs " + bundle +
                            " ws://127.0.0.1:" + std::to_string(server.wsport) + " " + subject + " 5";
    // The peer runs alongside this process, so both sides publish to the log in the same stretch
    // of time.
    FILE* peer = popen(cmd.c_str(), "r");
    ASSERT_TRUE(peer);
    for (int i = 0; i < 5; i++) desk->publish(subject, bytes("desk" + std::to_string(i)), "desk-" + std::to_string(i));
    // Ten are the desktop's five and the peer's five, web4 being the peer's last.
    const auto got = collect(*desk, 10, 30);
    std::string webout;
    char buf[256];
    while (fgets(buf, sizeof buf, peer)) webout += buf;
    // The pipe is read to its end and closed before the next ASSERT, which would leave the test at
    // once if it failed. The exit status must be 0 too.
    EXPECT_EQ(pclose(peer), 0) << webout;
    ASSERT_EQ(got.size(), 10u) << desk->lasterror();
    std::string deskout;
    for (const Delivery& d : got) deskout += text(d) + "\n";
    // The peer's standard output has to be exactly the messages it read, one to a line; anything
    // else printed there fails the comparison.
    EXPECT_EQ(webout, deskout);
    EXPECT_NE(deskout.find("web4"), std::string::npos);
    EXPECT_NE(deskout.find("desk4"), std::string::npos);
}

TEST_F(NatsLink, AClientStartedBeforeItsServerConnectsWhenTheServerComes) {
    natstest::Server server(tmp.path);
    // The address is taken before the server is started, so it must already be settled when the
    // Server object is made.
    auto a = connectnats({server.url()});
    EXPECT_NE(a->state(), LinkState::connected);
    EXPECT_NE(a->state(), LinkState::closed);
    // Both the follow and the publish are made with no connection and must be kept until there is
    // one.
    a->follow(subject, 1);
    a->publish(subject, bytes("early"), "a-1");
    ASSERT_TRUE(server.start()) << server.log();
    EXPECT_EQ(texts(collect(*a, 1)), std::vector<std::string>{"early"}) << a->lasterror();
    EXPECT_EQ(a->state(), LinkState::connected);
    a->close();
    EXPECT_EQ(a->state(), LinkState::closed);
}

TEST_F(NatsLink, AMessageTooBigForTheServerIsDroppedAndHoldsNothingUp) {
    natstest::Server server(tmp.path);
    ASSERT_TRUE(server.start()) << server.log();
    auto a = connectnats({server.url()});
    a->follow(subject, 1);
    // 5000 bytes fit the server's limit but not the stream's, while 9000 exceed both, so the two
    // messages meet different refusals.
    a->publish(subject, std::vector<uint8_t>(5000, 'x'), "big");     // over the stream's 4 KB
    a->publish(subject, std::vector<uint8_t>(9000, 'y'), "bigger");  // over the server's 8 KB
    a->publish(subject, bytes("after"), "after");
    EXPECT_EQ(texts(collect(*a, 1)), std::vector<std::string>{"after"});
    EXPECT_NE(a->lasterror(), "");
    // Dropped messages must leave the unsent count as well, or anyone waiting for it to reach 0
    // would wait for ever.
    EXPECT_TRUE(natstest::waitfor([&] { return a->unsent() == 0; }));
    EXPECT_EQ(a->state(), LinkState::connected);
}
