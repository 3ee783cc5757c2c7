// SPDX-License-Identifier: MIT
// The program's own shut-down, reachable from below the program frame.
//
// A sound that fails during play, or a roster file that cannot be removed,
// ends the program from deep inside the sound kit or a roster screen; the
// machine must first be restored (the text screen back, the sound kit
// closed). The code that knows how lives in the program frame, above both.
// So the frame registers its shut-down here at start-up, as a platform layer
// keeps the exit functions a program registers, and the code below runs
// what was registered without knowing the frame.
#pragma once

namespace host {

// Registers fn to run at shut-down; registering the same function again
// changes nothing.
void at_shutdown(void (*fn)());
// Runs the registered functions, the last registered first. Nothing
// registered (a part tested alone) runs nothing. The functions stay
// registered: each guards itself against running twice.
void run_shutdown();

}  // namespace host
