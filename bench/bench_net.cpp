// SPDX-License-Identifier: MIT
// Network games on this machine: how long a move takes from one client's
// publish to another's receipt through a real nats-server (started here on
// free ports), and how many bytes a large-board match of two humans and a
// computer puts in the game's log.
//
// Goals: a move delivered in well under 50 ms; at most 20 KB sent by a
// machine in a match. The match needs the generated data files (its moves are
// the computer player's, animated into memory): run from build/data, or
// name the directory in TURNCOAT_DATA.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "ai/ai.h"
#include "bench/startgame.h"
#include "common/random.h"
#include "frame/frame.h"
#include "host/host.h"
#include "host/net/nats/nats_transport.h"
#include "match/match.h"
#include "match/rules.h"
#include "net/natsserver.h"
#include "remote/digest.h"
#include "remote/invite.h"
#include "remote/message.h"

namespace {

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

// One signed move after another from A; the time until B has it.
void BM_net_move_delivery(benchmark::State& state) {
    natstest::TempDir tmp;
    natstest::Server server(tmp.path);
    if (!server.start()) {
        state.SkipWithError("nats-server did not start");
        return;
    }
    auto a = net::connectnats({server.url()});
    auto b = net::connectnats({server.url()});
    remote::Sender s;
    s.key = remote::makeseatkey();
    s.seat = 0;
    s.game = remote::gameidof(s.key.pub);
    const std::string subject = remote::subjectof(s.game);
    a->follow(subject, 1);
    b->follow(subject, 1);
    // The stream is made and both consumers are in place before timing.
    a->publish(subject, s.make(remote::Join{s.key.pub, "Ann"}), s.idof(1));
    if (!natstest::waitfor([&] { return b->wait(10) && b->receive(); })) {
        state.SkipWithError("the first message never came");
        return;
    }
    std::vector<double> ms;
    remote::Move m;
    for (auto _ : state) {
        m.at.ply++;
        const uint32_t seq = s.next;
        const auto t0 = std::chrono::steady_clock::now();
        a->publish(subject, s.make(m), s.idof(seq));
        while (!b->receive()) b->wait(50);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        while (a->receive()) {
        }
    }
    state.counters["p50_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["max_ms"] = percentile(ms, 1.0);
}
BENCHMARK(BM_net_move_delivery)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMillisecond);

using benchsupport::startgame;

void computer(int k) {
    for (int f = 0; f < 26; f++) playertype[k][f] = 0;
    playertype[k][pt::type] = 0;
    playertype[k][pt::attackweight] = static_cast<int16_t>(10 - 2 * k);
    playertype[k][pt::defendweight] = static_cast<int16_t>(2 + k);
    playertype[k][pt::jumpweight] = -1;
    playertype[k][pt::skill] = static_cast<int16_t>(10 - k);
    playertype[k][pt::threatweight] = 1;
    playertype[k][pt::threatmin] = 2;
    playertype[k][pt::mood] = 2;
    winstat[k] = 0;
    piecechange[k][0] = piecechange[k][1] = 0;
}

// Slots 0 and 1 stand for the two humans (played here by the computer
// player), slot 2 is the computer: the log holds three joins, the set-up and
// one message per human move.
void BM_net_bytes_per_match(benchmark::State& state) {
    if (!startgame(state)) return;
    remote::Sender host, guest;
    host.key = remote::makeseatkey();
    host.seat = 0;
    host.game = remote::gameidof(host.key.pub);
    guest.key = remote::makeseatkey();
    guest.game = host.game;
    double bytes = 0, moves = 0, matches = 0, hostbytes = 0, guestbytes = 0;
    uint32_t seed = 1;
    for (auto _ : state) {
        size_t total = 0, sent[2] = {0, 0};
        auto add = [&](int who, size_t n) {
            total += n;
            sent[who] += n;
        };
        add(0, host.make(remote::Join{host.key.pub, "Ann"}).size());
        add(1, guest.make(remote::Join{guest.key.pub, "Bob"}).size());
        guest.seat = 1;
        remote::GameSetup su;
        su.boardsize = 18;
        su.seed = seed;
        su.seats = {{host.key.pub, "Ann"}, {guest.key.pub, "Bob"}};
        for (int k = 0; k < 4; k++) {
            remote::SetupSlot slot;
            slot.type = static_cast<int8_t>(k < 2 ? 1 : (k == 2 ? 0 : -1));
            slot.owner = static_cast<uint8_t>(k == 1);
            slot.rosterindex = static_cast<int16_t>(k < 2 ? k : -1);
            slot.name = k == 0 ? "Ann" : (k == 1 ? "Bob" : "");
            if (k < 2) slot.fields.assign(26, 0);
            su.slots.push_back(slot);
        }
        add(0, host.make(su).size());
        for (int k = 0; k < 4; k++) {
            for (int f = 0; f < 26; f++) playertype[k][f] = -1;
            if (k < 3) computer(k);
        }
        numplay = 3;
        boardsize = 18;
        srand15(seed++);
        setupboard();
        int turn = 0, ply = 0;
        do {
            if (playertype[turn][pt::type] == 0) {
                compturn(turn);
                if (turn < 2) {
                    remote::Move m;
                    m.at.ply = static_cast<uint16_t>(ply);
                    m.slot = static_cast<uint8_t>(turn);
                    m.after = remote::statedigest(turn);
                    add(turn, (turn == 0 ? host : guest).make(m).size());
                    moves++;
                }
                ply++;
            }
            turn = checkmove(turn);
        } while (wincheck() == 0);
        bytes += static_cast<double>(total);
        hostbytes += static_cast<double>(sent[0]);
        guestbytes += static_cast<double>(sent[1]);
        matches++;
    }
    state.counters["log_bytes_per_match"] = bytes / matches;
    state.counters["host_sends"] = hostbytes / matches;
    state.counters["guest_sends"] = guestbytes / matches;
    state.counters["human_moves_per_match"] = moves / matches;
}
BENCHMARK(BM_net_bytes_per_match)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
