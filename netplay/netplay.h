// SPDX-License-Identifier: MIT
// The game played across machines: the program's side of a network game.
// It registers the match's seat hooks (match/seats.h), so the game code only
// meets the network through them, and drives a remote::Netgame.
//
// The host runs the setup screens as ever; when its match begins it sends the
// set-up (seats, characters, board size, the random generator's state). A
// human's move is taken on the machine of its seat and sent to all with the
// digest of the game after it; computer moves are computed everywhere from
// the same state. A machine whose digest differs says so to all and every
// machine stops the match. The host's Escape abandons the match (nothing is
// recorded, as a local Escape) and every guest is told. A guest's Escape
// leaves the match on the guest's machine alone.
//
// Records: each machine records the match as a local one in its own rosters
// (the computer characters' careers in its enemy roster), except that a
// human's career is written only by the machine whose roster holds it: a
// remote human has no record on the other machines and none is made there.
#pragma once

#include <memory>
#include <string>

#include "host/net/transport.h"

namespace netplay {

struct Options {
    // The headless runner: a wait for another machine takes no frames (it
    // waits on the network in real time, at most `timeout_ms`), so a run's
    // frames do not depend on how fast the network is.
    bool blocking = false;
    int timeout_ms = 60000;
    // "turn PLY slot SLOT local|remote|computer" on the standard output at
    // every turn (beside the runner's --trace lines).
    bool markturns = false;
    // The runner plays this machine's humans itself: at each of their turns
    // it picks a move by a fixed rule (no random draws) and feeds the drag
    // to the input core, the view set on the move's target.
    bool drivehumans = false;
    // A fault for tests: the move this machine sends at this ply carries a
    // wrong digest.
    int skewdigest = -1;
    std::string name = "Host";  // the host's name in its join
    // Where a guest keeps its seat's key, the code and its human, readable
    // by its user alone, so that started again it takes its seat back
    // (empty: nowhere).
    std::string keyfile;
};

// A game hosted on `link`: false when no key can be made. invite() then
// gives the code to hand out; the desktop shows it after the title.
bool host(net::Transport& link, const Options& o);
// A guest of the game of `code`; it chooses its human and joins when the
// menu would come. False when the code does not read.
bool join(net::Transport& link, const std::string& code, const Options& o);
// A guest started again: the seat kept in o.keyfile. It reads the game from
// its log, its own moves there played again, and goes on from where the
// game stands. False when the file holds no seat.
bool resume(net::Transport& link, const Options& o);
// A watcher of the game of `code`: it follows the game from its start, with
// no seat. False when the code does not read.
bool watch(net::Transport& link, const std::string& code, const Options& o);
// A game on this machine alone, with the runner's marks and drivers.
void local(const Options& o);

std::string invite();
// The host waits (in real time) until `n` guests have joined: false after
// the timeout.
bool waitguests(int n);

}  // namespace netplay
