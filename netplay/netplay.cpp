// SPDX-License-Identifier: MIT
#include "netplay/netplay.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <vector>

#include "common/random.h"
#include "host/dos.h"
#include "host/host.h"
#include "host/input_core.h"
#include "match/match.h"
#include "match/rules.h"
#include "match/seats.h"
#include "match/state.h"
#include "remote/digest.h"
#include "remote/invite.h"
#include "remote/netgame.h"
#include "roster/files.h"
#include "roster/roster.h"
#include "screen/board.h"
#include "screen/kit.h"
#include "setup/setup.h"
#include "tournament/local.h"
#include "tournament/tournament.h"

namespace netplay {
namespace {

enum class Role { none, local, host, guest };

struct Play {
    Role role = Role::none;
    Options opt;
    net::Transport* link = nullptr;
    std::unique_ptr<remote::Netgame> game;
    std::string code;

    bool started = false;  // the set-up is sent (host) or applied (guest)
    bool elsewhere[4] = {};
    int owner[4] = {};  // the seat each slot plays from
    uint16_t fight = 0;
    uint16_t ply = 0;
    bool over = false;  // the network match ended: play goes on locally

    // The move of a human here, sent when the turn is over.
    bool havemove = false;
    int mx[4] = {};
    // The digest a move from elsewhere said the game has after it.
    remote::Digest expected{};
    int mypick = -1;       // a guest's human, in its own roster
    bool tourney = false;  // the network game is a tournament
    bool resuming = false;
    // A move of this machine's found in the log (a machine started again):
    // played as a move from elsewhere.
    std::optional<remote::Move> replay;
    int replayslot = -1;
    // The tournament's title holder, as the set-up has it (playerkind, and
    // a roster index: on a guest a human of the host's is elsewherebase +
    // holderslot).
    int16_t holderkind = -1;
    int16_t holderindex = -1;
};

// A guest's index of the set-up's title holder, a human of another machine.
constexpr int holderslot = 8;

Play play;

void keepseat();

remote::Position here() { return remote::Position{play.fight, play.ply}; }

bool networked() { return (play.role == Role::host || play.role == Role::guest) && !play.over; }

// A notice over the screen in the game's style: the frame of the help
// window, up to three centred lines, left by a fresh click.
void notice(const std::string& a, const std::string& b = "", const std::string& c = "") {
    std::fprintf(stderr, "turncoat: %s%s%s%s%s\n", a.c_str(), b.empty() ? "" : " ", b.c_str(), c.empty() ? "" : " ",
                 c.c_str());
    fg_setpage(1);
    fg_copypage(0, 1);
    fg_setcolor(15);
    fg_rect(30, 290, 70, 112);
    fg_setcolor(8);
    fg_rect(31, 289, 71, 111);
    fg_setcolor(15);
    fg_justify(0, -1);
    const std::string* lines[3] = {&a, &b, &c};
    for (int i = 0; i < 3; i++) {
        if (lines[i]->empty()) continue;
        fg_move(159, 82 + 10 * i);
        fg_printc(lines[i]->c_str(), static_cast<int>(lines[i]->size() > 32 ? 32 : lines[i]->size()));
    }
    fg_justify(-1, -1);
    fg_copypage(1, 0);
    waitfreshclick();
    fg_setpage(2);
}

std::string nameof(int slot) { return std::string(playername[slot], namelength(playername[slot])); }

// Whatever ended the match on another machine, told here; true when it did.
bool endedelsewhere() {
    remote::Lockstep& lock = play.game->lock;
    if (lock.stopped) {
        const auto& w = lock.stopped->what;
        play.over = true;
        notice("The game went out of step", "after move " + std::to_string(w.at.ply + 1),
               "(" + nameof(w.slot) + "'s move)");
        return true;
    }
    if (play.role == Role::guest && lock.takeabandon(here())) {
        play.over = true;
        notice("The host has ended the game");
        return true;
    }
    return false;
}

using steady = std::chrono::steady_clock;

const std::string reconnectline = "Reconnecting to the server...";
const std::string lostline = "The server cannot be reached";

// One pass of a wait for another machine. Blocking (the runner): waits on
// the network and shows nothing; else a frame of the screen with `line` over
// it. False when Escape was pressed here.
bool waitpass(const std::string& line, steady::time_point start, bool& timedout) {
    timedout = false;
    if (play.opt.blocking) {
        play.link->wait(50);
        timedout = steady::now() - start > std::chrono::milliseconds(play.opt.timeout_ms);
        return true;
    }
    if (dos::kbhit() && dos::getch() == 27) return false;
    const net::LinkState st = play.link->state();
    const std::string& shown = st == net::LinkState::connected ? line
                               : st == net::LinkState::closed  ? lostline
                                                               : reconnectline;
    fg_copypage(2, 1);
    int a, b, c;
    fg_mousepos(&a, &b, &c);
    if (!shown.empty()) {
        fg_setcolor(15);
        fg_justify(0, -1);
        fg_move(159, 198);
        fg_printc(shown.c_str(), static_cast<int>(shown.size() > 39 ? 39 : shown.size()));
        fg_justify(-1, -1);
    }
    printmouse(a, b);
    fg_copypage(1, 0);
    play.link->wait(5);
    return true;
}

// ---- the hooks -------------------------------------------------------

// A human of another machine by its index: on the host the guest who joined
// k-th (base + k, seat k + 1), on a guest the set-up's slot k (base + k).
std::string elsewherename(int index) {
    const int k = index - elsewherebase;
    remote::Lockstep& lock = play.game->lock;
    if (play.role == Role::host && k >= 0 && k < static_cast<int>(lock.joins.size())) return lock.joins[k].name;
    if (play.role == Role::guest && lock.setup && k >= 0 && k < static_cast<int>(lock.setup->slots.size()))
        return lock.setup->slots[k].name;
    if (play.role == Role::guest && lock.setup && k == holderslot) return lock.setup->holder.name;
    return "Guest";
}

int elsewhereowner(int index) {
    const int k = index - elsewherebase;
    if (play.role == Role::host) return k + 1;
    const remote::Lockstep& lock = play.game->lock;
    if (lock.setup && k == holderslot) return lock.setup->holder.owner;
    return lock.setup && k >= 0 && k < static_cast<int>(lock.setup->slots.size()) ? lock.setup->slots[k].owner : 0;
}

void loadelsewhere(int slot, int index) {
    if (!play.game) return;
    elsewhereplayer(slot, index, elsewherename(index).c_str());
}

bool elsewhere(int slot) {
    return slot >= 0 && slot < 4 && (play.elsewhere[slot] || (play.replay && play.replayslot == slot));
}

void sendsetup() {
    remote::GameSetup s;
    s.mode = 1;
    s.boardsize = static_cast<uint8_t>(boardsize);
    s.seed = randomstate();
    remote::Lockstep& lock = play.game->lock;
    s.seats.push_back(remote::SetupSeat{play.game->key(), lock.host ? lock.host->name : play.opt.name});
    for (size_t k = 0; k < lock.joins.size() && s.seats.size() < remote::maxseats; k++)
        s.seats.push_back(remote::SetupSeat{lock.joins[k].key, lock.joins[k].name});
    for (int i = 0; i < 4; i++) {
        remote::SetupSlot slot;
        slot.type = static_cast<int8_t>(playertype[i][pt::type]);
        slot.name = nameof(i);
        play.elsewhere[i] = false;
        play.owner[i] = 0;
        if (slot.type == 0) {
            slot.rosterindex = playertype[i][pt::rosterindex];
        } else if (slot.type == 1 && playertype[i][pt::rosterindex] >= elsewherebase) {
            // A guest's human: its place in the guest's roster is the guest's.
            play.owner[i] = playertype[i][pt::rosterindex] - elsewherebase + 1;
            play.elsewhere[i] = true;
            slot.owner = static_cast<uint8_t>(play.owner[i]);
            slot.rosterindex = 0;
        } else if (slot.type == 1) {
            slot.rosterindex = playertype[i][pt::rosterindex];
            slot.fields.assign(playertype[i], playertype[i] + 26);
        } else {
            slot.name.clear();
        }
        s.slots.push_back(slot);
    }
    play.game->send(s);
    keepseat();
}

bool anyguest() {
    for (int i = 0; i < 4; i++)
        if (playertype[i][pt::type] == 1 && playertype[i][pt::rosterindex] >= elsewherebase) return true;
    return false;
}

void matchbegins() {
    play.ply = 0;
    play.havemove = false;
    if (play.tourney && networked()) {
        // A fight: its number in the game's order, and who plays its humans.
        play.fight++;
        for (int i = 0; i < 4; i++) {
            const bool away = playertype[i][pt::type] == 1 && playertype[i][pt::rosterindex] >= elsewherebase;
            play.elsewhere[i] = away;
            play.owner[i] = away ? elsewhereowner(playertype[i][pt::rosterindex]) : (play.role == Role::host ? 0 : -1);
            if (playertype[i][pt::type] == 1 && !away) play.owner[i] = *play.game->myseat();
        }
        return;
    }
    // One network game a run: a match after it, or one of the host's with
    // no guest seated, is a game of this machine alone.
    if (play.role == Role::host && (play.started || !anyguest())) play.over = true;
    if (play.role == Role::local || play.over) {
        for (bool& e : play.elsewhere) e = false;
        return;
    }
    if (play.role == Role::host) {
        play.started = true;
        sendsetup();
    }
    if (networked())
        // What a human slot's tallies held from an earlier game on one
        // machine is nothing the others know: every machine starts them as
        // a fresh program does.
        for (int i = 0; i < 4; i++)
            if (playertype[i][pt::type] == 1) piecechange[i][0] = piecechange[i][1] = -1;
}

// The runner's player of this machine's humans: of the legal moves, the one
// that takes the most pieces, a copy before a jump, the first in the board's
// order; the view on its target, the drag fed to the input core.
void drive(int slot) {
    host::InputCore* core = host::current().input_core();
    if (!core) return;
    int best = -1, bsx = 0, bsy = 0, btx = 0, bty = 0;
    for (int sx = 0; sx < boardsize; sx++)
        for (int sy = 0; sy < boardsize; sy++) {
            if (board[sx][sy] != slot) continue;
            for (int tx = sx - 2; tx <= sx + 2; tx++)
                for (int ty = sy - 2; ty <= sy + 2; ty++) {
                    const int kind = movekind(sx, sy, tx, ty, slot);
                    if (kind == 0) continue;
                    const int v = 2 * countaround(tx, ty, slot) + (kind == 1 ? 1 : 0);
                    if (v > best) {
                        best = v;
                        bsx = sx, bsy = sy, btx = tx, bty = ty;
                    }
                }
        }
    if (best < 0) return;
    ocentx[slot] = static_cast<int16_t>(btx);
    ocenty[slot] = static_cast<int16_t>(bty);
    const int cx = clampview(btx), cy = clampview(bty);
    auto sxp = [&](int x) { return 79 + 20 * (x - cx + 4); };
    auto syp = [&](int y) { return 20 + 20 * (y - cy + 4); };
    // A few frames on, so that the click that started the match (a script's
    // `click` holds its button two frames) is over.
    const uint64_t f = core->frames();
    core->feed({{f, true}, host::InputEvent::move(sxp(bsx), syp(bsy))});
    core->feed({{f + 3, true}, host::InputEvent::press(1)});
    core->feed({{f + 6, true}, host::InputEvent::move(sxp(btx), syp(bty))});
    core->feed({{f + 6, true}, host::InputEvent::release(1)});
}

void turnbegins(int slot) {
    const int type = playertype[slot][pt::type];
    if (play.resuming && networked() && type == 1 && !play.elsewhere[slot]) {
        play.game->pump();
        if (std::optional<int> seat = play.game->myseat()) {
            play.replay = play.game->lock.takemove(here(), slot, *seat);
            play.replayslot = slot;
        }
    }
    if (play.opt.markturns) {
        std::printf("turn %d slot %d %s\n", play.ply, slot,
                    type == 0         ? "computer"
                    : elsewhere(slot) ? "remote"
                                      : "local");
        std::fflush(stdout);
    }
    if (play.opt.drivehumans && type == 1 && !elsewhere(slot)) drive(slot);
}

int awaitmove(int slot, int& sx, int& sy, int& tx, int& ty) {
    if (play.replay && play.replayslot == slot) {
        sx = play.replay->sx, sy = play.replay->sy, tx = play.replay->tx, ty = play.replay->ty;
        play.expected = play.replay->after;
        return 1;
    }
    const std::string line = "Waiting for " + nameof(slot);
    const auto start = steady::now();
    for (;;) {
        play.game->pump();
        if (endedelsewhere()) return -1;
        if (std::optional<remote::Move> m = play.game->lock.takemove(here(), slot, play.owner[slot])) {
            sx = m->sx, sy = m->sy, tx = m->tx, ty = m->ty;
            play.expected = m->after;
            return 1;
        }
        bool timedout = false;
        if (!waitpass(line, start, timedout)) return 0;
        if (timedout) {
            play.over = true;
            notice("No move came from " + nameof(slot), "The game has stopped");
            return -1;
        }
    }
}

void moved(int slot, int sx, int sy, int tx, int ty) {
    (void)slot;
    play.havemove = true;
    play.mx[0] = sx, play.mx[1] = sy, play.mx[2] = tx, play.mx[3] = ty;
}

bool turnended(int slot, int next) {
    if (!networked()) {
        play.ply++;
        return true;
    }
    const remote::Position at = here();
    const remote::Digest now = remote::statedigest(next);
    if (elsewhere(slot)) {
        if (now != play.expected) {
            play.game->send(remote::Mismatch{at, static_cast<uint8_t>(slot), play.expected, now});
            play.over = true;
            notice("The game went out of step", "after move " + std::to_string(at.ply + 1),
                   "(" + nameof(slot) + "'s move)");
            return false;
        }
    } else if (play.havemove) {
        remote::Move m;
        m.at = at;
        m.slot = static_cast<uint8_t>(slot);
        m.sx = static_cast<uint8_t>(play.mx[0]), m.sy = static_cast<uint8_t>(play.mx[1]);
        m.tx = static_cast<uint8_t>(play.mx[2]), m.ty = static_cast<uint8_t>(play.mx[3]);
        m.after = now;
        if (play.opt.skewdigest == at.ply) m.after[0] ^= 0x5a;
        play.game->send(m);
    }
    play.havemove = false;
    play.replay.reset();
    play.ply++;
    play.game->pump();
    return !endedelsewhere();
}

void left() {
    if (!networked()) return;
    if (play.game->myseat() == 0) play.game->send(remote::Abandon{here()});
    play.over = true;
}

// The host's tournament with a guest seated: the set-up is its eight seats
// in bracket order (slot k holds the seat of bracket position k).
void tournamentbegins() {
    if (play.role != Role::host || play.started || play.over) return;
    bool anyguest = false;
    for (int i = 0; i < 8; i++)
        anyguest = anyguest || (tournplayer[i][tp::seattype] == 1 && tournplayer[i][tp::seatindex] >= elsewherebase);
    if (!anyguest) return;
    remote::GameSetup s;
    s.mode = 2;
    s.boardsize = 9;
    s.seed = randomstate();
    remote::Lockstep& lock = play.game->lock;
    s.seats.push_back(remote::SetupSeat{play.game->key(), lock.host ? lock.host->name : play.opt.name});
    for (size_t k = 0; k < lock.joins.size() && s.seats.size() < remote::maxseats; k++)
        s.seats.push_back(remote::SetupSeat{lock.joins[k].key, lock.joins[k].name});
    for (int k = 0; k < 8; k++) {
        int seat = 0;
        for (int i = 0; i < 8; i++)
            if (tournplayer[i][tp::seed] == k) seat = i;
        remote::SetupSlot slot;
        const int index = tournplayer[seat][tp::seatindex];
        slot.type = static_cast<int8_t>(tournplayer[seat][tp::seattype]);
        loadseat(0, seat);
        slot.name = nameof(0);
        if (slot.type == 1 && index >= elsewherebase) {
            slot.owner = static_cast<uint8_t>(elsewhereowner(index));
            slot.rosterindex = 0;
        } else {
            slot.rosterindex = static_cast<int16_t>(index);
            if (slot.type == 1) slot.fields.assign(playertype[0], playertype[0] + 26);
        }
        s.slots.push_back(slot);
    }
    // The title at stake is the one of this machine's rosters (the question
    // was answered here before the seats were chosen): every machine plays
    // the challenge against it.
    rosterchamp(play.holderkind, play.holderindex);
    if (play.holderindex >= 0) {
        s.holder.type = static_cast<int8_t>(play.holderkind);
        s.holder.owner = 0;
        s.holder.rosterindex = play.holderindex;
        if (play.holderkind == 0)
            loadplayer(0, play.holderindex);
        else
            loadyplayer(0, play.holderindex);
        s.holder.name = nameof(0);
    }
    play.game->send(s);
    keepseat();
    play.started = true;
    play.tourney = true;
    play.fight = 0;
}

bool titleholder(int16_t& kind, int16_t& index) {
    if (!play.tourney || !networked()) return false;
    kind = play.holderkind;
    index = play.holderindex;
    return true;
}

void tournamentends() {
    if (play.tourney) play.over = true;
    play.tourney = false;
    for (bool& e : play.elsewhere) e = false;
}

int guests() {
    if (play.role != Role::host || play.started) return 0;
    play.game->pump();
    const int n = static_cast<int>(play.game->lock.joins.size());
    return n < remote::maxseats - 1 ? n : remote::maxseats - 1;
}

const char* guestname(int k) {
    const auto& joins = play.game->lock.joins;
    return k >= 0 && k < static_cast<int>(joins.size()) ? joins[k].name.c_str() : "Guest";
}

// The guest: chooses its human with the game's own chooser, joins, waits for
// the host to start, then plays the match the host set up.
std::string hex(const uint8_t* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; i++) s += {d[p[i] >> 4], d[p[i] & 15]};
    return s;
}

bool unhex(const std::string& s, uint8_t* p, size_t n) {
    if (s.size() != 2 * n) return false;
    auto v = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    for (size_t i = 0; i < n; i++) {
        const int a = v(s[2 * i]), b = v(s[2 * i + 1]);
        if (a < 0 || b < 0) return false;
        p[i] = static_cast<uint8_t>(a * 16 + b);
    }
    return true;
}

// The seat kept for a start again: the code, the key and the human, in a
// file only its user can read (the secret half never leaves the machine).
void keepseat() {
    if (play.opt.keyfile.empty()) return;
    const std::string tmp = play.opt.keyfile + ".new";
    const mode_t old = umask(077);
    {
        std::ofstream f(tmp, std::ios::trunc);
        const remote::SeatKey& k = play.game->seatkey();
        f << play.code << "\n"
          << hex(k.pub.data(), k.pub.size()) << "\n"
          << hex(k.secret.data(), k.secret.size()) << "\n"
          << play.mypick << "\n";
    }
    umask(old);
    std::rename(tmp.c_str(), play.opt.keyfile.c_str());
}

bool keptseat(remote::SeatKey& key) {
    std::ifstream f(play.opt.keyfile);
    std::string pub, secret;
    if (!(f >> play.code >> pub >> secret >> play.mypick)) return false;
    return unhex(pub, key.pub.data(), key.pub.size()) && unhex(secret, key.secret.data(), key.secret.size()) &&
           remote::parseinvite(play.code).has_value() && play.mypick >= -1;
}

void followgame(bool seated);

void guestgame() { followgame(true); }
void watchgame() { followgame(false); }

// The invite code, shown to the host before the menu: it is what the
// friends type (or read out) to join.
void showinvite() {
    if (play.opt.blocking) return;
    std::printf("turncoat: invite code %s\n", play.code.c_str());
    std::fflush(stdout);
    fg_setpage(1);
    fg_erase();
    fg_setcolor(15);
    fg_rect(30, 290, 56, 148);
    fg_setcolor(8);
    fg_rect(31, 289, 57, 147);
    fg_justify(0, -1);
    struct Line {
        const std::string text;
        int y, colour;
    };
    const Line lines[] = {{"Your game's invite code:", 72, 15},
                          {play.code, 88, 14},
                          {"Friends join it with", 106, 15},
                          {"turncoat --join and the code", 118, 15},
                          {"Click to go on", 140, 31}};
    for (const Line& l : lines) {
        fg_setcolor(l.colour);
        fg_move(159, l.y);
        fg_printc(l.text.c_str(), static_cast<int>(l.text.size()));
    }
    fg_justify(-1, -1);
    fg_copypage(1, 0);
    waitfreshclick();
    fg_setcolor(31);
    fg_justify(0, -1);
}

// A human of this machine's in the set-up, by its place in this machine's
// roster: the host's set-up says it for the host's humans (the host started
// again reads them there); a guest's is the one it picked.
int ownplace(const remote::SetupSlot& slot) { return slot.owner == 0 ? slot.rosterindex : play.mypick; }

void followgame(bool seated) {
    if (!seated) {
        play.game = remote::Netgame::watch(*play.link, play.code);
        if (!play.game) {
            notice("That invite code does not read", play.code);
            return;
        }
    }
    cleararrays();
    fg_setpage(2);
    fg_erase();
    showback(2);
    fg_setpage(1);
    fg_mouselim(0, 319, 0, 199);
    fg_justify(0, -1);
    if (seated && play.resuming) {
        // Started again: everything this machine read and sent before is in
        // the log; it is all read before the match is played again.
        play.game->pump();
        while (play.link->wait(300)) play.game->pump();
    } else if (seated) {
        playertype[0][pt::type] = -1;
        playertype[0][pt::rosterindex] = -1;
        setuphum(0);
        if (playertype[0][pt::type] != 1) return;
        play.mypick = playertype[0][pt::rosterindex];
        const std::string me = nameof(0);
        play.game = remote::Netgame::join(*play.link, play.code, me);
        if (!play.game) {
            notice("That invite code does not read", play.code);
            return;
        }
        keepseat();
    }

    // The waiting screen: the setup picture, and over it who is awaited
    // (the host's name as soon as its join is read).
    for (int i = 0; i < 20 && !play.game->lock.host; i++) {
        play.link->wait(50);
        play.game->pump();
    }
    fg_setpage(2);
    fg_erase();
    showback(2);
    {
        const std::string who = seated ? nameof(0) + " has joined the game" : "Watching the game";
        const std::string host = "Waiting for " + (play.game->lock.host ? play.game->lock.host->name : "the host");
        const std::string lines[3] = {who, host + " to start", "Press Escape to leave"};
        fg_setcolor(15);
        fg_rect(30, 290, 70, 114);
        fg_setcolor(8);
        fg_rect(31, 289, 71, 113);
        fg_justify(0, -1);
        for (int i = 0; i < 3; i++) {
            fg_setcolor(i == 2 ? 31 : 15);
            fg_move(159, 84 + 12 * i);
            fg_printc(lines[i].c_str(), static_cast<int>(lines[i].size() > 32 ? 32 : lines[i].size()));
        }
        fg_justify(-1, -1);
    }
    fg_setpage(1);
    const auto start = steady::now();
    for (;;) {
        play.game->pump();
        remote::Lockstep& lock = play.game->lock;
        if (lock.otherversion && !lock.host) {
            // The host speaks another version: nothing of it can be read.
            notice("This game speaks network version " + std::to_string(*lock.otherversion) + ";",
                   "yours speaks version " + std::to_string(remote::protocolversion) + ".");
            return;
        }
        if (lock.setup) break;
        bool timedout = false;
        if (!waitpass("", start, timedout)) return;
        if (timedout) {
            notice("The host did not start the game");
            return;
        }
    }

    const remote::GameSetup& s = *play.game->lock.setup;
    // A watcher has no seat: every human plays elsewhere.
    const std::optional<int> seat = seated ? play.game->myseat() : std::optional<int>(-1);
    if (!seat) {
        notice("The game started without you");
        return;
    }
    if (s.mode == 2) {
        // The seats in bracket order; this machine's human from its own
        // roster, the others' by name.
        for (int k = 0; k < 8 && k < static_cast<int>(s.slots.size()); k++) {
            const remote::SetupSlot& slot = s.slots[k];
            int16_t* seatrow = tournplayer[k];
            seatrow[tp::seed] = static_cast<int16_t>(k);
            seatrow[tp::reached] = 1;
            seatrow[tp::alive] = 1;
            seatrow[tp::seattype] = slot.type == 1 ? 1 : 0;
            if (slot.type == 1)
                seatrow[tp::seatindex] =
                    static_cast<int16_t>(slot.owner == *seat ? ownplace(slot) : elsewherebase + k);
            else
                seatrow[tp::seatindex] = slot.rosterindex;
        }
        play.holderkind = s.holder.type;
        play.holderindex =
            s.holder.type == 0 ? s.holder.rosterindex
            : s.holder.type == 1
                ? static_cast<int16_t>(s.holder.owner == *seat ? ownplace(s.holder) : elsewherebase + holderslot)
                : static_cast<int16_t>(-1);
        srand15(s.seed);
        play.started = true;
        play.tourney = true;
        play.fight = 0;
        fg_mouselim(69, 247, 10, 189);
        fg_setcolor(31);
        tournament();
        play.over = true;
        return;
    }
    cleararrays();
    for (int i = 0; i < 4 && i < static_cast<int>(s.slots.size()); i++) {
        const remote::SetupSlot& slot = s.slots[i];
        play.elsewhere[i] = false;
        play.owner[i] = slot.owner;
        playertype[i][pt::type] = -1;
        playertype[i][pt::rosterindex] = -1;
        if (slot.type == 0) {
            loadplayer(i, slot.rosterindex);
            playertype[i][pt::type] = 0;
            playertype[i][pt::rosterindex] = slot.rosterindex;
        } else if (slot.type == 1 && slot.owner == *seat) {
            loadyplayer(i, ownplace(slot));
            playertype[i][pt::type] = 1;
            playertype[i][pt::rosterindex] = static_cast<int16_t>(ownplace(slot));
        } else if (slot.type == 1) {
            elsewhereplayer(i, elsewherebase + i, slot.name.c_str());
            play.elsewhere[i] = true;
        }
    }
    boardsize = s.boardsize;
    numplay = static_cast<int16_t>(enoughplayers());
    completeslots();
    srand15(s.seed);
    play.started = true;
    fg_justify(-1, -1);
    fg_setpage(2);
    fg_erase();
    fg_mouselim(69, 247, 10, 189);
    mainloop(1);
    play.over = true;
}

const SeatHooks hooks = {elsewhere, matchbegins, turnbegins, awaitmove, moved,   turnended, left,
                         guests,    guestname,   nullptr,    nullptr,   nullptr, nullptr,   nullptr};
const SeatHooks hosthooks = {elsewhere,        matchbegins,    turnbegins,    awaitmove,  moved,
                             turnended,        left,           guests,        guestname,  showinvite,
                             tournamentbegins, tournamentends, loadelsewhere, titleholder};
const SeatHooks guesthooks = {elsewhere, matchbegins,    turnbegins,    awaitmove,  moved,
                              turnended, left,           guests,        guestname,  guestgame,
                              nullptr,   tournamentends, loadelsewhere, titleholder};
const SeatHooks watchhooks = {elsewhere, matchbegins,    turnbegins,    awaitmove,  moved,
                              turnended, left,           guests,        guestname,  watchgame,
                              nullptr,   tournamentends, loadelsewhere, titleholder};

}  // namespace

