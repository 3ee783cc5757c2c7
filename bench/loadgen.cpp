// SPDX-License-Identifier: MIT
// The load generator: many network games at once through nats-server(s) of
// its own, without pictures. Each game is a host and a guest, each a machine's
// end of a game (remote::Netgame: the join, the set-up, signed and checked
// messages) on its own libnats connection, playing random legal moves on a
// large board kept in memory. It measures a move's delivery (the mover's
// send to the other machine's checker handing the move to the game), the
// messages carried per second, and the servers' CPU and memory from /proc.
//
//   build/bench/loadgen                 1000 games for 60 s on one server
//   build/bench/loadgen --cluster       the same on a cluster of three
//   build/bench/loadgen --short         50 games for 3 s (the test suite's run)
//   options: --games N --seconds S --think MS (a player's pause before moving)
//            --server URL [--server-pid PID]: a server already running, so
//            that several generators can share one
//            --stream-per-game: each game's log a stream of its own
//
// One connection per machine, as the game makes them: 2000 connections for
// 1000 games, inside the server's limit of 4096. It ends by itself: the
// games are started within a bounded time, measured for the given seconds,
// then given a few seconds to catch up, and checked: every game's two boards
// must agree, no message may have been dropped by a checker. Exit status 0
// when they do and moves were delivered.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/random.h"
#include "host/net/nats/nats_transport.h"
#include "match/rules.h"
#include "match/state.h"
#include "net/natsserver.h"
#include "remote/invite.h"
#include "remote/netgame.h"

