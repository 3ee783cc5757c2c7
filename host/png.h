// SPDX-License-Identifier: MIT
// PNG output for the headless runner's shots, the SDL host's screenshots and
// the generator's previews.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Writes an indexed picture (rows top to bottom, one palette index a byte)
// with its 6-bit palette as an 8-bit RGB PNG file; false when the file
// cannot be written. `exclusive`: the file is made new, never over a file
// or through a link already there (false then too).
bool write_png(const std::string& path, const uint8_t* pixels, int width, int height, const uint8_t* palette6,
               bool exclusive = false);

}  // namespace host
