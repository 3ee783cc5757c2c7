// SPDX-License-Identifier: MIT
// The messages between machines: each kind comes back as it was sent, the
// decoder refuses every malformed message without reading past its end, and
// a signature holds only for the bytes and the key it was made with.
#include <gtest/gtest.h>

#include "remote/invite.h"
#include "remote/message.h"

using namespace remote;

namespace {

// A single game that the decoder takes as it stands, so a test can spoil one thing in it and know
// what was refused. Two seats fill four slots: a human, a computer and two left at their defaults.
// The human's owner 1 is an index into the seats, so the guest has to be the second of them.
GameSetup samplesetup(const SeatKey& host, const SeatKey& guest) {
    GameSetup s;
    s.mode = 1;
    s.boardsize = 18;
    s.seed = 0xdeadbeef;
    s.seats = {{host.pub, "Ann"}, {guest.pub, "Bob"}};
    SetupSlot human;
    human.type = 1;
    human.owner = 1;
    human.rosterindex = 3;
    human.name = "Bob";
    human.fields.assign(26, 7);
    // One field differs from the 7s around it, so a record read back shifted by a field does not
    // match. The value also needs a sign and more than one byte.
    human.fields[15] = -300;
    SetupSlot computer;
    computer.type = 0;
    computer.rosterindex = -1;
    computer.name = "Random";
    SetupSlot none;
    s.slots = {human, computer, none, none};
    return s;
}

// Each call makes a new key and takes the game id from it, so two senders share neither, even on
// the same seat.
Sender sender(uint8_t seat) {
    Sender s;
    s.key = makeseatkey();
    s.seat = seat;
    s.game = gameidof(s.key.pub);
    return s;
}

// A message of `kind` with the payload given and a header that passes.
std::vector<uint8_t> raw(uint8_t kind, std::vector<uint8_t> payload, uint8_t seat = 1) {
    // The cases below patch this by offset: the version is at 2, the kind at 3, nine bytes of game
    // id at 4 to 12, the seat at 13, the sequence number (here 1) from 14, and the payload length
    // at 18.
    std::vector<uint8_t> b = {'T', 'N', protocolversion, kind, 1, 2, 3, 4, 5, 6, 7, 8, 9, seat, 1, 0, 0, 0};
    // The length is the payload's own, low byte first: the 25 bytes of a move give 25, 0. A case
    // that wants a wrong length changes the message afterwards.
    b.push_back(static_cast<uint8_t>(payload.size()));
    b.push_back(static_cast<uint8_t>(payload.size() >> 8));
    b.insert(b.end(), payload.begin(), payload.end());
    // resize fills the signature with zeros. That is enough for decode, which does not check it;
    // whether a signature holds is asked of verify.
    b.resize(b.size() + signaturesize);
    return b;
}

}  // namespace

TEST(Message, EveryKindComesBackAsItWasSent) {
    ASSERT_TRUE(cryptoready());
    Sender host = sender(0);
    const SeatKey guest = makeseatkey();
    Move move;
    move.at = {3, 41};
    move.slot = 2;
    move.sx = 17;
    move.sy = 0;
    move.tx = 15;
    move.ty = 1;
    move.after.fill(0xa5);
    Mismatch mm;
    mm.at = {0, 9};
    mm.slot = 1;
    mm.expected.fill(1);
    mm.got.fill(2);
    const std::vector<Body> bodies = {
        Join{host.key.pub, "Ann"},
        Refusal{2, "This game speaks network version 1; yours speaks version 2."},
        samplesetup(host.key, guest),
        move,
        Title{4, Answer::forfeit},
        Abandon{{1, 12}},
        mm,
    };
    for (const Body& b : bodies) {
        SCOPED_TRACE(static_cast<int>(kindof(b)));
        const std::vector<uint8_t> bytes = host.make(b);
        ASSERT_LE(bytes.size(), maxmessage);
        const Decoded d = decode(bytes);
        // An ASSERT, because the header and body compared below mean nothing once the decoder has
        // refused the message.
        ASSERT_EQ(d.error, DecodeError::none) << decodeerrorname(d.error);
        EXPECT_EQ(d.header.kind, kindof(b));
        EXPECT_EQ(d.header.game, host.game);
        EXPECT_EQ(d.header.seat, 0);
        // Both bodies are encoded and compared as bytes, which serves each kind alike without a
        // comparison per body type.
        EXPECT_EQ(encodepayload(d.body), encodepayload(b));
        EXPECT_TRUE(verify(d, host.key.pub));
    }
    EXPECT_EQ(host.next, 8u);  // numbered 1..7 in order
}

