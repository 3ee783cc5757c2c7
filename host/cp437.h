// SPDX-License-Identifier: MIT
// Typed text arrives as UTF-8; the game's font and names are code page 437.
#pragma once

#include <string>

namespace host {

// The code page 437 byte (32..255) of a Unicode character; -1 when the code
// page has no such character (control characters included).
int unicode_to_cp437(char32_t c);

// Each character of UTF-8 text as its code page 437 byte, in order; characters
// the code page lacks, and malformed bytes, are dropped.
std::string utf8_to_cp437(const std::string& utf8);

}  // namespace host
