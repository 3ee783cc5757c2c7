// SPDX-License-Identifier: MIT
// The single-game setup.
#pragma once

int setupplayers();
void setupcomp(int slot);
void setuphum(int slot);
void makehumwindow();
int enoughplayers();
// The slots' per-match fields and colours, the "Random Computer" characters
// drawn: what the setup does when the game starts.
void completeslots();
// A human of another machine in `slot`: its name, its index from
// elsewherebase (match/seats.h), no record of this machine's.
void elsewhereplayer(int slot, int index, const char* name);