TEST(Message, TheLargestSetUpStaysWellInsideTheLimit) {
    const SeatKey k = makeseatkey();
    GameSetup s;
    s.mode = 2;
    // The seats come first for a reason: the humans below are owned by seats 0 to 7, and a human
    // whose seat is not there is refused.
    for (int i = 0; i < maxseats; i++) s.seats.push_back({makeseatkey().pub, std::string(19, 'W')});
    for (int i = 0; i < 8; i++) {
        SetupSlot h;
        h.type = 1;
        h.owner = static_cast<uint8_t>(i);
        h.rosterindex = 99;
        h.name = std::string(19, 'M');
        h.fields.assign(26, -1);
        s.slots.push_back(h);
    }
    EXPECT_LT(encodepayload(s).size(), maxpayload);
    Header h;
    h.seat = 0;
    h.seq = 1;
    const Decoded d = decode(encode(h, s, k));
    EXPECT_EQ(d.error, DecodeError::none);
}

// A tournament's set-up carries the host's title holder, so that every
// machine plays the same challenge whatever its own rosters say.
TEST(Message, ATournamentSetUpCarriesItsTitleHolder) {
    const SeatKey h = makeseatkey(), g = makeseatkey();
    GameSetup t;
    t.mode = 2;
    t.seats = {{h.pub, "Ann"}, {g.pub, "Bob"}};
    // The eight slots a tournament needs, with computer characters 1 to 8, all within the accepted
    // 0 to 17. Only the title holder then decides whether a case passes.
    for (int i = 0; i < 8; i++) {
        SetupSlot c;
        c.type = 0;
        c.rosterindex = static_cast<int16_t>(i + 1);
        c.name = "Computer";
        t.slots.push_back(c);
    }
    Header hd;
    hd.seat = 0;
    hd.seq = 1;
    struct Case {
        const char* what;
        int8_t type;
        uint8_t owner;
        int16_t index;
        bool good;
    };
    // Type -1 means no title holder, and its index is then not looked at as a roster place. A
    // computer holder must be character 0 to 17. A human holder needs a roster place of 0 or more
    // and an owner among the two seats, so owner 1 passes and owner 2 does not.
    const std::vector<Case> cases = {
        {"none", -1, 0, -1, true},
        {"computer character 0", 0, 0, 0, true},
        {"computer character 17", 0, 0, 17, true},
        {"the host's human", 1, 0, 42, true},
        {"a guest's human", 1, 1, 0, true},
        {"computer character 18", 0, 0, 18, false},
        {"a computer still to draw", 0, 0, -1, false},
        {"a human without a roster place", 1, 0, -1, false},
        {"a human on a seat that is not there", 1, 2, 0, false},
        {"type 2", 2, 0, 0, false},
    };
    for (const Case& c : cases) {
        GameSetup s = t;
        s.holder.type = c.type;
        s.holder.owner = c.owner;
        s.holder.rosterindex = c.index;
        s.holder.name = "Champ";
        // encode writes a bad holder as readily as a good one, so the refusal tested here is the
        // decoder's.
        const Decoded d = decode(encode(hd, s, h));
        if (!c.good) {
            EXPECT_EQ(d.error, DecodeError::badpayload) << c.what;
            continue;
        }
        ASSERT_EQ(d.error, DecodeError::none) << c.what;
        const GameSetup& back = std::get<GameSetup>(d.body);
        EXPECT_EQ(back.holder.type, c.type) << c.what;
        EXPECT_EQ(back.holder.owner, c.owner) << c.what;
        EXPECT_EQ(back.holder.rosterindex, c.index) << c.what;
        EXPECT_EQ(back.holder.name, "Champ") << c.what;
    }
}

TEST(Message, ASignatureHoldsOnlyForItsBytesAndItsKey) {
    Sender a = sender(1);
    const SeatKey other = makeseatkey();
    std::vector<uint8_t> bytes = a.make(Title{0, Answer::defend});
    EXPECT_TRUE(verify(decode(bytes), a.key.pub));
    EXPECT_FALSE(verify(decode(bytes), other.pub));
    // Header, payload and signature bytes are each changed in turn. A changed magic already fails
    // in decode, while a changed signature byte still decodes and has to fail in verify. Either
    // refusal will do; passing both is the failure.
    for (size_t i = 0; i < bytes.size(); i++) {
        std::vector<uint8_t> changed = bytes;
        changed[i] ^= 0x01;
        const Decoded d = decode(changed);
        EXPECT_FALSE(d.error == DecodeError::none && verify(d, a.key.pub)) << "byte " << i;
    }
}

