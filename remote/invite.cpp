// SPDX-License-Identifier: MIT
#include "remote/invite.h"

#include <sodium.h>

namespace remote {

namespace {

constexpr char symbols[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr int datasymbols = 14;

// The 5-bit symbol i of the id, most significant first.
int symbolat(const GameId& id, int i) {
    int v = 0;
    for (int b = 0; b < 5; b++) {
        const int bit = 69 - (5 * i + b);  // bit 69 is the first
        v = v << 1 | ((id[static_cast<size_t>(bit / 8)] >> (bit % 8)) & 1);
    }
    return v;
}

// Weighted by place modulo a prime: a changed symbol or two neighbours
// swapped always change it.
int checkof(const int (&v)[datasymbols]) {
    int sum = 0;
    for (int i = 0; i < datasymbols; i++) sum += (i + 1) * v[i];
    return sum % 31;
}

int valueof(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == 'O') c = '0';
    if (c == 'I' || c == 'L') c = '1';
    for (int i = 0; i < 32; i++)
        if (symbols[i] == c) return i;
    return -1;
}

}  // namespace

GameId gameidof(const PublicKey& hostkey) {
    std::array<uint8_t, 16> h{};
    if (cryptoready()) crypto_generichash(h.data(), h.size(), hostkey.data(), hostkey.size(), nullptr, 0);
    GameId id{};
    for (size_t i = 0; i < id.size(); i++) id[i] = h[i];
    id[8] &= 0x3f;
    return id;
}

std::string invitecode(const GameId& id) {
    int v[datasymbols];
    for (int i = 0; i < datasymbols; i++) v[i] = symbolat(id, i);
    std::string s;
    for (int i = 0; i < datasymbols; i++) {
        if (i && i % 3 == 0) s.push_back('-');
        s.push_back(symbols[v[i]]);
    }
    s.push_back(symbols[checkof(v)]);
    return s;
}

std::optional<GameId> parseinvite(std::string_view text) {
    int v[datasymbols + 1];
    int n = 0;
    for (char c : text) {
        if (c == ' ' || c == '-' || c == '.' || c == '\t' || c == '_') continue;
        const int x = valueof(c);
        if (x < 0 || n == datasymbols + 1) return std::nullopt;
        v[n++] = x;
    }
    if (n != datasymbols + 1) return std::nullopt;
    int data[datasymbols];
    for (int i = 0; i < datasymbols; i++) data[i] = v[i];
    if (checkof(data) != v[datasymbols]) return std::nullopt;
    GameId id{};
    for (int i = 0; i < datasymbols; i++) {
        for (int b = 0; b < 5; b++) {
            const int bit = 69 - (5 * i + b);
            if ((v[i] >> (4 - b)) & 1) id[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(1 << (bit % 8));
        }
    }
    return id;
}

std::string subjectof(const GameId& id) {
    std::string s;
    for (char c : invitecode(id))
        if (c != '-') s.push_back(c);
    return "turncoat.game." + s;
}

}  // namespace remote
