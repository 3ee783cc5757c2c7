// SPDX-License-Identifier: MIT
// What the player must know, also where nobody reads the terminal.
//
// A game started from the desktop's menu has no terminal: a message that goes
// only to standard error is never seen, and the game simply never appears.
// The messages that end the program before its window is up (a second game
// in the play directory, missing data files) are written to the terminal as
// always and then handed here; the desktop program registers a function that
// shows them in a message box of the desktop, as the frame registers its
// shut-down (host/shutdown.h). The headless runner and the browser register
// nothing: their output is read where it is written.
#pragma once

#include <string>

namespace host {

// Registers fn (nullptr: none) to show the texts given to notice().
void on_notice(void (*fn)(const std::string& text));
// Shows `text` through the registered function, if there is one.
void notice(const std::string& text);

}  // namespace host
