// SPDX-License-Identifier: MIT
// The messages machines of one game send each other through the server's
// log, and the one reader of them. Every byte that comes off the network is
// treated as hostile: the decoder checks every length, range and field before
// anything of the game sees it, and a message is only believed once its
// signature checks with the key of the seat it claims to come from.
//
// The wire (little-endian):
//
//   0   2   magic "TN"
//   2   1   protocol version (kept at this place in every version)
//   3   1   kind
//   4   9   game id (70 bits; the top two bits of the last byte are 0)
//   13  1   seat of the sender (0 the host, 1..7 a guest, 255 not seated yet)
//   14  4   sequence of the sender's messages, from 1
//   18  2   payload length
//   20  n   payload (the kind's fields below)
//   20+n 64 Ed25519 signature of bytes 0 .. 20+n-1 by the sender's key
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace remote {

constexpr uint8_t protocolversion = 2;
constexpr size_t headersize = 20;
constexpr size_t signaturesize = 64;
constexpr size_t maxpayload = 2048;
constexpr size_t maxmessage = headersize + maxpayload + signaturesize;
constexpr uint8_t unseated = 255;
constexpr int maxseats = 8;     // machines in one game: the host and up to seven guests
constexpr int maxnamelen = 19;  // as a name in the rosters

using GameId = std::array<uint8_t, 9>;
using PublicKey = std::array<uint8_t, 32>;
using Digest = std::array<uint8_t, 16>;

enum class Kind : uint8_t {
    join = 1,      // a machine asks for a seat (the host's own join comes first)
    refusal = 2,   // the host turns a join away (another protocol version)
    setup = 3,     // the host: seats, characters, board size, seed
    move = 4,      // a human's move, with the digest of the game after it
    title = 5,     // the answer to the title-defence question
    abandon = 6,   // the host left the match with Escape
    mismatch = 7,  // a machine's digest differs: every machine stops
};

struct Join {
    PublicKey key{};
    std::string name;  // sanitised: at most 19 bytes of the game's font
};

struct Refusal {
    uint8_t refused = 0;  // the protocol version turned away
    std::string text;     // for the player who was refused, printable ASCII
};

struct SetupSeat {
    PublicKey key{};
    std::string name;
};

// A player slot of a single game (4) or a seat of a tournament (8).
struct SetupSlot {
    int8_t type = -1;          // -1 none, 0 computer, 1 human
    uint8_t owner = 0;         // the seat (machine) a human plays from
    int16_t rosterindex = -1;  // the character in its roster; -1 a computer still to be drawn
    std::string name;
    std::vector<int16_t> fields;  // a human's record as its owner has it: 0 or 26 fields
};

struct GameSetup {
    uint8_t mode = 1;  // 1 a single game, 2 a tournament
    uint8_t boardsize = 9;
    uint32_t seed = 0;
    std::vector<SetupSeat> seats;  // seat 0 the host
    std::vector<SetupSlot> slots;
    // A tournament's title holder, as the host's rosters have it (the title
    // at stake is the host's): type -1 none, 0 a computer character (its
    // roster index), 1 a human (its owner seat, its place in that seat's
    // roster, its name). Every machine plays the same challenge with it.
    // A single game has none.
    SetupSlot holder;
};

// Where in the game a decision belongs: the fight (0 a single game, 1.. the
// tournament's fights in order) and the moves made in it before.
struct Position {
    uint16_t fight = 0;
    uint16_t ply = 0;
    bool operator==(const Position&) const = default;
};

struct Move {
    Position at;
    uint8_t slot = 0;
    uint8_t sx = 0, sy = 0, tx = 0, ty = 0;
    Digest after{};
};

enum class Answer : uint8_t { defend = 0, forfeit = 1, abort = 2 };

struct Title {
    uint16_t fight = 0;
    Answer answer = Answer::defend;
};

struct Abandon {
    Position at;
};

struct Mismatch {
    Position at;
    uint8_t slot = 0;
    Digest expected{}, got{};
};

using Body = std::variant<Join, Refusal, GameSetup, Move, Title, Abandon, Mismatch>;

struct Header {
    uint8_t version = protocolversion;
    Kind kind = Kind::join;
    GameId game{};
    uint8_t seat = unseated;
    uint32_t seq = 0;
};

enum class DecodeError {
    none,
    toolong,
    tooshort,
    badmagic,
    otherversion,  // Decoded::header.version says which
    badkind,
    badgame,  // game id with bits set past its 70
    badseat,
    badseq,
    badlength,   // the payload length disagrees with the message's
    badpayload,  // a field out of range, or bytes left over
};

const char* decodeerrorname(DecodeError e);

struct Decoded {
    DecodeError error = DecodeError::none;
    Header header;
    Body body;
    std::vector<uint8_t> signedpart;  // bytes 0 .. 20+n-1
    std::array<uint8_t, signaturesize> signature{};
};

Decoded decode(std::span<const uint8_t> bytes);

// A seat's key pair, made when the seat is taken; the secret half never
// leaves the machine.
struct SeatKey {
    PublicKey pub{};
    std::array<uint8_t, 64> secret{};
};

// libsodium's start-up; false when it cannot run (the program then plays no
// network game). Every call below makes it first.
bool cryptoready();
SeatKey makeseatkey();
bool verify(const Decoded& d, const PublicKey& key);

// The payload alone, as the encoder lays it out (for sizes and tests).
std::vector<uint8_t> encodepayload(const Body& body);
Kind kindof(const Body& body);

// A whole signed message.
std::vector<uint8_t> encode(const Header& h, const Body& body, const SeatKey& key);

// The sender of one machine: its key, its seat and the next sequence.
struct Sender {
    SeatKey key;
    GameId game{};
    uint8_t seat = unseated;
    uint32_t next = 1;

    std::vector<uint8_t> make(const Body& body);
    // The id the server keeps a message once by: the key's first bytes and
    // the sequence, so a resend after a lost link is the same message.
    std::string idof(uint32_t seq) const;
};

}  // namespace remote

namespace remote {

// A name as the game can show it: at most 19 bytes, each a character of the
// game's font a name can hold (32..255 of code page 437); any other byte
// becomes '?'. (A join without a name is "Guest".)
std::string sanitisename(std::string_view bytes);

}  // namespace remote
