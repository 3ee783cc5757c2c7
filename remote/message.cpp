// SPDX-License-Identifier: MIT
#include "remote/message.h"

#include <sodium.h>

#include <cstring>

namespace remote {

namespace {

// The payload's reader: every read is bounded, a short read marks it bad and
// gives zeros, so a decoder reads on and checks `ok` once at the end.
struct Reader {
    // A view into the caller's buffer, not a copy, so a Reader must not outlive the bytes handed
    // to decode().
    std::span<const uint8_t> b;
    size_t at = 0;
    bool ok = true;

    // The subtraction cannot wrap: `at` moves only after this check has passed, so it stays at or
    // below b.size(). Once `ok` is false every later read fails too, even one that would fit.
    bool has(size_t n) const { return ok && b.size() - at >= n; }
    uint8_t u8() {
        if (!has(1)) return ok = false, 0;
        return b[at++];
    }
    uint16_t u16() {
        // The two declarators are evaluated left to right, so the low byte is read first: 34 12 on
        // the wire gives 0x1234. Two u8() calls inside one expression would have no such fixed
        // order.
        const uint8_t lo = u8(), hi = u8();
        return static_cast<uint16_t>(lo | hi << 8);
    }
    uint32_t u32() {
        const uint32_t lo = u16(), hi = u16();
        return lo | hi << 16;
    }
    template <size_t N>
    void bytes(std::array<uint8_t, N>& out) {
        if (!has(N)) {
            ok = false;
            out.fill(0);
            return;
        }
        std::memcpy(out.data(), b.data() + at, N);
        at += N;
    }
    // A length byte, then that many bytes; more than `max` is refused.
    std::string text(size_t max) {
        const size_t n = u8();
        // Both limits must hold: with `max` 120 a length byte of 121 is refused even if 121 bytes
        // follow. A `max` of 255 admits any length byte and leaves only the check against the
        // bytes that remain.
        if (n > max || !has(n)) return ok = false, std::string();
        std::string s(reinterpret_cast<const char*>(b.data() + at), n);
        at += n;
        return s;
    }
    bool done() const { return ok && at == b.size(); }
};

// The counterpart of Reader, low byte first. It checks no ranges; a value the reader would refuse
// is written as it stands.
struct Writer {
    std::vector<uint8_t> out;
    void u8(uint8_t v) { out.push_back(v); }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    template <size_t N>
    void bytes(const std::array<uint8_t, N>& a) {
        out.insert(out.end(), a.begin(), a.end());
    }
    void text(const std::string& s, size_t max) {
        // Longer text is cut, not refused: a 25-byte name with `max` 19 goes out as the length 19
        // and its first 19 bytes. The limits passed here are below 256, so the length fits its
        // byte.
        const size_t n = s.size() < max ? s.size() : max;
        u8(static_cast<uint8_t>(n));
        out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
};

// Shared by both directions: the writer cuts at this length and the reader refuses anything
// longer, so the two must change together.
constexpr size_t maxrefusaltext = 120;

bool printableascii(const std::string& s) {
    // The unsigned type matters: as a signed char a byte such as 0xE9 would be negative and could
    // not be compared with 126 as 233. An empty string passes.
    for (unsigned char c : s)
        if (c < 32 || c > 126) return false;
    return true;
}

// Cells count from 0, and the bound is the larger of the two board sizes a setup may name, because
// a move does not carry the size of its board.
bool cellok(uint8_t c) { return c < 18; }

void writeposition(Writer& w, const Position& p) {
    w.u16(p.fight);
    w.u16(p.ply);
}

Position readposition(Reader& r) {
    Position p;
    p.fight = r.u16();
    p.ply = r.u16();
    return p;
}

// Each kind's fields; false when one is out of range.
bool readbody(Kind kind, Reader& r, Body& body) {
    // A true result is not enough by itself: fields missing from a short payload read as zeros,
    // which can pass the range checks. The caller must also ask r.done(), as decode() does.
    switch (kind) {
        case Kind::join: {
            Join j;
            r.bytes(j.key);
            // Any length is read and the name is then cut to 19 bytes, so an overlong name is
            // shortened where an overlong refusal text makes the message bad.
            j.name = sanitisename(r.text(255));
            if (j.name.empty()) j.name = "Guest";  // a seat must show somebody
            body = j;
            return true;
        }
        case Kind::refusal: {
            Refusal f;
            f.refused = r.u8();
            f.text = r.text(maxrefusaltext);
            // The body is stored before the verdict, here and in several cases below, so a failed
            // decode may still hold the rejected fields. Look at Decoded::error before using the
            // body.
            body = f;
            return printableascii(f.text);
        }
        case Kind::setup: {
            GameSetup s;
            s.mode = r.u8();
            s.boardsize = r.u8();
            s.seed = r.u32();
            const int nseats = r.u8();
            if (s.mode < 1 || s.mode > 2 || (s.boardsize != 9 && s.boardsize != 18)) return false;
            if (nseats < 1 || nseats > maxseats) return false;
            // `r.ok` ends the loop at the first short read. If 8 seats are announced and 2 are
            // present, the third is stored with a zero key, the loop stops, and the slot count
            // then reads as 0 and is refused.
            for (int i = 0; i < nseats && r.ok; i++) {
                SetupSeat seat;
                r.bytes(seat.key);
                seat.name = sanitisename(r.text(255));
                s.seats.push_back(seat);
            }
            const int nslots = r.u8();
            if (nslots != (s.mode == 1 ? 4 : 8)) return false;
            for (int i = 0; i < nslots && r.ok; i++) {
                SetupSlot slot;
                // Signed fields travel as two's complement: byte 255 becomes -1 here, and the
                // 16-bit 0xFFFF becomes -1 in the roster index.
                slot.type = static_cast<int8_t>(r.u8());
                slot.owner = r.u8();
                slot.rosterindex = static_cast<int16_t>(r.u16());
                slot.name = sanitisename(r.text(255));
                const int nfields = r.u8();
                if (nfields != 0 && nfields != 26) return false;
                for (int k = 0; k < nfields && r.ok; k++) slot.fields.push_back(static_cast<int16_t>(r.u16()));
                if (slot.type < -1 || slot.type > 1) return false;
                // Checked for empty and computer slots too. There is at least one seat, so the
                // default owner 0 fits.
                if (slot.owner >= nseats) return false;
                // -1 is allowed for a computer still to be drawn. The title holder below has no
                // such state, so its index must be 0..17.
                if (slot.type == 0 && (slot.rosterindex < -1 || slot.rosterindex > 17)) return false;
                if (slot.type == 1 && slot.rosterindex < 0) return false;
                s.slots.push_back(slot);
            }
            // The holder is on the wire in both modes and without a field list. A single game must
            // still send it, with type -1.
            s.holder.type = static_cast<int8_t>(r.u8());
            s.holder.owner = r.u8();
            s.holder.rosterindex = static_cast<int16_t>(r.u16());
            s.holder.name = sanitisename(r.text(255));
            if (s.holder.type < -1 || s.holder.type > 1) return false;
            if (s.mode == 1 && s.holder.type != -1) return false;
            if (s.holder.owner >= nseats) return false;
            if (s.holder.type == 0 && (s.holder.rosterindex < 0 || s.holder.rosterindex > 17)) return false;
            if (s.holder.type == 1 && s.holder.rosterindex < 0) return false;
            body = s;
            return true;
        }
        case Kind::move: {
            Move m;
            m.at = readposition(r);
            m.slot = r.u8();
            m.sx = r.u8();
            m.sy = r.u8();
            m.tx = r.u8();
            m.ty = r.u8();
            r.bytes(m.after);
            body = m;
            return m.slot < 4 && cellok(m.sx) && cellok(m.sy) && cellok(m.tx) && cellok(m.ty);
        }
        case Kind::title: {
            Title t;
            t.fight = r.u16();
            const uint8_t a = r.u8();
            t.answer = static_cast<Answer>(a);
            body = t;
            // The raw byte is tested because the cast to Answer accepts any value without
            // complaint.
            return a <= 2;
        }
        case Kind::abandon: {
            Abandon a;
            a.at = readposition(r);
            body = a;
            return true;
        }
        case Kind::mismatch: {
            Mismatch m;
            m.at = readposition(r);
            m.slot = r.u8();
            r.bytes(m.expected);
            r.bytes(m.got);
            body = m;
            return m.slot < 4;
        }
    }
    return false;
}

}  // namespace

const char* decodeerrorname(DecodeError e) {
    switch (e) {
        case DecodeError::none: return "none";
        case DecodeError::toolong: return "too long";
        case DecodeError::tooshort: return "too short";
        case DecodeError::badmagic: return "not a game message";
        case DecodeError::otherversion: return "another protocol version";
        case DecodeError::badkind: return "unknown kind";
        case DecodeError::badgame: return "bad game id";
        case DecodeError::badseat: return "bad seat";
        case DecodeError::badseq: return "bad sequence";
        case DecodeError::badlength: return "payload length disagrees";
        case DecodeError::badpayload: return "bad payload";
    }
    return "?";
}

// Bytes are replaced one for one, so the length changes only by the cut at 19: "ab", a newline and
// "cd" become "ab?cd". Going through unsigned char keeps bytes 128..255 from counting as below 32.
std::string sanitisename(std::string_view bytes) {
    std::string s;
    for (size_t i = 0; i < bytes.size() && s.size() < static_cast<size_t>(maxnamelen); i++) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        s.push_back(c >= 32 ? static_cast<char>(c) : '?');
    }
    return s;
}

// The checks run from the front of the message and stop at the first failure, so the header is
// filled only up to that point. Success means well formed, not authentic: the signature is copied
// out here and checked by verify().
Decoded decode(std::span<const uint8_t> b) {
    Decoded d;
    if (b.size() > maxmessage) return d.error = DecodeError::toolong, d;
    // Three bytes are enough for the magic and the version. The full minimum is tested only after
    // the version, so a short message of another version is still reported as otherversion.
    if (b.size() < 3) return d.error = DecodeError::tooshort, d;
    if (b[0] != 'T' || b[1] != 'N') return d.error = DecodeError::badmagic, d;
    d.header.version = b[2];
    // The version is read before anything else, so a machine of another
    // version can say which it met.
    if (d.header.version != protocolversion) return d.error = DecodeError::otherversion, d;
    // From here at least 84 bytes exist, which keeps every fixed offset below, up to b[19], inside
    // the buffer.
    if (b.size() < headersize + signaturesize) return d.error = DecodeError::tooshort, d;
    const uint8_t kind = b[3];
    if (kind < 1 || kind > 7) return d.error = DecodeError::badkind, d;
    d.header.kind = static_cast<Kind>(kind);
    std::memcpy(d.header.game.data(), b.data() + 4, 9);
    // Eight whole bytes and the low six bits of the ninth make the 70 bits; 0xc0 masks the two
    // that must be clear.
    if (d.header.game[8] & 0xc0) return d.error = DecodeError::badgame, d;
    d.header.seat = b[13];
    if (d.header.seat >= maxseats && d.header.seat != unseated) return d.error = DecodeError::badseat, d;
    // Only a join comes from a machine not seated yet, and the host is
    // seated from its first message on.
    const bool join = d.header.kind == Kind::join;
    // A move from seat 255 is refused, and so is a join from seat 3; a join passes only with seat
    // 0 or 255.
    if ((d.header.seat == unseated && !join) || (join && d.header.seat != 0 && d.header.seat != unseated))
        return d.error = DecodeError::badseat, d;
    // The top byte is widened before its shift, since shifting a promoted int by 24 could reach
    // the sign bit. Bytes 01 02 00 00 give 513.
    d.header.seq = static_cast<uint32_t>(b[14] | b[15] << 8 | b[16] << 16) | static_cast<uint32_t>(b[17]) << 24;
    if (d.header.seq == 0) return d.error = DecodeError::badseq, d;
    const size_t n = static_cast<size_t>(b[18] | b[19] << 8);
    // The sizes must agree exactly: a payload of 10 needs a message of 94 bytes, so nothing can
    // trail the signature.
    if (n > maxpayload || headersize + n + signaturesize != b.size()) return d.error = DecodeError::badlength, d;
    Reader r{b.subspan(headersize, n)};
    if (!readbody(d.header.kind, r, d.body) || !r.done()) return d.error = DecodeError::badpayload, d;
    // The received bytes are kept because the signature covers them exactly. Encoding the body
    // again could differ, since names have been sanitised by now.
    d.signedpart.assign(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(headersize + n));
    std::memcpy(d.signature.data(), b.data() + headersize + n, signaturesize);
    return d;
}

bool cryptoready() {
    // The static runs the start-up once and remembers the result. sodium_init() gives 0 the first
    // time, 1 if it was already done and -1 on failure, hence the test for at least 0.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

SeatKey makeseatkey() {
    SeatKey k;
    if (cryptoready()) crypto_sign_keypair(k.pub.data(), k.secret.data());
    return k;
}

// The caller picks the key, which has to be the one belonging to the seat in the header; nothing
// here compares the two. A failed decode is turned away first because its signed bytes were never
// filled in.
bool verify(const Decoded& d, const PublicKey& key) {
    if (!cryptoready() || d.error != DecodeError::none) return false;
    return crypto_sign_verify_detached(d.signature.data(), d.signedpart.data(), d.signedpart.size(), key.data()) == 0;
}

// Relies on Body listing its types in the order of Kind's values: Move has index 3 and Kind::move
// is 4. Reordering either one alone would mislabel messages.
Kind kindof(const Body& body) { return static_cast<Kind>(body.index() + 1); }

// Field order and widths here must match readbody() case by case, as the payload carries no field
// tags.
std::vector<uint8_t> encodepayload(const Body& body) {
    Writer w;
    std::visit(
        [&](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Join>) {
                w.bytes(m.key);
                w.text(m.name, maxnamelen);
            } else if constexpr (std::is_same_v<T, Refusal>) {
                w.u8(m.refused);
                w.text(m.text, maxrefusaltext);
            } else if constexpr (std::is_same_v<T, GameSetup>) {
                w.u8(m.mode);
                w.u8(m.boardsize);
                w.u32(m.seed);
                w.u8(static_cast<uint8_t>(m.seats.size()));
                for (const SetupSeat& s : m.seats) {
                    w.bytes(s.key);
                    w.text(s.name, maxnamelen);
                }
                w.u8(static_cast<uint8_t>(m.slots.size()));
                for (const SetupSlot& s : m.slots) {
                    w.u8(static_cast<uint8_t>(s.type));
                    w.u8(s.owner);
                    w.u16(static_cast<uint16_t>(s.rosterindex));
                    w.text(s.name, maxnamelen);
                    // The reader takes only 0 or 26 here, so a list of any other size makes the
                    // receiver refuse the whole setup.
                    w.u8(static_cast<uint8_t>(s.fields.size()));
                    for (int16_t f : s.fields) w.u16(static_cast<uint16_t>(f));
                }
                w.u8(static_cast<uint8_t>(m.holder.type));
                w.u8(m.holder.owner);
                w.u16(static_cast<uint16_t>(m.holder.rosterindex));
                w.text(m.holder.name, maxnamelen);
            } else if constexpr (std::is_same_v<T, Move>) {
                writeposition(w, m.at);
                w.u8(m.slot);
                w.u8(m.sx);
                w.u8(m.sy);
                w.u8(m.tx);
                w.u8(m.ty);
                w.bytes(m.after);
            } else if constexpr (std::is_same_v<T, Title>) {
                w.u16(m.fight);
                w.u8(static_cast<uint8_t>(m.answer));
            } else if constexpr (std::is_same_v<T, Abandon>) {
                writeposition(w, m.at);
            } else if constexpr (std::is_same_v<T, Mismatch>) {
                writeposition(w, m.at);
                w.u8(m.slot);
                w.bytes(m.expected);
                w.bytes(m.got);
            }
        },
        body);
    return w.out;
}

// The kind byte comes from the body and h.kind is ignored, so the two cannot disagree on the wire.
std::vector<uint8_t> encode(const Header& h, const Body& body, const SeatKey& key) {
    const std::vector<uint8_t> payload = encodepayload(body);
    Writer w;
    w.u8('T');
    w.u8('N');
    w.u8(h.version);
    w.u8(static_cast<uint8_t>(kindof(body)));
    w.bytes(h.game);
    w.u8(h.seat);
    w.u32(h.seq);
    // The largest setup the reader accepts, with 8 seats, 8 slots of 26 fields and full names,
    // takes 7 + 8*52 + 1 + 8*77 + 24 = 1064 bytes, within maxpayload.
    w.u16(static_cast<uint16_t>(payload.size()));
    w.out.insert(w.out.end(), payload.begin(), payload.end());
    std::array<uint8_t, signaturesize> sig{};
    // Signing comes before the signature is appended, so it covers the header and payload:
    // changing the seat, sequence or game id afterwards breaks it.
    if (cryptoready()) crypto_sign_detached(sig.data(), nullptr, w.out.data(), w.out.size(), key.secret.data());
    w.bytes(sig);
    return w.out;
}

// Each call uses up a number, whether or not the result is sent. To resend a message, keep its
// bytes; a second call makes a different message.
std::vector<uint8_t> Sender::make(const Body& body) {
    Header h;
    h.game = game;
    h.seat = seat;
    h.seq = next++;
    return encode(h, body, key);
}

std::string Sender::idof(uint32_t seq) const {
    static const char hex[] = "0123456789abcdef";
    std::string s;
    // Eight key bytes become 16 hex digits, high half first, so 0xa3 adds "a3". With sequence 7
    // the id ends in "-7".
    for (int i = 0; i < 8; i++) {
        s.push_back(hex[key.pub[i] >> 4]);
        s.push_back(hex[key.pub[i] & 15]);
    }
    return s + "-" + std::to_string(seq);
}

}  // namespace remote