TEST(Message, TheDecoderRefusesWhatIsMalformed) {
    // Four bytes of position, the slot at 4, the from and to cells at 5 to 8, then 16 bytes of
    // digest: 25 in all. The cases below spoil offsets 4 and 7.
    const std::vector<uint8_t> okmove = {0, 0, 0, 0, 1, 1, 1, 2, 2, 0, 0, 0, 0,
                                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // position, slot, cells, digest
    auto with = [](std::vector<uint8_t> b, size_t at, uint8_t v) {
        b[at] = v;
        return b;
    };
    auto chop = [](std::vector<uint8_t> b, size_t n) {
        b.resize(b.size() - n);
        return b;
    };
    // The unspoiled message must pass first, or the refusals below would prove nothing. It passes
    // with a signature of zeros.
    ASSERT_EQ(decode(raw(4, okmove)).error, DecodeError::none);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        DecodeError error;
    };
    std::vector<uint8_t> big = raw(4, okmove);
    big.resize(maxmessage + 1);
    // Here the length field still says 25, so the message disagrees with itself: badlength. In
    // `trailing` the byte is added before raw counts it, the length is a correct 26, and only the
    // reader of the move notices the byte left over: badpayload.
    std::vector<uint8_t> longer = raw(4, okmove);
    longer.push_back(0);
    std::vector<uint8_t> trailing = okmove;
    trailing.push_back(0);
    std::vector<uint8_t> bigpayload(maxpayload + 1);
    // Each case expects its own error. For the game id, byte 12 is the last of nine, so its bit
    // 0x40 is bit 8 * 8 + 6 = 70, the first one past the 70 allowed.
    const std::vector<Case> cases = {
        {"empty", {}, DecodeError::tooshort},
        {"two bytes", {'T', 'N'}, DecodeError::tooshort},
        {"header without signature", chop(raw(4, okmove), 70), DecodeError::tooshort},
        {"over the size limit", big, DecodeError::toolong},
        {"other magic", with(raw(4, okmove), 0, 'X'), DecodeError::badmagic},
        {"a later version", with(raw(4, okmove), 2, protocolversion + 1), DecodeError::otherversion},
        {"an earlier version", with(raw(4, okmove), 2, protocolversion - 1), DecodeError::otherversion},
        {"kind 0", raw(0, okmove), DecodeError::badkind},
        {"kind 8", raw(8, okmove), DecodeError::badkind},
        {"game id past 70 bits", with(raw(4, okmove), 12, 0x40), DecodeError::badgame},
        {"seat 8", raw(4, okmove, 8), DecodeError::badseat},
        {"a move not seated", raw(4, okmove, unseated), DecodeError::badseat},
        {"a join from a seated guest", raw(1, std::vector<uint8_t>(33), 3), DecodeError::badseat},
        {"sequence 0", with(raw(4, okmove), 14, 0), DecodeError::badseq},
        {"a byte more than its length says", longer, DecodeError::badlength},
        {"a byte less than its length says", chop(raw(4, okmove), 1), DecodeError::badlength},
        {"payload over its limit", raw(4, bigpayload), DecodeError::toolong},
        {"move: a byte left over", raw(4, trailing), DecodeError::badpayload},
        {"move: cut short", raw(4, chop(okmove, 1)), DecodeError::badpayload},
        {"move: slot 4", raw(4, with(okmove, 4, 4)), DecodeError::badpayload},
        {"move: column 18", raw(4, with(okmove, 7, 18)), DecodeError::badpayload},
        {"title: answer 3", raw(5, {0, 0, 3}), DecodeError::badpayload},
        {"join: name longer than its bytes", raw(1, with(std::vector<uint8_t>(34), 32, 5), unseated),
         DecodeError::badpayload},
        {"refusal: a control character", raw(2, {2, 2, 'h', '\n'}), DecodeError::badpayload},
        {"set-up: board 10", raw(3, {1, 10, 0, 0, 0, 0, 0}, 0), DecodeError::badpayload},
        {"set-up: no seats", raw(3, {1, 9, 0, 0, 0, 0, 0}, 0), DecodeError::badpayload},
        {"set-up: mode 3", raw(3, {3, 9, 0, 0, 0, 0, 1}, 0), DecodeError::badpayload},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.bytes).error, c.error) << c.what << ": " << decodeerrorname(decode(c.bytes).error);
    }
}

