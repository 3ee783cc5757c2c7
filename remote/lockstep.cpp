// SPDX-License-Identifier: MIT
#include "remote/lockstep.h"

#include <set>
#include <tuple>

#include "match/rules.h"
#include "remote/invite.h"

namespace remote {

namespace {

constexpr size_t maxahead = 256;   // messages of one machine held for later
constexpr size_t maxunknown = 64;  // messages of seats not known yet
constexpr size_t maxnotes = 200;
constexpr size_t maxjoins = 64;  // guests asking for a seat: more is somebody flooding the game

// The order of the decisions within a game: by fight; in a fight the title
// answer comes before the moves; the moves and an abandon by their ply.
using Order = std::tuple<int, int, int>;
Order orderof(const Body& b) {
    if (auto* m = std::get_if<Move>(&b)) return {m->at.fight, 1, m->at.ply};
    if (auto* a = std::get_if<Abandon>(&b)) return {a->at.fight, 1, a->at.ply};
    if (auto* t = std::get_if<Title>(&b)) return {t->fight, 0, 0};
    return {0, 0, 0};
}

std::string describe(const Header& h) {
    static const char* names[] = {"?", "join", "refusal", "set-up", "move", "title answer", "abandon", "stop"};
    const int k = static_cast<int>(h.kind);
    return std::string(names[k >= 1 && k <= 7 ? k : 0]) + " from seat " +
           (h.seat == unseated ? std::string("-") : std::to_string(h.seat)) + " #" + std::to_string(h.seq);
}

}  // namespace

Lockstep::Lockstep(const GameId& g) : game(g) {}

void Lockstep::note(std::string text) {
    if (notes.size() == maxnotes) notes.erase(notes.begin());
    notes.push_back(std::move(text));
}

std::optional<PublicKey> Lockstep::seatkey(int seat) const {
    if (seat == 0 && host) return host->key;
    if (setup && seat >= 1 && seat < static_cast<int>(setup->seats.size())) return setup->seats[seat].key;
    return std::nullopt;
}

uint32_t Lockstep::lastseq(const PublicKey& key) const {
    auto it = queues.find(key);
    if (it == queues.end()) return 0;
    return it->second.ahead.empty() ? it->second.applied : it->second.ahead.rbegin()->first;
}

void Lockstep::offer(std::span<const uint8_t> bytes) {
    Decoded d = decode(bytes);
    if (d.error == DecodeError::otherversion) {
        otherversion = d.header.version;
        otherversions++;
        note("ignored: a message of protocol version " + std::to_string(d.header.version));
        return;
    }
    if (d.error != DecodeError::none) {
        note(std::string("ignored: ") + decodeerrorname(d.error));
        return;
    }
    if (d.header.game != game) {
        note("ignored: " + describe(d.header) + " of another game");
        return;
    }
    PublicKey key{};
    if (d.header.kind == Kind::join) {
        key = std::get<Join>(d.body).key;
        if (d.header.seat == 0) {
            // Only the key the invite code was made from hosts this game.
            if (gameidof(key) != game) {
                note("ignored: " + describe(d.header) + ": not the key of this game's host");
                return;
            }
        } else if (host && key == host->key) {
            note("ignored: " + describe(d.header) + ": the host's key in a guest's join");
            return;
        } else if (queues.size() > maxjoins && !queues.count(key)) {
            note("ignored: " + describe(d.header) + ": too many joins");
            return;
        }
    } else {
        std::optional<PublicKey> k = seatkey(d.header.seat);
        if (!k) {
            if (unknown.size() < maxunknown) {
                unknown.emplace_back(bytes.begin(), bytes.end());
            } else {
                note("ignored: " + describe(d.header) + ": too many from seats not known");
            }
            return;
        }
        key = *k;
    }
    if (!verify(d, key)) {
        note("ignored: " + describe(d.header) + ": its signature does not check");
        return;
    }
    Queue& q = queues[key];
    if (d.header.seq <= q.applied || q.ahead.count(d.header.seq)) {
        note("ignored: " + describe(d.header) + ": had it already");
        return;
    }
    if (q.ahead.size() >= maxahead) {
        note("ignored: " + describe(d.header) + ": too far ahead");
        return;
    }
    q.ahead.emplace(d.header.seq, std::move(d));
    drain();
}

void Lockstep::drop(Queue& q, const char* why) {
    auto it = q.ahead.find(q.applied + 1);
    note("ignored: " + describe(it->second.header) + ": " + why);
    q.ahead.erase(it);
    q.applied++;
    drain();
}

bool Lockstep::applynow(const Decoded& d) {
    const Header& h = d.header;
    switch (h.kind) {
        case Kind::join: {
            const Join& j = std::get<Join>(d.body);
            if (h.seat == 0) {
                if (!host)
                    host = j;
                else if (host->key != j.key)
                    note("ignored: " + describe(h) + ": a second host");
                return true;
            }
            for (const Join& o : joins)
                if (o.key == j.key) return true;
            joins.push_back(j);
            return true;
        }
        case Kind::refusal:
            if (h.seat != 0)
                note("ignored: " + describe(h) + ": only the host refuses");
            else
                refusals.push_back(std::get<Refusal>(d.body));
            return true;
        case Kind::setup: {
            const GameSetup& s = std::get<GameSetup>(d.body);
            const char* why = nullptr;
            std::set<PublicKey> keys;
            for (const SetupSeat& seat : s.seats) keys.insert(seat.key);
            if (h.seat != 0)
                why = "only the host sets up";
            else if (setup)
                why = "the game is set up already";
            else if (!host || s.seats[0].key != host->key)
                why = "seat 0 is not the host";
            else if (keys.size() != s.seats.size())
                why = "a key on two seats";
            if (why) {
                note("ignored: " + describe(h) + ": " + why);
            } else {
                setup = s;
            }
            return true;
        }
        case Kind::mismatch:
            if (!stopped) stopped = Stop{h.seat, std::get<Mismatch>(d.body)};
            return true;
        case Kind::abandon:
            if (h.seat != 0) {
                note("ignored: " + describe(h) + ": only the host abandons");
                return true;
            }
            return false;
        case Kind::move:
        case Kind::title: return false;
    }
    return true;
}

void Lockstep::drain() {
    bool more = true;
    while (more) {
        more = false;
        for (auto& [key, q] : queues) {
            for (auto it = q.ahead.find(q.applied + 1); it != q.ahead.end(); it = q.ahead.find(q.applied + 1)) {
                const bool hadhost = host.has_value(), hadsetup = setup.has_value();
                if (!applynow(it->second)) break;
                q.ahead.erase(it);
                q.applied++;
                if ((!hadhost && host) || (!hadsetup && setup)) more = true;
            }
        }
        if (more && !unknown.empty()) {
            // Seats became known: what came from them before is checked now.
            std::vector<std::vector<uint8_t>> again;
            again.swap(unknown);
            for (const auto& b : again) offer(b);
        }
    }
}

Decoded* Lockstep::head(int seat, Queue** q) {
    std::optional<PublicKey> k = seatkey(seat);
    if (!k) return nullptr;
    auto qi = queues.find(*k);
    if (qi == queues.end()) return nullptr;
    *q = &qi->second;
    auto it = qi->second.ahead.find(qi->second.applied + 1);
    return it == qi->second.ahead.end() ? nullptr : &it->second;
}

std::optional<Move> Lockstep::takemove(Position at, int slot, int seat) {
    const Order now{at.fight, 1, at.ply};
    Queue* q = nullptr;
    while (Decoded* d = head(seat, &q)) {
        const Order o = orderof(d->body);
        if (o > now) return std::nullopt;  // it belongs further on: the game gets there
        if (o < now) {
            drop(*q, "too late: the game is past it");
            continue;
        }
        const Move* m = std::get_if<Move>(&d->body);
        if (!m) return std::nullopt;  // the host's abandon here: takeabandon has it
        if (m->slot != slot) {
            drop(*q, "not that slot's turn");
            continue;
        }
        if (!movekind(m->sx, m->sy, m->tx, m->ty, slot)) {
            drop(*q, "not a legal move on this board");
            continue;
        }
        Move move = *m;
        q->ahead.erase(q->applied + 1);
        q->applied++;
        drain();  // what waited behind it
        return move;
    }
    return std::nullopt;
}

std::optional<Answer> Lockstep::taketitle(uint16_t fight, int seat) {
    const Order now{fight, 0, 0};
    Queue* q = nullptr;
    while (Decoded* d = head(seat, &q)) {
        const Order o = orderof(d->body);
        if (o > now) return std::nullopt;
        if (o < now || !std::holds_alternative<Title>(d->body)) {
            drop(*q, "too late: the game is past it");
            continue;
        }
        const Answer a = std::get<Title>(d->body).answer;
        q->ahead.erase(q->applied + 1);
        q->applied++;
        drain();
        return a;
    }
    return std::nullopt;
}

bool Lockstep::takeabandon(Position at) {
    const Order now{at.fight, 1, at.ply};
    Queue* q = nullptr;
    while (Decoded* d = head(0, &q)) {
        const Order o = orderof(d->body);
        if (o > now) return false;
        // The host left at a point of this fight a machine has passed since,
        // playing the computers' moves on: it leaves the fight all the same.
        const bool sameleft = std::holds_alternative<Abandon>(d->body) && std::get<0>(o) == std::get<0>(now);
        if (o < now && !sameleft) {
            drop(*q, "too late: the game is past it");
            continue;
        }
        if (!std::holds_alternative<Abandon>(d->body)) return false;  // the host's own move here
        q->ahead.erase(q->applied + 1);
        q->applied++;
        drain();
        return true;
    }
    return false;
}

}  // namespace remote