namespace {

using Clock = std::chrono::steady_clock;

double msbetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Options {
    int games = 1000;
    double seconds = 60;
    int think = 1000;  // ms: a brisk player; people take longer
    bool cluster = false;
    bool shortrun = false;
    // Each game's log a stream of its own instead of a subject of the one
    // stream every game shares: to see which of the two carries more.
    bool streampergame = false;
    // A server already running (several generators on one server), and its
    // process for its CPU and memory; none: one of its own.
    std::string server;
    pid_t serverpid = -1;
};

constexpr int side = 18;  // the large board
using Board = std::array<std::array<int16_t, side>, side>;

// Slot 0 is the host's human, slot 1 the guest's; a fight starts from the
// game's own layout for its seed, as the setup draws it.
Board startboard(uint32_t seed) {
    for (int k = 0; k < 4; k++)
        playertype[k][pt::type] = static_cast<int16_t>(k < 2 ? playerkind::human : playerkind::unused);
    numplay = 2;
    boardsize = side;
    srand15(seed);
    setupboard();
    Board b;
    for (int x = 0; x < side; x++)
        for (int y = 0; y < side; y++) b[x][y] = board[x][y];
    return b;
}

// The checker reads the board in play: the machine's own is put there first.
void putinplay(const Board& b) {
    boardsize = side;
    for (int x = 0; x < side; x++)
        for (int y = 0; y < side; y++) board[x][y] = b[x][y];
}

// A move as the rules play it, without its animation: a jump leaves its
// source, and the pieces of other slots around the target change sides.
void playmove(Board& b, const remote::Move& m) {
    putinplay(b);
    if (movekind(m.sx, m.sy, m.tx, m.ty, m.slot) == 2) b[m.sx][m.sy] = -1;
    b[m.tx][m.ty] = m.slot;
    for (int dx = -1; dx <= 1; dx++)
        for (int dy = -1; dy <= 1; dy++) {
            const int x = m.tx + dx, y = m.ty + dy;
            if (x < 0 || y < 0 || x >= side || y >= side) continue;
            if (b[x][y] >= 0 && b[x][y] <= 3 && b[x][y] != m.slot) b[x][y] = m.slot;
        }
}

// The legal moves of `slot` on the board in play.
std::vector<remote::Move> legalmoves(int slot) {
    std::vector<remote::Move> all;
    for (int x = 0; x < side; x++)
        for (int y = 0; y < side; y++) {
            if (board[x][y] != slot) continue;
            for (int dx = -2; dx <= 2; dx++)
                for (int dy = -2; dy <= 2; dy++)
                    if (movekind(x, y, x + dx, y + dy, slot)) {
                        remote::Move m;
                        m.slot = static_cast<uint8_t>(slot);
                        m.sx = static_cast<uint8_t>(x);
                        m.sy = static_cast<uint8_t>(y);
                        m.tx = static_cast<uint8_t>(x + dx);
                        m.ty = static_cast<uint8_t>(y + dy);
                        all.push_back(m);
                    }
        }
    return all;
}

// One machine of a game.
struct Machine {
    std::unique_ptr<net::Transport> link;
    std::unique_ptr<remote::Netgame> game;
    int slot = 0;  // 0 the host, 1 the guest; each plays the slot of its seat
    bool ready = false;
    Board b{};
    remote::Position at;
    int turn = 0;
    bool sent = false;
    Clock::time_point movefrom;  // when this machine may move (its player's pause)
};

struct Game {
    Machine m[2];
    uint32_t seed = 0;
    bool setupsent = false;
    Clock::time_point sentat;  // the last move's send, for its delivery
    std::mt19937 rng;
};

struct Figures {
    std::vector<double> delivery;  // ms
    uint64_t moves = 0, received = 0, fights = 0;
};

remote::GameSetup setupof(const Game& g) {
    remote::GameSetup s;
    s.boardsize = side;
    s.seed = g.seed;
    const remote::Join& guest = g.m[0].game->lock.joins[0];
    s.seats = {{g.m[0].game->key(), "Host"}, {guest.key, guest.name}};
    remote::SetupSlot h0, h1, none;
    h0.type = h1.type = 1;
    h0.rosterindex = 0;
    h0.name = "Host";
    h1.rosterindex = 0;
    h1.owner = 1;
    h1.name = guest.name;
    s.slots = {h0, h1, none, none};
    return s;
}

// One round of one machine; true when something happened.
bool step(Game& g, int who, const Options& o, bool sending, Figures& fig) {
    Machine& me = g.m[who];
    me.game->pump();
    const auto now = Clock::now();
    if (!me.ready) {
        if (who == 0 && !g.setupsent && !me.game->lock.joins.empty()) {
            me.game->send(setupof(g));
            g.setupsent = true;
            return true;
        }
        if (me.game->lock.setup && me.game->myseat() == who) {
            me.ready = true;
            me.b = startboard(g.seed);
            me.movefrom = now + std::chrono::milliseconds(g.rng() % (o.think + 1));
            return true;
        }
        return false;
    }
    putinplay(me.b);
    bool did = false;
    if (sending && me.turn == me.slot && !me.sent && now >= me.movefrom) {
        const std::vector<remote::Move> all = legalmoves(me.slot);
        if (!all.empty()) {
            remote::Move mv = all[g.rng() % all.size()];
            mv.at = me.at;
            me.game->send(mv);
            me.sent = true;
            g.sentat = Clock::now();
            fig.moves++;
            did = true;
        }
    }
    // Every machine takes each move from the log, its own too: the log's
    // order is the game's.
    if (std::optional<remote::Move> mv = me.game->lock.takemove(me.at, me.turn, me.turn)) {
        const auto got = Clock::now();
        if (me.turn != me.slot) fig.delivery.push_back(msbetween(g.sentat, got));
        fig.received++;
        playmove(me.b, *mv);
        me.at.ply++;
        me.turn = 1 - me.turn;
        me.sent = false;
        putinplay(me.b);
        // A fight ends when the player to move cannot; the next starts at once.
        if (legalmoves(me.turn).empty()) {
            me.at.fight++;
            me.at.ply = 0;
            me.turn = 0;
            me.b = startboard(g.seed + me.at.fight);
            if (who == 0) fig.fights++;
        }
        const int pause = o.think / 2 + static_cast<int>(g.rng() % (o.think + 1));
        me.movefrom = got + std::chrono::milliseconds(pause);
        did = true;
    }
    return did;
}

struct Usage {
    double cpu = 0;  // seconds, user and system
    long rsskb = 0, hwmkb = 0;
};

Usage usageof(pid_t pid) {
    Usage u;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command's name (in brackets, maybe with spaces).
    const size_t close = line.rfind(')');
    if (close != std::string::npos) {
        std::istringstream rest(line.substr(close + 2));
        std::vector<std::string> f;
        for (std::string w; rest >> w;) f.push_back(w);
        if (f.size() > 13) u.cpu = (std::stod(f[11]) + std::stod(f[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) u.rsskb = std::stol(line.substr(6));
        if (line.rfind("VmHWM:", 0) == 0) u.hwmkb = std::stol(line.substr(6));
    }
    return u;
}

double ownc() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        auto value = [&](double lo, double hi) {
            if (i + 1 >= argc) return -1.0;
            const double v = std::atof(argv[++i]);
            return v >= lo && v <= hi ? v : -1.0;
        };
        if (a == "--short") {
            o.shortrun = true;
            o.games = 50;
            o.seconds = 3;
        } else if (a == "--server" && i + 1 < argc) {
            o.server = argv[++i];
        } else if (a == "--server-pid") {
            const double v = value(1, 1e9);
            if (v < 0) return false;
            o.serverpid = static_cast<pid_t>(v);
        } else if (a == "--stream-per-game") {
            o.streampergame = true;
        } else if (a == "--cluster") {
            o.cluster = true;
        } else if (a == "--games") {
            const double v = value(1, 1500);
            if (v < 0) return false;
            o.games = static_cast<int>(v);
        } else if (a == "--seconds") {
            const double v = value(1, 600);
            if (v < 0) return false;
            o.seconds = v;
        } else if (a == "--think") {
            const double v = value(0, 10000);
            if (v < 0) return false;
            o.think = static_cast<int>(v);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: loadgen [--short] [--cluster] [--games N (1..1500)] [--seconds S (1..600)] "
                     "[--think MS] [--server URL [--server-pid PID]] [--stream-per-game]\n");
        return 2;
    }
    natstest::TempDir tmp;
    std::vector<std::unique_ptr<natstest::Server>> servers;
    if (o.cluster)
        servers = natstest::clusterofthree(tmp.path);
    else if (o.server.empty())
        servers.push_back(std::make_unique<natstest::Server>(tmp.path));
    for (auto& s : servers)
        if (!s->start()) {
            std::fprintf(stderr, "loadgen: nats-server did not start\n%s", s->log().c_str());
            return 1;
        }
    net::LogConfig log;
    log.replicas = o.cluster ? 3 : 1;
    auto url = [&](size_t i) { return servers.empty() ? o.server : servers[i % servers.size()]->url(); };
    std::vector<pid_t> pids;
    for (auto& s : servers) pids.push_back(s->process());
    if (servers.empty() && o.serverpid > 0) pids.push_back(o.serverpid);

    // The stream made and its leader elected before the games come.
    {
        net::LogConfig warm = log;
        if (o.streampergame) {
            warm.stream = "TURNCOAT_WARMUP";
            warm.subjects = "turncoat.game.warmup";
            warm.maxbytes = 1 << 20;
        }
        auto first = net::connectnats({url(0)}, warm);
        first->follow("turncoat.game.warmup", 1);
        first->publish("turncoat.game.warmup", {1}, "warmup");
        if (!natstest::waitfor([&] { return first->wait(10) && first->receive(); }, 60)) {
            std::fprintf(stderr, "loadgen: the stream never answered: %s\n", first->lasterror().c_str());
            return 1;
        }
    }

    // The games come a hundred at a time, as players do, not all in one
    // instant; a host and its guest on different servers of a cluster.
    Figures fig;
    std::vector<std::unique_ptr<Game>> games;
    const auto startby = Clock::now() + std::chrono::seconds(120);
    auto playing = [&] {
        size_t n = 0;
        for (auto& g : games) n += g->m[0].ready && g->m[1].ready;
        return n;
    };
    while (Clock::now() < startby && (games.size() < static_cast<size_t>(o.games) || playing() < games.size())) {
        for (int k = 0; k < 100 && games.size() < static_cast<size_t>(o.games); k++) {
            auto g = std::make_unique<Game>();
            const size_t i = games.size();
            g->seed = static_cast<uint32_t>(1000 + i * 7919);
            g->rng.seed(g->seed);
            if (o.streampergame) {
                // The host's key first: the game's stream is named after it.
                const remote::SeatKey key = remote::makeseatkey();
                const remote::GameId id = remote::gameidof(key.pub);
                const std::string subject = remote::subjectof(id);
                net::LogConfig own = log;
                own.stream = "TURNCOAT_" + subject.substr(subject.rfind('.') + 1);
                own.subjects = subject;
                own.maxbytes = 1 << 20;  // a thousand streams inside the server's store
                g->m[0].link = net::connectnats({url(i)}, own);
                g->m[1].link = net::connectnats({url(i + 1)}, own);
                g->m[0].game = remote::Netgame::resume(*g->m[0].link, remote::invitecode(id), key);
                g->m[0].game->send(remote::Join{key.pub, "Host"});
            } else {
                g->m[0].link = net::connectnats({url(i)}, log);
                g->m[1].link = net::connectnats({url(i + 1)}, log);
                g->m[0].game = remote::Netgame::host(*g->m[0].link, "Host");
            }
            g->m[1].game = remote::Netgame::join(*g->m[1].link, g->m[0].game->invite(), "Guest " + std::to_string(i));
            g->m[1].slot = 1;
            games.push_back(std::move(g));
        }
        const auto round = Clock::now() + std::chrono::milliseconds(250);
        while (Clock::now() < round) {
            bool any = false;
            for (auto& g : games)
                for (int w = 0; w < 2; w++) any |= step(*g, w, o, true, fig);
            if (!any) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    const size_t started = playing();
    std::printf("loadgen: %zu of %d games playing on %s\n", started, o.games,
                o.cluster ? "a cluster of three servers" : (o.server.empty() ? "one server" : o.server.c_str()));
    if (started < static_cast<size_t>(o.games)) {
        std::fprintf(stderr, "loadgen: not every game started in time\n");
        return 1;
    }

    // The measured run.
    fig = Figures{};
    std::vector<Usage> before;
    for (pid_t p : pids) before.push_back(usageof(p));
    const double ownbefore = ownc();
    const auto t0 = Clock::now();
    const auto t1 = t0 + std::chrono::duration<double>(o.seconds);
    uint64_t rounds = 0;
    while (Clock::now() < t1) {
        bool any = false;
        for (auto& g : games)
            for (int w = 0; w < 2; w++) any |= step(*g, w, o, true, fig);
        rounds++;
        if (!any) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double wall = msbetween(t0, Clock::now()) / 1000;
    const double owncpu = ownc() - ownbefore;
    std::vector<Usage> after;
    for (pid_t p : pids) after.push_back(usageof(p));
    const Figures measured = fig;

    // No more moves; what is on its way is taken, then both machines of
    // every game must stand at the same move on the same board.
    const auto settle = Clock::now() + std::chrono::seconds(10);
    auto instep = [&] {
        size_t n = 0;
        for (auto& g : games) {
            const Machine &a = g->m[0], &b = g->m[1];
            n += a.at == b.at && a.b == b.b && !a.sent && !b.sent;
        }
        return n;
    };
    // A move sent and not yet taken by its own machine is still let through.
    while (Clock::now() < settle && instep() < games.size()) {
        bool any = false;
        for (auto& g : games)
            for (int w = 0; w < 2; w++) any |= step(*g, w, o, false, fig);
        if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const size_t agree = instep();
    size_t dropped = 0;
    for (auto& g : games)
        for (auto& m : g->m) dropped += m.game->lock.notes.size();

    std::printf("measured %.1f s, %zu games, a pause of %d ms (+-50%%) before each move\n", wall, games.size(),
                o.think);
    std::printf(
        "moves sent %llu (%.0f/s), taken by a machine %llu (%.0f/s: each move by both), fights finished %llu\n",
        static_cast<unsigned long long>(measured.moves), static_cast<double>(measured.moves) / wall,
        static_cast<unsigned long long>(measured.received), static_cast<double>(measured.received) / wall,
        static_cast<unsigned long long>(measured.fights));
    std::printf(
        "move delivery (send to the other machine's checker): p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu moves)\n",
        percentile(measured.delivery, 0.5), percentile(measured.delivery, 0.99), percentile(measured.delivery, 1.0),
        measured.delivery.size());
    for (size_t i = 0; i < pids.size(); i++)
        std::printf("server %zu: CPU %.2f cores, resident %.0f MB (peak %.0f MB)\n", i + 1,
                    (after[i].cpu - before[i].cpu) / wall, static_cast<double>(after[i].rsskb) / 1024,
                    static_cast<double>(after[i].hwmkb) / 1024);
    std::printf("this generator: CPU %.2f cores, %llu rounds over all machines (%.2f ms a round)\n", owncpu / wall,
                static_cast<unsigned long long>(rounds),
                wall * 1000 / static_cast<double>(std::max<uint64_t>(rounds, 1)));
    std::printf("games whose two machines agree at the end: %zu of %zu; messages dropped by a checker: %zu\n", agree,
                games.size(), dropped);
    std::fflush(stdout);

    for (auto& g : games)
        for (auto& m : g->m) m.link->close();
    const bool ok = agree == games.size() && dropped == 0 && measured.delivery.size() > 0;
    return ok ? 0 : 1;
}
