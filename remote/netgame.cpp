// SPDX-License-Identifier: MIT
#include "remote/netgame.h"

#include <algorithm>

#include "remote/invite.h"

namespace remote {

// Ties a transport, a Sender and a Lockstep together as one machine's end of a game. The static
// makers settle the key, game id and seat, and the constructor follows the game's subject before
// any join is published. After that pump() feeds deliveries to `lock` and takes back from it the
// next sequence and, once the set-up names this key, the seat. send() signs with whatever `sender`
// holds at that moment, so a resumed machine has to pump its log before it sends. The transport is
// held by reference and must outlive the object.
Netgame::Netgame(net::Transport& l, const GameId& id, const SeatKey& key, uint8_t seat)
    : lock(id), link(l), subject(subjectof(id)) {
    sender.key = key;
    sender.game = id;
    sender.seat = seat;
    link.follow(subject, 1);
}

std::unique_ptr<Netgame> Netgame::host(net::Transport& link, const std::string& name) {
    const SeatKey key = makeseatkey();
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<Netgame> g(new Netgame(link, gameidof(key.pub), key, 0));
    g->send(Join{key.pub, sanitisename(name)});
    return g;
}

std::unique_ptr<Netgame> Netgame::join(net::Transport& link, std::string_view code, const std::string& name) {
    const std::optional<GameId> id = parseinvite(code);
    if (!id) return nullptr;
    const SeatKey key = makeseatkey();
    std::unique_ptr<Netgame> g(new Netgame(link, *id, key, unseated));
    g->send(Join{key.pub, sanitisename(name)});
    return g;
}

std::unique_ptr<Netgame> Netgame::resume(net::Transport& link, std::string_view code, const SeatKey& key) {
    const std::optional<GameId> id = parseinvite(code);
    if (!id) return nullptr;
    // The host's game id is derived from its key, so a match shows that this key hosted the game.
    // A guest starts unseated and gets its seat back from the set-up in pump().
    return std::unique_ptr<Netgame>(new Netgame(link, *id, key, gameidof(key.pub) == *id ? 0 : unseated));
}

std::unique_ptr<Netgame> Netgame::watch(net::Transport& link, std::string_view code) {
    const std::optional<GameId> id = parseinvite(code);
    if (!id) return nullptr;
    std::unique_ptr<Netgame> g(new Netgame(link, *id, SeatKey{}, unseated));
    g->watching = true;
    return g;
}

void Netgame::pump() {
    while (std::optional<net::Delivery> d = link.receive())
        if (d->subject == subject) lock.offer(d->data);
    // What this key sent before (a machine started again) is not sent twice
    // under the same number.
    if (!watching) sender.next = std::max(sender.next, lock.lastseq(sender.key.pub) + 1);
    // One pump sends at most one refusal: if the count goes from 1 to 3, a single answer names the
    // version held in `lock`, and `refused` becomes 3.
    if (sender.seat == 0 && lock.otherversion && lock.otherversions > refused) {
        refused = lock.otherversions;
        const int v = *lock.otherversion;
        send(Refusal{*lock.otherversion, "This game speaks network version " + std::to_string(protocolversion) +
                                             "; yours speaks version " + std::to_string(v) + "."});
    }
    // Seated by the set-up: this machine's messages from now on carry it.
    if (sender.seat == unseated && !watching)
        if (std::optional<int> s = myseat()) sender.seat = static_cast<uint8_t>(*s);
}

void Netgame::send(const Body& body) {
    if (watching) return;
    // Read before make() advances it, so that the id carries the same number as the signed header.
    const uint32_t seq = sender.next;
    link.publish(subject, sender.make(body), sender.idof(seq));
}

std::optional<int> Netgame::myseat() const {
    // The host is known by its key before any set-up exists; a guest has to wait for the seat
    // list.
    if (lock.host && lock.host->key == sender.key.pub) return 0;
    if (!lock.setup) return std::nullopt;
    for (size_t i = 0; i < lock.setup->seats.size(); i++)
        if (lock.setup->seats[i].key == sender.key.pub) return static_cast<int>(i);
    return std::nullopt;
}

std::string Netgame::invite() const { return invitecode(sender.game); }

}  // namespace remote
