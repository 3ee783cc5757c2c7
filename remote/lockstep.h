// SPDX-License-Identifier: MIT
// The lockstep checker: everything read from a game's log goes through here
// before the game sees it, and comes out checked and in order.
//
// A message is believed only when its signature checks with the key of the
// seat it claims: the host's key is the one the invite code was made from,
// the guests' keys are those the host's set-up seated. Each machine numbers
// its messages 1, 2, 3 ...; they are applied in that order, each once, so a
// repeated message is dropped and one that arrives early waits for those
// before it. Joins, refusals, the set-up and a digest stop are applied as
// they come; a move, a title answer or an abandon waits until the game
// reaches the point it belongs to and asks for it, and is then checked
// against the game: the fight and move it names, whose turn it is, and the
// rules on the board as it stands. Whatever fails a check is dropped and
// noted, and the game goes on waiting.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "remote/message.h"

namespace remote {

class Lockstep {
public:
    explicit Lockstep(const GameId& game);

    // A message read from the game's log, in the log's order.
    void offer(std::span<const uint8_t> bytes);

    // The decisions, asked for when the game is at the point they belong to.
    // The move of `slot` played from `seat` at `at`, legal on the board now.
    std::optional<Move> takemove(Position at, int slot, int seat);
    // The title question's answer from `seat` before fight `fight`.
    std::optional<Answer> taketitle(uint16_t fight, int seat);
    // True when the host left the match with Escape at `at`.
    bool takeabandon(Position at);

    std::optional<Join> host;
    std::vector<Join> joins;  // the guests who asked for a seat, in order, each once
    std::optional<GameSetup> setup;
    std::vector<Refusal> refusals;
    // A machine found another digest: the game stops and says so.
    struct Stop {
        uint8_t seat;
        Mismatch what;
    };
    std::optional<Stop> stopped;
    // A message of another protocol version was seen (the newest such), and
    // how many so far.
    std::optional<uint8_t> otherversion;
    uint32_t otherversions = 0;

    // What was dropped and why, oldest first (the last 200).
    std::vector<std::string> notes;

    // The highest sequence of a machine's messages read so far (0: none):
    // a machine started again with its key goes on after it.
    uint32_t lastseq(const PublicKey& key) const;

    // The key of a seat: the host's, or one the set-up names; none when the
    // seat is not known (yet).
    std::optional<PublicKey> seatkey(int seat) const;

private:
    struct Queue {
        uint32_t applied = 0;               // the sequence applied last
        std::map<uint32_t, Decoded> ahead;  // checked, waiting their turn
    };
    GameId game;
    std::map<PublicKey, Queue> queues;
    std::vector<std::vector<uint8_t>> unknown;  // from seats not known yet: offered again later

    void note(std::string text);
    void drain();
    bool applynow(const Decoded& d);  // the kinds applied as they come; false: waits for the game
    Decoded* head(int seat, Queue** q);
    void drop(Queue& q, const char* why);
};

}  // namespace remote
