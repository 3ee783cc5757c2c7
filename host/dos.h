// SPDX-License-Identifier: MIT
// The few DOS services the game calls, over the current host.
#pragma once

namespace dos {

bool kbhit();        // a key is waiting
int getch();         // read one key code 0..255 (waits when none is waiting)
void delay(int ms);  // pause
[[noreturn]] void exit(int status);

}  // namespace dos