bool host(net::Transport& link, const Options& o) {
    if (!remote::cryptoready()) return false;
    play = Play{};
    play.role = Role::host;
    play.opt = o;
    play.link = &link;
    play.game = remote::Netgame::host(link, o.name);
    play.code = play.game->invite();
    seathooks = &hosthooks;
    return true;
}

bool join(net::Transport& link, const std::string& code, const Options& o) {
    if (!remote::cryptoready() || !remote::parseinvite(code)) return false;
    // A seat kept for this game (the program was ended or killed in it):
    // taken back.
    if (!o.keyfile.empty()) {
        std::ifstream f(o.keyfile);
        std::string kept;
        if (f >> kept && remote::parseinvite(kept) == remote::parseinvite(code) && resume(link, o)) return true;
    }
    play = Play{};
    play.role = Role::guest;
    play.opt = o;
    play.link = &link;
    play.code = code;
    seathooks = &guesthooks;
    return true;
}

bool watch(net::Transport& link, const std::string& code, const Options& o) {
    if (!remote::cryptoready() || !remote::parseinvite(code)) return false;
    play = Play{};
    play.role = Role::guest;
    play.opt = o;
    play.link = &link;
    play.code = code;
    seathooks = &watchhooks;
    return true;
}

bool resume(net::Transport& link, const Options& o) {
    if (!remote::cryptoready()) return false;
    play = Play{};
    play.role = Role::guest;
    play.opt = o;
    play.link = &link;
    remote::SeatKey key;
    if (!keptseat(key)) return false;
    play.game = remote::Netgame::resume(link, play.code, key);
    if (!play.game) return false;
    play.resuming = true;
    seathooks = &guesthooks;
    return true;
}

void local(const Options& o) {
    play = Play{};
    play.role = Role::local;
    play.opt = o;
    seathooks = &hooks;
}

std::string invite() { return play.code; }

bool waitguests(int n) {
    if (!play.game) return false;
    const auto start = steady::now();
    for (;;) {
        play.game->pump();
        if (static_cast<int>(play.game->lock.joins.size()) >= n) return true;
        if (steady::now() - start > std::chrono::milliseconds(play.opt.timeout_ms)) return false;
        play.link->wait(50);
    }
}

}  // namespace netplay
