// SPDX-License-Identifier: MIT
// Runner scripts are typed by people: any text parses or is refused cleanly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto lines = host::parse_script(std::string(reinterpret_cast<const char*>(data), size));
        for (const host::ScriptLine& l : lines) {
            if (l.op == host::ScriptOp::key && (l.a < 0 || l.a > 255)) __builtin_trap();
        }
    } catch (const host::ScriptError& e) {
        if (e.line < 1) __builtin_trap();
    }
    return 0;
}
