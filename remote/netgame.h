// SPDX-License-Identifier: MIT
// One machine's end of a network game: its link to the server, its seat's
// key and numbering, and the checker every message read goes through.
#pragma once

#include <memory>

#include "host/net/transport.h"
#include "remote/lockstep.h"

namespace remote {

class Netgame {
public:
    // The host: a new key, the game id made from it, and the host's join
    // first in the game's log.
    static std::unique_ptr<Netgame> host(net::Transport& link, const std::string& name);
    // A guest, by the invite code (read forgivingly); nothing when the code
    // does not read. The guest's join goes out at once.
    static std::unique_ptr<Netgame> join(net::Transport& link, std::string_view code, const std::string& name);
    // A machine started again with the key it had: it reads the game from its
    // start and numbers its next message after the last of its own there.
    static std::unique_ptr<Netgame> resume(net::Transport& link, std::string_view code, const SeatKey& key);
    // A watcher: reads the game from its start and sends nothing.
    static std::unique_ptr<Netgame> watch(net::Transport& link, std::string_view code);

    // Everything received since, through the checker. The host answers a
    // machine of another protocol version with a refusal that says so.
    void pump();
    // Signs, numbers and publishes one message of this machine.
    void send(const Body& body);
    // The seat the set-up gave this machine's key, once it has come.
    std::optional<int> myseat() const;

    std::string invite() const;
    const GameId& game() const { return sender.game; }
    const SeatKey& seatkey() const { return sender.key; }
    const PublicKey& key() const { return sender.key.pub; }
    uint32_t nextseq() const { return sender.next; }

    Lockstep lock;

private:
    Netgame(net::Transport& link, const GameId& id, const SeatKey& key, uint8_t seat);
    net::Transport& link;
    Sender sender;
    std::string subject;
    bool watching = false;
    uint32_t refused = 0;  // other-version messages answered
};

}  // namespace remote
