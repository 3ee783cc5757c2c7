// SPDX-License-Identifier: MIT
// The runner's script language: one command a line, read into primitive steps.
//
//   wait N | wait-ms T | sync | move X Y | press left|right | release left|right
//   click X Y [right] | drag X1 Y1 X2 Y2 [right]
//   key esc|enter|backspace|space|N | type TEXT | shot NAME
//   seed N   (before every other command: the run's seed, as --seed gives it;
//             what makes a recorded session replay with the file alone)
//
// '#' at the start of a line (after blanks) makes it a comment, and ends any
// command but `type`, whose text is the rest of the line exactly as written.
// `click`, `drag` and `type` expand into primitive steps that keep the line
// number they came from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/headless.h"

namespace host {

enum class ScriptOp : uint8_t {
    wait,     // a = frames
    wait_ms,  // a = milliseconds
    sync,     // until the program's next mouse poll
    move,     // a, b = x, y
    press,    // a = button bit (1 left, 2 right)
    release,  // a = button bit
    key,      // a = key code 0..255
    shot,     // text = file name without ".png"
    seed,     // text = the seed, 0..4294967295, in decimal
};

struct ScriptLine {
    int line;  // 1-based line in the script text
    ScriptOp op;
    int a = 0;
    int b = 0;
    std::string text;
};

// Throws ScriptError naming the first bad line.
std::vector<ScriptLine> parse_script(const std::string& text);

}  // namespace host
