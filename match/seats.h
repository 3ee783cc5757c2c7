// SPDX-License-Identifier: MIT
// Where a match meets players on other machines. A program that plays a game
// across machines registers its hooks here before the game starts; with none
// registered (every game on one machine) the match, the setup and the records
// run exactly as they always have.
#pragma once

#include <cstdint>

// A human character seated from another machine is held in its slot with a
// roster index from here on (it has no record in this machine's roster).
constexpr int elsewherebase = 1000;

struct SeatHooks {
    // The human of `slot` plays on another machine: its moves come from there
    // and its career is written there, not here.
    bool (*elsewhere)(int slot);
    // A match begins on this machine (the host sends its set-up here).
    void (*matchbegins)();
    // The turn of `slot` begins.
    void (*turnbegins)(int slot);
    // Waits for the move of a slot played elsewhere: 1 with the move, 0 when
    // Escape was pressed here, -1 when the match ended elsewhere.
    int (*awaitmove)(int slot, int& sx, int& sy, int& tx, int& ty);
    // A human moved with this machine's mouse.
    void (*moved)(int slot, int sx, int sy, int tx, int ty);
    // A turn of `slot` is over and `next` moves next: false when the match
    // must stop here (another machine went out of step, the host left).
    bool (*turnended)(int slot, int next);
    // Escape on this machine left the match.
    void (*left)();
    // The players of other machines a human chooser offers, and their names.
    int (*guests)();
    const char* (*guestname)(int guest);
    // Runs once after the title, before the menu (a guest's joining).
    void (*beforemenu)();
    // A tournament's bracket opens (the host sends its seats) and closes.
    void (*tournamentbegins)();
    void (*tournamentends)();
    // The record of a human of another machine (its index from
    // elsewherebase) read into `slot`: its name, nothing of its career.
    void (*loadelsewhere)(int slot, int index);
    // The title holder a tournament's challenge is played against, when the
    // game decides it rather than this machine's rosters: true with its kind
    // (playerkind) and its roster index (from elsewherebase a human of
    // another machine, read through loadelsewhere); -1 for no holder.
    bool (*titleholder)(int16_t& kind, int16_t& index);
};

extern const SeatHooks* seathooks;

inline bool playedelsewhere(int slot) { return seathooks && seathooks->elsewhere(slot); }
