// SPDX-License-Identifier: MIT
// Invite codes: the game id as 15 letters and digits a person can read out
// or type, in five groups of three ("7KQ-M3X-9TB-H2W-ZPD"). Fourteen of them
// carry the id's 70 bits in Crockford's base 32 (no I, L, O or U, so nothing
// reads as another); the fifteenth is a check that catches a mistyped or
// swapped character before anyone connects.
//
// The id is the first 70 bits of a hash of the host's public key: a guest
// believes the host's join only when its key hashes to the code it was given,
// so nobody else can pass for the host of a game.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "remote/message.h"

namespace remote {

GameId gameidof(const PublicKey& hostkey);
std::string invitecode(const GameId& id);
// Forgiving: any case, spaces, dashes and dots anywhere, O read as 0 and I
// or L as 1. Nothing when the code is not fifteen symbols or its check fails.
std::optional<GameId> parseinvite(std::string_view text);
// The code without its dashes: the game's subject on the server.
std::string subjectof(const GameId& id);

}  // namespace remote
