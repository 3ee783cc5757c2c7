// SPDX-License-Identifier: MIT
// The chooser of a human character, one for the single-game setup and the
// tournament's seats: the player roster's records the screen offers, 20 to a
// page on at most five pages. A left click on a name chooses it, a right
// click turns to the next page that has names, Escape leaves.
#pragma once

#include <cstdint>
#include <functional>

struct HumanPages {
    int16_t record[5][20];  // record numbers, -1 after the last one offered
};

// Records 0..recnum-1 in order, those `offer` admits, until five pages are
// full. `offer` may use the player slots: the chooser loads names through one.
HumanPages humanpages(int recnum, const std::function<bool(int)>& offer);

// Appends, after the records, the players of other machines `offer`
// admits (numbered from elsewherebase, match/seats.h).
void offerelsewhere(HumanPages& pages, const std::function<bool(int)>& offer);

// Shows the first page on page 2 (each name loaded into player slot `slot`)
// and waits for a choice: the record chosen, or -1 after Escape.
int choosehuman(const HumanPages& pages, int slot);
