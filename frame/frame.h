// SPDX-License-Identifier: MIT
// The program frame: the title sequence, the menu and the whole program.
#pragma once

void pregame();
// The whole program; returns its exit status (0 for a normal end).
int game_main();