TEST(Message, ASetUpWithAnyFieldOutOfRangeIsRefused) {
    const SeatKey h = makeseatkey(), g = makeseatkey();
    const GameSetup good = samplesetup(h, g);
    struct Case {
        const char* what;
        void (*spoil)(GameSetup&);
    };
    // A single game has four slots and a tournament eight, so changing the mode alone is enough to
    // spoil the set-up. Slot 0 is the human and slot 1 the computer of samplesetup, and the seats
    // are 0 and 1, which makes owner 2 one too many.
    const std::vector<Case> cases = {
        {"three slots in a single game", [](GameSetup& s) { s.slots.pop_back(); }},
        {"four seats of a tournament", [](GameSetup& s) { s.mode = 2; }},
        {"a human on a seat that is not there", [](GameSetup& s) { s.slots[0].owner = 2; }},
        {"slot type 2", [](GameSetup& s) { s.slots[2].type = 2; }},
        {"computer character 18", [](GameSetup& s) { s.slots[1].rosterindex = 18; }},
        {"a human without a roster place", [](GameSetup& s) { s.slots[0].rosterindex = -1; }},
        {"a record of 25 fields", [](GameSetup& s) { s.slots[0].fields.resize(25); }},
        {"a title holder in a single game", [](GameSetup& s) { s.holder.type = 0, s.holder.rosterindex = 3; }},
    };
    Header hd;
    hd.seat = 0;
    hd.seq = 1;
    ASSERT_EQ(decode(encode(hd, good, h)).error, DecodeError::none);
    for (const Case& c : cases) {
        GameSetup s = good;
        c.spoil(s);
        EXPECT_EQ(decode(encode(hd, s, h)).error, DecodeError::badpayload) << c.what;
    }
}

TEST(Message, NamesAreCutToNineteenCharactersOfTheFont) {
    struct Case {
        std::string in, out;
    };
    // Control characters, NUL among them, become '?' one for one, so a name keeps its length until
    // the cut at 19. The explicit lengths 8 and 3 keep std::string from stopping at a NUL.
    const std::vector<Case> cases = {
        {"Ann", "Ann"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRS"},
        {std::string("a\nb\x1b[2Jc", 8), "a?b?[2Jc"},
        {std::string("\0\0x", 3), "??x"},
        {"\x81\xe1\xfe", "\x81\xe1\xfe"},  // code page 437 letters are the font's own
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(sanitisename(c.in), c.out) << c.in;
    // A join's name is cut and cleaned as it is read, whatever was sent.
    std::vector<uint8_t> p(32, 9);
    p.push_back(30);
    // Even places hold the control code 7 and odd ones 'z'. Of the 30 characters sent 19 stay:
    // nine times "?z" and a last "?". The long name is cut, not refused.
    for (int i = 0; i < 30; i++) p.push_back(i % 2 ? 'z' : 7);
    const Decoded d = decode(raw(1, p, unseated));
    ASSERT_EQ(d.error, DecodeError::none);
    EXPECT_EQ(std::get<Join>(d.body).name, "?z?z?z?z?z?z?z?z?z?");
}

TEST(Message, ResendsOfOneMessageShareTheirIdAndOthersDoNot) {
    // Same seat, but different keys and games, so equal sequence numbers still give different ids.
    Sender a = sender(1), b = sender(1);
    EXPECT_EQ(a.idof(5), a.idof(5));
    EXPECT_NE(a.idof(5), a.idof(6));
    EXPECT_NE(a.idof(5), b.idof(5));
}

// The fuzz target's seeds are whole messages of each kind (and one cut), so
// the fuzzing starts from inside every kind's reader.
TEST(Message, TheFuzzSeedsDecode) {
    const std::string dir = std::string(TC_SOURCE_DIR) + "/fuzz/corpus/fuzz_message/";
    for (const char* name : {"join", "refusal", "setup", "move", "title", "abandon", "mismatch", "cut"}) {
        std::FILE* f = std::fopen((dir + name).c_str(), "rb");
        ASSERT_TRUE(f) << name;
        std::vector<uint8_t> b(4096);
        // The buffer shrinks to what was read, so decode sees the end of the seed and not the
        // zeros behind it.
        b.resize(std::fread(b.data(), 1, b.size(), f));
        std::fclose(f);
        const Decoded d = decode(b);
        if (std::string(name) == "cut")
            EXPECT_NE(d.error, DecodeError::none);
        else
            EXPECT_EQ(d.error, DecodeError::none) << name << ": " << decodeerrorname(d.error);
    }
}
