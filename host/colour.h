// SPDX-License-Identifier: MIT
// The VGA's 6-bit colour components as 8-bit ones, for every picture that
// leaves the program: the window, screenshots, shots and the generator's
// previews.
#pragma once

#include <cstdint>

namespace host {

// 0..63 spread over 0..255 (63 -> 255, 0 -> 0) by repeating the top bits
// below; bits above the sixth are ignored, as the VGA's DAC ignores them.
constexpr uint8_t expand6(unsigned v) {
    v &= 63u;
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

}  // namespace host
