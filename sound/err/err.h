// SPDX-License-Identifier: MIT
// The sound kit's error display.
#pragma once

#include <cstdint>

enum err_MODULE { err_DWS = 0, err_DWDSP = 1 };

// Prints the message of an error number on the console and waits for a key.
// Error 4 of err_DWS stops the program after its message.
void err_Display(uint16_t errornum, int module);
